#pragma once

// QuantLib's analytic European engine with a continuous dividend yield, the pricing oracle of
// the modeler's tests. QuantLib is a test dependency only; its (heavy) headers stay in the tests
// that include this file.
#include "DerivativesModeler/ModelerLeg.h"

#include <ql/exercise.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace ql = QuantLib;

struct OracleResult
{
    double value, delta, gamma, annualTheta, vegaPerUnitVol, rhoPerUnitRate;
};

// A flat world: every curve and the volatility measure time as days / 365 (Actual/365 Fixed),
// the same convention as the modeler, so both price the same contract.
class QuantLibOracle
{
public:
    QuantLibOracle()
        : m_today(15, ql::March, 2024), m_spot(ql::ext::make_shared<ql::SimpleQuote>(100.0)),
          m_rate(ql::ext::make_shared<ql::SimpleQuote>(0.0)),
          m_yield(ql::ext::make_shared<ql::SimpleQuote>(0.0)),
          m_volatility(ql::ext::make_shared<ql::SimpleQuote>(0.2))
    {
        ql::Settings::instance().evaluationDate() = m_today;
        const ql::DayCounter dayCounter = ql::Actual365Fixed();
        const ql::Handle<ql::YieldTermStructure> riskFree(ql::ext::make_shared<ql::FlatForward>(
            m_today, ql::Handle<ql::Quote>(m_rate), dayCounter));
        const ql::Handle<ql::YieldTermStructure> dividend(ql::ext::make_shared<ql::FlatForward>(
            m_today, ql::Handle<ql::Quote>(m_yield), dayCounter));
        const ql::Handle<ql::BlackVolTermStructure> volatility(
            ql::ext::make_shared<ql::BlackConstantVol>(
                m_today, ql::NullCalendar(), ql::Handle<ql::Quote>(m_volatility), dayCounter));
        const auto process = ql::ext::make_shared<ql::BlackScholesMertonProcess>(
            ql::Handle<ql::Quote>(m_spot), dividend, riskFree, volatility);
        m_engine = ql::ext::make_shared<ql::AnalyticEuropeanEngine>(process);
    }

    OracleResult price(ModelerOptionRight right, double spot, double strike, int days, double sigma,
                       double rate, double yield)
    {
        m_spot->setValue(spot);
        m_rate->setValue(rate);
        m_yield->setValue(yield);
        m_volatility->setValue(sigma);
        const auto payoff = ql::ext::make_shared<ql::PlainVanillaPayoff>(
            right == ModelerOptionRight::call ? ql::Option::Call : ql::Option::Put, strike);
        const auto exercise = ql::ext::make_shared<ql::EuropeanExercise>(m_today + days);
        ql::VanillaOption option(payoff, exercise);
        option.setPricingEngine(m_engine);
        return {option.NPV(),   option.delta(), option.gamma(),
                option.theta(), option.vega(),  option.rho()};
    }

private:
    ql::Date m_today;
    ql::ext::shared_ptr<ql::SimpleQuote> m_spot, m_rate, m_yield, m_volatility;
    ql::ext::shared_ptr<ql::PricingEngine> m_engine;
};
