// The editing operations of PositionWorkspaceViewModel: each changes the request in place,
// drops the preset selection and re-evaluates. Values out of range are clamped here as a last
// guard; the sheets refuse, in words, every entry these clamps would change.
#include "PositionAttribution/PositionWorkspaceViewModel.h"

#include "PositionAttribution/PositionSheetInput.h"

#include <QPointer>
#include <cmath>

namespace {

constexpr double secondsPerDay = 86400.0;
using PositionSheetInput::farthestDays;

// Brings a value into [lowest, highest], with infinities landing on the nearer bound. NaN is
// tested first because fmin and fmax ignore a NaN operand, which would silently turn it into
// highest.
double clamped(double value, double lowest, double highest, double notANumber)
{
    if (std::isnan(value))
        return notANumber;
    return std::fmax(std::fmin(value, highest), lowest);
}

// Records where a number came from along with the number. Both callers pass the time of the
// checkpoint that receives the value as asOf.
AttributedScalar userSupplied(double value, const QString& source, const QDateTime& asOf)
{
    return {value, QStringLiteral("user_supplied"), source, asOf, std::nullopt};
}

// Fractions of a day are kept to the millisecond: 0.5 becomes 43,200,000 ms. Callers bound days to
// 36500 either way first, which keeps the product near 3.2e12, far inside what llround and qint64
// can hold.
QDateTime afterDays(const QDateTime& start, double days)
{
    return start.addMSecs(qint64(std::llround(days * secondsPerDay * 1000.0)));
}

} // namespace

// The whole id is compared, suffix included, so leg_3_equity and leg_3_call_100 can stand side by
// side. With leg_1_equity and leg_3_equity left, a new equity leg starts at 3, finds it taken and
// becomes leg_4_equity.
QString PositionWorkspaceViewModel::unusedLegId(qint64 number, const QString& suffix) const
{
    // The count-based id can name a leg still there once another leg was removed; move on to
    // the next number until no leg uses it.
    for (;; ++number) {
        const QString id = QStringLiteral("leg_") + QString::number(number) + suffix;
        bool used = false;
        for (const PositionLeg& leg : m_state->request.position.legs)
            used = used || leg.id() == id;
        if (!used)
            return id;
    }
}

// Same search as unusedLegId, but addCheckpoint starts it at the current count: with three
// checkpoints, cp_3 is tried first.
QString PositionWorkspaceViewModel::unusedCheckpointId(qint64 number) const
{
    for (;; ++number) {
        const QString id = QStringLiteral("cp_") + QString::number(number);
        bool used = false;
        for (const MarketObservationCheckpoint& checkpoint : m_state->request.checkpoints)
            used = used || checkpoint.checkpointId == id;
        if (!used)
            return id;
    }
}

// Shared ending of the edits, to be awaited after editRequest so that the evaluation sees the new
// request. The banner is touched only when there is a notice to show.
QCoro::Task<> PositionWorkspaceViewModel::afterEdit()
{
    if (const std::optional<QString> setAside = takeSetAsideNotice())
        setStatusBanner(setAside);
    setSelectedPresetId(std::nullopt);
    co_await evaluatePosition();
}

QCoro::Task<> PositionWorkspaceViewModel::setPricingEngine(AttributionPricingEngine engine)
{
    // The edits work on a copy and hand it to editRequest whole, so the current request is never
    // seen half changed.
    PositionEvolutionRequest request = m_state->request;
    request.pricingEngine = engine;
    editRequest(request);
    co_await afterEdit();
}

QCoro::Task<> PositionWorkspaceViewModel::addEquityLeg(QString direction, double shares)
{
    EquityPositionLeg leg;
    leg.legId = unusedLegId(m_state->request.position.legs.size() + 1, QStringLiteral("_equity"));
    leg.direction = direction;
    // NaN and either infinity become 1 share, and fmax raises anything smaller to 1. Fractions
    // above that are kept: 2.5 stays 2.5.
    leg.shares = std::isfinite(shares) ? std::fmax(shares, 1.0) : 1.0;
    PositionEvolutionRequest request = m_state->request;
    // One leg added by hand marks the whole position as manual, whatever its origin was.
    request.position.origin = QStringLiteral("hypothetical_manual");
    request.position.legs.append(leg);
    editRequest(request);
    co_await afterEdit();
}

QCoro::Task<> PositionWorkspaceViewModel::addOptionLeg(QString optionType, QString direction,
                                                       double strike, qint64 quantity,
                                                       double expirationDays)
{
    // A strike whose whole part has no integer form cannot name a leg: the sheet's fallback.
    if (!std::isfinite(strike) || std::fabs(strike) > PositionSheetInput::highestStrike)
        strike = 100;
    if (!std::isfinite(expirationDays))
        expirationDays = 30;
    // Negative days pass here, down to a century before the base; the bound is there to keep
    // afterDays within range.
    expirationDays = std::fmax(std::fmin(expirationDays, farthestDays), -farthestDays);
    // Expiration counts from the last checkpoint, not from today: 30 days on a position last
    // observed in March ends in April. The current time serves only when there is no checkpoint.
    const QDateTime base = m_state->request.checkpoints.isEmpty()
                               ? QDateTime::currentDateTimeUtc()
                               : m_state->request.checkpoints.last().timestamp;
    OptionPositionLeg leg;
    // The id carries the strike without its fraction: a 187.5 call added to two legs becomes
    // leg_3_call_187. The cast to qint64 relies on the strike check above, since a huge or
    // non-finite double has no defined conversion.
    leg.legId = unusedLegId(m_state->request.position.legs.size() + 1,
                            u'_' + optionType + u'_' + QString::number(qint64(std::trunc(strike))));
    leg.optionType = optionType;
    leg.strike = std::fmax(strike, 0.5);
    leg.expirationTimestamp = afterDays(base, expirationDays);
    leg.direction = direction;
    leg.quantity = std::max<qint64>(quantity, 1);
    leg.multiplier = 100;
    PositionEvolutionRequest request = m_state->request;
    request.position.origin = QStringLiteral("hypothetical_manual");
    request.position.legs.append(leg);
    editRequest(request);
    co_await afterEdit();
}

// Works on a copy, so a refusal halfway leaves the current position as it was. A position with a
// single leg is refused whatever id is given.
QCoro::Task<> PositionWorkspaceViewModel::removeLeg(QString legId)
{
    PositionEvolutionRequest request = m_state->request;
    QList<PositionLeg>& legs = request.position.legs;
    const qsizetype before = legs.size();
    legs.removeIf([&](const PositionLeg& leg) { return leg.id() == legId; });
    // Two legs may share an id (from a file): removing them all must still leave a leg.
    if (before < 2 || legs.isEmpty()) {
        setErrorMessage(QStringLiteral("A position must retain at least one leg."));
        co_return;
    }
    // Volatilities and quotes are keyed by leg id, so they go with the leg; otherwise they would
    // name a leg that is gone, or attach to a later one given the same id.
    for (MarketObservationCheckpoint& checkpoint : request.checkpoints) {
        if (checkpoint.legVolatilities)
            checkpoint.legVolatilities->remove(legId);
        if (checkpoint.observedQuotes)
            checkpoint.observedQuotes->removeIf(
                [&](const LegMarketQuote& quote) { return quote.legId == legId; });
    }
    editRequest(request);
    if (m_selectedLegId == legId)
        setSelectedLegId(std::nullopt);
    co_await afterEdit();
}

QCoro::Task<> PositionWorkspaceViewModel::addCheckpoint(QString label, double daysAfterLast,
                                                        double spotPrice, double volatility,
                                                        double riskFreeRate, double dividendYield)
{
    // The new checkpoint is dated from the last one, so without any there is nothing to count
    // from.
    if (m_state->request.checkpoints.isEmpty())
        co_return;
    const qsizetype count = m_state->request.checkpoints.size();
    // Refers into the current request, so it must not be used once editRequest has been called.
    const MarketObservationCheckpoint& last = m_state->request.checkpoints.last();
    // Negative days and NaN become 0, so the new checkpoint may share the time of the last one but
    // never precede it.
    const double days = clamped(daysAfterLast, 0, farthestDays, 0);
    MarketObservationCheckpoint checkpoint;
    checkpoint.checkpointId = unusedCheckpointId(count);
    checkpoint.label =
        label.isEmpty() ? QStringLiteral("Checkpoint ") + QString::number(count) : label;
    checkpoint.timestamp = afterDays(last.timestamp, days);
    const QString source = QStringLiteral("Manual checkpoint input");
    // The price has a floor but no ceiling; NaN and infinities also become 0.01.
    const double spot = std::isfinite(spotPrice) ? std::fmax(spotPrice, 0.01) : 0.01;
    checkpoint.underlyingPrice = userSupplied(spot, source, checkpoint.timestamp);
    using namespace PositionSheetInput;
    // NaN falls to the lowest bound rather than to the 30 % the sheet assumes for an empty field;
    // 5 would become 3.
    checkpoint.volatility =
        userSupplied(clamped(volatility, lowestVolatility, highestVolatility, lowestVolatility),
                     source, checkpoint.timestamp);
    checkpoint.riskFreeRate = userSupplied(
        clamped(riskFreeRate, lowestRiskFreeRate, highestRiskFreeRate, lowestRiskFreeRate), source,
        checkpoint.timestamp);
    checkpoint.dividendYield = userSupplied(clamped(dividendYield, 0, highestDividendYield, 0),
                                            source, checkpoint.timestamp);
    PositionEvolutionRequest request = m_state->request;
    request.checkpoints.append(checkpoint);
    editRequest(request);
    co_await afterEdit();
}

// Fills only the inputs the first checkpoint lacks, taking them from the last one, and leaves
// those already there alone. With a single checkpoint both ends are the same, so a missing input
// has no donor: volatility becomes 0.3, the rate 0.038 and the yield 0.
QCoro::Task<> PositionWorkspaceViewModel::supplyHypotheticalAnchorFromTerminal()
{
    if (m_state->request.checkpoints.isEmpty())
        co_return;
    PositionEvolutionRequest request = m_state->request;
    MarketObservationCheckpoint& anchor = request.checkpoints.first();
    const MarketObservationCheckpoint terminal = m_state->request.checkpoints.last();
    // Borrowed values are dated at the anchor, the moment they are assumed for, not at the
    // checkpoint they came from.
    const QDateTime asOf = anchor.timestamp;

    // The spot has no default: when the last checkpoint lacks it too, it stays missing.
    if (!anchor.underlyingPrice && terminal.underlyingPrice)
        anchor.underlyingPrice = userSupplied(
            terminal.underlyingPrice->value,
            QStringLiteral("User-supplied hypothetical historical spot assumption"), asOf);
    const bool anchorHasLegVolatility =
        anchor.legVolatilities && !anchor.legVolatilities->isEmpty();
    // Volatilities per leg are enough on their own; an empty map counts as having none.
    if (!anchor.volatility && !anchorHasLegVolatility) {
        double volatility = 0.3;
        if (terminal.volatility) {
            volatility = terminal.volatility->value;
        } else if (terminal.legVolatilities && !terminal.legVolatilities->isEmpty()) {
            // The first leg in position order that has one, so the choice never depends on the
            // order a map happens to yield.
            volatility = terminal.legVolatilities->first().value;
            // The value set above from the map remains only when no leg of the position has an
            // entry.
            for (const PositionLeg& leg : request.position.legs)
                if (terminal.legVolatilities->contains(leg.id())) {
                    volatility = terminal.legVolatilities->value(leg.id()).value;
                    break;
                }
        }
        anchor.volatility = userSupplied(
            volatility,
            QStringLiteral("User-supplied hypothetical historical volatility assumption"), asOf);
    }
    if (!anchor.riskFreeRate)
        anchor.riskFreeRate =
            userSupplied(terminal.riskFreeRate ? terminal.riskFreeRate->value : 0.038,
                         QStringLiteral("User-supplied hypothetical risk-free rate"), asOf);
    if (!anchor.dividendYield)
        anchor.dividendYield =
            userSupplied(terminal.dividendYield ? terminal.dividendYield->value : 0.0,
                         QStringLiteral("User-supplied hypothetical dividend yield"), asOf);
    editRequest(request);
    // These are the steps of afterEdit written out, because its notice would replace the message
    // about the assumptions; here the two are joined in one banner.
    setSelectedPresetId(std::nullopt);
    const QString added = QStringLiteral("Added explicit user-supplied hypothetical anchor "
                                         "assumptions (distinct from observed history).");
    const std::optional<QString> setAside = takeSetAsideNotice();
    setStatusBanner(setAside ? added + u' ' + *setAside : added);
    co_await evaluatePosition();
}
