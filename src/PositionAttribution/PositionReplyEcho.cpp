/*
 * Checks that a reply of the service answers the request that was sent, and words the refusal when
 * it does not. reportDifferences() and scenarioDifferences() both start from
 * positionDifferences(), which compares the legs pair by pair through LegComparison, then add the
 * engine and what is particular to their reply. The differences are collected as ready-made
 * phrases, the echoed value first and the sent one after "not". refusal() joins those phrases into
 * one sentence.
 */
#include "PositionAttribution/PositionReplyEcho.h"

#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"
#include "Platform/OutsideText.h"

namespace PositionReplyEcho {

namespace {

using NumberFormat::sameFigure;

// A figure as the form's fields write it: the user's notation, every digit it holds.
QString figureText(double value)
{
    return LocaleNumberEntry::textOfHeldValue(value, 0);
}

// A value of the service's, quoted so that the sentence naming the difference stays readable.
QString quoted(const QString& text)
{
    return u'"' + OutsideText::quoted(text) + u'"';
}

// Only case is forgiven: a stray space still counts as a difference.
bool sameWord(const QString& one, const QString& other)
{
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

// Two invalid times count as the same day, an invalid and a valid one never do. Both are moved to
// UTC before the time is dropped, so 2026-10-05T00:00Z matches 2026-10-05T21:00Z, while 23:30 at
// UTC-4 on that date already belongs to the 6th.
bool sameDay(const QDateTime& one, const QDateTime& other)
{
    return one.isValid() == other.isValid() && one.toUTC().date() == other.toUTC().date();
}

QString dayText(const QDateTime& at)
{
    return at.toUTC().date().toString(Qt::ISODate);
}

// What differs between two legs with the same id, each as "strike 570, not 560" (the echo's
// value first).
class LegComparison
{
public:
    // Keeps a reference to the caller's list and appends to it, so the list must outlive the
    // comparison.
    explicit LegComparison(QStringList& differences, const QString& legId)
        : m_differences(differences), m_leg(QStringLiteral("leg ") + legId + u' ')
    {
    }
    // The comparing methods take the sent value first, but add() takes the echoed one first, in
    // the order of the phrase. Swapping the arguments would still compile and would turn the
    // message around.
    void word(const char* name, const QString& sent, const QString& echoed)
    {
        if (!sameWord(sent, echoed))
            add(name, echoed, sent);
    }
    void figure(const char* name, double sent, double echoed)
    {
        if (!sameFigure(sent, echoed))
            add(name, figureText(echoed), figureText(sent));
    }
    void day(const char* name, const QDateTime& sent, const QDateTime& echoed)
    {
        if (!sameDay(sent, echoed))
            add(name, dayText(echoed), dayText(sent));
    }

private:
    void add(const char* name, const QString& echoed, const QString& sent)
    {
        m_differences.append(m_leg + QLatin1String(name) + u' ' + OutsideText::quoted(echoed) +
                             QStringLiteral(", not ") + OutsideText::quoted(sent));
    }
    QStringList& m_differences;
    QString m_leg;
};

// Whatever is neither option nor equity is called cash collateral, and compareLeg() then
// dereferences cash() on the strength of that answer. A further kind of leg needs its own branch
// in both functions.
QString kindOf(const PositionLeg& leg)
{
    if (leg.option())
        return QStringLiteral("option");
    if (leg.equity())
        return QStringLiteral("equity");
    return QStringLiteral("cash_collateral");
}

void compareLeg(QStringList& differences, const PositionLeg& sent, const PositionLeg& echoed)
{
    LegComparison compare(differences, sent.id());
    // Legs of different kinds share no fields to compare, so the kind is the only difference
    // reported. The return also protects the code below, which dereferences the echoed leg's
    // option, equity or cash part because its kind is known to equal the sent one.
    if (kindOf(sent) != kindOf(echoed)) {
        compare.word("kind", kindOf(sent), kindOf(echoed));
        return;
    }
    if (const OptionPositionLeg* option = sent.option()) {
        const OptionPositionLeg& other = *echoed.option();
        compare.word("type", option->optionType, other.optionType);
        compare.word("direction", option->direction, other.direction);
        compare.figure("strike", option->strike, other.strike);
        compare.day("expiry", option->expirationTimestamp, other.expirationTimestamp);
        compare.figure("quantity", double(option->quantity), double(other.quantity));
        compare.figure("multiplier", double(option->multiplier), double(other.multiplier));
    } else if (const EquityPositionLeg* equity = sent.equity()) {
        compare.word("direction", equity->direction, echoed.equity()->direction);
        compare.figure("shares", equity->shares, echoed.equity()->shares);
    } else {
        compare.figure("principal", sent.cash()->principalDollars, echoed.cash()->principalDollars);
    }
}

QStringList legIds(const QList<PositionLeg>& legs)
{
    QStringList ids;
    for (const PositionLeg& leg : legs)
        ids.append(leg.id());
    return ids;
}

// An empty list is written as "none", so the phrase still reads: "legs none, not leg_1".
QString listed(const QStringList& items)
{
    QStringList shown;
    for (const QString& item : items)
        shown.append(OutsideText::quoted(item));
    return shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "));
}

} // namespace

QStringList positionDifferences(const PositionDefinition& sent, const PositionDefinition& echoed)
{
    QStringList differences;
    // The id must match exactly, case included, unlike the underlying symbol below.
    if (sent.positionId != echoed.positionId)
        differences.append(QStringLiteral("position id ") + quoted(echoed.positionId) +
                           QStringLiteral(", not ") + quoted(sent.positionId));
    if (!sameWord(sent.underlyingSymbol, echoed.underlyingSymbol))
        differences.append(QStringLiteral("underlying ") +
                           OutsideText::quoted(echoed.underlyingSymbol) + QStringLiteral(", not ") +
                           OutsideText::quoted(sent.underlyingSymbol));
    const QStringList sentLegs = legIds(sent.legs);
    const QStringList echoedLegs = legIds(echoed.legs);
    // Number and order of the legs both count: "a, b" against "b, a" is a difference. Returning
    // here keeps the loop below within bounds, since it walks both lists with one index and takes
    // each pair to have the same id.
    if (sentLegs != echoedLegs) {
        differences.append(QStringLiteral("legs ") + listed(echoedLegs) + QStringLiteral(", not ") +
                           listed(sentLegs));
        return differences;
    }
    for (qsizetype i = 0; i < sent.legs.size(); ++i)
        compareLeg(differences, sent.legs[i], echoed.legs[i]);
    return differences;
}

namespace {

// Worded to follow "was computed with" in refusal(); no value means the engines agree.
std::optional<QString> engineDifference(AttributionPricingEngine sent,
                                        AttributionPricingEngine echoed)
{
    if (sent == echoed)
        return std::nullopt;
    return AttributionPricingEngines::title(echoed) + QStringLiteral(", not the ") +
           AttributionPricingEngines::title(sent) + QStringLiteral(" asked");
}

// "a", "a and b", "a, b and c".
QString clauses(const QStringList& parts)
{
    // value(0) gives an empty string for an empty list, where first() would need an element.
    if (parts.size() < 2)
        return parts.value(0);
    return parts.first(parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           parts.last();
}

} // namespace

Differences reportDifferences(const PositionEvolutionRequest& sent,
                              const PositionEvolutionReport& report)
{
    Differences differences;
    differences.position = positionDifferences(sent.position, report.position);
    QStringList sentCheckpoints;
    for (const MarketObservationCheckpoint& checkpoint : sent.checkpoints)
        sentCheckpoints.append(checkpoint.checkpointId);
    QStringList echoedCheckpoints;
    for (const ValuationHistoryPoint& point : report.valuationHistory)
        echoedCheckpoints.append(point.checkpointId);
    // Checkpoints that differ in id, number or order go under position, so refusal() reports them
    // as a reply for another position. They are compared even when the legs already differ.
    if (sentCheckpoints != echoedCheckpoints)
        differences.position.append(QStringLiteral("checkpoints ") + listed(echoedCheckpoints) +
                                    QStringLiteral(", not ") + listed(sentCheckpoints));
    differences.engine = engineDifference(sent.pricingEngine, report.pricingEngine);
    return differences;
}

Differences scenarioDifferences(const ScenarioAnalysisRequest& sent,
                                const ScenarioAnalysisReport& report)
{
    Differences differences;
    differences.position = positionDifferences(sent.position, report.position);
    differences.engine = engineDifference(sent.pricingEngine, report.pricingEngine);
    const MarketObservationCheckpoint& anchor = sent.anchorCheckpoint;
    if (!sameDay(anchor.timestamp, report.anchorTimestamp))
        differences.anchor.append(QStringLiteral("anchor day ") + dayText(report.anchorTimestamp) +
                                  QStringLiteral(", not ") + dayText(anchor.timestamp));
    // The price is compared only when the request held one; without it there is nothing to hold
    // the reply's price against.
    if (anchor.underlyingPrice &&
        !sameFigure(anchor.underlyingPrice->value, report.anchorUnderlyingPrice))
        differences.anchor.append(
            QStringLiteral("anchor underlying price ") + figureText(report.anchorUnderlyingPrice) +
            QStringLiteral(", not ") + figureText(anchor.underlyingPrice->value));
    return differences;
}

// Call it only when differences.isEmpty() is false, because the sentence has no wording for a
// match. It only states that the figures were kept; leaving them in place is up to the caller.
QString refusal(const QString& what, const Differences& differences)
{
    QStringList parts;
    if (!differences.position.isEmpty())
        parts.append(QStringLiteral("is for another position (") +
                     differences.position.join(QStringLiteral("; ")) + u')');
    if (differences.engine)
        parts.append(QStringLiteral("was computed with ") + *differences.engine);
    if (!differences.anchor.isEmpty())
        parts.append(QStringLiteral("starts from another anchor (") +
                     differences.anchor.join(QStringLiteral("; ")) + u')');
    return QStringLiteral("The service's ") + what + u' ' + clauses(parts) +
           QStringLiteral("; the figures on screen were kept.");
}

} // namespace PositionReplyEcho
