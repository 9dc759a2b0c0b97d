/*
 * Turns the inputs behind a valuation into sentences that name where they differ from the form or
 * from the request sent. echoedInputs brings an artifact's echo into the shape of a request, so
 * that both sides can be compared field by field. differencesBetween makes that comparison and
 * collects a phrase for each mismatch in a Differences object, whose wording depends on what the
 * inputs are set against. describe and describeAnswer wrap the phrases in a sentence, or return
 * nothing when there are none. Figures are compared as numbers with a tolerance and turned into
 * text only for display.
 */
#include "ComparativeValuation/ComparativeFiguresNotice.h"

#include "ComparativeValuation/ComparativeTexts.h"
#include "ComparativeValuation/ComparativeValuationModels.h"
#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"
#include "Platform/OutsideText.h"

#include <QStringList>
#include <algorithm>
#include <climits>

namespace {

using NumberFormat::sameFigure;

// A figure as the form shows it, in the user's notation ("21,3" under de_DE), with every digit
// it holds.
QString figure(double value)
{
    return LocaleNumberEntry::textOfHeldValue(value, 0);
}

// The dollar sign stays in front under every locale; only the number follows the user's notation,
// as in "$21,3" under de_DE.
QString money(double value)
{
    return u'$' + figure(value);
}

// Calendar days, in UTC, from one instant's date to another's.
qint64 calendarDays(const QDateTime& from, const QDateTime& to)
{
    // Counts date changes, not elapsed hours: from 23:00 on one UTC day to 01:00 on the next is 1.
    // The result is negative when `to` falls on an earlier day, and 0 when either instant is
    // invalid.
    return from.toUTC().date().daysTo(to.toUTC().date());
}

QString inputModeName(const QString& mode)
{
    if (mode == u"hypothetical")
        return QStringLiteral("Hypothetical");
    if (mode == u"authorized_quote")
        return QStringLiteral("Authorized Quote");
    // A mode without a name here is shown as it came, so the sentence can still tell it apart.
    return mode;
}

QString treatmentName(const QString& treatment)
{
    // Everything other than "continuous_yield" is named a cash schedule, which matches the branch
    // in differencesBetween that compares such dividends row by row.
    return treatment == u"continuous_yield" ? QStringLiteral("continuous yield")
                                            : QStringLiteral("cash schedule");
}

// A dividend reduced to what is compared and shown. Counting days from the valuation lets two
// schedules with different valuation instants be set side by side.
struct ScheduledDividend
{
    qint64 day = 0; // calendar days from the valuation date
    double amount = 0;
};

// A schedule in ex-date order.
QList<ScheduledDividend> schedule(const QList<CashDividendDTO>& dividends,
                                  const QDateTime& valuation)
{
    QList<ScheduledDividend> rows;
    for (const CashDividendDTO& dividend : dividends)
        rows.append({calendarDays(valuation, dividend.exTimestamp), dividend.amount});
    // Sorting makes the comparison independent of the order in which rows were entered or echoed.
    // The sort is stable, so rows on the same day keep their incoming order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.day < b.day; });
    return rows;
}

bool sameSchedule(const QList<ScheduledDividend>& one, const QList<ScheduledDividend>& other)
{
    // With both end iterators given, schedules of different length are unequal and neither list is
    // read past its end. The days must match exactly, while the amounts have sameFigure's
    // tolerance.
    return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                      [](const ScheduledDividend& a, const ScheduledDividend& b) {
                          return a.day == b.day && sameFigure(a.amount, b.amount);
                      });
}

// "$3 at day 90, $1 at day 120".
QString scheduleText(const QList<ScheduledDividend>& rows)
{
    QStringList parts;
    for (const ScheduledDividend& row : rows)
        parts.append(money(row.amount) + QStringLiteral(" at day ") + QString::number(row.day));
    // An empty schedule needs a word of its own, or the phrase would break off after "cash
    // dividends".
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QString daysText(const std::optional<int>& days)
{
    // A dash stands for a horizon that is not known, so it cannot be mistaken for 0 days.
    return days ? QString::number(*days) : QStringLiteral("\u2014");
}

// What the valued inputs are set against: the form ("not the form's $110") or the request the
// console sent ("not the $105 asked").
enum class Against
{
    form,
    asked
};

// Collects the phrases of one comparison in the order of the calls, which is the order the user
// reads them in. The side chosen at construction sets the wording of all of them.
class Differences
{
public:
    explicit Differences(Against against) : m_against(against) {}

    // The caller decides whether the values differ, because the tolerance depends on the kind of
    // value. Both texts are built before the call even when nothing is added, so they must be
    // valid to build for equal inputs as well.
    void add(bool differs, const QString& what, const QString& valued, const QString& other)
    {
        if (!differs)
            return;
        // A value of the service's may be a page long: quoted short, the sentence goes on to
        // name what differs.
        const QString shownValued = OutsideText::quoted(valued);
        const QString shownOther = OutsideText::quoted(other);
        m_parts.append(m_against == Against::form
                           ? what + shownValued + QStringLiteral(", not the form's ") + shownOther
                           : what + shownValued + QStringLiteral(", not the ") + shownOther +
                                 QStringLiteral(" asked"));
    }

    void addPercent(const QString& what, double valued, double other)
    {
        using ComparativeFiguresNotice::percentOf;
        // The test uses the raw fractions, not the texts. For example, 0.21 against 0.25 gives
        // "volatility 21%, not the form's 25%".
        add(!sameFigure(valued, other), what, percentOf(valued) + u'%', percentOf(other) + u'%');
    }

    bool isEmpty() const { return m_parts.isEmpty(); }
    // Leaves out the closing full stop, which the callers add with the rest of their sentence.
    QString text() const { return m_parts.join(QStringLiteral("; ")); }

private:
    Against m_against;
    QStringList m_parts;
};

} // namespace

namespace ComparativeFiguresNotice {

// Multiplying by 100 would show binary rounding: 0.07 * 100 is 7.000000000000001 as a double, and
// figure() writes every digit held.
QString percentOf(double fraction)
{
    // The inverse of the form's conversion, which moves the decimal point the other way.
    return figure(NumberFormat::decimalPointMoved(fraction, 2));
}

// Reads the echo alone, apart from the fallback for the exercise style. A field with no
// counterpart in the form's terms is left empty, and differencesBetween treats an empty spot and
// an empty horizon differently: the spot is skipped, the horizon counts as a difference from a
// known one.
ComparativeValuationHttpRequestPayload echoedInputs(const ComparativeValuationArtifactDTO& artifact)
{
    const ComparativeDomainRequestDTO& echo = artifact.request;
    ComparativeValuationHttpRequestPayload inputs;
    inputs.schemaVersion = echo.schemaVersion;
    inputs.inputMode = echo.inputMode;
    inputs.symbol = echo.symbol;
    inputs.optionType = echo.optionType;
    // The echoed contract's exercise style, else the one the result was valued with.
    inputs.exerciseStyle =
        echo.contractMetadata.exerciseStyle.value.value_or(artifact.result.contractExerciseStyle);
    // The service resolves an authorized quote's spot itself: the form has none to set beside it.
    if (echo.inputMode == u"hypothetical")
        inputs.underlyingPrice = echo.underlyingPrice;
    inputs.strike = echo.strike;
    inputs.valuationTimestamp = echo.valuationTimestamp;
    // The request states a horizon while the echo states an expiration, so the horizon is derived:
    // an expiration at any hour of the 30th UTC date after the valuation's gives 30.
    const qint64 horizon = calendarDays(echo.valuationTimestamp, echo.expirationTimestamp);
    // The day count is 64-bit and the field an int. A count that does not fit leaves the horizon
    // empty instead of being cut to a wrong number.
    if (const auto days = NumberFormat::toIntegerInRange(double(horizon), INT_MIN, INT_MAX))
        inputs.horizonDays = int(*days);
    inputs.volatility = echo.volatility;
    inputs.riskFreeRate = echo.riskFreeRate;
    // The ex-timestamps are copied as instants. They become days only in schedule(), counted from
    // the valuation timestamp copied above, so the two must come from the same echo.
    inputs.dividends = echo.dividends;
    inputs.crrSteps = echo.crrSteps;
    inputs.fdTimeSteps = echo.fdTimeSteps;
    inputs.fdSpaceSteps = echo.fdSpaceSteps;
    // The study switches are copied to complete the request, but differencesBetween does not read
    // them.
    inputs.includeCounterfactualExercise = echo.includeCounterfactualExercise;
    inputs.includeConvergence = echo.includeConvergence;
    inputs.includeSensitivities = echo.includeSensitivities;
    inputs.includeSurface = echo.includeSurface;
    inputs.includeHistoricalBsmV1 = echo.includeHistoricalBsmV1;
    return inputs;
}

} // namespace ComparativeFiguresNotice

namespace {

// Every input that moves the figures on which `valued` differs from `form` (the form's request,
// or the request sent).
Differences differencesBetween(const ComparativeValuationHttpRequestPayload& valued,
                               const ComparativeValuationHttpRequestPayload& form, Against against)
{
    Differences differences(against);
    // Texts are compared exactly, so symbols that differ only in case are reported as different.
    differences.add(valued.symbol != form.symbol, QStringLiteral("symbol "), valued.symbol,
                    form.symbol);
    differences.add(valued.inputMode != form.inputMode, QStringLiteral("input mode "),
                    inputModeName(valued.inputMode), inputModeName(form.inputMode));
    // Named as the form's pickers name them ("Put", "American").
    using ComparativeTexts::capitalized;
    differences.add(valued.optionType != form.optionType, QStringLiteral("option type "),
                    capitalized(valued.optionType), capitalized(form.optionType));
    differences.add(valued.exerciseStyle != form.exerciseStyle, QStringLiteral("exercise style "),
                    capitalized(valued.exerciseStyle), capitalized(form.exerciseStyle));
    // Both are there only in the hypothetical mode; another mode is told above.
    if (valued.underlyingPrice && form.underlyingPrice)
        differences.add(!sameFigure(*valued.underlyingPrice, *form.underlyingPrice),
                        QStringLiteral("spot "), money(*valued.underlyingPrice),
                        money(*form.underlyingPrice));
    differences.add(!sameFigure(valued.strike, form.strike), QStringLiteral("strike "),
                    money(valued.strike), money(form.strike));
    // Only the valued side carries the unit, as in "horizon 30 days, not the form's 45". An empty
    // horizon differs from every number but equals another empty one.
    differences.add(valued.horizonDays != form.horizonDays, QStringLiteral("horizon "),
                    daysText(valued.horizonDays) + QStringLiteral(" days"),
                    daysText(form.horizonDays));
    differences.addPercent(QStringLiteral("volatility "), valued.volatility, form.volatility);
    differences.addPercent(QStringLiteral("risk-free rate "), valued.riskFreeRate,
                           form.riskFreeRate);

    const DividendSpecificationDTO& valuedDividends = valued.dividends;
    const DividendSpecificationDTO& formDividends = form.dividends;
    // Under different treatments a yield and a schedule have nothing in common to compare, so only
    // the treatment is named.
    if (valuedDividends.treatment != formDividends.treatment) {
        differences.add(true, QStringLiteral("dividend treatment "),
                        treatmentName(valuedDividends.treatment),
                        treatmentName(formDividends.treatment));
    } else if (formDividends.treatment == u"continuous_yield") {
        // A missing yield counts as 0, so an omitted yield and an explicit 0 are the same input.
        differences.addPercent(QStringLiteral("continuous yield "),
                               valuedDividends.continuousYield.value_or(0),
                               formDividends.continuousYield.value_or(0));
    } else {
        // Each schedule is counted from its own valuation: a dividend 90 days after either one is
        // the same row, whatever the two dates are. If the form's side has no timestamp, it
        // borrows the valued one. If neither has one, the days all come out as 0 and the amounts
        // alone decide.
        const QDateTime valuation = valued.valuationTimestamp.value_or(QDateTime());
        const QList<ScheduledDividend> valuedSchedule =
            schedule(valuedDividends.cashDividends, valuation);
        const QList<ScheduledDividend> formSchedule =
            schedule(formDividends.cashDividends, form.valuationTimestamp.value_or(valuation));
        differences.add(!sameSchedule(valuedSchedule, formSchedule),
                        QStringLiteral("cash dividends "), scheduleText(valuedSchedule),
                        scheduleText(formSchedule));
    }

    differences.add(valued.crrSteps != form.crrSteps, QStringLiteral("CRR lattice steps "),
                    QString::number(valued.crrSteps), QString::number(form.crrSteps));
    // Equal counts are written once: 200 and 200 give "200", while 200 and 400 give "200 × 400",
    // time first.
    const auto mesh = [](int time, int space) {
        return time == space
                   ? QString::number(time)
                   : QString::number(time) + QStringLiteral(" \u00d7 ") + QString::number(space);
    };
    // The two counts share one phrase, so a mesh that differs in both is reported once.
    differences.add(valued.fdTimeSteps != form.fdTimeSteps ||
                        valued.fdSpaceSteps != form.fdSpaceSteps,
                    QStringLiteral("FD mesh "), mesh(valued.fdTimeSteps, valued.fdSpaceSteps),
                    mesh(form.fdTimeSteps, form.fdSpaceSteps));

    return differences;
}

} // namespace

namespace ComparativeFiguresNotice {

std::optional<QString> describe(const QString& contract,
                                const ComparativeValuationHttpRequestPayload& valued,
                                const ComparativeValuationHttpRequestPayload& form)
{
    // The valuation timestamps are not compared on this path, so a valuation from an earlier day
    // brings no notice by its age alone.
    const Differences differences = differencesBetween(valued, form, Against::form);
    if (differences.isEmpty())
        return std::nullopt;
    return QStringLiteral("These figures were valued for ") + contract + QStringLiteral(" with ") +
           differences.text() + QStringLiteral(". The form's inputs have not been valued yet.");
}

// Uses the same comparison as describe, then adds the date as the last phrase. The Differences
// object is therefore not const here.
std::optional<QString> describeAnswer(const ComparativeValuationHttpRequestPayload& echoed,
                                      const ComparativeValuationHttpRequestPayload& sent)
{
    Differences differences = differencesBetween(echoed, sent, Against::asked);
    // The form has no valuation date of its own, but a request does: a reply valued on another
    // day is another valuation. Within the day the service may place it as it likes.
    if (echoed.valuationTimestamp && sent.valuationTimestamp) {
        // Both instants are reduced to their UTC day, so 09:30 and 16:00 on one day agree. If
        // either side has no timestamp, the date is left out of the comparison.
        const QDate echoedDay = echoed.valuationTimestamp->toUTC().date();
        const QDate sentDay = sent.valuationTimestamp->toUTC().date();
        differences.add(echoedDay != sentDay, QStringLiteral("valuation date "),
                        echoedDay.toString(Qt::ISODate), sentDay.toString(Qt::ISODate));
    }
    if (differences.isEmpty())
        return std::nullopt;
    return QStringLiteral("The service valued ") + differences.text() + u'.';
}

} // namespace ComparativeFiguresNotice
