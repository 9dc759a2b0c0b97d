/*
 * Turns an analysis response, the chosen forecast source and the state of the console's requests
 * into display strings: tiles, captions, rows, notes, a badge and a notice. The functions here
 * keep no state between calls and take their inputs as const, so the order in which a screen asks
 * for them does not matter. What holds of a calibration or of a spread is decided in
 * NimboLabSelections, and the wording of a withheld fit comes from NimboPersistenceFigures; this
 * code picks the phrase that fits their answer. A missing headline figure becomes a dash, while a
 * missing optional fact drops its row or sentence.
 */
#include "NimboLaboratory/NimboLabScreenTexts.h"

#include "Architecture/PreviousResult.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"
#include "Platform/NumberFormat.h"
#include "Platform/OutsideText.h"

namespace NimboLabScreenTexts {

using NimboLabChartData::emDash;
using NimboLabChartData::percent;

namespace {

// "Resolved: garch_t8", or "Shown: garch_normal (nimbo_production: fit did not converge)", or
// "No forecast (nimbo_production: fit did not converge)".
QString forecastOrigin(const NimboForecastSource& source)
{
    // Both halves are needed for the longer wording: the lines below dereference the passed-over
    // card and its reason, so one without the other falls back to the plain form.
    if (!source.passedOver || !source.passedOverReason)
        return QStringLiteral("Resolved: ") + source.method;
    const QString why = QStringLiteral(" (") + source.passedOver->method + QStringLiteral(": ") +
                        *source.passedOverReason + u')';
    if (source.card)
        return QStringLiteral("Shown: ") + source.method + why;
    return QStringLiteral("No forecast") + why;
}

// Three decimals after a multiplication sign, so 1.0449 reads "×1.045"; an absent factor gives the
// bare dash without the sign.
QString factorText(const std::optional<double>& factor)
{
    return factor ? u'\u00d7' + NumberFormat::fixed(*factor, 3) : emDash;
}

// The spread and its two ends; a dash, and why, when an end is a fit that did not converge.
Tile spreadTile(const DisagreementHorizonSummary* disagreement,
                const NimboLabAnalysisResponse& analysis)
{
    // The tile starts out as its own empty state, so both early returns below can hand it back
    // with the dash still in place of a value.
    Tile tile{QStringLiteral("Estimator Spread"), emDash, QString(), NimboTint::slateViolet};
    if (!disagreement)
        return tile;
    // Set before the convergence test, so the two methods stay named even when their spread is
    // withheld.
    tile.detail = disagreement->minMethod + QStringLiteral(" .. ") + disagreement->maxMethod;
    // unconvergedSpreadEnd looks at the minimum end first and stops at the first hit, so when both
    // ends failed to converge the detail explains the minimum one alone.
    if (const auto end = NimboLabSelections::unconvergedSpreadEnd(analysis, *disagreement)) {
        tile.detail +=
            QStringLiteral(" (") + end->method + QStringLiteral(": ") + end->reason + u')';
        return tile;
    }
    // Reached when neither end is withheld; a spread of 1.237 then reads "1.24 pts".
    tile.value = NumberFormat::fixed(disagreement->spreadVolPts, 2) + QStringLiteral(" pts");
    return tile;
}

} // namespace

// The detail and the disagreement may each be null, and the tiles they feed then show a dash; four
// tiles come back in either case. The detail has to belong to the source's card at
// selectedHorizon, because the borrowed factor is looked up again by that horizon and printed
// beside the detail's own origins count.
QList<Tile> ribbonTiles(qint64 selectedHorizon, bool calibrated, const NimboForecastSource& source,
                        const HorizonForecastDetail* detail,
                        const DisagreementHorizonSummary* disagreement,
                        const NimboLabAnalysisResponse& analysis)
{
    const RegimeAnalysisSummary& regime = analysis.regime;
    // Points into the detail passed in and stays null without one, which is what the interval tile
    // tests before it reads p05 and p95.
    const FanQuantiles* quantiles = nullptr;
    if (detail)
        quantiles = calibrated ? &detail->calibratedVolPctQuantiles : &detail->rawVolPctQuantiles;
    // The origins count describes the calibration, so a raw interval says it has none.
    QString intervalDetail;
    if (detail && !calibrated)
        intervalDetail = QStringLiteral("Uncalibrated model quantiles");
    // The parts are joined in a fixed order: origins count, then pooled securities, then a
    // borrowed factor. Pooling and borrowing are tested separately, so a single detail line can
    // carry both.
    if (detail && calibrated) {
        intervalDetail = QStringLiteral("m = ") + QString::number(detail->calibrationOrigins) +
                         QStringLiteral(" completed origins");
        if (const auto pooled = NimboLabSelections::pooledCalibration(analysis, *detail))
            intervalDetail +=
                QStringLiteral(" \u00b7 pooled: ") + pooled->securities.join(QStringLiteral(" + "));
        // Borrowing is a property of a card, so without one there is nothing to compare and the
        // detail ends at the origins.
        if (source.card)
            if (const auto borrowed = NimboLabSelections::borrowedCalibration(
                    analysis, *source.card, selectedHorizon))
                intervalDetail += QStringLiteral(" \u00b7 ") + factorText(borrowed->factor90) +
                                  QStringLiteral(" borrowed from ") + borrowed->lender;
    }
    // The first two tiles read different fields of the detail: the calibrated switch changes the
    // interval and its label but leaves the expected volatility as it is. The regime tile turns
    // crimson on the exact string "elevated"; other values, including ones added later, get cyan.
    return {
        {QString::number(selectedHorizon) + QStringLiteral("D Expected \u03c3"),
         detail ? percent(detail->annualizedVolPct, 2) : emDash, forecastOrigin(source),
         NimboTint::electricBlue},
        {calibrated ? QStringLiteral("OOS 90% Interval") : QStringLiteral("Raw 90% Interval"),
         quantiles
             ? percent(quantiles->p05, 1) + QStringLiteral(" \u2013 ") + percent(quantiles->p95, 1)
             : emDash,
         intervalDetail, NimboTint::signalCyan},
        spreadTile(disagreement, analysis),
        {QStringLiteral("Volatility Regime"),
         NimboLabChartData::capitalizedWords(regime.currentRegime),
         QStringLiteral("20d/252d var: ") + NumberFormat::fixed(regime.varianceRatio20Over252, 2) +
             u'x',
         regime.currentRegime == u"elevated" ? NimboTint::crimson : NimboTint::signalCyan},
    };
}

// Both methods pass through the optional name writer, so one sentence serves callers that want
// display names and callers, such as sampleRows, that leave the method ids as they are. Either
// factor may be missing, and its place then holds a dash.
QString borrowedCalibrationText(const NimboLabSelections::BorrowedCalibration& borrowed,
                                NameWriter name)
{
    // An empty writer must be tested here, since the header's default is nullptr and calling it
    // would fail.
    const auto named = [name](const QString& method) { return name ? name(method) : method; };
    return QStringLiteral("calibration ") + factorText(borrowed.factor90) +
           QStringLiteral(" borrowed from ") + named(borrowed.lender) +
           QStringLiteral("'s record (") + named(borrowed.forecastMethod) +
           QStringLiteral("'s own ") + factorText(borrowed.ownFactor90) + u')';
}

// Joins the names as a sentence would: the last is taken off, the rest are joined by commas, and
// "and" goes between. GOOG, MSFT, SPY gives "GOOG, MSFT and SPY"; a single name stands alone.
QString pooledCalibrationText(const NimboLabSelections::PooledCalibration& pooled)
{
    QStringList first = pooled.securities;
    // takeLast needs a non-empty list, hence the test; it also shortens the list, so the join
    // below must come after it.
    const QString last = first.isEmpty() ? QString() : first.takeLast();
    const QString names =
        first.isEmpty() ? last : first.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    QString text = QStringLiteral("The calibration pools the walk-forward origins of ") + names +
                   QStringLiteral(" (m = ") + QString::number(pooled.origins) + u')';
    // Appended before the full stop, which is added at the return, so both forms end as one
    // sentence.
    if (pooled.eachAloneInWalkForward)
        text += QStringLiteral("; the walk-forward calibrated each security on its own origins");
    return text + u'.';
}

QStringList fanNotes(const NimboLabAnalysisResponse& analysis, const NimboForecastSource& source,
                     bool calibrated)
{
    QStringList notes;
    if (const auto note = source.note())
        notes.append(*note);
    // Raw bands use no factors, so the switch is tested first. The search covers the card's
    // horizons instead of one selected horizon, because the fan draws more than a single horizon;
    // the first horizon found to borrow supplies the names.
    if (calibrated && source.card)
        if (const auto borrowed =
                NimboLabSelections::borrowedCalibrationAnywhere(analysis, *source.card))
            notes.append(QStringLiteral("The calibrated bands widen ") + borrowed->forecastMethod +
                         QStringLiteral("'s forecast by factors learned on ") + borrowed->lender +
                         QStringLiteral("'s walk-forward record, not on ") +
                         borrowed->forecastMethod + QStringLiteral("'s own forecasts."));
    return notes;
}

QString activeEstimatorCaption(const NimboForecastSource& source, const QString& primaryEstimator)
{
    const QString caption = QStringLiteral("Active Estimator: ");
    const auto& reason = source.passedOverReason;
    // Without a card the caller's primaryEstimator is printed as given, which keeps the caption
    // from ending at its colon.
    if (!source.passedOver || !reason)
        return caption + (source.card ? source.card->displayName : primaryEstimator);
    const QString passedOver = source.passedOver->displayName + QStringLiteral(": ") + *reason;
    if (source.card)
        return caption + source.card->displayName + QStringLiteral(" (in place of ") + passedOver +
               u')';
    return caption + emDash + QStringLiteral(" (") + passedOver + u')';
}

namespace {

// "fit pinned at a parameter bound", "fit did not converge", "< 252 bars"
QString ineligibility(const EstimatorLabCard& card)
{
    // A fit that did not converge (one pinned at a bound among them) is ineligible however many
    // bars the sample has; saying "< N bars" then would blame the data. Worded as the brief and
    // every withheld figure word it.
    if (!card.converged)
        return NimboPersistenceFigures::fitPhrase(card);
    // Reached by a converged card only, so the bar minimum is the explanation that remains;
    // callers ask for it after finding the card ineligible.
    return QStringLiteral("< ") + QString::number(card.minBars) + QStringLiteral(" bars");
}

} // namespace

// Eligibility is tested before the horizon, so an ineligible card gets its reason even when it
// holds no forecast at that horizon. An eligible card without the horizon gives nothing, and the
// row has no second line to show.
std::optional<EstimatorReadout> estimatorReadout(const NimboLabAnalysisResponse& analysis,
                                                 const EstimatorLabCard& card, qint64 horizon)
{
    if (!card.eligible)
        return EstimatorReadout{QStringLiteral("Ineligible (") + ineligibility(card) + u')', true};
    const auto detail = card.horizons.constFind(nimboHorizonKey(horizon));
    if (detail == card.horizons.constEnd())
        return std::nullopt;
    // Marked eligible all the same, a fit that did not converge forecasts nothing: its figure is
    // where the optimiser stopped.
    const auto fit = NimboPersistenceFigures::of(analysis, &card);
    // The withheld text takes the place of the percentage behind the same "21d E[σ]: " prefix. The
    // flag stays false here, because it reports the card's eligibility and not whether its figure
    // is shown.
    return EstimatorReadout{
        QString::number(horizon) + QStringLiteral("d E[\u03c3]: ") +
            (fit.withheldReason ? fit.withheldText() : percent(detail->annualizedVolPct, 2)),
        false};
}

// Takes its reason from the same helper as estimatorReadout, so the note after a click and the row
// clicked on agree.
std::optional<QString> ineligibleRowNote(const EstimatorLabCard& card)
{
    if (card.eligible)
        return std::nullopt;
    return card.displayName + QStringLiteral(" is not put in front: it is ineligible (") +
           ineligibility(card) + QStringLiteral(").");
}

// The five leading rows and the closing adjustment row are present for any subject; the quote,
// delay and exchange rows appear when the subject carries them, so the number of rows varies and
// callers should not index into the list.
QList<Row> subjectRows(const LabSubjectProvenance& subject)
{
    QList<Row> rows{
        {QStringLiteral("Subject"),
         subject.identifier + QStringLiteral(" \u00b7 ") + subject.displayName},
        {QStringLiteral("Source"), subject.source},
        {QStringLiteral("Synthetic / Mock"),
         subject.isMock ? QStringLiteral("Yes (Explicit)") : QStringLiteral("No")},
        {QStringLiteral("Forecast Origin"), subject.forecastOriginSession},
        {QStringLiteral("Session Close"), subject.historyCloseAt},
    };
    if (subject.quotePrice)
        rows.append(
            {QStringLiteral("Observed Price"), u'$' + NumberFormat::fixed(*subject.quotePrice, 2)});
    if (subject.quoteTimestamp)
        rows.append({QStringLiteral("Quote Timestamp"), *subject.quoteTimestamp});
    // An optional bool with three states: the outer test asks whether the delay is known, the
    // inner dereference what it is. A known false therefore still adds a row, reading "Real-time /
    // EOD", and an unknown one adds none.
    if (subject.delayed)
        rows.append({QStringLiteral("Feed Delay"), *subject.delayed
                                                       ? QStringLiteral("Delayed")
                                                       : QStringLiteral("Real-time / EOD")});
    if (subject.exchangeMic)
        rows.append({QStringLiteral("Exchange MIC"), *subject.exchangeMic});
    rows.append({QStringLiteral("Adjustment"), subject.adjustmentBasis});
    return rows;
}

// The three leading rows describe the whole sample and need no forecast; the calibration rows
// follow from the detail and are left out without one.
QList<Row> sampleRows(const NimboLabAnalysisResponse& analysis, const HorizonForecastDetail* detail,
                      const std::optional<NimboLabSelections::BorrowedCalibration>& borrowed)
{
    const LabSubjectProvenance& subject = analysis.subject;
    QList<Row> rows{
        {QStringLiteral("OHLC Bars"), QString::number(subject.sampleBars) + QStringLiteral(" (") +
                                          QString::number(subject.fitWindowBars) +
                                          QStringLiteral(" fit)")},
        {QStringLiteral("Log Returns"), QString::number(subject.returnObservations)},
        {QStringLiteral("Walk-Forward Origins"),
         QString::number(analysis.walkForward.originsEvaluated)},
    };
    if (!detail)
        return rows;
    // The label takes its horizon from the detail itself, so it stays true to the figures beside
    // it whatever horizon the screen has selected.
    rows.append({QStringLiteral("Cal. Origins (H=") + QString::number(detail->horizonSessions) +
                     QStringLiteral("d)"),
                 QString::number(detail->calibrationOrigins) + QStringLiteral(" (min ") +
                     QString::number(detail->minimumRequiredOrigins) + u')'});
    rows.append({QStringLiteral("Calibration Status"), detail->calibrationStatus});
    // The factors are keyed by level as text, and "90" is the key NimboLabSelections reads too. A
    // detail without that level loses this row and keeps the others.
    const auto tau = detail->inflationFactors.constFind(QStringLiteral("90"));
    // The factor has four decimals here and three inside the borrowed text, so 1.0452 reads
    // "1.0452 (calibration ×1.045 borrowed from ...)".
    if (tau != detail->inflationFactors.constEnd())
        rows.append(
            {QStringLiteral("Log-CQR \u03c4\u2089\u2080"),
             NumberFormat::fixed(*tau, 4) +
                 (borrowed ? QStringLiteral(" (") + borrowedCalibrationText(*borrowed) + u')'
                           : QString())});
    return rows;
}

// The two reasons are independent, so zero, one or two notes can come back; the prefix marks the
// one that concerns the whole analysis and not the horizon.
QStringList sampleNotes(const NimboLabAnalysisResponse& analysis,
                        const HorizonForecastDetail* detail)
{
    QStringList notes;
    if (detail && detail->calibrationFallbackReason)
        notes.append(*detail->calibrationFallbackReason);
    if (analysis.fallbackReason)
        notes.append(QStringLiteral("Fallback: ") + *analysis.fallbackReason);
    return notes;
}

// The digest is cut to its first 20 characters with an ellipsis, enough to recognise it by but not
// to verify an export against.
QList<Row> reproducibilityRows(const NimboLabAnalysisResponse& analysis)
{
    const MethodologyDisclosure& methodology = analysis.methodologyAndLimitations;
    return {{QStringLiteral("Model ID"), methodology.modelId},
            {QStringLiteral("Annualization"), methodology.annualizationBasis},
            {QStringLiteral("SHA-256"), analysis.exportDigestSha256.left(20) + u'\u2026'}};
}

// The order of the tests matters: a mock subject gets the synthetic badge even in benchmark mode,
// so simulated data is not labelled historical. Whatever is neither synthetic nor a benchmark
// falls through to the observed-equity badge.
Badge provenanceBadge(const NimboLabAnalysisResponse& analysis)
{
    if (analysis.subject.isMock || analysis.mode == NimboLabMode::synthetic)
        return {QStringLiteral("Synthetic Scenario \u00b7 No Market Feed"), NimboTint::slateViolet};
    if (analysis.mode == NimboLabMode::benchmark)
        return {QStringLiteral("Historical Benchmark \u00b7 ") +
                    QString::number(analysis.walkForward.originsEvaluated) +
                    QStringLiteral(" Origins"),
                NimboTint::electricBlue};
    return {QStringLiteral("Observed Equity \u00b7 Market Data Feed"), NimboTint::emerald};
}

// SPY fills in when the live request carries no symbol; a symbol that is present but empty is
// printed as it is.
QString requestedSeries(const NimboLabAnalyzeRequest& request)
{
    if (request.mode == NimboLabMode::liveEquity)
        return request.symbol.value_or(QStringLiteral("SPY")) + QStringLiteral(" (") +
               NimboLabModes::displayName(NimboLabMode::liveEquity) + u')';
    return NimboDatasetIDs::shortTitle(request.datasetId);
}

// Collects sentences in a fixed order: the request on its way, later failures, what the shown
// analysis is, and an unanalysed symbol. They are joined by spaces into one text, so each has to
// be complete by itself.
std::optional<AnalysisNotice> analysisNotice(const NimboLabAnalysisResponse& shown,
                                             const AnalysisOrigin& origin)
{
    QStringList sentences;
    // Failures that came after the shown analysis was put up. They decide whether the fixture is
    // named in passing or tells its own failure, and they also feed the warning and the details at
    // the end.
    const bool laterFailure = origin.failedRequest || origin.failedRestore;
    const auto& onItsWay = origin.seriesOnItsWay;
    if (onItsWay)
        sentences << PreviousResult::staysUntil(
            QStringLiteral("the analysis of ") + OutsideText::quoted(shown.subject.identifier) +
                QStringLiteral(" (") + NimboLabModes::displayName(shown.mode) + u')',
            QStringLiteral("the analysis of ") + requestedSeries(*onItsWay));
    // The analysis kept, and, when it is a fixture that stood in for the service, which one: the
    // failure that brought the fixture is old news beside the failure just told.
    QString kept = OutsideText::quoted(shown.subject.identifier);
    if (origin.fixtureFallback && laterFailure)
        kept += QStringLiteral(", the bundled fixture ") + origin.fixtureFallback->fileName();
    // Two separate tests, so a failed request and a failed restore are both told when both are
    // set.
    if (origin.failedRequest)
        sentences << QStringLiteral("Showing the previous analysis of ") + kept +
                         QStringLiteral(": the request for ") +
                         requestedSeries(*origin.failedRequest) + QStringLiteral(" failed.");
    if (origin.failedRestore)
        sentences << QStringLiteral("Showing the previous analysis of ") + kept +
                         QStringLiteral(": the snapshot could not be restored.");
    // One description at most is chosen, and a fixture outranks the opening exhibit, which
    // outranks a restored snapshot. A restored snapshot of a series that is not mock adds nothing.
    if (origin.fixtureFallback) {
        if (!laterFailure)
            sentences << origin.fixtureFallback->notice();
        if (shown.subject.isMock)
            sentences << QStringLiteral("It is a seeded simulation, not market history.");
    } else if (origin.openingExhibit) {
        if (shown.fallbackReason)
            sentences << QStringLiteral("Opening exhibit unavailable: ") + *shown.fallbackReason;
        else if (shown.subject.isMock)
            sentences << QStringLiteral(
                "Opening exhibit: a seeded simulation bundled with the console, not market "
                "history.");
        else
            sentences << QStringLiteral("Opening exhibit bundled with the console, not an "
                                        "answer of the research service.");
        // The invitation to choose is dropped once a request has failed or is under way, since the
        // user has then already chosen; a failed restore does not drop it.
        if (!origin.failedRequest && !onItsWay)
            sentences << QStringLiteral("Choose a dataset or a mode to ask the research service.");
    } else if (origin.restoredSnapshot && shown.subject.isMock) {
        // A restore that failed since does not end what the series is, only the claim that it
        // was just restored.
        sentences << (origin.failedRestore
                          ? QStringLiteral("It is a simulated series, not market history.")
                          : QStringLiteral(
                                "Restored snapshot of a simulated series, not market history."));
    }
    // A failed request for the typed symbol has said so already.
    const auto asksFor = [&origin](const std::optional<NimboLabAnalyzeRequest>& request) {
        // Dereferences symbolEdit, so it may run only where one is present. A request without a
        // symbol compares unequal to the typed text and so does not count as asking for it.
        return request && request->symbol == origin.symbolEdit->typed;
    };
    // The test for symbolEdit must stay first, as short-circuiting is what guards the lambda. A
    // request on its way for the typed symbol also silences the sentence, because the analysis it
    // calls for is already coming.
    if (origin.symbolEdit && !asksFor(origin.failedRequest) && !asksFor(onItsWay))
        sentences << QStringLiteral("Shown: the analysis asked for ") +
                         origin.symbolEdit->analysed + QStringLiteral("; ") +
                         origin.symbolEdit->typed +
                         QStringLiteral(" in the symbol field has not been analysed yet.");
    // No sentence means no notice at all, so a caller does not have to test for an empty text.
    if (sentences.isEmpty())
        return std::nullopt;
    // The fixture's details are passed on under the same condition as its notice sentence, so
    // "Show Details" does not open the reply to a failure the text no longer tells.
    return AnalysisNotice{sentences.join(u' '), laterFailure || origin.fixtureFallback.has_value(),
                          origin.fixtureFallback && !laterFailure ? origin.fixtureFallback->details
                                                                  : QString()};
}

} // namespace NimboLabScreenTexts
