/*
 * Drives the scenario comparison tab of the modeler screen through its view model and its named
 * widgets, and checks what the user would read there. Tests that press the run button first set a
 * canned reply for /api/modeler/compare on the fake service, then build a harness, open the tab,
 * act, and wait for loading to end before they compare. Other tests put a fixed report straight
 * into the view model, or leave the local calculation to fill the tiles. Expected texts are
 * written out in full, so rounding, sign characters and units are part of what is checked.
 */
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/Views/ModelerParameterField.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "ModelerScreenHarness.h"
#include "Platform/LocaleNumberEntry.h"
#include "support/LocaleEntryRows.h"
#include "support/ModelerComparisonReplies.h"

#include <QApplication>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using ModelerScreenInput::addTypedEntryColumns;
using ModelerScreenInput::click;
using ModelerScreenInput::type;

namespace {

// A report with round numbers, so that per-share and per-contract texts can be told apart.
ModelerComparisonReport knownReport()
{
    ModelerComparisonReport report;
    report.scenarioAValue = 4.25;
    report.scenarioBValue = 5.5;
    report.totalChange = 1.25;
    // The parts carry fractions of a cent on purpose. 0.8125 reads +$0.81 per share but +$81.25
    // per contract, whereas scaling the already rounded text would give $81.00.
    report.deltaContribution = 0.8125;
    report.gammaContribution = 0.0375;
    report.vegaContribution = -0.015;
    report.thetaContribution = -0.0675;
    report.rhoContribution = 0.3;
    report.higherOrderResidual = 0.1925;
    return report;
}

// The 1.2 comes back as the reply's total change, which the badge test reads on the total tile as
// +$1.20.
QJsonObject serverAttribution()
{
    return fullComparison(1.2);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to supply the
// rows of the test with the same base name, so the two must be renamed together. Helpers stay in
// the plain private section, where they are not taken for tests. The fake service is inherited,
// while each test that needs a screen builds its own harness on it.
class tst_ModelerComparisonStage : public ModelerScreenTestCase
{
    Q_OBJECT

private:
    // Must keep returning void, because QVERIFY leaves a failing function with a bare return. The
    // tab is chosen through the view model, so these tests do not depend on how the tab strip is
    // clicked.
    static void openComparison(ModelerScreenHarness& harness)
    {
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab::compare);
        QVERIFY(harness.find(QStringLiteral("comparisonStage")));
    }

    // Scenario B's rate (a decimal) and days (a whole number) under the console's one rule for
    // typed numbers: the refusal stays after Return however the field is left.
    void typeUnderTheLocale(LocaleEntryRows::Kind kind)
    {
        ModelerScreenHarness harness(m_service);
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab::compare);
        const bool whole = kind == LocaleEntryRows::Kind::whole;
        // The field under test comes first and the other of the two second, so the pair swaps with
        // the kind: days with rate for whole numbers, rate with days for decimals.
        ModelerScreenInput::typeLocaleRow(
            harness, kind,
            whole ? QStringLiteral("scenarioBDaysField") : QStringLiteral("scenarioBRateField"),
            whole ? QStringLiteral("scenarioBRateField") : QStringLiteral("scenarioBDaysField"),
            [&harness, whole] {
                // The inputs are read afresh at each call, so the reader sees the value stored
                // after typing. Days are widened to double so that one reader type serves both
                // kinds.
                const ModelerInputs& b = harness.viewModel.comparisonInputs();
                return whole ? double(b.dteDays) : b.ratePct;
            });
    }

private slots:
    void decimalFieldReadsTheLocale_data()
    {
        // The comma keeps the order: the columns have to exist before the first row is added.
        LocaleEntryRows::addColumns(), LocaleEntryRows::addRows(LocaleEntryRows::Kind::decimal);
    }
    void decimalFieldReadsTheLocale() { typeUnderTheLocale(LocaleEntryRows::Kind::decimal); }
    void wholeNumberFieldReadsTheLocale_data()
    {
        LocaleEntryRows::addColumns(), LocaleEntryRows::addRows(LocaleEntryRows::Kind::whole);
    }
    void wholeNumberFieldReadsTheLocale() { typeUnderTheLocale(LocaleEntryRows::Kind::whole); }

    // The six attribution tiles fill whole rows at every width of the window: "Rho + Residual"
    // never stands alone on a row.
    void attributionTilesFillWholeRows_data()
    {
        QTest::addColumn<int>("width");
        // The widths run from narrow to wide so that the tiles can wrap differently. The test
        // fixes no number of columns, only that the rows are equally full.
        QTest::newRow("smallest window") << 761;
        QTest::newRow("default window") << 1181;
        QTest::newRow("wide window") << 1800;
    }

    void attributionTilesFillWholeRows()
    {
        QFETCH(int, width);
        ModelerScreenHarness harness(m_service);
        // Resized before the tab opens, so the stage is first shown at the width under test. The
        // height of 900 is the same for all three rows.
        harness.screen().resize(width, 900);
        openComparison(harness);
        // Layout requests are posted, not run at once. They are delivered here first, then the
        // events they cause, because the tile positions read below would otherwise still belong to
        // an earlier layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // Maps the top edge of a row, in screen coordinates, to the number of tiles that start
        // there. Tiles belong to one row only if their tops match to the pixel.
        QMap<int, int> tilesPerRow;
        for (const char* name : {"totalValueChangeTile", "deltaPnlTile", "gammaPnlTile",
                                 "vegaPnlTile", "thetaPnlTile", "rhoResidualTile"}) {
            auto* tile = harness.find<ConsoleMetricTile>(QString::fromLatin1(name));
            QVERIFY2(tile && tile->isVisible(), name);
            // An absent key starts at 0, so the first tile of a row makes its count 1. Mapping to
            // the screen matters because a tile's own y is relative to its parent.
            ++tilesPerRow[tile->mapTo(&harness.screen(), QPoint()).y()];
        }
        const QList<int> counts = tilesPerRow.values();
        QString described;
        for (const int count : counts)
            described += QString::number(count) + u' ';
        // Comparing with the first count is enough: 6, 3 3 and 2 2 2 pass, while 4 2 and 5 1 fail.
        // The list cannot be empty here, since six visible tiles were checked above. The counts
        // are listed from top to bottom in the failure text.
        QVERIFY2(std::all_of(counts.begin(), counts.end(),
                             [&counts](int count) { return count == counts.first(); }),
                 qPrintable(QStringLiteral("tiles per row at %1: %2").arg(width).arg(described)));
    }

    // Scenario B opens at spot 146, 31 days, 35 %, 4.5 %.
    void scenarioBEntriesAreClamped_data()
    {
        addTypedEntryColumns();

        // Each row carries its own reader, so one test body can check four different members. All
        // of them return double, which is why days are converted.
        const ScenarioReading spot = [](const ModelerInputs& b) { return b.underlying; };
        const ScenarioReading days = [](const ModelerInputs& b) { return double(b.dteDays); };
        const ScenarioReading volatility = [](const ModelerInputs& b) { return b.ivPct; };
        const ScenarioReading rate = [](const ModelerInputs& b) { return b.ratePct; };

        // Rows hold the field, the typed text, the reader, the stored number and the text shown
        // afterwards. Together they pin the limits: spot at least 0.5, days 0 to 1095, volatility
        // 1 to 300, rate -5 to 25.
        QTest::newRow("spot taken") << "scenarioBSpotField"
                                    << "150.5" << spot << 150.5 << "150.5";
        QTest::newRow("spot 0 stores 0.5") << "scenarioBSpotField"
                                           << "0" << spot << 0.5 << "0.5";
        QTest::newRow("0 days are allowed for B") << "scenarioBDaysField"
                                                  << "0" << days << 0.0 << "0";
        QTest::newRow("negative days store 0") << "scenarioBDaysField"
                                               << "-3" << days << 0.0 << "0";
        QTest::newRow("2000 days store 1095") << "scenarioBDaysField"
                                              << "2000" << days << 1095.0 << "1095";
        QTest::newRow("volatility 0 stores 1") << "scenarioBVolatilityField"
                                               << "0" << volatility << 1.0 << "1";
        QTest::newRow("volatility 301 stores 300") << "scenarioBVolatilityField"
                                                   << "301" << volatility << 300.0 << "300";
        QTest::newRow("rate 40 stores 25") << "scenarioBRateField"
                                           << "40" << rate << 25.0 << "25";
        QTest::newRow("rate -10 stores -5") << "scenarioBRateField"
                                            << "-10" << rate << -5.0 << "-5";
        // The entry is refused as a whole. Taking the leading digits would store 12, so the
        // opening spot of 146 shows that nothing was read from it.
        QTest::newRow("junk keeps the spot") << "scenarioBSpotField"
                                             << "12abc" << spot << 146.0 << "146";
    }

    void scenarioBEntriesAreClamped()
    {
        // The fetched names must match the column names exactly. This data slot adds no columns
        // itself, so all five come from addTypedEntryColumns.
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(ScenarioReading, read);
        QFETCH(double, stored);
        QFETCH(QString, shown);

        ModelerScreenHarness harness(m_service);
        openComparison(harness);
        // A copy, not a reference: it has to keep A's state from before the typing for the
        // comparison further down.
        const ModelerInputs scenarioA = harness.viewModel.inputs();
        auto* input = harness.find<QLineEdit>(field);
        QVERIFY2(input, qPrintable(field));
        type(*input, typed);
        QCOMPARE(read(harness.viewModel.comparisonInputs()), stored);
        // The field is rewritten with the stored value, so after 2000 the user sees 1095 and not
        // the rejected number.
        QCOMPARE(input->text(), shown);
        QCOMPARE(harness.viewModel.inputs(), scenarioA);
        // The report has to match the inputs as stored after clamping. This holds for the refused
        // entry too, where B is unchanged.
        QCOMPARE(
            harness.viewModel.comparisonReport(),
            ModelerComparisonReport::computeLocal(scenarioA, harness.viewModel.comparisonInputs()));
    }

    // The badge tells where the numbers came from: a server report until the next edit of B
    // or reset of B brings the local attribution back.
    void badgeFollowsTheReportsOrigin()
    {
        m_service.route("POST", QStringLiteral("/api/modeler/compare"),
                        Reply::json(serverAttribution()));
        ModelerScreenHarness harness(m_service);
        openComparison(harness);
        auto* card = harness.find<ConsolePanelCard>(QStringLiteral("attributionCard"));
        auto* total = harness.find<ConsoleMetricTile>(QStringLiteral("totalValueChangeTile"));
        auto* run = harness.find<QAbstractButton>(QStringLiteral("runServerComparisonButton"));
        auto* reset = harness.find<QAbstractButton>(QStringLiteral("resetScenarioBButton"));
        QVERIFY(card);
        QVERIFY(total);
        QVERIFY(run);
        QVERIFY(reset);
        // Also checks that the total tile is visible, so going back to the local badge must not
        // leave the result area hidden.
        const auto expectLocal = [&] {
            QCOMPARE(card->trailingBadge(), QStringLiteral("Local Taylor"));
            QCOMPARE(card->badgeTint(), ConsoleTheme::signalCyan());
            QVERIFY(total->isVisible());
        };
        // The click only starts the request. The wait lets the event loop deliver the reply, and
        // the badge, its tint and the total are compared only after that.
        const auto runOnServer = [&] {
            click(*run);
            QTRY_VERIFY(!harness.viewModel.isLoading());
            QCOMPARE(card->trailingBadge(), QStringLiteral("Server Verified"));
            QCOMPARE(card->badgeTint(), ConsoleTheme::emerald());
            QCOMPARE(total->value(), QStringLiteral("+$1.20"));
        };

        expectLocal();
        runOnServer();
        // B opens at 35 % volatility, so 30 is a real change and not a repeat of the value already
        // there.
        type(*harness.find<QLineEdit>(QStringLiteral("scenarioBVolatilityField")),
             QStringLiteral("30"));
        expectLocal();
        // A second server run is needed so that the reset starts from a verified report. Without
        // it the reset would be tested on a report that is already local.
        runOnServer();
        click(*reset);
        expectLocal();
        // Two runs, two requests. The edit and the reset must bring the local report back without
        // calling the service.
        QCOMPARE(m_service.requestCount(QStringLiteral("/api/modeler/compare")), 2);
    }

    // The rows go from a full reply to one with a single figure. Both the tiles and the status
    // sentence are compared, so the wording of the list of missing figures is fixed as well.
    void aComparisonReplyMissingFiguresShowsThemAsMissing_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("values"); // the total tile's detail: A → B
        QTest::addColumn<QString>("delta");
        QTest::addColumn<QString>("rhoAndResidual");
        QTest::addColumn<QString>("status");
        const QString dash = QStringLiteral("\u2014");
        QTest::newRow("every figure") << fullComparison(1.2) << "Server Verified"
                                      << "+$1.20"
                                      << "$4.00 \u2192 $5.20"
                                      << "+$0.60"
                                      << "+$0.60"
                                      << "5-Greek attribution computed via /api/modeler/compare.";
        // With only the total present, the other eight figures are named in the status in a set
        // order, with "and" before the last. The total still shows, as +$1037.00 without a
        // thousands separator.
        QTest::newRow("the total alone")
            << QJsonObject{{QStringLiteral("total_change"), 1037}} << "Server Incomplete"
            << "+$1037.00" << dash + QStringLiteral(" \u2192 ") + dash << dash << dash
            << "The attribution from /api/modeler/compare is incomplete: the reply left out "
               "scenario A's value, scenario B's value, delta, gamma, vega, theta, rho and the "
               "residual, shown as \u2014.";
        QJsonObject noRho = fullComparison(1.2);
        // toObject returns a copy, so removing keys from it does not touch the reply. The changed
        // copy has to be inserted again below.
        QJsonObject attribution = noRho.value(QStringLiteral("attribution")).toObject();
        attribution.remove(QStringLiteral("rho_pnl"));
        attribution.remove(QStringLiteral("residual"));
        noRho.insert(QStringLiteral("attribution"), attribution);
        // The total and the delta stay as the service sent them. The shared tile shows one dash
        // for its two absent parts.
        QTest::newRow("no rho, no residual")
            << noRho << "Server Incomplete"
            << "+$1.20"
            << "$4.00 \u2192 $5.20"
            << "+$0.60" << dash
            << "The attribution from /api/modeler/compare is incomplete: the reply left out rho "
               "and the residual, shown as \u2014.";
    }

    // What a comparison reply left out is shown as missing, never as a figure of the service's
    // (a local stand-in, a zero), and the attribution is then not "Server Verified".
    void aComparisonReplyMissingFiguresShowsThemAsMissing()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, badge);
        QFETCH(QString, total);
        QFETCH(QString, values);
        QFETCH(QString, delta);
        QFETCH(QString, rhoAndResidual);
        QFETCH(QString, status);
        m_service.route("POST", QStringLiteral("/api/modeler/compare"), Reply::json(reply));
        ModelerScreenHarness harness(m_service);
        openComparison(harness);
        click(*harness.find<QAbstractButton>(QStringLiteral("runServerComparisonButton")));
        QTRY_VERIFY(!harness.viewModel.isLoading());
        QCOMPARE(harness.find<ConsolePanelCard>(QStringLiteral("attributionCard"))->trailingBadge(),
                 badge);
        // Looks the tile up by object name at each call, so the checks below read the widgets as
        // they are after the reply.
        const auto tile = [&](const char* name) {
            return harness.find<ConsoleMetricTile>(QString::fromLatin1(name));
        };
        QCOMPARE(tile("totalValueChangeTile")->value(), total);
        QCOMPARE(tile("totalValueChangeTile")->detail(), values);
        QCOMPARE(tile("deltaPnlTile")->value(), delta);
        QCOMPARE(tile("rhoResidualTile")->value(), rhoAndResidual);
        // The expected text is wrapped in an optional to match the banner's type, so an absent
        // banner fails the comparison instead of being dereferenced.
        QCOMPARE(harness.viewModel.statusBanner(), std::optional(status));
    }

    void runIsDisabledWhileARequestRunsAndResetIsNot()
    {
        Reply reply = Reply::json(serverAttribution());
        // The delay keeps the request open long enough to look at the buttons. With an immediate
        // reply, loading could be over before the checks run.
        reply.delay = 300ms;
        m_service.route("POST", QStringLiteral("/api/modeler/compare"), reply);
        ModelerScreenHarness harness(m_service);
        openComparison(harness);
        auto* run = harness.find<QAbstractButton>(QStringLiteral("runServerComparisonButton"));
        auto* reset = harness.find<QAbstractButton>(QStringLiteral("resetScenarioBButton"));
        click(*run);
        QVERIFY(harness.viewModel.isLoading());
        QVERIFY(!run->isEnabled());
        // Reset stays usable during a request, so a user who wants to drop the changes to B need
        // not wait for the service.
        QVERIFY(reset->isEnabled());
        // Enabled again only after the reply arrives, hence the polling check in place of a plain
        // one.
        QTRY_VERIFY(run->isEnabled());
    }

    // Failure: the local attribution stays on screen, the tab stays, the error says so.
    void failedComparisonKeepsTheLocalAttribution()
    {
        // The body is HTML and holds none of the expected wording, so the message cannot have been
        // taken from it: it has to rest on the status of the response.
        m_service.route("POST", QStringLiteral("/api/modeler/compare"),
                        Reply::text(502, "<html></html>", "text/html"));
        ModelerScreenHarness harness(m_service);
        openComparison(harness);
        click(*harness.find<QAbstractButton>(QStringLiteral("runServerComparisonButton")));
        QTRY_VERIFY(!harness.viewModel.isLoading());
        QCOMPARE(harness.find<ConsolePanelCard>(QStringLiteral("attributionCard"))->trailingBadge(),
                 QStringLiteral("Local Taylor"));
        QCOMPARE(harness.viewModel.errorBanner(),
                 QStringLiteral(
                     "Server returned HTTP 502: Bad Gateway. Showing local BSM attribution."));
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::compare);
    }

    // Every tile amount is per share × the unit multiplier; the rho tile adds the residual.
    void attributionTilesFollowTheUnit_data()
    {
        // The tile column holds an object name used for the lookup. The per-contract texts are the
        // unrounded per-share figures times 100.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("perShare");
        QTest::addColumn<QString>("perContract");

        QTest::newRow("total") << "totalValueChangeTile"
                               << "Total Value \u0394"
                               << "+$1.25"
                               << "+$125.00";
        QTest::newRow("delta") << "deltaPnlTile"
                               << "Delta (\u0394) P&L"
                               << "+$0.81"
                               << "+$81.25";
        QTest::newRow("gamma") << "gammaPnlTile"
                               << "Gamma (\u0393) P&L"
                               << "+$0.04"
                               << "+$3.75";
        // -0.015 shows as 0.01, not 0.02, because the nearest double lies just below 0.015 in
        // size. The sign is U+2212, so a plain hyphen in the tile would fail the comparison.
        QTest::newRow("vega") << "vegaPnlTile"
                              << "Vega (\u03bd) P&L"
                              << "\u2212$0.01"
                              << "\u2212$1.50";
        QTest::newRow("theta") << "thetaPnlTile"
                               << "Theta (\u0398) P&L"
                               << "\u2212$0.07"
                               << "\u2212$6.75";
        // The two parts are added before rounding: 0.3 + 0.1925 = 0.4925, which gives $0.49 per
        // share and $49.25 per contract.
        QTest::newRow("rho plus residual 0.3 + 0.1925") << "rhoResidualTile"
                                                        << "Rho (\u03c1) + Residual"
                                                        << "+$0.49"
                                                        << "+$49.25";
    }

    void attributionTilesFollowTheUnit()
    {
        QFETCH(QString, tile);
        QFETCH(QString, label);
        QFETCH(QString, perShare);
        QFETCH(QString, perContract);

        ModelerScreenHarness harness(m_service);
        // Set before the tab opens, so the test also relies on opening the tab not replacing an
        // existing report with a computed one.
        harness.viewModel.setComparisonReport(knownReport());
        openComparison(harness);
        auto* metric = harness.find<ConsoleMetricTile>(tile);
        QVERIFY2(metric, qPrintable(tile));
        QCOMPARE(metric->label(), label);
        QCOMPARE(metric->value(), perShare);
        // The same tile pointer is read before and after the switch, so the unit change has to
        // update the tile in place.
        harness.viewModel.setPerContract(true);
        QCOMPARE(metric->value(), perContract);
    }

    // Both ends of the A → B text scale with the unit, not only the change between them: 4.25
    // becomes 425.00 and 5.5 becomes 550.00.
    void totalDetailFollowsTheUnit()
    {
        ModelerScreenHarness harness(m_service);
        harness.viewModel.setComparisonReport(knownReport());
        openComparison(harness);
        auto* total = harness.find<ConsoleMetricTile>(QStringLiteral("totalValueChangeTile"));
        QCOMPARE(total->detail(), QStringLiteral("$4.25 \u2192 $5.50"));
        harness.viewModel.setPerContract(true);
        QCOMPARE(total->detail(), QStringLiteral("$425.00 \u2192 $550.00"));
    }

    void totalTintTellsGainFromLoss_data()
    {
        QTest::addColumn<double>("totalChange");
        QTest::addColumn<bool>("emerald");

        // Zero counts as a gain in either sign. A comparison with 0 treats -0.0 as equal to 0.0,
        // while a test of the sign bit would tint it as a loss.
        QTest::newRow("exactly 0 is a gain") << 0.0 << true;
        QTest::newRow("negative zero is a gain") << -0.0 << true;
        QTest::newRow("a cent up") << 0.01 << true;
        // The tint follows the raw number. -0.001 would round to zero cents in the text, yet it
        // has to be crimson.
        QTest::newRow("a tenth of a cent down") << -0.001 << false;
        QTest::newRow("a loss") << -3.5 << false;
    }

    void totalTintTellsGainFromLoss()
    {
        QFETCH(double, totalChange);
        QFETCH(bool, emerald);

        ModelerScreenHarness harness(m_service);
        ModelerComparisonReport report = knownReport();
        report.totalChange = totalChange;
        harness.viewModel.setComparisonReport(report);
        openComparison(harness);
        auto* total = harness.find<ConsoleMetricTile>(QStringLiteral("totalValueChangeTile"));
        QCOMPARE(total->tint(), emerald ? ConsoleTheme::emerald() : ConsoleTheme::crimson());
    }

    void noReportShowsNoTiles()
    {
        ModelerScreenHarness harness(m_service);
        // Clears the report before the tab opens, so opening it must not compute one. The badge
        // falls back to the local wording even though there is nothing to show.
        harness.viewModel.setComparisonReport(std::nullopt);
        openComparison(harness);
        QVERIFY(!harness.find(QStringLiteral("attributionResult"))->isVisible());
        QCOMPARE(harness.find<ConsolePanelCard>(QStringLiteral("attributionCard"))->trailingBadge(),
                 QStringLiteral("Local Taylor"));
    }

    // Scenario A's Greeks of the first preset (bull call spread 140/150, spot 142, 45 days,
    // 38 %, 4.5 %; closed-form values: delta 0.203819, gamma 0.000462, theta -0.004886 per
    // day, vega 0.004366 per point, rho 0.030420 per point). Both columns show in either unit.
    void greeksTableIsPerShareAndPerContract_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("perShare");
        QTest::addColumn<QString>("perContract");

        // Per-share texts have four decimals and per-contract texts two, after multiplying by 100:
        // gamma 0.000462 reads +0.0005 and, as 0.0462, +0.05.
        QTest::newRow("delta") << "delta"
                               << "+0.2038"
                               << "+20.38";
        QTest::newRow("gamma") << "gamma"
                               << "+0.0005"
                               << "+0.05";
        QTest::newRow("theta") << "theta"
                               << "\u22120.0049"
                               << "\u22120.49";
        QTest::newRow("vega") << "vega"
                              << "+0.0044"
                              << "+0.44";
        QTest::newRow("rho") << "rho"
                             << "+0.0304"
                             << "+3.04";
    }

    void greeksTableIsPerShareAndPerContract()
    {
        QFETCH(QString, key);
        QFETCH(QString, perShare);
        QFETCH(QString, perContract);

        ModelerScreenHarness harness(m_service);
        openComparison(harness);
        // The expected texts are the same in both passes, because the unit switch must not rescale
        // this table, unlike the tiles. Object names are built from the key plus the column, as in
        // deltaPerShare.
        for (const bool contractUnit : {false, true}) {
            harness.viewModel.setPerContract(contractUnit);
            auto* share = harness.find<ConsoleTextLabel>(key + QStringLiteral("PerShare"));
            auto* contract = harness.find<ConsoleTextLabel>(key + QStringLiteral("PerContract"));
            QVERIFY2(share && contract, qPrintable(key));
            QCOMPARE(share->text(), perShare);
            QCOMPARE(contract->text(), perContract);
        }
    }

    // Editing a strike of A leaves B's strikes; reset copies A's strategy, strikes and yield.
    void resetCopiesTheStructureOfA()
    {
        ModelerScreenHarness harness(m_service);
        // Strike indexes start at 0, so this moves A's upper strike from 150 to 160 and leaves 140
        // alone.
        harness.viewModel.editStrike(1, 160);
        harness.viewModel.editDividendPct(2);
        // Checked before the reset, since otherwise the strikes could have followed A at once and
        // the later comparison would prove nothing about the button.
        QCOMPARE(harness.viewModel.comparisonInputs().strikes, (QList<double>{140, 150}));
        openComparison(harness);
        click(*harness.find<QAbstractButton>(QStringLiteral("resetScenarioBButton")));
        QCOMPARE(harness.viewModel.comparisonInputs().strikes, (QList<double>{140, 160}));
        // The yield is kept in percent, so 2 is stored as 2.0 and not as 0.02.
        QCOMPARE(harness.viewModel.comparisonInputs().dividendPct, 2.0);
        // Reset does not go back to the spot of 146 at which B opens. 147.68 is 142 × 1.04, which
        // is 4 % above A's spot.
        QCOMPARE(harness.find<QLineEdit>(QStringLiteral("scenarioBSpotField"))->text(),
                 QStringLiteral("147.68"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after the class, or the slots would not link.
QTEST_MAIN(tst_ModelerComparisonStage)
#include "tst_ModelerComparisonStage.moc"
