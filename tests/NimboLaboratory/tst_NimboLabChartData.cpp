/*
 * Checks the chips, bars, notes, chart series and brief text that the laboratory's helpers build
 * from an analysis. Small builders supply path steps, walk-forward origins and estimator cards,
 * and the larger tests start from a canned analysis that each row may alter through a stored
 * function. Most tables pair an input with the exact text or figures expected of it. A rule runs
 * through many of them: a fit that did not converge shows a dash and a reason in place of its
 * figures, and every reader must agree on that. Edits have to run before references into the
 * analysis are taken, because some of them append cards.
 */
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabChartData.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboTestAnalyses.h"
#include "Platform/MarkdownText.h"

#include <QtTest>
#include <functional>

using namespace NimboLabChartData;
using namespace Qt::Literals::StringLiterals;
using BootstrapEdit = std::function<void(ParameterBootstrapSummary&)>;
// Test tables store their cells by meta type, so the function type is declared here for addColumn
// and QFETCH. The macro specialises a Qt template and therefore has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(BootstrapEdit)

namespace {

// The two expected levels differ by one on purpose: session 1 gives 11 cumulative and 10 daily,
// session 2 gives 12 and 11. A reader that picks the wrong field is caught by the number alone.
TrajectoryStepPoint step(qint64 session, double longRun = 20)
{
    TrajectoryStepPoint point;
    point.session = session;
    point.expectedCumulativeVolPct = 10 + session;
    point.expectedDailyVolPct = 9 + session;
    point.longRunVolPct = longRun;
    // Four decimals, so that the shock chip has to round: 0.4567 reads as 46%.
    point.shockWeightRemaining = 0.4567;
    // Seven quantiles in rising order. The bands pair them from the outside in, 1 with 7, 2 with
    // 6, 3 with 5, and the middle 4 belongs to no pair. The calibrated set below uses other values
    // for the six paired places, so the two sets can't be mistaken for each other.
    point.rawVolPct = {1, 2, 3, 4, 5, 6, 7};
    point.calibratedVolPct = {0.5, 1.5, 2.5, 4, 5.5, 6.5, 7.5};
    return point;
}

// Both bands are constant, 10 to 20 raw and 8 to 24 calibrated, and the hit flags are passed in
// rather than worked out from the realized value. A point may therefore lie outside its band and
// still be marked as a hit, which shows whether a reader trusts the flag or compares the numbers
// itself.
WalkForwardOriginPoint origin(double realized, bool rawHit, bool calHit)
{
    WalkForwardOriginPoint point;
    point.realizedVolPct = realized;
    point.rawLowVolPct = 10;
    point.rawHighVolPct = 20;
    point.calLowVolPct = 8;
    point.calHighVolPct = 24;
    point.rawHit90 = rawHit;
    point.calHit90 = calHit;
    return point;
}

// The figures a card's own fit allows (no other card to resolve to).
NimboPersistenceFigures fitOf(const EstimatorLabCard& card)
{
    // The empty analysis holds no other card and no resolved method, so the judgement rests on
    // this card's own flags.
    return NimboPersistenceFigures::of(NimboLabAnalysisResponse(), &card);
}

// Figures of an estimator the analysis has no card for.
NimboPersistenceFigures noCard(std::optional<double> persistence = std::nullopt)
{
    // A null card leaves no fit to judge. The persistence can be handed over separately, and the
    // regime texts then show their figures as they would for a sound fit.
    return NimboPersistenceFigures::of(NimboLabAnalysisResponse(), nullptr, persistence);
}

// A GARCH card as a fit leaves it: converged and reverting, flat, or pinned at a bound.
EstimatorLabCard garchCard(bool converged, bool meanReverting, double persistence)
{
    // The two flags are free of each other: a card can be converged without reverting, as EWMA is,
    // or be marked as reverting and yet be withheld because its fit failed.
    EstimatorLabCard card;
    card.method = u"garch_t8"_s;
    card.converged = converged;
    // An unconverged card from this builder counts as pinned at a bound, so its reason reads "fit
    // pinned at a parameter bound". A test that wants the plain "fit did not converge" has to
    // clear converged on a card itself and leave boundaryHit false.
    card.boundaryHit = !converged;
    card.eligible = converged;
    card.meanReverting = meanReverting;
    card.persistence = persistence;
    return card;
}

// The optional arguments stay absent when not given, which is different from zero: an absent
// coverage or score must print as a dash. Tests also use the origin count as a tag to tell whose
// statistics came back.
WalkForwardMethodStats stats(qint64 origins, std::optional<double> raw90,
                             std::optional<double> qlike = std::nullopt)
{
    WalkForwardMethodStats result;
    result.origins = origins;
    result.rawCoverage90 = raw90;
    result.meanQlike = qlike;
    return result;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table, then runs the test once per row. Several slots share their name with the
// function under test. Inside the class the slot hides that function, so such calls need the
// NimboLabChartData prefix. Tests share no members, so their order doesn't matter.
class tst_NimboLabChartData : public QObject
{
    Q_OBJECT

private slots:
    void fanBandsFollowTheQuantileSet();
    void longRunAnchor_data();
    void longRunAnchor();
    void overlays();
    void hoverToSession_data();
    void hoverToSession();
    void fanChips();
    void whiskersOfEligibleCardsAtTheHorizon();
    void coverageChipsAndBars_data();
    void coverageChipsAndBars();
    void originTimelineNamesItsRecord_data();
    void originTimelineNamesItsRecord();
    void latestEightyOrigins_data();
    void latestEightyOrigins();
    void originTimelineOneSeriesPerSecurity();
    void rankingRows();
    void regimeTexts();
    void persistenceFiguresFollowTheFit_data();
    void persistenceFiguresFollowTheFit();
    void aCardStandsOrFallsWithTheFitItResolvesTo_data();
    void aCardStandsOrFallsWithTheFitItResolvesTo();
    void borrowedCalibration_data();
    void borrowedCalibration();
    void interpretationNoteQuotesNoWithheldFit_data();
    void interpretationNoteQuotesNoWithheldFit();
    void disagreementChipsWithholdWhatTheCardsDo_data();
    void disagreementChipsWithholdWhatTheCardsDo();
    void regimeChartNamesThePanelsSecurity_data();
    void regimeChartNamesThePanelsSecurity();
    void bootstrapIntervalThatExcludesItsEstimate();
    void bootstrapLineStatesWhatIsKnown_data();
    void bootstrapLineStatesWhatIsKnown();
    void elevatedSpans_data();
    void elevatedSpans();
    void ribbonTiles();
    void pooledCalibration_data();
    void pooledCalibration();
    void estimatorReadouts();
    void oneWordingPerFitState_data();
    void oneWordingPerFitState();
    void inspectorAndBadge_data();
    void inspectorAndBadge();
};

// The flag picks the quantile set and nothing else: both sets carry the same cumulative and daily
// levels from the step.
void tst_NimboLabChartData::fanBandsFollowTheQuantileSet()
{
    const QList<TrajectoryStepPoint> trajectory{step(1), step(2)};
    const auto calibrated = fanBands(trajectory, true);
    QCOMPARE(calibrated.size(), 2);
    // Fields run session, outer pair, middle pair, inner pair, cumulative level, daily level. For
    // session 2 that means quantiles 0 and 6 (0.5, 7.5), 1 and 5 (1.5, 6.5), 2 and 4 (2.5, 5.5),
    // then 10 + 2 and 9 + 2.
    QCOMPARE(calibrated[1], (FanBandPoint{2, 0.5, 7.5, 1.5, 6.5, 2.5, 5.5, 12, 11}));
    const auto raw = fanBands(trajectory, false);
    QCOMPARE(raw[0], (FanBandPoint{1, 1, 7, 2, 6, 3, 5, 11, 10}));
    // An empty path gives an empty list, not a band at zero.
    QVERIFY(fanBands({}, true).isEmpty());
    QVERIFY(fanSubtitle(true).startsWith(u"Out-of-sample"_s));
    QVERIFY(fanSubtitle(false).startsWith(u"Uncalibrated"_s));
}

void tst_NimboLabChartData::longRunAnchor_data()
{
    // A row passes when the path's first level and the card's fit together yield the anchor. An
    // empty optional means that no long-run line is drawn. The rows break one condition at a time,
    // so a failure points at the rule that was lost.
    QTest::addColumn<QList<TrajectoryStepPoint>>("trajectory");
    QTest::addColumn<EstimatorLabCard>("card");
    QTest::addColumn<std::optional<double>>("anchor");
    const EstimatorLabCard reverting = garchCard(true, true, 0.96);
    // The second step carries 30 so that reading the last step, or an average, would not give
    // 18.5.
    QTest::newRow("first step's level") << QList<TrajectoryStepPoint>{step(1, 18.5), step(2, 30)}
                                        << reverting << std::optional<double>(18.5);
    // The card is sound here and in the next row, so the level alone has to stop the line: a
    // long-run volatility must be above zero to count.
    QTest::newRow("zero draws none")
        << QList<TrajectoryStepPoint>{step(1, 0)} << reverting << std::optional<double>();
    QTest::newRow("negative draws none")
        << QList<TrajectoryStepPoint>{step(1, -1)} << reverting << std::optional<double>();
    // The path is checked for steps before its first one is read.
    QTest::newRow("empty path") << QList<TrajectoryStepPoint>{} << reverting
                                << std::optional<double>();
    // EWMA holds its level: the level it holds is no long-run level.
    QTest::newRow("flat estimator draws none")
        << QList<TrajectoryStepPoint>{step(1, 28.53)} << garchCard(true, false, 1.0)
        << std::optional<double>();
    // The card is marked as reverting and the level 25.9 is positive, so the failed convergence is
    // the one thing that can withhold the line.
    QTest::newRow("fit pinned at a bound draws none")
        << QList<TrajectoryStepPoint>{step(1, 25.9)} << garchCard(false, true, 0.9887)
        << std::optional<double>();
}

void tst_NimboLabChartData::longRunAnchor()
{
    QFETCH(QList<TrajectoryStepPoint>, trajectory);
    QFETCH(EstimatorLabCard, card);
    QFETCH(std::optional<double>, anchor);
    // The prefix reaches the chart helper; the bare name would mean this test slot.
    QCOMPARE(NimboLabChartData::longRunAnchor(fitOf(card), trajectory), anchor);
    // Independent of the row. Two decimals are kept, so 18.456 reads 18.46.
    QCOMPARE(longRunAnnotation(18.456), u"Long-Run \u221aL 18.46%"_s);
}

// Overlays are the estimators picked for comparison beside the active one. The result has an entry
// for each picked method except the active one, whether or not it can draw a line, because the
// legend must still explain an empty entry.
void tst_NimboLabChartData::overlays()
{
    NimboLabAnalysisResponse analysis;
    // There is no path for nimbo_production, while garch_normal has one that must stay undrawn.
    // The two empty overlays below thus have different causes: no data for the first, a withheld
    // fit for the second.
    analysis.trajectories = {{u"ewma"_s, {step(1)}},
                             {u"yang_zhang"_s, {step(1), step(2)}},
                             {u"garch_t8"_s, {step(1)}},
                             {u"garch_normal"_s, {step(1)}}};
    // Changed fully before it goes into the analysis, since the list takes its own copy of the
    // card.
    EstimatorLabCard pinned = garchCard(false, true, 0.9995);
    pinned.method = u"garch_normal"_s;
    pinned.eligible = true; // marked eligible all the same
    analysis.estimators = {garchCard(true, true, 0.96), pinned};
    // The picks are passed out of order on purpose. They come back sorted by id: ewma,
    // garch_normal, nimbo_production, yang_zhang.
    const auto list = fanOverlays(
        {u"yang_zhang"_s, u"ewma"_s, u"nimbo_production"_s, u"garch_t8"_s, u"garch_normal"_s},
        u"garch_t8"_s, analysis);
    QCOMPARE(list.size(), 4); // the active card's method is left out
    QCOMPARE(list[0].method, u"ewma"_s);
    QCOMPARE(list[0].tint, NimboTint::crimson);
    QCOMPARE(overlayLegendLabel(list[0]), u"Overlay: ewma"_s);
    // A fit pinned at a bound draws no line, whatever trajectory the analysis holds for it, and
    // its legend entry says why.
    QCOMPARE(list[1].method, u"garch_normal"_s);
    QVERIFY(list[1].points.isEmpty());
    QCOMPARE(overlayLegendLabel(list[1]),
             u"Overlay: garch_normal (fit pinned at a parameter bound)"_s);
    QCOMPARE(list[2].method, u"nimbo_production"_s);
    QCOMPARE(list[2].tint, NimboTint::secondaryInk); // no colour of its own
    QVERIFY(list[2].points.isEmpty());               // listed, not drawn
    // Each point is the session against the cumulative level, so the heights are 11 and 12; the
    // daily level would have given 10 and 11.
    QCOMPARE(list[3].points, (QList<QPointF>{{1, 11}, {2, 12}}));
    // With no active method there is nothing to leave out, and garch_t8 appears as an overlay
    // itself.
    QCOMPARE(fanOverlays({u"garch_t8"_s}, std::nullopt, analysis).size(), 1);
    // Tints depend on the method's id alone. The id close has the fainter tertiary ink, unlike
    // nimbo_production above with its secondary ink.
    QCOMPARE(overlayTint(u"close"_s), NimboTint::tertiaryInk);
    QCOMPARE(overlayTint(u"garch_normal"_s), NimboTint::emerald);
    // The first argument wins when it is set, and the second stands in when it is not, so the
    // marker has a session in either case.
    QCOMPARE(markerSession(std::nullopt, 5), 5);
    QCOMPARE(markerSession(3, 5), 3);
}

// The chart's sessions run from 1 to 21. A position between two sessions goes to the nearer one,
// and a position off either end is held at that end.
void tst_NimboLabChartData::hoverToSession_data()
{
    QTest::addColumn<std::optional<double>>("x");
    QTest::addColumn<std::optional<qint64>>("session");
    // 4.6 rounds to 5; cutting off the fraction would give 4.
    QTest::newRow("nearest session") << std::optional<double>(4.6) << std::optional<qint64>(5);
    QTest::newRow("below the domain") << std::optional<double>(-3.0) << std::optional<qint64>(1);
    // 40.2 would round to 40, a session the chart doesn't have, so it is held at 21.
    QTest::newRow("above the domain") << std::optional<double>(40.2) << std::optional<qint64>(21);
    QTest::newRow("no value") << std::optional<double>() << std::optional<qint64>();
    // Comparisons with a not-a-number value are false, so a range clamp would let it through, and
    // converting it to an integer is undefined in C++. It has to be turned away before either
    // step, with the same result as no value.
    QTest::newRow("not a number") << std::optional<double>(qQNaN()) << std::optional<qint64>();
}

void tst_NimboLabChartData::hoverToSession()
{
    QFETCH(std::optional<double>, x);
    QFETCH(std::optional<qint64>, session);
    QCOMPARE(hoveredSessionAt(x), session);
}

// Chips come in a fixed order that the checks index into: expected level, 90% interval, remaining
// shock. The interval follows the calibrated flag and the shock share follows the fit.
void tst_NimboLabChartData::fanChips()
{
    const EstimatorLabCard reverting = garchCard(true, true, 0.96);
    // Without a step there is nothing to describe, so the list is empty. That differs from a
    // withheld forecast, which keeps its chips and shows dashes.
    QVERIFY(NimboLabChartData::fanChips(std::nullopt, true, fitOf(reverting)).isEmpty());
    const auto chips = NimboLabChartData::fanChips(step(1), true, fitOf(reverting));
    // Precision differs by chip: 11.00% for the level, one decimal for the interval ends, none for
    // the shock share. The interval takes the outermost calibrated pair, 0.5 and 7.5.
    QCOMPARE(chips,
             (QList<NimboChip>{{u"Session 1D"_s, u"E[\u03c3] 11.00%"_s, NimboTint::electricBlue},
                               {u"Cal. 90%"_s, u"[0.5%, 7.5%]"_s, NimboTint::signalCyan},
                               {u"Shock Rem."_s, u"46%"_s, NimboTint::violetSoft}}));
    QCOMPARE(NimboLabChartData::fanChips(step(1), false, fitOf(reverting))[1].label, u"Raw 90%"_s);
    // A pinned fit's persistence is no estimate: no share of a shock remains to be read.
    const EstimatorLabCard pinned = garchCard(false, true, 0.9887);
    // The card is unsound but the step is complete, so the shock chip stays in its place and loses
    // its value alone.
    QCOMPARE(NimboLabChartData::fanChips(step(1), true, fitOf(pinned))[2].value, emDash);
    // No fit gives a forecast: the same chips, every value a dash.
    QCOMPARE(withheldFanChips(21, true),
             (QList<NimboChip>{{u"Session 21D"_s, u"E[\u03c3] \u2014"_s, NimboTint::electricBlue},
                               {u"Cal. 90%"_s, emDash, NimboTint::signalCyan},
                               {u"Shock Rem."_s, emDash, NimboTint::violetSoft}}));
    // The label follows the interval kind even with no value to show, so switching between raw and
    // calibrated changes the same chip in both states.
    QCOMPARE(withheldFanChips(5, false)[1].label, u"Raw 90%"_s);
}

// A card needs three things to draw a whisker: it is eligible, its fit stands, and it has a
// forecast at the chosen horizon. The test takes these away one by one, then looks at the chips
// shown with the same spread.
void tst_NimboLabChartData::whiskersOfEligibleCardsAtTheHorizon()
{
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    // The production card (eligible, "21") draws; EWMA (ineligible) never does.
    const auto whiskers = estimatorWhiskers(analysis, 21, true, u"nimbo_production"_s);
    QCOMPARE(whiskers.size(), 1);
    // The numbers are the calibrated low and high ends and the expected level. The label is the
    // level at two decimals, 18.456 as 18.46%, while the stored value keeps its full precision for
    // plotting.
    QCOMPARE(whiskers[0], (EstimatorWhisker{u"nimbo_production"_s, u"Nimbo Production Forecast"_s,
                                            10.0, 29.95, 18.456, true, u"18.46%"_s}));
    // The raw interval starts at 12.125 where the calibrated one starts at 10.0, so the two can't
    // be confused. With no active method given, the whisker is drawn but not marked active.
    QCOMPARE(estimatorWhiskers(analysis, 21, false, std::nullopt)[0].low, 12.125);
    QVERIFY(!estimatorWhiskers(analysis, 21, false, std::nullopt)[0].active);
    // The analysis has no eligible forecast at 5 sessions. A missing horizon drops the whisker and
    // is not replaced by the nearest horizon.
    QVERIFY(estimatorWhiskers(analysis, 5, true, std::nullopt).isEmpty());
    // A fit that did not converge draws nothing, even marked eligible and active: its figures
    // are where the optimiser stopped.
    analysis.estimators[0].converged = false;
    QVERIFY(estimatorWhiskers(analysis, 21, true, u"nimbo_production"_s).isEmpty());
    // Put back before the chips are read: this card is one end of the spread, and an unconverged
    // end would turn the first chip into a dash.
    analysis.estimators[0].converged = true;
    // A copy, so that removing the ratio below leaves the analysis as it was.
    DisagreementHorizonSummary spread = analysis.disagreement[u"21"_s];
    QCOMPARE(disagreementChips(analysis, &spread).size(), 2);
    QCOMPARE(disagreementChips(analysis, &spread)[0].value, u"3.46 pts"_s);
    QCOMPARE(disagreementChips(analysis, &spread)[1].value, u"1.20x"_s);
    // A ratio the service did not send removes its chip. A ratio that was sent but rests on a
    // withheld fit keeps the chip with a dash, which the withholding test further down covers.
    spread.overnightToIntradayVarianceRatio.reset();
    QCOMPARE(disagreementChips(analysis, &spread).size(), 1);
    // A null summary stands for a horizon without any spread and gives no chips.
    QVERIFY(disagreementChips(analysis, nullptr).isEmpty());
    QCOMPARE(competingTitle(5), u"Competing Volatility Estimators & Specification Disagreement "
                                u"(5-Session Horizon)"_s);
}

void tst_NimboLabChartData::coverageChipsAndBars_data()
{
    QTest::addColumn<std::optional<double>>("raw90");
    QTest::addColumn<NimboTint>("rawTint");
    QTest::newRow("0.80 is far from the target")
        << std::optional<double>(0.80) << NimboTint::violetSoft;
    QTest::newRow("0.85 is near") << std::optional<double>(0.85) << NimboTint::secondaryInk;
}

// Follows one statistics record as its fields come and go. The chips need certain fields together,
// while the bars take each field by itself, so the same record can give no chips and still have
// bars.
void tst_NimboLabChartData::coverageChipsAndBars()
{
    QFETCH(std::optional<double>, raw90);
    QFETCH(NimboTint, rawTint);
    WalkForwardMethodStats reference = stats(10, raw90);
    // 0.8762 reads as 87.6%. The fields set here leave gaps on purpose: the 50% level has no
    // calibrated value and the 80% level has no raw one.
    reference.calibratedCoverage90 = 0.8762;
    reference.rawCoverage50 = 0.4;
    reference.calibratedCoverage80 = 0.81;
    reference.rawBelowP05Rate = 0.1;
    QList<NimboChip> chips = coverageChips(reference);
    QCOMPARE(chips.size(), 2); // no tail chip without both rates
    QCOMPARE(chips[0].tint, rawTint);
    QCOMPARE(chips[1].value, u"87.6%"_s);
    // With both tails known the third chip appears and shows them together, below then above: 0.1
    // and 0.05 give 10.0% / 5.0%.
    reference.rawAboveP95Rate = 0.05;
    QCOMPARE(coverageChips(reference)[2].value, u"10.0% / 5.0%"_s);
    // Without the calibrated coverage no chip is left, though the raw coverage and both tail rates
    // are still there.
    reference.calibratedCoverage90.reset();
    QVERIFY(coverageChips(reference).isEmpty());

    // The ids show which bars exist and in what order. Each level starts with its target, followed
    // by the measured bars it has: raw for 50%, calibrated for 80%, and for 90% the raw one alone,
    // because its calibrated value was just removed.
    QStringList ids;
    for (const CoverageBar& bar : coverageBars(reference))
        ids.append(bar.id);
    QCOMPARE(ids,
             QStringList({u"Nominal 50%-target"_s, u"Nominal 50%-raw"_s, u"Nominal 80%-target"_s,
                          u"Nominal 80%-cal"_s, u"Nominal 90%-target"_s, u"Nominal 90%-raw"_s}));
    // No record means no bars at all; the targets are not drawn by themselves.
    QVERIFY(coverageBars(std::nullopt).isEmpty());

    // The primary estimator's statistics first, then garch_t8's, then the production's.
    const QMap<QString, WalkForwardMethodStats> metrics{{u"garch_t8"_s, stats(3, 0.5)},
                                                        {u"nimbo_production"_s, stats(4, 0.6)}};
    // The counts 3 and 4 identify the record. ewma has none, so garch_t8's is taken, while
    // nimbo_production has its own and gets it even though garch_t8 is present.
    QCOMPARE(referenceStatistics(metrics, u"ewma"_s)->origins, 3);
    QCOMPARE(referenceStatistics(metrics, u"nimbo_production"_s)->origins, 4);
    // An empty map gives an empty result rather than statistics of zeros, which would read as a
    // record.
    QVERIFY(!referenceStatistics({}, u"ewma"_s));
    // The card under the chips names whose record they show, and says so when it is not the
    // estimator whose forecast is shown.
    QCOMPARE(referenceRecordText(metrics, u"nimbo_production"_s),
             u"Chips and bars: nimbo_production's walk-forward record."_s);
    // The text has to name both sides, the estimator whose record is used and the one that has
    // none, or the reader would take the chips for ewma's.
    QCOMPARE(referenceRecordText(metrics, u"ewma"_s),
             u"Chips and bars: garch_t8's walk-forward record (ewma has none at this horizon)."_s);
    // With no record to show there is no caption either.
    QCOMPARE(referenceRecordText({}, u"ewma"_s), QString());
    // A card that gives another estimator's forecast: the chips are that estimator's record, and
    // say which card gives its forecasts.
    QCOMPARE(referenceRecordText(metrics, u"garch_t8"_s, u"nimbo_production"_s),
             u"Chips and bars: garch_t8's walk-forward record, whose forecasts nimbo_production "_s
             u"gives."_s);
    // The card and the record belong to the same method, so the clause about whose forecasts it
    // gives is left out.
    QCOMPARE(referenceRecordText(metrics, u"garch_t8"_s, u"garch_t8"_s),
             u"Chips and bars: garch_t8's walk-forward record."_s);
    // When the record had to be borrowed, the caption says so and drops the clause about the card
    // that gives the forecasts: garch_t8's record is not that of the method asked for.
    QCOMPARE(referenceRecordText(metrics, u"ewma"_s, u"nimbo_production"_s),
             u"Chips and bars: garch_t8's walk-forward record (ewma has none at this horizon)."_s);
}

// The timeline keeps at most 80 origins, the newest ones. 81 is the smallest trace that has to
// lose one, and 12 shows that a short trace is neither cut nor padded.
void tst_NimboLabChartData::latestEightyOrigins_data()
{
    QTest::addColumn<int>("traceLength");
    QTest::addColumn<int>("kept");
    QTest::newRow("81 keeps the last 80") << 81 << 80;
    QTest::newRow("300 keeps the last 80") << 300 << 80;
    QTest::newRow("12 keeps all") << 12 << 12;
    QTest::newRow("none") << 0 << 0;
}

// Builds a trace in which each origin can be recognised, so that the checks can tell which end was
// cut and which band and flag were read.
void tst_NimboLabChartData::latestEightyOrigins()
{
    QFETCH(int, traceLength);
    QFETCH(int, kept);
    QList<WalkForwardOriginPoint> trace;
    // The realized value equals the position in the trace. The raw flag is a hit at even positions
    // and the calibrated one at multiples of three, so the two patterns disagree often enough to
    // expose a mix-up.
    for (int i = 0; i < traceLength; ++i)
        trace.append(origin(double(i), i % 2 == 0, i % 3 == 0));
    const auto calibrated = originTimeline(trace, true);
    QCOMPARE(calibrated.size(), kept);
    // The title states how many origins are plotted, not how many the trace holds: 300 origins
    // still read as Latest 80.
    QCOMPARE(originTimelineTitle(kept),
             u"21-Session Origin Realized \u03c3 vs 90% Band (Latest "_s + QString::number(kept) +
                 u" Origins)"_s);
    // The checks below take the first and last element, which an empty list doesn't have.
    if (kept == 0)
        return;
    // Positions restart at 0 for the oldest kept origin; the newest is the trace's last.
    QCOMPARE(calibrated.first().index, 0);
    QCOMPARE(calibrated.last().realized, double(traceLength - 1));
    // The calibrated band starts at 8 and the raw one ends at 20 just below; neither number occurs
    // in the other band.
    QCOMPARE(calibrated.last().low, 8.0);
    const auto raw = originTimeline(trace, false);
    QCOMPARE(raw.last().high, 20.0);
    // For 81 origins the last position is 80. It is not a multiple of three, so it is a calibrated
    // miss, and it is even, so it is a raw hit, though a realized 80 lies far above the raw band's
    // 20. The miss mark therefore has to come from the flag.
    const int last = traceLength - 1;
    QCOMPARE(calibrated.last().miss, last % 3 != 0);
    QCOMPARE(raw.last().miss, last % 2 != 0);
}

void tst_NimboLabChartData::originTimelineOneSeriesPerSecurity()
{
    // A panel's trace interleaves its securities by date, as the Panel 242 fixture does at its
    // end: 100 origins alternating GOOG and SPY, of which the timeline keeps the last 80.
    QList<WalkForwardOriginPoint> trace;
    // Even positions are GOOG and odd ones SPY, with realized values that depend on the position,
    // so each point can be traced back to its origin.
    for (int i = 0; i < 100; ++i) {
        WalkForwardOriginPoint point = origin(i % 2 == 0 ? 30.0 + i : 15.0 + i, true, true);
        point.security = i % 2 == 0 ? u"GOOG"_s : u"SPY"_s;
        trace.append(point);
    }
    // The cut to 80 comes before the split by security. Positions 20 to 99 remain, which gives 40
    // points to each of the two series.
    const QList<OriginTimelineSeries> panel = originTimelineSeries(originTimeline(trace, true));
    QCOMPARE(panel.size(), 2);
    QCOMPARE(panel[0].name, u"Realized \u03c3 \u00b7 GOOG"_s);
    QCOMPARE(panel[1].name, u"Realized \u03c3 \u00b7 SPY"_s);
    // Two lines in one chart need tints that differ. In a panel the band takes its line's tint so
    // that a reader can match them.
    QVERIFY(panel[0].lineTint != panel[1].lineTint);
    for (const OriginTimelineSeries& series : panel) {
        QCOMPARE(series.points.size(), 40);
        QCOMPARE(series.bandTint, series.lineTint);
        // Splitting must not renumber the points. Since the securities alternate, positions within
        // one series grow by two: GOOG has 0, 2, 4 and SPY has 1, 3, 5. Both lines then share one
        // time axis; numbering each series from zero would shift them against each other.
        for (qsizetype k = 0; k < series.points.size(); ++k) {
            const OriginTimelinePoint& point = series.points[k];
            QCOMPARE(point.security, series.security);
            // Positions stay those of the kept list (20 is the first kept origin of the trace).
            const int traceIndex = 20 + int(point.index);
            QCOMPARE(trace[traceIndex].security, series.security);
            QCOMPARE(point.realized, trace[traceIndex].realizedVolPct);
            if (k > 0)
                QCOMPARE(point.index, series.points[k - 1].index + 2);
        }
    }

    // One security: the single line and band of the plain timeline.
    trace.resize(12);
    // The shortened trace still alternates, so the remaining origins are renamed to make it a
    // trace of a single security.
    for (WalkForwardOriginPoint& point : trace)
        point.security = u"GOOG"_s;
    // With one security the series name carries no suffix, and the line and band go back to two
    // separate tints.
    const QList<OriginTimelineSeries> single = originTimelineSeries(originTimeline(trace, false));
    QCOMPARE(single.size(), 1);
    QCOMPARE(single[0].name, u"Realized \u03c3"_s);
    QCOMPARE(single[0].lineTint, NimboTint::primaryInk);
    QCOMPARE(single[0].bandTint, NimboTint::electricBlue);
    QCOMPARE(single[0].points.size(), 12);
    // No points give no series, so the chart has no empty entry to draw.
    QVERIFY(originTimelineSeries({}).isEmpty());
}

// The table prints each statistic as text and picks out rows by tint. The records cover a full
// one, one with a negative bias, one with no origins, one with an id the table doesn't know and
// one with hardly any figures.
void tst_NimboLabChartData::rankingRows()
{
    // Values chosen to need rounding: 0.123456 reads 0.1235 and a bias of 12.4 reads +12 with its
    // sign. The error 40.5 lies exactly midway and is expected as 40, so a change to rounding
    // halves upwards would show here.
    WalkForwardMethodStats ewma = stats(7, 0.82, 0.123456);
    ewma.dailyBiasBp2 = 12.4;
    ewma.rmsDailyErrorBp2 = 40.5;
    ewma.calibratedCoverage90 = 0.8762;
    // A raw coverage of 0.83 sits right on the limit for the warning tint, with ewma's 0.82 just
    // below it.
    WalkForwardMethodStats lagged = stats(7, 0.83);
    lagged.dailyBiasBp2 = -3.6;
    // The map sorts by key, which would put lagged_choice ahead of yang_zhang. The rows are
    // expected the other way round, so the order has to come from the table's own list of methods.
    const QMap<QString, WalkForwardMethodStats> metrics{{u"ewma"_s, ewma},
                                                        {u"lagged_choice"_s, lagged},
                                                        {u"garch_t8"_s, stats(0, 0.9)},
                                                        {u"unknown_method"_s, stats(9, 0.9)},
                                                        {u"yang_zhang"_s, stats(2, std::nullopt)}};
    const auto rows = NimboLabChartData::rankingRows(metrics);
    QCOMPARE(rows.size(), 3); // fixed list order; zero origins and unknown ids left out
    // The cells run origins, score, bias, error, raw coverage, calibrated coverage. The tint
    // belongs to the raw coverage: 0.82 is below 0.83 and is marked.
    QCOMPARE(rows[0], (RankingRow{u"ewma"_s,
                                  {u"7"_s, u"0.1235"_s, u"+12"_s, u"40"_s, u"82.0%"_s, u"87.6%"_s},
                                  NimboTint::violetSoft}));
    QCOMPARE(rows[1].estimator, u"yang_zhang"_s);
    // An absent statistic reads as a dash, never as 0.
    QCOMPARE(rows[1].cells, (QStringList{u"2"_s, emDash, emDash, emDash, emDash, emDash}));
    // An absent coverage keeps the plain ink. Read as zero it would fall below the limit and be
    // marked as poor.
    QCOMPARE(rows[1].rawTint, NimboTint::primaryInk);
    QCOMPARE(rows[2].estimator, u"lagged_choice (challenger)"_s);
    // -3.6 rounds to -4 and carries its own sign, so no plus is put in front.
    QCOMPARE(rows[2].cells[2], u"-4"_s);
    QCOMPARE(rows[2].rawTint, NimboTint::primaryInk); // 0.83 is not below 0.83
    // One heading for the estimator and one for each of the six cells; a column added to the rows
    // needs one here as well.
    QCOMPARE(rankingHeader().size(), 7);
}

// Walks one regime summary and one mean-reversion summary through their states, changing a field
// at a time. The steps build on each other, so moving a block changes what the later checks see.
void tst_NimboLabChartData::regimeTexts()
{
    // Both summaries start from the empty fallback, so a field that is not set below has that
    // fallback's value.
    RegimeAnalysisSummary regime = NimboLabFixtures::fallbackEmpty().regime;
    MeanReversionSummary reversion = NimboLabFixtures::fallbackEmpty().meanReversion;
    regime.currentRegime = u"compressed"_s;
    reversion.halfLifeSessions = 12.34;
    reversion.persistence = 0.95;
    reversion.alpha = 0.08;
    // There is no card for the reference estimator, so no fit withholds the figures and they are
    // shown.
    auto chips = regimeChips(regime, reversion, noCard(reversion.persistence));
    QCOMPARE(chips[0], (NimboChip{u"Current Regime"_s, u"Compressed"_s, NimboTint::emerald}));
    QCOMPARE(chips[2].value, u"12.3 sess"_s);
    regime.currentRegime = u"normal"_s;
    // With the half-life gone the chip reads Flat rather than a dash: the value is not withheld,
    // there simply is no decay to measure.
    reversion.halfLifeSessions.reset();
    chips = regimeChips(regime, reversion, noCard(reversion.persistence));
    QCOMPARE(chips[0].tint, NimboTint::electricBlue);
    QCOMPARE(chips[0].value, u"Normal"_s);
    QCOMPARE(chips[2].value, u"Flat"_s);
    // The label normally names the reference method in parentheses. With no method the parentheses
    // go too, instead of standing empty.
    reversion.referenceMethod.clear();
    QCOMPARE(regimeChips(regime, reversion, noCard(reversion.persistence))[2].label,
             u"Half-Life"_s);
    // The caption states the analysis's own threshold.
    regime.thresholdElevated = 2.0;
    QVERIFY(regimeSubtitle(regime).contains(u"exceeds 2\u00d7 the 252-session baseline"_s));

    // One decimal is kept in the share, so 0.125 reads 12.5%.
    reversion.shockShare = 0.125;
    QStringList lines = meanReversionLines(reversion, noCard(reversion.persistence));
    // Three lines is the count without a bootstrap. The checks below use it to tell whether a
    // fourth line was added.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].endsWith(u"shock share = 12.5%)"_s));
    reversion.parameterBootstrap90 =
        ParameterBootstrapSummary{{1, 2}, {0.9, 0.99}, {0.05, 0.1, 0.2}, u"n"_s, {}, {}};
    // Three alpha bounds: no line.
    QCOMPARE(meanReversionLines(reversion, noCard(reversion.persistence)).size(), 3);
    // An interval needs exactly two ends. With the third value gone the line appears, and it
    // prints 0.9 and 0.1 without added zeros.
    reversion.parameterBootstrap90->alpha90 = {0.05, 0.1};
    // Bounds read as precisely as they are stated.
    QCOMPARE(meanReversionLines(reversion, noCard(reversion.persistence)).last(),
             u"Bootstrap 90%: p \u2208 [0.9, 0.99], \u03b1 \u2208 [0.05, 0.1]"_s);

    // The regime split has no records yet, so there is nothing to compare.
    QVERIFY(regimeSplitLines(regime).isEmpty());
    // The index operators create the nested entries as they go. This record has an origin count
    // and no score, which leads to the dash in the line expected below.
    regime.regimePerformance21[u"elevated"_s][u"garch_t8"_s] = stats(5, std::nullopt);
    QVERIFY(regimeSplitLines(regime).isEmpty()); // needs "ordinary" too
    regime.regimePerformance21[u"ordinary"_s][u"garch_t8"_s] = stats(9, std::nullopt, 0.25);
    // Both regimes now have a record. The score prints with four decimals, 0.25 as 0.2500, and
    // each missing figure is a dash of its own while the rest of its line stays.
    QCOMPARE(regimeSplitLines(regime),
             (QStringList{u"Elevated (n=5): Student-t GARCH \u2014 vs EWMA \u2014"_s,
                          u"Ordinary (n=9): Student-t GARCH 0.2500 (OOS 90% cov \u2014)"_s}));
}

// Figures that rest on persistence, by the reference estimator's fit: published for a fit that
// converged and reverts, no long-run level for a flat one, nothing but the reason for a fit that
// did not converge (even where the analysis carries a half-life for it).
void tst_NimboLabChartData::persistenceFiguresFollowTheFit_data()
{
    // The card decides what may be shown and the figures say what was sent. The last three columns
    // hold the expected half-life chip, the line of levels and the third line; the third is left
    // empty where its wording is not compared.
    QTest::addColumn<EstimatorLabCard>("card");
    QTest::addColumn<double>("persistence");
    QTest::addColumn<std::optional<double>>("halfLife");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("levels");
    QTest::addColumn<QString>("reason");
    // Everything is shown: 17.94 reads as 17.9 sessions and the shock ratio 1.2715 as 1.27x.
    QTest::newRow("converged and reverting")
        << garchCard(true, true, 0.9621) << 0.9621 << std::optional<double>(17.94) << u"17.9 sess"_s
        << u"Spot \u221ah\u2081: 16.24% \u00b7 Long-Run \u221aL: 14.40% \u00b7 Shock h\u2081/L: 1.27x"_s
        << QString();
    // A persistence of 1 means the variance never returns to a level. The spot volatility still
    // stands, but the long-run level and the ratio built on it have no meaning and become dashes.
    // The fit itself is sound, so no reason is given.
    QTest::newRow("EWMA holds its level")
        << garchCard(true, false, 1.0) << 1.0 << std::optional<double>() << u"Flat"_s
        << u"Spot \u221ah\u2081: 16.24% \u00b7 Long-Run \u221aL: \u2014 \u00b7 Shock h\u2081/L: \u2014"_s
        << QString();
    // Every figure of the fit is a dash, and each line says why where its figures would be.
    QTest::newRow("pinned at a bound, half-life sent anyway")
        << garchCard(false, true, 0.9887) << 0.9887 << std::optional<double>(60.7) << u"\u2014"_s
        << u"Spot \u221ah\u2081: \u2014 \u00b7 Long-Run \u221aL: \u2014 \u00b7 Shock h\u2081/L: "_s
           u"\u2014 (fit pinned at a parameter bound)"_s
        << u"Persistence p = \u2014 (\u03b1 = \u2014, \u03b2 = \u2014, shock share = \u2014) (fit "_s
           u"pinned at a parameter bound)"_s;
}

// The figures set below are the same in every row apart from persistence and half-life, so
// differences in the text come from the card's state.
void tst_NimboLabChartData::persistenceFiguresFollowTheFit()
{
    QFETCH(EstimatorLabCard, card);
    QFETCH(double, persistence);
    QFETCH(std::optional<double>, halfLife);
    QFETCH(QString, chip);
    QFETCH(QString, levels);
    QFETCH(QString, reason);
    MeanReversionSummary reversion = NimboLabFixtures::fallbackEmpty().meanReversion;
    // The method on the summary gives the chip its label, and the card built for the row carries
    // the same method.
    reversion.referenceMethod = card.method;
    // These levels are present for the withheld fit too. The dashes expected there prove that the
    // figures are held back, not that they were never sent.
    reversion.spotDailyVolPct = 16.24;
    reversion.longRunVolPct = 14.40;
    reversion.varianceShockRatio = 1.2715;
    reversion.persistence = persistence;
    reversion.halfLifeSessions = halfLife;
    const RegimeAnalysisSummary regime = NimboLabFixtures::fallbackEmpty().regime;
    QCOMPARE(regimeChips(regime, reversion, fitOf(card))[2].value, chip);
    // Whose half-life it is: the forecast in front may be another estimator's.
    QCOMPARE(regimeChips(regime, reversion, fitOf(card))[2].label, u"Half-Life (garch_t8)"_s);
    // The second line carries the levels and the third the persistence. For a withheld fit both
    // are still present, so the panel keeps its layout.
    const QStringList lines = meanReversionLines(reversion, fitOf(card));
    QCOMPARE(lines[1], levels);
    QCOMPARE(lines.size(), 3);
    if (!reason.isEmpty())
        QCOMPARE(lines[2], reason);
    // No figure of a fit that did not converge is printed anywhere in the panel.
    if (!reason.isEmpty())
        for (const QString& figure : {u"0.9887"_s, u"16.24"_s, u"60.7"_s})
            QVERIFY2(!lines.join(u'|').contains(figure), qPrintable(lines.join(u'|')));
    // Refits drawn around a fit that did not converge are drawn around no estimate: the
    // bootstrap line shows a dash and the reason in place of the intervals.
    reversion.parameterBootstrap90 =
        ParameterBootstrapSummary{{12, 18}, {0.4, 0.99}, {0.02, 0.2}, u"n"_s, 16000, 3837};
    // Where the line is shown, its start alone is compared, because the count of refits at a bound
    // follows the intervals. Where it is withheld the whole line is compared, so neither an
    // interval nor the 3837 of 16000 refits may slip through.
    const QString bootstrapLine = meanReversionLines(reversion, fitOf(card)).last();
    if (reason.isEmpty())
        QVERIFY2(bootstrapLine.startsWith(u"Bootstrap 90%: p \u2208 [0.4, 0.99]"_s),
                 qPrintable(bootstrapLine));
    else
        QCOMPARE(bootstrapLine, u"Bootstrap 90%: \u2014 (fit pinned at a parameter bound)"_s);
}

using AnalysisEdit = std::function<void(NimboLabAnalysisResponse&)>;
// Declared between the two unnamed namespaces because the macro needs global scope, and ahead of
// the tables that use the type.
Q_DECLARE_METATYPE(AnalysisEdit)

namespace {

// The small analysis with a Student-t card beside the production card that resolves to it: the
// production card repeats the Student-t fit's forecast and calibration.
NimboLabAnalysisResponse withStudentTCard()
{
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    // Copies the production card so that both hold the same forecast and calibration at each
    // horizon. A later difference between the two then comes from a row's edit.
    EstimatorLabCard studentT = analysis.estimators.first();
    studentT.method = u"garch_t8"_s;
    studentT.displayName = u"Student-t GARCH"_s;
    // The copied card would otherwise still name a method it resolves to. Cleared, it counts as an
    // estimator that gives its own forecast.
    studentT.resolvedMethod.reset();
    // Goes to the end of the list, after nimbo_production and ewma. One table below removes the
    // last card and relies on cards being added in this order.
    analysis.estimators.append(studentT);
    return analysis;
}

// The reference points into the analysis's own list, so edits through it change the analysis. It
// must not be kept across an append, which may move the cards to new memory.
EstimatorLabCard& card(NimboLabAnalysisResponse& analysis, const QString& method)
{
    for (EstimatorLabCard& each : analysis.estimators)
        if (each.method == method)
            return each;
    // Ends the run. A mistyped method in a table would otherwise leave the function without a card
    // to return, and qFatal doesn't come back, so no return follows it.
    qFatal("no card %s", qPrintable(method));
}

} // namespace

// A card that gives another estimator's forecast has no figures of its own: when that fit did not
// converge, neither does the card give any, whatever its own flag says.
void tst_NimboLabChartData::aCardStandsOrFallsWithTheFitItResolvesTo_data()
{
    // Each edit works on an analysis with three cards: nimbo_production, which resolves to
    // garch_t8, then ewma and garch_t8. The method is the card being judged, not always the one
    // that was changed.
    QTest::addColumn<AnalysisEdit>("edit");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("reason"); // empty: its figures are shown
    // The starting state, unedited: both the card and the fit behind it stand. The other rows
    // depart from this.
    QTest::newRow("both fits converged")
        << AnalysisEdit([](auto&) {}) << u"nimbo_production"_s << QString();
    // The judged card's own flag stays true. The reason names garch_t8 as the owner of the failed
    // fit, since the card's title would suggest another.
    QTest::newRow("the fit it resolves to did not converge")
        << AnalysisEdit([](auto& a) { card(a, u"garch_t8"_s).converged = false; })
        << u"nimbo_production"_s << u"garch_t8's fit did not converge"_s;
    // The bound flag comes on top of the failed convergence and changes the wording alone; the
    // figures are withheld in either case.
    QTest::newRow("the fit it resolves to is pinned at a bound") << AnalysisEdit([](auto& a) {
        card(a, u"garch_t8"_s).converged = false;
        card(a, u"garch_t8"_s).boundaryHit = true;
    }) << u"nimbo_production"_s << u"garch_t8's fit pinned at a parameter bound"_s;
    // garch_t8 is still converged here, so a card can fail by its own flag as well. The reason
    // then names no owner, because the fit is the card's own.
    QTest::newRow("its own fit did not converge")
        << AnalysisEdit([](auto& a) { card(a, u"nimbo_production"_s).converged = false; })
        << u"nimbo_production"_s << u"fit did not converge"_s;
    // Without a method of its own, the analysis's active estimator resolves as the analysis says.
    QTest::newRow("the analysis's resolved method, for its active estimator")
        << AnalysisEdit([](auto& a) {
               // Once the card no longer names its source, the analysis's own resolved method is
               // the one place left that leads to garch_t8.
               card(a, u"nimbo_production"_s).resolvedMethod.reset();
               card(a, u"garch_t8"_s).converged = false;
           })
        << u"nimbo_production"_s << u"garch_t8's fit did not converge"_s;
    // ... and for no other card: EWMA gives its own forecast.
    QTest::newRow("another card never takes the analysis's resolved method")
        << AnalysisEdit([](auto& a) {
               // Sets a trap: the analysis resolves to a failed fit, but for garch_t8, the active
               // estimator. ewma is judged, and taking over the analysis's method would withhold
               // its figures wrongly.
               a.activeEstimator = u"garch_t8"_s;
               a.resolvedMethod = u"nimbo_production"_s;
               card(a, u"nimbo_production"_s).converged = false;
               card(a, u"ewma"_s).resolvedMethod.reset();
           })
        << u"ewma"_s << QString();
    // The method x has no card, so there is no flag to read. The card's own fit then decides, and
    // its figures stay.
    QTest::newRow("a resolved method without a card cannot be judged")
        << AnalysisEdit([](auto& a) { card(a, u"nimbo_production"_s).resolvedMethod = u"x"_s; })
        << u"nimbo_production"_s << QString();
}

// Runs one judgement past several readers, so that the readout, the whiskers, the overlays and the
// forecast source can't drift apart.
void tst_NimboLabChartData::aCardStandsOrFallsWithTheFitItResolvesTo()
{
    QFETCH(AnalysisEdit, edit);
    QFETCH(QString, method);
    QFETCH(QString, reason);
    NimboLabAnalysisResponse analysis = withStudentTCard();
    // Applied before the card is looked up, so that the reference taken next sees the finished
    // analysis.
    edit(analysis);
    const EstimatorLabCard& judged = card(analysis, method);
    const auto fit = NimboPersistenceFigures::of(analysis, &judged);
    QCOMPARE(fit.withheldPhrase(), reason);
    // Every reader of a card's figures follows the same judgement.
    const bool withheld = !reason.isEmpty();
    const auto readout = NimboLabScreenTexts::estimatorReadout(analysis, judged, 21);
    // An ineligible card's readout gives its ineligibility instead of a forecast, and a horizon
    // without a forecast has no readout, so neither is compared. For a card that is shown, the
    // searched text is a dash with empty parentheses, which must not occur.
    if (judged.eligible && readout)
        QCOMPARE(readout->text.contains(u"\u2014 ("_s + reason + u')'), withheld);
    const auto whiskers = estimatorWhiskers(analysis, 21, true, std::nullopt);
    // A whisker may also be missing because the card is ineligible or lacks the horizon. ewma is
    // such a case: its figures are not withheld and yet it draws nothing. All the causes are
    // joined, so the check works in both directions.
    QCOMPARE(std::none_of(whiskers.begin(), whiskers.end(),
                          [&](const auto& each) { return each.method == method; }),
             withheld || !judged.eligible || !judged.horizons.contains(u"21"_s));
    // The single requested method yields one entry even when withheld, so taking the first element
    // is valid.
    const auto overlays = fanOverlays({method}, std::nullopt, analysis);
    QCOMPARE(overlays.first().withheldReason, reason);
    // Asked for a withheld method, the source must not hand back that card. Addresses are
    // compared, which works because the analysis has not been changed since the card was looked
    // up.
    if (withheld) {
        const NimboForecastSource source = NimboForecastSource::of(analysis, method);
        QVERIFY(source.card != &judged);
    }
}

// A card that gives another estimator's forecast widens it by factors learned on the forecasts
// it shows, or says whose they are. Cards: nimbo_production (resolved to garch_t8), ewma,
// garch_t8; the production's factors are garch_t8's until an edit changes them.
void tst_NimboLabChartData::borrowedCalibration_data()
{
    // The expected text is both the wording and the verdict: empty means that the card's factors
    // are the forecast's own or that there is nothing to compare them with.
    QTest::addColumn<AnalysisEdit>("edit");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("text"); // empty: the calibration is the forecast's own
    // Replaces the production card's factors at horizon 21, keyed by interval level. The map is
    // captured by value because the edit runs in the test, long after this function has returned.
    const auto factors = [](QMap<QString, double> production) {
        return AnalysisEdit([production](NimboLabAnalysisResponse& a) {
            card(a, u"nimbo_production"_s).horizons[u"21"_s].inflationFactors = production;
        });
    };
    // The Student-t card is a copy of the production card, so their factors agree until an edit
    // parts them.
    QTest::newRow("the resolved estimator's own factors")
        << AnalysisEdit([](auto&) {}) << u"nimbo_production"_s << QString();
    // Two records are quoted, each at three decimals: the borrowed 1.045075 as 1.045 and
    // garch_t8's own 1.23456 as 1.235.
    QTest::newRow("factors of another record")
        << factors({{u"50"_s, 1.0}, {u"80"_s, 1.02}, {u"90"_s, 1.045075}}) << u"nimbo_production"_s
        << u"calibration \u00d71.045 borrowed from nimbo_production's record (garch_t8's own "_s
           u"\u00d71.235)"_s;
    // The 80% and 90% factors match here, so both quoted numbers read 1.235. The text still
    // appears, because the whole set of factors is compared and not just the one that is printed.
    QTest::newRow("a 50% factor alone differs")
        << factors({{u"50"_s, 1.5}, {u"80"_s, 1.1}, {u"90"_s, 1.23456}}) << u"nimbo_production"_s
        << u"calibration \u00d71.235 borrowed from nimbo_production's record (garch_t8's own "_s
           u"\u00d71.235)"_s;
    // A missing 90% factor is itself a difference. It is written as a dash, while garch_t8's own
    // factor is still given.
    QTest::newRow("no 90% factor to quote")
        << factors({{u"50"_s, 1.0}}) << u"nimbo_production"_s
        << u"calibration \u2014 borrowed from nimbo_production's record (garch_t8's own "_s
           u"\u00d71.235)"_s;
    // The changed factors sit on another card. garch_t8 resolves to nothing else, so its own
    // factors are compared with nobody's.
    QTest::newRow("an estimator giving its own forecast borrows nothing")
        << factors({{u"90"_s, 2.0}}) << u"garch_t8"_s << QString();
    // The 2.0 would count as a difference if there were anything to hold it against. Without a
    // card for garch_normal the question is left open and no text is shown.
    QTest::newRow("a resolved estimator without a card: nothing to compare")
        << AnalysisEdit([](auto& a) {
               card(a, u"nimbo_production"_s).resolvedMethod = u"garch_normal"_s;
               card(a, u"nimbo_production"_s).horizons[u"21"_s].inflationFactors = {{u"90"_s, 2.0}};
           })
        << u"nimbo_production"_s << QString();
    // Here the card exists but its 21-session forecast is gone, with the same outcome as a missing
    // card.
    QTest::newRow("a resolved estimator without the horizon: nothing to compare")
        << AnalysisEdit([](auto& a) {
               card(a, u"garch_t8"_s).horizons.remove(u"21"_s);
               card(a, u"nimbo_production"_s).horizons[u"21"_s].inflationFactors = {{u"90"_s, 2.0}};
           })
        << u"nimbo_production"_s << QString();
}

// The finding is made once and must then show in every place that quotes the calibrated interval:
// tile, fan note, inspector row and brief. The raw interval uses no factors, so it must stay
// silent.
void tst_NimboLabChartData::borrowedCalibration()
{
    QFETCH(AnalysisEdit, edit);
    QFETCH(QString, method);
    QFETCH(QString, text);
    NimboLabAnalysisResponse analysis = withStudentTCard();
    edit(analysis);
    const EstimatorLabCard& shown = card(analysis, method);
    const auto borrowed = NimboLabSelections::borrowedCalibration(analysis, shown, 21);
    QCOMPARE(borrowed ? NimboLabScreenTexts::borrowedCalibrationText(*borrowed) : QString(), text);
    QVERIFY(!NimboLabSelections::borrowedCalibration(analysis, shown, 5)); // no "5" to compare
    // The search over all horizons must arrive at the same finding as the one at 21 sessions,
    // where the edits put the difference.
    QCOMPARE(NimboLabSelections::borrowedCalibrationAnywhere(analysis, shown), borrowed);

    // The interval tile, the fan's note, the inspector's factor and the brief say it together,
    // and only for the calibrated interval.
    const NimboForecastSource source = NimboForecastSource::of(analysis, method);
    // Confirms that the shown card is the one in front. If another estimator had stood in for it,
    // the checks below would describe the wrong card.
    QCOMPARE(source.card, &shown);
    const HorizonForecastDetail& detail = shown.horizons[u"21"_s];
    const auto tiles =
        NimboLabScreenTexts::ribbonTiles(21, true, source, &detail, nullptr, analysis);
    // The tile has room for a shorter form, cut from the full text by words. Words 1 to 3 of
    // "calibration ×1.045 borrowed from nimbo_production's record" are "×1.045 borrowed from", and
    // the bare method name follows.
    QCOMPARE(tiles[1].detail,
             u"m = 40 completed origins"_s +
                 (borrowed ? u" \u00b7 "_s + text.section(u' ', 1, 3) + u" nimbo_production"_s
                           : QString()));
    QVERIFY(!NimboLabScreenTexts::ribbonTiles(21, false, source, &detail, nullptr, analysis)[1]
                 .detail.contains(u"borrowed"_s));
    // The finding gives exactly one note and its absence gives none, so no empty note is listed.
    QCOMPARE(NimboLabScreenTexts::fanNotes(analysis, source, true).size(), text.isEmpty() ? 0 : 1);
    QVERIFY(NimboLabScreenTexts::fanNotes(analysis, source, false).isEmpty());
    for (const auto& [label, value] : NimboLabScreenTexts::sampleRows(analysis, &detail, borrowed))
        if (label == u"Log-CQR \u03c4\u2089\u2080")
            QCOMPARE(value.contains(u"borrowed"_s), !text.isEmpty());
    // Built for the same horizon and method as the tiles, since the borrowed factor belongs to
    // that pair.
    const QString brief = NimboExportFormatter::markdown(analysis, 21, method);
    const QString causal =
        brief.section(u"- **Causal Log-CQR 90% Interval**: "_s, 1, 1).section(u'\n', 0, 0);
    // The brief writes the service's method names as code.
    QString briefText = text;
    // Turns nimbo_production's into the form with the name set as code and the possessive outside
    // it, which is how the brief prints it. Text without a possessive method name is left as it
    // is.
    for (const QString& method : {u"nimbo_production"_s, u"ewma"_s, u"garch_t8"_s})
        briefText.replace(method + u"'s"_s, u'`' + method + u"`'s"_s);
    // The finding ends the interval's line after a semicolon. With no finding the compared ending
    // is the bare semicolon and space, so this also checks that no dangling separator is left.
    QCOMPARE(causal.endsWith(u"; "_s + briefText), !text.isEmpty());
    QCOMPARE(causal.contains(u"borrowed"_s), !text.isEmpty());
}

void tst_NimboLabChartData::originTimelineNamesItsRecord_data()
{
    // An empty optional stands for a panel without chips. The next column chooses between an
    // analysis with a Student-t card and one without, and the trace column can take the origins
    // away.
    QTest::addColumn<std::optional<QString>>("chipsMethod");
    QTest::addColumn<bool>("studentTCard");
    QTest::addColumn<bool>("trace");
    QTest::addColumn<QString>("text");
    const QString named = u"Student-t GARCH's record (garch_t8), the one origin trace of the "_s
                          u"analysis."_s;
    // The chips and the plotted trace belong to the same method, so there is nothing to tell
    // apart.
    QTest::newRow("beside Student-t GARCH's own chips")
        << std::optional<QString>(u"garch_t8"_s) << true << true << QString();
    QTest::newRow("beside EWMA's chips")
        << std::optional<QString>(u"ewma"_s) << true << true << named;
    // The production card gives garch_t8's forecasts, but its walk-forward record is a separate
    // one. Being resolved to garch_t8 therefore doesn't make the note unnecessary.
    QTest::newRow("beside the production's own record")
        << std::optional<QString>(u"nimbo_production"_s) << true << true << named;
    // With no chips beside it the chart has no other label for its origins, so the note is needed
    // here too.
    QTest::newRow("beside no chips") << std::optional<QString>() << true << true << named;
    // The display name is read from the card. Without one the id has to serve, and it isn't
    // repeated in parentheses.
    QTest::newRow("an analysis without a Student-t card names its id")
        << std::optional<QString>(u"ewma"_s) << false << true
        << u"garch_t8's record, the one origin trace of the analysis."_s;
    // The chips are those of ewma, which would call for the note, but an empty chart needs no
    // source.
    QTest::newRow("no trace, nothing plotted")
        << std::optional<QString>(u"ewma"_s) << true << false << QString();
}

// The band chart plots the one origin trace an analysis carries, Student-t GARCH's: beside
// another estimator's chips it says whose it is.
void tst_NimboLabChartData::originTimelineNamesItsRecord()
{
    QFETCH(std::optional<QString>, chipsMethod);
    QFETCH(bool, studentTCard);
    QFETCH(bool, trace);
    QFETCH(QString, text);
    NimboLabAnalysisResponse analysis =
        studentTCard ? withStudentTCard() : NimboTestAnalyses::smallAnalysis();
    if (!trace)
        analysis.walkForward.originTrace21GarchT8.clear();
    // Guards the row itself: if the canned analysis came without a trace, the rows that expect a
    // note would fail for a reason that has nothing to do with the wording.
    QVERIFY(trace == !analysis.walkForward.originTrace21GarchT8.isEmpty());
    QCOMPARE(originTimelineSource(analysis, chipsMethod), text);
}

// The service's note interprets the spread; it is shown as it comes unless it rests on a fit
// whose figures the screen withholds. Cards: nimbo_production (resolved to garch_t8), ewma,
// garch_t8; the spread runs from nimbo_production to ewma.
void tst_NimboLabChartData::interpretationNoteQuotesNoWithheldFit_data()
{
    // The note is what the service wrote. The last column is the replacement shown in its stead,
    // or empty when the note may pass unchanged.
    QTest::addColumn<AnalysisEdit>("edit");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("shown"); // empty: the note as it comes
    const QString quoting = u"The estimators span 3.46 vol pts (garch_t8 18.46% .. ewma 21.91%)."_s;
    QTest::newRow("every fit converged") << AnalysisEdit([](auto&) {}) << quoting << QString();
    // The note names no estimator, so the link has to come from the spread: it ends at ewma, whose
    // fit failed.
    QTest::newRow("an end of the spread did not converge")
        << AnalysisEdit([](auto& a) { card(a, u"ewma"_s).converged = false; })
        << u"They disagree."_s
        << u"The service's note on this spread is not shown: it rests on ewma, whose figures are "_s
           u"withheld (fit did not converge)."_s;
    // The quoted garch_t8 failed, and nimbo_production, an end of the spread, rests on it. The
    // replacement names the end of the spread and gives garch_t8's fit as the reason.
    QTest::newRow("the note quotes a fit that did not converge")
        << AnalysisEdit([](auto& a) { card(a, u"garch_t8"_s).converged = false; }) << quoting
        << u"The service's note on this spread is not shown: it rests on nimbo_production, whose "_s
           u"figures are withheld (garch_t8's fit did not converge)."_s;
    // The production card is cut loose from garch_t8, both on the card and on the analysis, so it
    // stands on its own converged fit. The note is then tied to garch_t8, which it calls Student-t
    // GARCH.
    QTest::newRow("the note names a withheld fit by its display name")
        << AnalysisEdit([](auto& a) {
               card(a, u"garch_t8"_s).converged = false;
               card(a, u"nimbo_production"_s).resolvedMethod.reset();
               a.resolvedMethod = u"nimbo_production"_s;
           })
        << u"Student-t GARCH reads 18.46%."_s
        << u"The service's note on this spread is not shown: it rests on garch_t8, whose figures "_s
           u"are withheld (fit did not converge)."_s;
    // Ineligible, so not among the estimators the note counts: only a name would tie it to it.
    QTest::newRow("a name inside a longer id is not that fit") << AnalysisEdit([](auto& a) {
        // garch_t8x and T80 contain the id and the display name chosen here, so a plain substring
        // search would find both. The production card is resolved to itself, because otherwise the
        // failed garch_t8 behind it would withhold the note through the spread.
        card(a, u"garch_t8"_s).converged = false;
        card(a, u"garch_t8"_s).eligible = false;
        card(a, u"garch_t8"_s).displayName = u"T8"_s;
        card(a, u"nimbo_production"_s).resolvedMethod = u"nimbo_production"_s;
    }) << u"garch_t8x and T80 agree."_s << QString();
    // The note counts every eligible estimator with a forecast at the horizon, withheld or not.
    const QString counting =
        u"At 21 sessions the 3 estimators span 3.46 vol pts (nimbo_production 18.46% .. ewma "_s
        u"21.91%)."_s;
    // Adds a failed fourth fit, copied from garch_t8. The two switches cover what makes a fit
    // count: being eligible and having a forecast at 21 sessions. The card is copied by value
    // before the append, so the list may move its elements freely.
    const auto gaussian = [](NimboLabAnalysisResponse& a, bool eligible, bool forecast21) {
        EstimatorLabCard normal = card(a, u"garch_t8"_s);
        normal.method = u"garch_normal"_s;
        normal.displayName = u"Gaussian GARCH"_s;
        normal.converged = false;
        normal.eligible = eligible;
        if (!forecast21)
            normal.horizons.remove(u"21"_s);
        a.estimators.append(normal);
    };
    // The counting text names nimbo_production and ewma, both sound. The failed garch_normal is
    // tied to the note by being one of those counted, so the note has to go.
    QTest::newRow("the note counts a fit that did not converge without naming it")
        << AnalysisEdit([=](auto& a) { gaussian(a, true, true); }) << counting
        << u"The service's note on this spread is not shown: it rests on garch_normal, whose "_s
           u"figures are withheld (fit did not converge)."_s;
    // The same failed fit, made ineligible, is no longer part of the count, and the note comes
    // through untouched. The next row reaches this by removing the horizon instead.
    QTest::newRow("an ineligible fit that did not converge is not counted")
        << AnalysisEdit([=](auto& a) { gaussian(a, false, true); }) << counting << QString();
    QTest::newRow("a fit without a forecast at the horizon is not counted")
        << AnalysisEdit([=](auto& a) { gaussian(a, true, false); }) << counting << QString();
    // The production card copies garch_t8's converged forecast; only its own flag is false.
    QTest::newRow("a card resolved to a converged fit is counted as that fit")
        << AnalysisEdit([](auto& a) {
               // Two changes that belong together: with its own flag false the production card
               // would be withheld as the low end of the spread, so that end is moved to garch_t8,
               // which has the same forecast and a sound fit.
               card(a, u"nimbo_production"_s).converged = false;
               a.disagreement[u"21"_s].minMethod = u"garch_t8"_s;
           })
        << u"At 21 sessions the 2 estimators span 3.46 vol pts (garch_t8 18.46% .. ewma 21.91%)."_s
        << QString();
}

void tst_NimboLabChartData::interpretationNoteQuotesNoWithheldFit()
{
    QFETCH(AnalysisEdit, edit);
    QFETCH(QString, note);
    QFETCH(QString, shown);
    NimboLabAnalysisResponse analysis = withStudentTCard();
    // Runs first because an edit may append cards or move an end of the spread. The row's note is
    // written afterwards, into the summary the function is given.
    edit(analysis);
    DisagreementHorizonSummary& disagreement = analysis.disagreement[u"21"_s];
    disagreement.interpretationNote = note;
    QCOMPARE(interpretationNote(analysis, disagreement, 21), shown.isEmpty() ? note : shown);
}

// The chips hold back what the cards hold back. Cards: nimbo_production (resolved to garch_t8),
// ewma, garch_t8, and a Yang-Zhang card; the spread runs from nimbo_production to ewma and the
// service gives a gap ratio of 1.2.
void tst_NimboLabChartData::disagreementChipsWithholdWhatTheCardsDo_data()
{
    // Each edit sees four cards, with yang_zhang last. The values are listed in chip order, the
    // spread and then the gap ratio.
    QTest::addColumn<AnalysisEdit>("edit");
    QTest::addColumn<QStringList>("values"); // Spec Spread, YZ / RS Gap Ratio
    QTest::newRow("every fit converged")
        << AnalysisEdit([](auto&) {}) << QStringList{u"3.46 pts"_s, u"1.20x"_s};
    // The spread doesn't run to Yang-Zhang, so its failure costs the ratio alone.
    QTest::newRow("the Yang-Zhang fit did not converge")
        << AnalysisEdit([](auto& a) { card(a, u"yang_zhang"_s).converged = false; })
        << QStringList{u"3.46 pts"_s, emDash};
    // Removes the Yang-Zhang card, which the test appends last. A missing card is no failed fit,
    // so the ratio the service sent is shown.
    QTest::newRow("no Yang-Zhang card: the ratio is the service's alone")
        << AnalysisEdit([](auto& a) { a.estimators.removeLast(); })
        << QStringList{u"3.46 pts"_s, u"1.20x"_s};
    // garch_t8 isn't named as an end, but nimbo_production is and gives its forecast. The spread
    // falls with it and the ratio stays.
    QTest::newRow("an end of the spread did not converge")
        << AnalysisEdit([](auto& a) { card(a, u"garch_t8"_s).converged = false; })
        << QStringList{emDash, u"1.20x"_s};
}

void tst_NimboLabChartData::disagreementChipsWithholdWhatTheCardsDo()
{
    QFETCH(AnalysisEdit, edit);
    QFETCH(QStringList, values);
    NimboLabAnalysisResponse analysis = withStudentTCard();
    // A copy under another name, so the Yang-Zhang card starts out converged like the one it came
    // from. The local value also keeps the append below from reading a reference into the list it
    // enlarges.
    EstimatorLabCard yangZhang = card(analysis, u"garch_t8"_s);
    yangZhang.method = u"yang_zhang"_s;
    yangZhang.displayName = u"Yang-Zhang"_s;
    analysis.estimators.append(yangZhang);
    edit(analysis);
    const DisagreementHorizonSummary& spread = analysis.disagreement[u"21"_s];
    // States the starting point, since the expected 1.20x means something only while the service
    // sends 1.2.
    QCOMPARE(spread.overnightToIntradayVarianceRatio, std::optional(1.2));
    const QList<NimboChip> chips = disagreementChips(analysis, &spread);
    // A withheld value keeps its chip. The count stays at two in every row, and the labels show
    // that the order is unchanged.
    QCOMPARE(chips.size(), 2);
    QCOMPARE(chips[0].label, u"Spec Spread"_s);
    QCOMPARE(chips[1].label, u"YZ / RS Gap Ratio"_s);
    QCOMPARE((QStringList{chips[0].value, chips[1].value}), values);
}

void tst_NimboLabChartData::regimeChartNamesThePanelsSecurity_data()
{
    // Timelines carry dates without a security, so the security must be worked out. It is named
    // when the trace has several securities and the timeline's dates are exactly one security's
    // set of dates.
    QTest::addColumn<QStringList>("trace"); // "SECURITY date" per origin
    QTest::addColumn<QStringList>("timeline");
    QTest::addColumn<QString>("text"); // empty: no name, and the regime split needs no scope
    const QStringList panel{u"GOOG d1"_s, u"SPY d2"_s, u"GOOG d3"_s, u"SPY d4"_s, u"SPY d5"_s};
    // SPY has origins on d2, d4 and d5, the same three dates as the timeline, and GOOG has none of
    // them.
    QTest::newRow("the timeline of one security of a panel")
        << panel << QStringList{u"d2"_s, u"d4"_s, u"d5"_s}
        << u"Timeline of SPY (3 origins), one security of this GOOG and SPY panel."_s;
    // The securities share a calendar: the longer history holds the shorter one's dates too.
    QTest::newRow("the shorter history's dates, which the longer one shares")
        << QStringList{u"GOOG d1"_s, u"GOOG d2"_s, u"SPY d2"_s, u"GOOG d3"_s, u"SPY d3"_s}
        << QStringList{u"d2"_s, u"d3"_s}
        << u"Timeline of SPY (2 origins), one security of this GOOG and SPY panel."_s;
    // d1 belongs to GOOG alone, but GOOG has d3 as well. An incomplete match is taken as no
    // evidence, even though no other security fits.
    QTest::newRow("part of one security's origins does not tell")
        << panel << QStringList{u"d1"_s} << QString();
    // The dates match SPY fully, but with no other security in the trace there is nothing to tell
    // it from.
    QTest::newRow("a single security: the subject's own")
        << QStringList{u"SPY d1"_s, u"SPY d2"_s} << QStringList{u"d1"_s, u"d2"_s} << QString();
    // d1 is GOOG's and d2 is SPY's, so the timeline fits neither set and is taken as the whole
    // panel's.
    QTest::newRow("dates of both securities: the panel's own")
        << panel << QStringList{u"d1"_s, u"d2"_s} << QString();
    // Both securities have exactly this set of dates, and picking either would be a guess.
    QTest::newRow("dates that fit two securities do not tell")
        << QStringList{u"GOOG d1"_s, u"SPY d1"_s} << QStringList{u"d1"_s} << QString();
    // Names are joined with commas and a final "and". The count keeps the plural even for one
    // origin.
    QTest::newRow("three securities")
        << QStringList{u"A d1"_s, u"B d2"_s, u"C d3"_s} << QStringList{u"d3"_s}
        << u"Timeline of C (1 origins), one security of this A, B and C panel."_s;
    QTest::newRow("no timeline") << panel << QStringList{} << QString();
}

void tst_NimboLabChartData::regimeChartNamesThePanelsSecurity()
{
    QFETCH(QStringList, trace);
    QFETCH(QStringList, timeline);
    QFETCH(QString, text);
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    analysis.walkForward.originTrace21GarchT8.clear();
    // Splits each entry at the space into security and date, the two fields that the match uses.
    for (const QString& origin : trace) {
        WalkForwardOriginPoint point;
        point.security = origin.section(u' ', 0, 0);
        point.originDate = origin.section(u' ', 1, 1);
        analysis.walkForward.originTrace21GarchT8.append(point);
    }
    analysis.regime.timeline.clear();
    // The dates alone matter here, so the regime and the numbers are the same for each point.
    for (const QString& date : timeline)
        analysis.regime.timeline.append({date, u"ordinary"_s, 1, 10, 10});
    const auto subject = regimeTimelineSubject(analysis);
    QCOMPARE(subject ? regimeTimelineSubjectText(*subject) : QString(), text);
    // Beside one security's timeline, the regime split's counts say they are the panel's.
    const QString scope = regimeSplitScope(subject);
    // The scope note and the name appear together or not at all: counts need a remark exactly when
    // the timeline beside them covers less than the panel.
    QCOMPARE(scope.isEmpty(), text.isEmpty());
    // The expected remark is cut from the row's text. What follows "one security of this " is
    // "GOOG and SPY panel.", and dropping the last character removes the full stop, which leaves
    // "GOOG and SPY panel" for the middle of the sentence.
    if (subject)
        QCOMPARE(scope, u"Counts over all origins of the "_s +
                            text.section(u"one security of this "_s, 1).chopped(1) + u", not "_s +
                            subject->security + u"'s alone."_s);
}

// A bootstrap interval that leaves out its own estimate says so where it is shown.
void tst_NimboLabChartData::bootstrapIntervalThatExcludesItsEstimate()
{
    MeanReversionSummary reversion = NimboLabFixtures::fallbackEmpty().meanReversion;
    // The estimate 0.9621 lies above the interval's upper end of 0.949, while alpha at 0.0596 lies
    // inside its own. The remark must stand beside the persistence interval alone.
    reversion.persistence = 0.9621;
    reversion.alpha = 0.0596;
    reversion.parameterBootstrap90 =
        ParameterBootstrapSummary{{29.4, 37.0}, {0.602, 0.949}, {0.039, 0.205}, u"n"_s, {}, {}};
    const EstimatorLabCard card = garchCard(true, true, 0.9621);
    QCOMPARE(meanReversionLines(reversion, fitOf(card)).last(),
             u"Bootstrap 90%: p \u2208 [0.602, 0.949] (excludes the estimate p = 0.9621), "
             u"\u03b1 \u2208 [0.039, 0.205]"_s);
    // Swaps the two cases. The wider interval now holds 0.9621, and an alpha of 0.3 is above
    // 0.205, so the remark moves to alpha and prints the estimate with four decimals.
    reversion.parameterBootstrap90->persistence90 = {0.433, 0.994};
    reversion.alpha = 0.3;
    QCOMPARE(meanReversionLines(reversion, fitOf(card)).last(),
             u"Bootstrap 90%: p \u2208 [0.433, 0.994], \u03b1 \u2208 [0.039, 0.205] (excludes the "
             u"estimate \u03b1 = 0.3000)"_s);
}

void tst_NimboLabChartData::bootstrapLineStatesWhatIsKnown_data()
{
    // The estimates are p = 0.9621 and α = 0.0596 throughout.
    QTest::addColumn<BootstrapEdit>("edit");
    // The whole line is compared in each row, so the intervals, the remark about the estimate and
    // the count of refits are checked together with their punctuation.
    QTest::addColumn<QString>("line");
    // Sets the two intervals and no counts. Capturing by value keeps the lists alive until the
    // test calls the edit.
    const auto set = [](QList<double> persistence, QList<double> alpha) {
        return BootstrapEdit([=](ParameterBootstrapSummary& bootstrap) {
            bootstrap.persistence90 = persistence;
            bootstrap.alpha90 = alpha;
        });
    };
    QTest::newRow("ends rounded to what the refits know read as given")
        << set({0.5, 0.99}, {0.02, 0.2})
        << u"Bootstrap 90%: p \u2208 [0.5, 0.99], \u03b1 \u2208 [0.02, 0.2]"_s;
    // More than three decimals are rounded to three with zeros kept, so 0.000001 reads 0.000 and
    // 0.159582 reads 0.160. An end given with fewer digits, like 0.99 above, is not padded.
    QTest::newRow("ends with more decimals read with three")
        << set({0.433191, 0.994383}, {0.000001, 0.159582})
        << u"Bootstrap 90%: p \u2208 [0.433, 0.994], \u03b1 \u2208 [0.000, 0.160]"_s;
    // The ends 0 and 1 print as 0.0 and 1.0, so they read as bounds of an interval rather than as
    // counts.
    QTest::newRow("a whole number keeps one decimal")
        << set({0, 1}, {0.02, 0.2})
        << u"Bootstrap 90%: p \u2208 [0.0, 1.0], \u03b1 \u2208 [0.02, 0.2]"_s;
    // At three decimals both 0.96238 and the estimate 0.9621 read 0.962, and the line would claim
    // to exclude a number it seems to contain. Four decimals part them, 0.9624 against 0.9621. The
    // other end keeps its own digits, 0.99.
    QTest::newRow("an end that rounds onto the estimate shows the digits that part them")
        << set({0.96238, 0.990}, {0.02, 0.2})
        << u"Bootstrap 90%: p \u2208 [0.9624, 0.99] (excludes the estimate p = 0.9621), "_s
           u"\u03b1 \u2208 [0.02, 0.2]"_s;
    // Four decimals are not enough here, as 0.96209 rounds to 0.9621, the estimate itself. At five
    // they differ, and the estimate is printed with five as well, 0.96210, so the two can be
    // compared digit by digit.
    QTest::newRow("an upper end just below the estimate, parted at five decimals")
        << set({0.5, 0.96209}, {0.02, 0.2})
        << u"Bootstrap 90%: p \u2208 [0.5, 0.96209] (excludes the estimate p = 0.96210), "_s
           u"\u03b1 \u2208 [0.02, 0.2]"_s;
    // The estimate is excluded, but 0.97 already looks different from 0.9621, so no digits are
    // added.
    QTest::newRow("an end already apart keeps its digits")
        << set({0.97, 0.99}, {0.02, 0.2})
        << u"Bootstrap 90%: p \u2208 [0.97, 0.99] (excludes the estimate p = 0.9621), "_s
           u"\u03b1 \u2208 [0.02, 0.2]"_s;
    // Keeps the intervals the same and varies the counts, either of which may be absent.
    const auto counted = [](std::optional<qint64> drawn, std::optional<qint64> atBound) {
        return BootstrapEdit([=](ParameterBootstrapSummary& bootstrap) {
            bootstrap.persistence90 = {0.5, 0.99};
            bootstrap.alpha90 = {0.02, 0.2};
            bootstrap.refits = drawn;
            bootstrap.refitsAtBound = atBound;
        });
    };
    const QString intervals = u"Bootstrap 90%: p \u2208 [0.5, 0.99], \u03b1 \u2208 [0.02, 0.2]"_s;
    QTest::newRow("refits at a bound counted beside the intervals")
        << counted(10000, 1421) << intervals + u" \u00b7 1421 of 10000 refits at a bound"_s;
    // A known count of zero is worth stating. An absent count, two rows on, adds nothing to the
    // line.
    QTest::newRow("none at a bound")
        << counted(400, 0) << intervals + u" \u00b7 0 of 400 refits at a bound"_s;
    // Without the total the count is still given, and the "of" part is left out.
    QTest::newRow("count without the refits drawn")
        << counted(std::nullopt, 14) << intervals + u" \u00b7 14 refits at a bound"_s;
    QTest::newRow("no count stated (an older analysis)") << counted(400, std::nullopt) << intervals;
    // 14 refits at a bound can't come from 10 drawn. The count is dropped rather than printed, and
    // the intervals stay.
    QTest::newRow("a count above the refits drawn is no count") << counted(10, 14) << intervals;
    QTest::newRow("a negative count is no count") << counted(400, -1) << intervals;
}

// The line's ends say no more than is known, an end that leaves out its estimate says so in
// digits that show it, and the refits at a bound are counted (how the intervals treat them is
// the bootstrap's note's to say: they count at their bound, or older bootstraps left them out).
void tst_NimboLabChartData::bootstrapLineStatesWhatIsKnown()
{
    QFETCH(BootstrapEdit, edit);
    QFETCH(QString, line);
    MeanReversionSummary reversion = NimboLabFixtures::fallbackEmpty().meanReversion;
    reversion.persistence = 0.9621;
    reversion.alpha = 0.0596;
    // Starts with empty intervals and no counts. The edit fills them in before the copy is handed
    // to the summary.
    ParameterBootstrapSummary bootstrap{{29.4, 37.0}, {}, {}, u"n"_s, {}, {}};
    edit(bootstrap);
    reversion.parameterBootstrap90 = bootstrap;
    // The fit converges and its persistence equals the summary's, so the line isn't withheld and
    // the estimate has one value throughout.
    const EstimatorLabCard card = garchCard(true, true, 0.9621);
    QCOMPARE(meanReversionLines(reversion, fitOf(card)).last(), line);
}

// Spans count positions in the timeline and are half-open: the start is the first elevated point
// and the end is one past the last. Positions 1 and 2 thus give {1, 3}.
void tst_NimboLabChartData::elevatedSpans_data()
{
    QTest::addColumn<QStringList>("regimes");
    QTest::addColumn<QList<ElevatedSpan>>("spans");
    QTest::newRow("adjacent points make one stretch")
        << QStringList{u"ordinary"_s, u"elevated"_s, u"elevated"_s, u"compressed"_s}
        << QList<ElevatedSpan>{{1, 3}};
    // The second stretch reaches the end of the list. It has to be closed there, with the list's
    // size of 3 as its end, though no other regime follows.
    QTest::newRow("separate stretches") << QStringList{u"elevated"_s, u"ordinary"_s, u"elevated"_s}
                                        << QList<ElevatedSpan>{{0, 1}, {2, 3}};
    // The match is case-sensitive, so Elevated with a capital opens no stretch.
    QTest::newRow("only the exact name")
        << QStringList{u"Elevated"_s, u"compressed"_s} << QList<ElevatedSpan>{};
}

void tst_NimboLabChartData::elevatedSpans()
{
    QFETCH(QStringList, regimes);
    QFETCH(QList<ElevatedSpan>, spans);
    QList<RegimeTimelinePoint> timeline;
    // Every point has the same date and numbers; the regime names and their order are all the
    // function has to go by.
    for (const QString& regime : regimes)
        timeline.append({u"2026-01-01"_s, regime, 1, 10, 10});
    QCOMPARE(NimboLabChartData::elevatedSpans(timeline), spans);
}

// The ribbon has four tiles in a fixed order: expected level, 90% interval, spread between
// estimators, current regime. The test takes away their inputs one after another and expects each
// tile to keep its place.
void tst_NimboLabChartData::ribbonTiles()
{
    const NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    const HorizonForecastDetail& detail = analysis.estimators[0].horizons[u"21"_s];
    const DisagreementHorizonSummary spread = analysis.disagreement.value(u"21"_s);
    const NimboForecastSource source = NimboForecastSource::of(analysis, u"nimbo_production"_s);
    const auto tiles =
        NimboLabScreenTexts::ribbonTiles(21, true, source, &detail, &spread, analysis);
    QCOMPARE(tiles[0],
             (NimboLabScreenTexts::Tile{u"21D Expected \u03c3"_s, u"18.46%"_s,
                                        u"Resolved: garch_t8"_s, NimboTint::electricBlue}));
    // 29.95 has no exact binary form and is stored slightly below that value, so one decimal gives
    // 29.9 and not 30.0.
    QCOMPARE(tiles[1].value, u"10.0% \u2013 29.9%"_s);
    QCOMPARE(tiles[1].detail, u"m = 40 completed origins"_s);
    // The spread's tile names its two ends, lowest first, so a reader knows which estimators it
    // lies between.
    QCOMPARE(tiles[2].detail, u"nimbo_production .. ewma"_s);
    QCOMPARE(tiles[3].value, u"Ordinary"_s);
    QCOMPARE(tiles[3].tint, NimboTint::signalCyan);
    // Null detail and spread stand for a horizon without a forecast. The labels still follow the
    // horizon and the interval kind, and the source is still named, while the values are dashes.
    const auto raw = NimboLabScreenTexts::ribbonTiles(5, false, source, nullptr, nullptr, analysis);
    QCOMPARE(raw[0].label, u"5D Expected \u03c3"_s);
    QCOMPARE(raw[0].value, emDash);
    QCOMPARE(raw[0].detail, u"Resolved: garch_t8"_s);
    QCOMPARE(raw[1].label, u"Raw 90% Interval"_s);
    QCOMPARE(raw[1].detail, QString());
    QCOMPARE(raw[2].value, emDash);
    // An end of the spread that did not converge: no spread of estimates, and the tile says why.
    NimboLabAnalysisResponse unconverged = analysis;
    // Changed on a copy of the analysis, so the original can serve for comparison below.
    unconverged.estimators[1].converged = false; // ewma, the spread's most
    const auto withheld =
        NimboLabScreenTexts::ribbonTiles(21, true, source, &detail, &spread, unconverged)[2];
    QCOMPARE(withheld.value, emDash);
    QCOMPARE(withheld.detail, u"nimbo_production .. ewma (ewma: fit did not converge)"_s);
    // The tile and the chip show the same spread and must withhold it together. The line after
    // confirms that the untouched analysis still shows 3.46 pts.
    QCOMPARE(disagreementChips(unconverged, &spread).first().value, emDash);
    QCOMPARE(disagreementChips(analysis, &spread).first().value, u"3.46 pts"_s);
    NimboLabAnalysisResponse elevated = analysis;
    elevated.regime.currentRegime = u"elevated"_s;
    // An empty source and null pointers are accepted, since the regime tile depends on the
    // analysis alone.
    QCOMPARE(NimboLabScreenTexts::ribbonTiles(21, true, {}, nullptr, nullptr, elevated)[3].tint,
             NimboTint::crimson);
    // Only the exact lower-case name turns the tile crimson, the same rule as for the elevated
    // stretches of the timeline.
    elevated.regime.currentRegime = u"Elevated"_s;
    QCOMPARE(NimboLabScreenTexts::ribbonTiles(21, true, {}, nullptr, nullptr, elevated)[3].tint,
             NimboTint::signalCyan);
}

void tst_NimboLabChartData::pooledCalibration_data()
{
    QTest::addColumn<QList<std::pair<QString, qint64>>>("trace"); // security, calibration origins
    QTest::addColumn<qint64>("calibrationOrigins");
    QTest::addColumn<QString>("said"); // empty when not pooled
    using Trace = QList<std::pair<QString, qint64>>;
    // The number beside each origin is how many earlier origins calibrated it. Here it counts
    // separately for each security, 0, 1 for GOOG and 0, 1, 2 for SPY, which shows that the
    // walk-forward kept them apart. SPY has 3 origins, GOOG 2, the trace 5.
    const Trace twoAlone{{u"SPY"_s, 0}, {u"GOOG"_s, 0}, {u"GOOG"_s, 1}, {u"SPY"_s, 1},
                         {u"SPY"_s, 2}};
    // 5 is more than SPY's 3, so no security could have supplied them alone, and it isn't more
    // than the 5 in the trace.
    QTest::newRow("more origins than any one security has")
        << twoAlone << qint64(5)
        << u"The calibration pools the walk-forward origins of GOOG and SPY (m = 5); the "
           u"walk-forward calibrated each security on its own origins."_s;
    // SPY alone has 3 origins, so pooling can't be concluded and isn't claimed.
    QTest::newRow("as many as the larger security has: may be its own") << twoAlone << qint64(3)
                                                                          << QString();
    // 6 exceeds the 5 origins that the trace lists. The number can't be accounted for from the
    // trace, so nothing is said.
    QTest::newRow("more origins than the trace lists") << twoAlone << qint64(6) << QString();
    // 9 is more than the single security has, but there is no second one to pool it with.
    QTest::newRow("one security") << Trace{{u"SPY"_s, 0}, {u"SPY"_s, 1}} << qint64(9)
                                  << QString();
    // The counts run 0, 1, 2, 3 straight across the securities, so the walk-forward pooled them
    // too and the second half of the sentence is dropped. The names come sorted, not in order of
    // appearance.
    QTest::newRow("a walk-forward that pooled as well")
        << Trace{{u"SPY"_s, 0}, {u"GOOG"_s, 1}, {u"SPY"_s, 2}, {u"X"_s, 3}} << qint64(4)
        << u"The calibration pools the walk-forward origins of GOOG, SPY and X (m = 4)."_s;
}

// An interval calibrated on more origins than any one security of the analysis has must pool
// several; the note names them, and says when the walk-forward calibrated each on its own.
void tst_NimboLabChartData::pooledCalibration()
{
    using Trace = QList<std::pair<QString, qint64>>;
    // The alias is needed by the macro: a comma inside the pair's template arguments would be read
    // as the end of the first macro argument.
    QFETCH(Trace, trace);
    QFETCH(qint64, calibrationOrigins);
    QFETCH(QString, said);
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    analysis.walkForward.originTrace21GarchT8.clear();
    // Builds the trace from the row. The realized value and hit flags are the same for each origin
    // because pooling is judged from securities and counts.
    for (const auto& [security, origins] : trace) {
        WalkForwardOriginPoint point = origin(15, true, true);
        point.security = security;
        point.calibrationOrigins = origins;
        analysis.walkForward.originTrace21GarchT8.append(point);
    }
    // A reference into the analysis, so the count set on the next line is seen both through the
    // detail and through the analysis passed beside it.
    HorizonForecastDetail& detail = analysis.estimators[0].horizons[u"21"_s];
    detail.calibrationOrigins = calibrationOrigins;
    const auto pooled = NimboLabSelections::pooledCalibration(analysis, detail);
    QCOMPARE(pooled ? NimboLabScreenTexts::pooledCalibrationText(*pooled) : QString(), said);
    const NimboForecastSource source = NimboForecastSource::of(analysis, u"nimbo_production"_s);
    const QString caption =
        NimboLabScreenTexts::ribbonTiles(21, true, source, &detail, nullptr, analysis)[1].detail;
    // The tile carries a short form of the same finding, so it has to appear and vanish together
    // with the full sentence.
    QCOMPARE(caption.contains(u"pooled: "_s), !said.isEmpty());
    // The tile joins the names with plus signs, while the sentence uses commas and "and".
    if (pooled)
        QVERIFY2(caption.endsWith(u"pooled: "_s + pooled->securities.join(u" + "_s)),
                 qPrintable(caption));
    // A raw interval has no calibration to pool.
    QCOMPARE(NimboLabScreenTexts::ribbonTiles(21, false, source, &detail, nullptr, analysis)[1]
                 .detail,
             u"Uncalibrated model quantiles"_s);
}

// A readout has three outcomes: the forecast, nothing when the horizon has none, and the reason
// when the card is ineligible. Ineligibility is looked at before the forecast.
void tst_NimboLabChartData::estimatorReadouts()
{
    const NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    QCOMPARE(NimboLabScreenTexts::estimatorReadout(analysis, analysis.estimators[0], 21)->text,
             u"21d E[\u03c3]: 18.46%"_s);
    QVERIFY(!NimboLabScreenTexts::estimatorReadout(analysis, analysis.estimators[0], 5));
    // Ineligible: the note, even with a forecast at the horizon.
    const auto ineligible =
        NimboLabScreenTexts::estimatorReadout(analysis, analysis.estimators[1], 1);
    QCOMPARE(ineligible->text, u"Ineligible (< 21 bars)"_s);
    QVERIFY(ineligible->ineligible);
    // A click on an ineligible row puts nothing in front, and says why as its readout does.
    QCOMPARE(NimboLabScreenTexts::ineligibleRowNote(analysis.estimators[1]),
             std::optional(analysis.estimators[1].displayName +
                           u" is not put in front: it is ineligible (< 21 bars)."_s));
    // An eligible row can be put in front, so there is nothing to explain and the result is an
    // absent note, not an empty one.
    QCOMPARE(NimboLabScreenTexts::ineligibleRowNote(analysis.estimators[0]), std::nullopt);
    // With an empty first argument the caption falls back on the method's id.
    QCOMPARE(NimboLabScreenTexts::activeEstimatorCaption({}, u"garch_t8"_s),
             u"Active Estimator: garch_t8"_s);
}

void tst_NimboLabChartData::oneWordingPerFitState_data()
{
    QTest::addColumn<bool>("boundaryHit");
    // The phrase is the shared core that each place wraps in its own words, so one column serves
    // all the checks.
    QTest::addColumn<QString>("phrase");
    QTest::newRow("pinned at a bound") << true << u"fit pinned at a parameter bound"_s;
    QTest::newRow("stopped inside the bounds") << false << u"fit did not converge"_s;
}

// A fit that is no estimate is named the same wherever the laboratory tells of it: the rail's
// readout of an ineligible card and what a click on it says, the readout of one marked eligible
// all the same, the note of the inspector and the fan on the forecast that stands in for it, and
// the brief's table cells where its figures would be.
void tst_NimboLabChartData::oneWordingPerFitState()
{
    QFETCH(bool, boundaryHit);
    QFETCH(QString, phrase);
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    // This card has a second reason to be ineligible, its few bars. The expected text gives the
    // state of the fit instead, so that reason comes first.
    EstimatorLabCard& ineligible = analysis.estimators[1]; // ewma, too few bars as well
    ineligible.converged = false;
    ineligible.boundaryHit = boundaryHit;
    QCOMPARE(NimboLabScreenTexts::estimatorReadout(analysis, ineligible, 1)->text,
             u"Ineligible ("_s + phrase + u')');
    QCOMPARE(NimboLabScreenTexts::ineligibleRowNote(ineligible),
             std::optional(ineligible.displayName + u" is not put in front: it is ineligible ("_s +
                           phrase + u")."_s));
    // The dash with its reason fills the cell where the figures would be. The bars on both sides
    // make sure that it is the cell's whole content.
    const QString cell = u" | \u2014 ("_s + phrase + u") |"_s;
    // Finds a card's table row by its display name, escaped the same way as the brief does it. The
    // analysis is captured by reference and the brief is rebuilt on each call, so the helper also
    // sees the second card's changes made further down.
    const auto briefRow = [&analysis](const QString& method) {
        const EstimatorLabCard& card = *NimboLabSelections::cardOf(analysis, method);
        const QString lead = u"| "_s + MarkdownText::tableCell(card.displayName) + u" | "_s;
        for (const QString& line : NimboExportFormatter::markdown(analysis).split(u'\n'))
            if (line.startsWith(lead))
                return line;
        // An empty string when no row matches, which fails the checks that follow instead of
        // passing unnoticed.
        return QString();
    };
    QVERIFY2(briefRow(ineligible.method).startsWith(u"| `EWMA` | No"_s + cell),
             qPrintable(briefRow(ineligible.method)));

    // The second half takes a card that stays marked as eligible. Its row keeps Yes in the
    // eligibility column and still loses its figures, which shows that the two are judged
    // separately.
    EstimatorLabCard& eligible = analysis.estimators[0];
    eligible.converged = false;
    eligible.boundaryHit = boundaryHit;
    QCOMPARE(NimboLabScreenTexts::estimatorReadout(analysis, eligible, 21)->text,
             u"21d E[\u03c3]: \u2014 ("_s + phrase + u')');
    // Something has to stand in for the failed forecast, so a note is required. It opens with the
    // card's display name and the phrase; what follows the comma is not compared.
    const auto note = NimboForecastSource::of(analysis, eligible.method).note();
    QVERIFY(note);
    QVERIFY2(note->startsWith(eligible.displayName + u": "_s + phrase + u", "_s),
             qPrintable(*note));
    QVERIFY2(briefRow(eligible.method).contains(u" | Yes"_s + cell),
             qPrintable(briefRow(eligible.method)));
}

void tst_NimboLabChartData::inspectorAndBadge_data()
{
    QTest::addColumn<NimboLabMode>("mode");
    QTest::addColumn<bool>("isMock");
    QTest::addColumn<QString>("text");
    QTest::addColumn<NimboTint>("tint");
    // The mock flag outranks the mode: a benchmark run on a made-up subject must not be presented
    // as history.
    QTest::newRow("mock subject in benchmark mode")
        << NimboLabMode::benchmark << true << u"Synthetic Scenario \u00b7 No Market Feed"_s
        << NimboTint::slateViolet;
    QTest::newRow("benchmark counts its own origins")
        << NimboLabMode::benchmark << false << u"Historical Benchmark \u00b7 3 Origins"_s
        << NimboTint::electricBlue;
    // Live and synthetic rows have the mock flag off, so their badges come from the mode alone.
    QTest::newRow("live equity") << NimboLabMode::liveEquity << false
                                 << u"Observed Equity \u00b7 Market Data Feed"_s
                                 << NimboTint::emerald;
    QTest::newRow("synthetic mode")
        << NimboLabMode::synthetic << false << u"Synthetic Scenario \u00b7 No Market Feed"_s
        << NimboTint::slateViolet;
}

void tst_NimboLabChartData::inspectorAndBadge()
{
    QFETCH(NimboLabMode, mode);
    QFETCH(bool, isMock);
    QFETCH(QString, text);
    QFETCH(NimboTint, tint);
    // Each row gets a fresh analysis, so the delay flag is absent again at the first check even
    // though the test sets it later.
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    analysis.mode = mode;
    analysis.subject.isMock = isMock;
    QCOMPARE(NimboLabScreenTexts::provenanceBadge(analysis),
             (NimboLabScreenTexts::Badge{text, tint}));

    // Subject rows: the quote price, no delay row while the flag is absent.
    const auto rows = NimboLabScreenTexts::subjectRows(analysis.subject);
    QVERIFY(rows.contains(NimboLabScreenTexts::Row{u"Observed Price"_s, u"$512.35"_s}));
    // An absent flag is unknown, and showing it as real-time would claim too much, so the row is
    // left out.
    QVERIFY(std::none_of(rows.begin(), rows.end(),
                         [](const auto& row) { return row.first == u"Feed Delay"; }));
    // Setting false is not the same as leaving it unset: the feed is now known to have no delay
    // and the row appears.
    analysis.subject.delayed = false;
    QVERIFY(NimboLabScreenTexts::subjectRows(analysis.subject)
                .contains(NimboLabScreenTexts::Row{u"Feed Delay"_s, u"Real-time / EOD"_s}));

    // Fetched by value, which leaves a detail that can be passed by address without tying it to
    // the analysis.
    const HorizonForecastDetail detail = analysis.estimators[0].horizons.value(u"21"_s);
    const auto sample = NimboLabScreenTexts::sampleRows(analysis, &detail);
    // The rows are checked by position, so inserting one before the calibration rows shifts these
    // indexes.
    QCOMPARE(sample[0], (NimboLabScreenTexts::Row{u"OHLC Bars"_s, u"500 (252 fit)"_s}));
    QCOMPARE(sample[3], (NimboLabScreenTexts::Row{u"Cal. Origins (H=21d)"_s, u"40 (min 10)"_s}));
    // The inspector prints the factor with four decimals, 1.2346, where the note on borrowed
    // calibration keeps three.
    QCOMPARE(sample.last(),
             (NimboLabScreenTexts::Row{u"Log-CQR \u03c4\u2089\u2080"_s, u"1.2346"_s}));
    // Without a forecast detail the calibration rows are gone, and the three that rest on the
    // analysis alone remain.
    QCOMPARE(NimboLabScreenTexts::sampleRows(analysis, nullptr).size(), 3);
    // The fallback note belongs to the analysis, so it is shown even with no detail to describe.
    QCOMPARE(NimboLabScreenTexts::sampleNotes(analysis, nullptr),
             QStringList{u"Fallback: Student-t fit used in place of the production chain."_s});
    QCOMPARE(NimboLabScreenTexts::reproducibilityRows(analysis).last().second, u"\u2026"_s);
}

// Runs the tests with a core application and no window system, which is enough because they
// compare data and text. The generated moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_NimboLabChartData)
#include "tst_NimboLabChartData.moc"
