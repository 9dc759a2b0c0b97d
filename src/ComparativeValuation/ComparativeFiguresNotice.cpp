#include "ComparativeValuation/ComparativeFiguresNotice.h"

#include "ComparativeValuation/ComparativeTexts.h"
#include "ComparativeValuation/ComparativeValuationModels.h"
#include "Platform/NumberFormat.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr double secondsPerDay = 86'400;

QString money(double value)
{
    return u'$' + NumberFormat::shortest(value);
}

QString days(double seconds)
{
    return NumberFormat::shortest(seconds / secondsPerDay);
}

QString inputModeName(const QString& mode)
{
    if (mode == u"hypothetical")
        return QStringLiteral("Hypothetical");
    if (mode == u"authorized_quote")
        return QStringLiteral("Authorized Quote");
    return mode;
}

QString treatmentName(const QString& treatment)
{
    return treatment == u"continuous_yield" ? QStringLiteral("continuous yield")
                                            : QStringLiteral("cash schedule");
}

// A schedule as its days from the valuation and amounts, in ex-date order: "$3 at day 90".
QString scheduleText(const QList<CashDividendDTO>& dividends, const QDateTime& valuation)
{
    QList<CashDividendDTO> sorted = dividends;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.exTimestamp < b.exTimestamp; });
    QStringList parts;
    for (const CashDividendDTO& dividend : std::as_const(sorted))
        parts.append(money(dividend.amount) + QStringLiteral(" at day ") +
                     days(double(valuation.secsTo(dividend.exTimestamp))));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// The exercise style the artifact was valued with: the echoed contract's, else the result's.
QString valuedExerciseStyle(const ComparativeValuationArtifactDTO& artifact)
{
    return artifact.request.contractMetadata.exerciseStyle.value.value_or(
        artifact.result.contractExerciseStyle);
}

class Differences
{
public:
    void add(bool differs, const QString& what, const QString& valued, const QString& form)
    {
        if (differs)
            m_parts.append(what + valued + QStringLiteral(", not the form's ") + form);
    }

    bool isEmpty() const { return m_parts.isEmpty(); }
    QString text() const { return m_parts.join(QStringLiteral("; ")); }

private:
    QStringList m_parts;
};

} // namespace

namespace ComparativeFiguresNotice {

QString percentOf(double fraction)
{
    // The decimal fraction's digits shifted, or the product's shortest digits, whichever is the
    // shorter text that divides back to the same fraction.
    QStringList candidates;
    candidates.append(NumberFormat::shortest(NumberFormat::decimalPointMoved(fraction, 2)));
    candidates.append(NumberFormat::shortest(fraction * 100));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString& a, const QString& b) { return a.size() < b.size(); });
    for (const QString& candidate : std::as_const(candidates)) {
        const std::optional<double> percent = NumberFormat::parseStrict(candidate);
        if (percent && *percent / 100 == fraction)
            return candidate;
    }
    return candidates.last();
}

std::optional<QString> describe(const ComparativeValuationArtifactDTO& artifact,
                                const ComparativeValuationHttpRequestPayload& form)
{
    const ComparativeDomainRequestDTO& valued = artifact.request;
    Differences differences;
    differences.add(valued.symbol != form.symbol, QStringLiteral("symbol "), valued.symbol,
                    form.symbol);
    differences.add(valued.inputMode != form.inputMode, QStringLiteral("input mode "),
                    inputModeName(valued.inputMode), inputModeName(form.inputMode));
    differences.add(valued.optionType != form.optionType, QStringLiteral("option type "),
                    valued.optionType, form.optionType);
    const QString style = valuedExerciseStyle(artifact);
    differences.add(style != form.exerciseStyle, QStringLiteral("exercise style "), style,
                    form.exerciseStyle);
    if (form.underlyingPrice && valued.inputMode == form.inputMode)
        differences.add(valued.underlyingPrice != *form.underlyingPrice, QStringLiteral("spot "),
                        money(valued.underlyingPrice), money(*form.underlyingPrice));
    differences.add(valued.strike != form.strike, QStringLiteral("strike "), money(valued.strike),
                    money(form.strike));
    const double valuedHorizon =
        double(valued.valuationTimestamp.secsTo(valued.expirationTimestamp));
    const double formHorizon = double(form.horizonDays.value_or(0)) * secondsPerDay;
    differences.add(valuedHorizon != formHorizon, QStringLiteral("horizon "),
                    days(valuedHorizon) + QStringLiteral(" days"), days(formHorizon));
    differences.add(valued.volatility != form.volatility, QStringLiteral("volatility "),
                    percentOf(valued.volatility) + u'%', percentOf(form.volatility) + u'%');
    differences.add(valued.riskFreeRate != form.riskFreeRate, QStringLiteral("risk-free rate "),
                    percentOf(valued.riskFreeRate) + u'%', percentOf(form.riskFreeRate) + u'%');

    const auto& valuedDividends = valued.dividends;
    const auto& formDividends = form.dividends;
    if (valuedDividends.treatment != formDividends.treatment) {
        differences.add(true, QStringLiteral("dividend treatment "),
                        treatmentName(valuedDividends.treatment),
                        treatmentName(formDividends.treatment));
    } else if (formDividends.treatment == u"continuous_yield") {
        const double valuedYield = valuedDividends.continuousYield.value_or(0);
        const double formYield = formDividends.continuousYield.value_or(0);
        differences.add(valuedYield != formYield, QStringLiteral("continuous yield "),
                        percentOf(valuedYield) + u'%', percentOf(formYield) + u'%');
    } else {
        const QString valuedSchedule =
            scheduleText(valuedDividends.cashDividends, valued.valuationTimestamp);
        const QString formSchedule =
            scheduleText(formDividends.cashDividends, *form.valuationTimestamp);
        differences.add(valuedSchedule != formSchedule, QStringLiteral("cash dividends "),
                        valuedSchedule, formSchedule);
    }

    differences.add(valued.crrSteps != form.crrSteps, QStringLiteral("CRR lattice steps "),
                    NumberFormat::fixed(valued.crrSteps, 0), NumberFormat::fixed(form.crrSteps, 0));
    const auto mesh = [](int time, int space) {
        return time == space ? NumberFormat::fixed(time, 0)
                             : NumberFormat::fixed(time, 0) + QStringLiteral(" \u00d7 ") +
                                   NumberFormat::fixed(space, 0);
    };
    differences.add(valued.fdTimeSteps != form.fdTimeSteps ||
                        valued.fdSpaceSteps != form.fdSpaceSteps,
                    QStringLiteral("FD mesh "), mesh(valued.fdTimeSteps, valued.fdSpaceSteps),
                    mesh(form.fdTimeSteps, form.fdSpaceSteps));

    if (differences.isEmpty())
        return std::nullopt;
    return QStringLiteral("These figures were valued for ") +
           ComparativeTexts::contractHeading(valued) + QStringLiteral(" with ") +
           differences.text() + QStringLiteral(". The form's inputs have not been valued yet.");
}

} // namespace ComparativeFiguresNotice
