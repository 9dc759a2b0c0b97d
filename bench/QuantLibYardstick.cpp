/*
 * Prices 64 European options with QuantLib and times how long one valuation with Greeks takes. The
 * contract table is built once and feeds the constructor of Book, which gives each option its own
 * process and engine. The timing function then cycles through a Book, forcing a new calculation on
 * each call. Constructing a Book also sets QuantLib's global evaluation date.
 */
#include "QuantLibYardstick.h"

#include <benchmark/benchmark.h>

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

#include <chrono>
#include <vector>

namespace ql = QuantLib;

namespace QuantLibYardstick {

const std::array<Contract, 64>& contracts()
{
    static const std::array<Contract, 64> all = [] {
        std::array<Contract, 64> list{};
        for (size_t i = 0; i < list.size(); ++i) {
            const double spot = 80.0 + 2.5 * double(i % 16);
            // The differing moduli keep the contracts distinct: i % 16 and i % 5 together repeat
            // only after 80 steps. For i = 17 this gives a put with spot 82.5, strike 100, 95
            // days, sigma 0.30, rate 0.02 and yield 0.01.
            list[i] = Contract{i % 2 == 0,
                               spot,
                               100.0 + 5.0 * double(i % 5) - 10.0,
                               int(7 + 11 * (i % 9)),
                               0.15 + 0.05 * double(i % 7),
                               0.01 + 0.01 * double(i % 4),
                               0.005 * double(i % 3)};
        }
        return list;
    }();
    return all;
}

struct Book::Options
{
    std::vector<ql::ext::shared_ptr<ql::VanillaOption>> list;
};

Book::Book() : m_options(std::make_unique<Options>())
{
    const ql::Date today(15, ql::March, 2024);
    // Expiry is judged against this date, so the options, 7 to 95 days long, stay alive whatever
    // the real date is.
    ql::Settings::instance().evaluationDate() = today;
    const ql::DayCounter dayCounter = ql::Actual365Fixed();
    for (const Contract& c : contracts()) {
        const auto flat = [&](double rate) {
            return ql::Handle<ql::YieldTermStructure>(
                ql::ext::make_shared<ql::FlatForward>(today, rate, dayCounter));
        };
        const ql::Handle<ql::BlackVolTermStructure> volatility(
            ql::ext::make_shared<ql::BlackConstantVol>(today, ql::NullCalendar(), c.sigma,
                                                       dayCounter));
        // The process takes the dividend curve before the risk-free one.
        const auto process = ql::ext::make_shared<ql::BlackScholesMertonProcess>(
            ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(c.spot)), flat(c.yield),
            flat(c.rate), volatility);
        auto option = ql::ext::make_shared<ql::VanillaOption>(
            ql::ext::make_shared<ql::PlainVanillaPayoff>(
                c.isCall ? ql::Option::Call : ql::Option::Put, c.strike),
            ql::ext::make_shared<ql::EuropeanExercise>(today + c.days));
        option->setPricingEngine(ql::ext::make_shared<ql::AnalyticEuropeanEngine>(process));
        m_options->list.push_back(option);
    }
}

Book::~Book() = default;

double Book::value(std::size_t index)
{
    // The mask equals modulo 64 only while the table holds 64 contracts, a power of two.
    ql::VanillaOption& option = *m_options->list[index & 63];
    // No quote changes between calls, so without this QuantLib would return its cached results.
    option.recalculate();
    const double values[6] = {option.NPV(),   option.delta(), option.gamma(),
                              option.theta(), option.vega(),  option.rho()};
    benchmark::DoNotOptimize(values);
    return values[0];
}

double secondsPerValuation()
{
    using Clock = std::chrono::steady_clock;
    Book book;
    for (std::size_t i = 0; i < 1000; ++i) // warm caches and the allocator
        book.value(i);
    const Clock::time_point start = Clock::now();
    std::size_t count = 0;
    std::chrono::duration<double> elapsed{};
    // Reading the clock once per 1000 valuations keeps its cost out of the result, and at least
    // one batch runs, so count is never zero.
    do {
        for (std::size_t i = 0; i < 1000; ++i)
            book.value(count++);
        elapsed = Clock::now() - start;
    } while (elapsed.count() < 0.1);
    return elapsed.count() / double(count);
}

} // namespace QuantLibYardstick
