#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/Views/NimboCalibrationReliabilityView.h"
#include "NimboLaboratory/Views/NimboCompetingEstimatorsView.h"
#include "NimboLaboratory/Views/NimboEstimatorRail.h"
#include "NimboLaboratory/Views/NimboForecastLaboratoryView.h"
#include "NimboLaboratory/Views/NimboRegimeAndReversionView.h"
#include "NimboLaboratory/Views/NimboTrajectoryFanChart.h"
#include "NimboScreenHarness.h"
#include "Platform/NumberFormat.h"
#include "Platform/TextExcerpt.h"
#include "support/ChartColours.h"
#include "support/HtmlErrorPage.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/ShownToolTip.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(ConsoleAppearance)

namespace {

// A reason as the brief writes it: the method of another fit it names ("garch_t8's fit did not
// converge") is the service's text, written as code.
QString inBrief(const QString& reason)
{
    const qsizetype possessive = reason.indexOf(u"'s "_s);
    return possessive > 0 ? u'`' + reason.left(possessive) + u'`' + reason.mid(possessive)
                          : reason;
}

const QString analyzeRoute = u"/api/nimbo/lab/analyze"_s;

QWidget* tab(NimboScreenHarness& harness, const QString& strip, const QString& id)
{
    auto* tabs = harness.find<ConsoleSegmentedTabStrip>(strip);
    return tabs ? tabs->findChild<QWidget*>(id) : nullptr;
}

QJsonObject lastRequest(NimboScreenHarness& harness)
{
    return harness.service.requests(analyzeRoute).last().jsonBody();
}

// Chooses a dataset in the strip's picker with the arrow keys, as a user does, and waits for the
// analysis the service answers with.
void chooseDataset(NimboScreenHarness& harness, const QString& displayName)
{
    auto* picker = harness.find<QComboBox>(u"nimboDatasetPicker"_s);
    const int target = picker->findText(displayName);
    QVERIFY2(target >= 0, qPrintable(displayName));
    picker->setFocus();
    while (picker->currentIndex() != target) {
        QTest::keyClick(picker, picker->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        harness.settle();
    }
    // The arrows move the choice; Return sends it, as resting on it would.
    QTest::keyClick(picker, Qt::Key_Return);
    harness.settle();
}

// Asks the service for a dataset, the panel the screen opens on included: choosing the dataset
// already chosen asks nothing, so the panel is reached from another one.
void askForDataset(NimboScreenHarness& harness, const QString& displayName)
{
    if (harness.find<QComboBox>(u"nimboDatasetPicker"_s)->currentText() == displayName)
        chooseDataset(harness, displayName == u"SPY (94 Origins)"_s ? u"GOOG (148 Origins)"_s
                                                                    : u"SPY (94 Origins)"_s);
    chooseDataset(harness, displayName);
}

// The value a row of the diagnostic inspector shows, found by its label.
QString inspectorValue(NimboScreenHarness& harness, const QString& label)
{
    for (QWidget* row : harness.view->findChildren<QWidget*>(u"nimboInspectorRow"_s)) {
        if (row->accessibleName() != label || !row->isVisible())
            continue;
        const auto texts = row->findChildren<ConsoleTextLabel*>();
        return texts.size() == 2 ? texts[1]->text() : QString();
    }
    return QString();
}

// The SHA-256 of the analysis's reproducible JSON export with its digest field empty.
QString recomputedDigest(NimboLabAnalysisResponse analysis)
{
    analysis.exportDigestSha256.clear();
    return QString::fromLatin1(QCryptographicHash::hash(NimboLabAnalysis::encodePretty(analysis),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

// Opens the export menu with a click and chooses an item while it is open (it runs modally).
void chooseExportItem(NimboScreenHarness& harness, const QString& item)
{
    auto* button = harness.find<QToolButton>(u"nimboExportMenu"_s);
    QMenu* menu = button->menu();
    QAction* action = menu->findChild<QAction*>(item);
    QVERIFY2(action, qPrintable(item));
    QTimer::singleShot(100, menu, [menu, action] {
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(action).center());
    });
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Turns the wheel at a point of the window as the platform delivers it: to the widget under the
// point, then up its parents while the event is ignored.
bool turnWheel(QWidget* window, QPoint windowPos, int notches)
{
    QWidget* target = window->childAt(windowPos);
    if (!target)
        target = window;
    const QPointF global = window->mapToGlobal(QPointF(windowPos));
    for (QWidget* widget = target; widget; widget = widget->parentWidget()) {
        const QPointF local = widget->mapFromGlobal(global);
        QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        if (wheel.isAccepted())
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

// The service answers every analysis with the bundled fixture of the dataset asked for, except
// that the cards of `unconverged` are marked as fits that did not converge (eligible all the
// same), as a service may send them.
void answerWithUnconvergedFits(NimboScreenHarness& harness, const QStringList& unconverged)
{
    harness.service.routeHandler(
        "POST", analyzeRoute, [unconverged](const FakeResearchService::Request& request) {
            const auto asked = Json::decode<NimboLabAnalyzeRequest>(request.body);
            NimboLabAnalysisResponse analysis = NimboLabAnalysis::decode(
                NimboLabFixtures::loadResourceData(NimboLabFixtures::resourceNameFor(asked)));
            for (EstimatorLabCard& card : analysis.estimators)
                if (unconverged.contains(card.method)) {
                    card.converged = false;
                    card.eligible = true;
                }
            analysis.exportDigestSha256.clear();
            return FakeResearchService::Reply::text(200, NimboLabAnalysis::encodePretty(analysis),
                                                    "application/json");
        });
}

// The widget of that name that is on screen (a section or a chart slot just replaced may leave
// its old widgets about until the event loop retires them).
template <typename T> T* visible(NimboScreenHarness& harness, const QString& objectName)
{
    for (T* each : harness.view->findChildren<T*>(objectName))
        if (each->isVisible())
            return each;
    return nullptr;
}

const EstimatorLabCard* cardOf(const NimboLabAnalysisResponse& analysis, const QString& method)
{
    for (const EstimatorLabCard& card : analysis.estimators)
        if (card.method == method)
            return &card;
    return nullptr;
}

QList<QPointF> activeExpectedPath(const Chart& chart)
{
    for (const ChartMark& mark : chart.marks)
        if (const auto* line = std::get_if<LineMark>(&mark);
            line && line->series == u"Active Expected") {
            QList<QPointF> points;
            for (const ChartPoint& point : line->points)
                points.append(QPointF(point.x.number(), point.y.number()));
            return points;
        }
    return {};
}

} // namespace

class tst_NimboForecastLaboratoryView : public QObject
{
    Q_OBJECT

private slots:
    void opensOnThePanelWithoutARequest();
    void switchModeAndDataset();
    void liveEquitySymbolAndAnalyze();
    void horizonAndCalibrationReselectWithoutARequest();
    void chartTabsShowTheirViews();
    void hoverMovesTheSessionMarker();
    void chartsTakeTheNewPalettesColours_data();
    void chartsTakeTheNewPalettesColours();
    void hoverAndWheelOverEveryChart_data();
    void hoverAndWheelOverEveryChart();
    void pickPrimaryEstimatorAndToggleOverlays();
    void inspectorShowsTheAnalysisProvenance();
    void inspectorAndCopyDigestShowTheFixturesDigest_data();
    void inspectorAndCopyDigestShowTheFixturesDigest();
    void pooledCalibrationIsSaidWhereTheIntervalIsShown_data();
    void pooledCalibrationIsSaidWhereTheIntervalIsShown();
    void panelTimelineDrawsOneLinePerSecurity();
    void syntheticFallbackShowsTheEstimatorInUse();
    void pinnedFitShowsNoPersistenceFigures();
    void unconvergedFitNeverGivesTheForecast_data();
    void unconvergedFitNeverGivesTheForecast();
    void competingEstimatorsSayNothingTheCardsWithhold_data();
    void competingEstimatorsSayNothingTheCardsWithhold();
    void everyForecastFigureNamesItsEstimator_data();
    void everyForecastFigureNamesItsEstimator();
    void borrowedCalibrationIsSaidWhereTheIntervalIsShown_data();
    void borrowedCalibrationIsSaidWhereTheIntervalIsShown();
    void walkForwardChipsAreTheRecordBehindTheInterval_data();
    void walkForwardChipsAreTheRecordBehindTheInterval();
    void regimeChartNamesTheSecurityItPlots();
    void failureBannerHoldsTheReplyBehindItsDetails();
    void bannersErrorFirstAndDismissable();
    void failedRequestMarksThePreviousAnalysis_data();
    void failedRequestMarksThePreviousAnalysis();
    void restoreAndAnalysisClearOlderBanners();
    void fixtureFallbackWarningOutlivesAnExport();
    void fixtureFallbackReadsAsAFailedRequest_data();
    void fixtureFallbackReadsAsAFailedRequest();
    void toolbarHoldsStillWhileLoading();
    void restoreFreesTheToolbarFromAHeldRequest();
    void longEstimatorNamesElideWithATooltip();
    void longReadoutWrapsWithinItsRow();
    void activeEstimatorRowIsPlainToSee_data();
    void activeEstimatorRowIsPlainToSee();
    void exportThroughTheScriptedFilePanel();
};

void tst_NimboForecastLaboratoryView::opensOnThePanelWithoutARequest()
{
    NimboScreenHarness harness;
    QVERIFY(harness.find(u"nimboForecastWorkspace"_s));
    QVERIFY(harness.find(u"nimboForecastLaboratoryRoot"_s));
    QCOMPARE(harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s)->label(),
             u"21D Expected \u03c3"_s);
    QCOMPARE(harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s)->detail(),
             u"Resolved: "_s + harness.viewModel().analysis().resolvedMethod);
    QVERIFY(harness.find(u"nimboTrajectoryFanChart"_s));
    QVERIFY(harness.find(u"nimboEstimatorDisagreementChart"_s));
    // The opening fixture says on the stage, not only in the inspector, that it is simulated.
    auto* notice = harness.find<ConsoleBannerBar>(u"nimboAnalysisNotice"_s);
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(u"seeded simulation"_s), qPrintable(notice->text()));
    QVERIFY(!notice->hasDismissAction());
    QTest::qWait(20);
    QCOMPARE(harness.service.requestCount(analyzeRoute), 0);
}

void tst_NimboForecastLaboratoryView::switchModeAndDataset()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboModePicker"_s, u"synthetic"_s));
    QCOMPARE(harness.viewModel().mode(), NimboLabMode::synthetic);
    QTRY_COMPARE(harness.service.requestCount(analyzeRoute), 1);
    harness.settle();
    QCOMPARE(lastRequest(harness).value(u"dataset_id"_s).toString(), u"SYNTHETIC_REGIME_DEMO"_s);
    QCOMPARE(harness.viewModel().analysis().subject.identifier, u"SYNTH_REGIME"_s);
    auto* picker = harness.find<QComboBox>(u"nimboDatasetPicker"_s);
    QCOMPARE(picker->currentText(), u"Synthetic Multi-Regime"_s);

    // Choosing "SPY (94 Origins)" with the keyboard, as a user does.
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    harness.settle();
    QTRY_COMPARE(harness.service.requestCount(analyzeRoute), 2);
    harness.settle();
    QCOMPARE(harness.viewModel().mode(), NimboLabMode::benchmark);
    QCOMPARE(lastRequest(harness).value(u"dataset_id"_s).toString(), u"SPY_2008_2018_BENCHMARK"_s);
    QCOMPARE(harness.viewModel().analysis().subject.identifier, u"SPY"_s);
    QVERIFY(harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s)->value().endsWith(u'%'));
}

void tst_NimboForecastLaboratoryView::liveEquitySymbolAndAnalyze()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboModePicker"_s, u"live_equity"_s));
    harness.settle();
    auto* field = harness.find<QLineEdit>(u"nimboSymbolField"_s);
    auto* analyze = harness.find<QAbstractButton>(u"nimboAnalyzeButton"_s);
    QVERIFY(field->isVisible() && analyze->isVisible());
    QVERIFY(!harness.find(u"nimboDatasetPicker"_s)->isVisible());

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u" aapl "_s);
    QCOMPARE(harness.viewModel().symbolInput(), u" aapl "_s);
    const int before = harness.service.requestCount(analyzeRoute);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!analyze->isEnabled()); // disabled while the refresh runs
    QTRY_COMPARE(harness.service.requestCount(analyzeRoute), before + 1);
    QCOMPARE(lastRequest(harness).value(u"symbol"_s).toString(), u"AAPL"_s);
    harness.settle();
    QVERIFY(analyze->isEnabled());
    harness.click(analyze);
    QTRY_COMPARE(harness.service.requestCount(analyzeRoute), before + 2);
    harness.settle();

    harness.click(tab(harness, u"nimboModePicker"_s, u"benchmark"_s));
    QVERIFY(harness.find(u"nimboDatasetPicker"_s)->isVisible());
    QVERIFY(!field->isVisible());
}

void tst_NimboForecastLaboratoryView::horizonAndCalibrationReselectWithoutARequest()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboHorizonPicker"_s, u"5"_s));
    QCOMPARE(harness.viewModel().selectedHorizon(), 5);
    QCOMPARE(harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s)->label(),
             u"5D Expected \u03c3"_s);
    auto* toggle = harness.find<QCheckBox>(u"nimboCalibrationToggle"_s);
    QVERIFY(toggle->isChecked());
    harness.click(toggle);
    QVERIFY(!harness.viewModel().useCalibratedIntervals());
    auto* interval = harness.find<ConsoleMetricTile>(u"nimboSummaryTile2"_s);
    QCOMPARE(interval->label(), u"Raw 90% Interval"_s);
    // Its caption counts no calibration origins: the raw interval has no calibration.
    QCOMPARE(interval->detail(), u"Uncalibrated model quantiles"_s);
    const HorizonForecastDetail* detail = harness.viewModel().activeHorizonDetail();
    QVERIFY(detail);
    QCOMPARE(interval->value(), NimboLabChartData::percent(detail->rawVolPctQuantiles.p05, 1) +
                                    u" \u2013 "_s +
                                    NimboLabChartData::percent(detail->rawVolPctQuantiles.p95, 1));
    auto* fan = harness.find<NimboTrajectoryFanChart>(u"nimboTrajectoryFanCard"_s);
    QVERIFY(fan->subtitle().startsWith(u"Uncalibrated"_s));
    QCOMPARE(fan->chipRow()->chips()[1].label, u"Raw 90%"_s);
    QCOMPARE(fan->chipRow()->chips()[0].label, u"Session 5D"_s);
    QTest::qWait(20);
    QCOMPARE(harness.service.requestCount(analyzeRoute), 0);
}

void tst_NimboForecastLaboratoryView::chartTabsShowTheirViews()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"competing_estimators"_s));
    QTRY_VERIFY(!harness.find(u"nimboTrajectoryFanChart"_s));
    QVERIFY(harness.find(u"nimboEstimatorDisagreementChart"_s));
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"accuracy_calibration"_s));
    QTRY_VERIFY(harness.find(u"nimboCoverageReliabilityChart"_s));
    auto* accuracy =
        harness.find<NimboCalibrationReliabilityView>(u"nimboCalibrationReliabilityCard"_s);
    QCOMPARE(accuracy->rankingRows().first().estimator, u"garch_t8"_s);
    QCOMPARE(accuracy->originTimelineTitle(),
             u"21-Session Origin Realized \u03c3 vs 90% Band (Latest 80 Origins)"_s);
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"regimes_reversion"_s));
    QTRY_VERIFY(harness.find(u"nimboRegimeTimelineChart"_s));

    // Another section and back: the chart tab is the view model's and survives.
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));
    QTRY_VERIFY(harness.find(u"nimboRegimeTimelineChart"_s));
    QCOMPARE(harness.viewModel().selectedTab(), NimboLaboratoryTab::regimesAndReversion);
}

void tst_NimboForecastLaboratoryView::hoverMovesTheSessionMarker()
{
    NimboScreenHarness harness;
    auto* fan = harness.find<NimboTrajectoryFanChart>(u"nimboTrajectoryFanCard"_s);
    NimboChartView* plot = fan->plot();
    const ChartGeometry geometry = plot->chartGeometry();
    const auto x = geometry.x.map(3.0);
    QVERIFY(x);
    const auto pixel = std::optional<QPointF>(QPointF(*x, geometry.plot.center().y()));
    QTest::mouseMove(plot, pixel->toPoint());
    QTRY_COMPARE(harness.viewModel().hoveredSession(), std::optional<qint64>(3));
    QCOMPARE(fan->chipRow()->chips()[0].label, u"Session 3D"_s);
    // Left of the plot clamps to the first session.
    QTest::mouseMove(plot, QPoint(1, int(pixel->y())));
    QTRY_COMPARE(harness.viewModel().hoveredSession(), std::optional<qint64>(1));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot, &leave);
    QVERIFY(!harness.viewModel().hoveredSession());
}

void tst_NimboForecastLaboratoryView::chartsTakeTheNewPalettesColours_data()
{
    QTest::addColumn<ConsoleAppearance>("from");
    QTest::addColumn<ConsoleAppearance>("to");
    QTest::newRow("light to dark") << ConsoleAppearance::light << ConsoleAppearance::dark;
    QTest::newRow("dark to light") << ConsoleAppearance::dark << ConsoleAppearance::light;
}

// The fan's expected path is drawn in the theme's electric blue of the appearance in use: a
// switch of the application palette makes the chart again in the new palette's colour.
void tst_NimboForecastLaboratoryView::chartsTakeTheNewPalettesColours()
{
    QFETCH(ConsoleAppearance, from);
    QFETCH(ConsoleAppearance, to);
    QApplication::setPalette(ConsoleLook::palette(from));
    const auto restore = qScopeGuard(
        [] { QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light)); });
    NimboScreenHarness harness;
    NimboChartView* plot =
        harness.find<NimboTrajectoryFanChart>(u"nimboTrajectoryFanCard"_s)->plot();
    QVERIFY(lineStrokeColours(plot->chart()).contains(ConsoleTheme::electricBlue().in(from)));

    QApplication::setPalette(ConsoleLook::palette(to));
    QTRY_VERIFY(lineStrokeColours(plot->chart()).contains(ConsoleTheme::electricBlue().in(to)));
    QVERIFY(!lineStrokeColours(plot->chart()).contains(ConsoleTheme::electricBlue().in(from)));
}

void tst_NimboForecastLaboratoryView::hoverAndWheelOverEveryChart_data()
{
    QTest::addColumn<QString>("chartTab");
    QTest::addColumn<bool>("hover");
    for (const NimboLaboratoryTab chartTab : NimboLaboratoryTabs::allCases) {
        const QString id = NimboLaboratoryTabs::rawValue(chartTab);
        QTest::addRow("%s, hovering", qPrintable(id)) << id << true;
        QTest::addRow("%s, no hover", qPrintable(id)) << id << false;
    }
}

// Quick wheel notches in both directions over each chart of a tab, with the pointer resting on
// the chart (hover) or never moved there: the page scrolls under the pointer, past the charts,
// the ribbon and the pickers, and the laboratory keeps going.
void tst_NimboForecastLaboratoryView::hoverAndWheelOverEveryChart()
{
    QFETCH(QString, chartTab);
    QFETCH(bool, hover);
    NimboScreenHarness harness(QSize(1020, 700)); // the smallest window scrolls the most
    harness.click(tab(harness, u"nimboStageTabPicker"_s, chartTab));
    auto* stage = harness.find<QScrollArea>(u"nimboAnalysisStage"_s);
    QTRY_VERIFY(!stage->findChildren<ChartView*>().isEmpty());
    QWidget* window = harness.view.get();
    const int requestsBefore = harness.service.requestCount(analyzeRoute);
    const QList<QPointer<ChartView>> charts = [&] {
        QList<QPointer<ChartView>> found;
        for (ChartView* chart : stage->findChildren<ChartView*>())
            found.append(chart);
        return found;
    }();
    for (const QPointer<ChartView>& chart : charts) {
        // Near the top, the middle and the bottom of the plot: the chips, the strip and the
        // pickers pass under the pointer as the page moves.
        for (const double height : {0.1, 0.5, 0.9}) {
            if (!chart)
                break; // a rebuild replaced it
            stage->ensureWidgetVisible(chart);
            QCoreApplication::processEvents();
            const QPoint point =
                chart->mapTo(window, QPoint(chart->width() / 2, int(chart->height() * height)));
            if (hover)
                QTest::mouseMove(window->windowHandle(), point);
            for (int burst = 0; burst < 6; ++burst) {
                const int direction = burst % 2 == 0 ? 1 : -1;
                for (int notch = 0; notch < 8; ++notch) {
                    turnWheel(window, point, direction);
                    if (hover)
                        QTest::mouseMove(window->windowHandle(), point + QPoint(notch % 2, 0));
                }
                QCoreApplication::processEvents();
            }
            harness.settle();
        }
    }
    const std::optional<qint64> hovered = harness.viewModel().hoveredSession();
    QVERIFY(!hovered || (*hovered >= 1 && *hovered <= 21));
    // Turning the wheel only scrolls: it never picks a dataset or a mode.
    QCOMPARE(harness.service.requestCount(analyzeRoute), requestsBefore);
}

void tst_NimboForecastLaboratoryView::pickPrimaryEstimatorAndToggleOverlays()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    auto* ewma = harness.find<NimboEstimatorRow>(u"estimator_ewma"_s);
    QVERIFY(ewma && !ewma->isActive());
    harness.click(ewma);
    QCOMPARE(harness.viewModel().primaryEstimator(), u"ewma"_s);
    QTRY_VERIFY(harness.find<NimboEstimatorRow>(u"estimator_ewma"_s)->isActive());
    QCOMPARE(harness.find<ConsolePanelCard>(u"nimboEstimatorNotePanel"_s)->title(), u"EWMA"_s);

    // The active estimator is no overlay candidate of its own chart; others toggle.
    auto* close = harness.find<QCheckBox>(u"nimboOverlay_close"_s);
    QVERIFY(close && !close->isChecked());
    // On its box: a check box takes clicks on its box and its text only.
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, QPoint(8, close->height() / 2));
    QVERIFY(harness.viewModel().comparisonEstimators().contains(u"close"_s));
    QTRY_VERIFY(harness.find<QCheckBox>(u"nimboOverlay_close"_s)->isChecked());
    QVERIFY(!harness.find(u"nimboOverlay_garch_t8"_s)); // never offered
    QTest::qWait(20);
    QCOMPARE(harness.service.requestCount(analyzeRoute), 0);

    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));
    auto* fan = harness.find<NimboTrajectoryFanChart>(u"nimboTrajectoryFanCard"_s);
    QTRY_VERIFY(fan);
    // EWMA is active: it holds its level, so no long-run anchor is drawn or named.
    QCOMPARE(fan->legend()->labels().mid(2),
             (QStringList{u"Overlay: close"_s, u"Overlay: yang_zhang"_s}));

    // An ineligible estimator's row is disabled and a click changes nothing.
    NimboLabAnalysisResponse analysis = harness.viewModel().analysis();
    analysis.estimators[2].eligible = false;
    const QString ineligible = analysis.estimators[2].method;
    ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"t"_s, u"s"_s, u"{}"_s,
        QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis)), {});
    QVERIFY(harness.viewModel().restoreFromConsoleArtifact(envelope));
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    const auto currentRow = [&] {
        for (auto* each :
             harness.view->findChildren<NimboEstimatorRow*>(u"estimator_"_s + ineligible))
            if (each->isVisible())
                return each;
        return static_cast<NimboEstimatorRow*>(nullptr);
    };
    QTRY_VERIFY(currentRow() && !currentRow()->isEnabled());
    NimboEstimatorRow* row = currentRow();
    QVERIFY(row->readout().startsWith(u"Ineligible (< "_s));
    const QString before = harness.viewModel().primaryEstimator();
    auto* refusal = visible<NimboEstimatorRail>(harness, u"nimboEstimatorRail"_s)
                        ->findChild<ConsoleTextLabel*>(u"nimboRailRefusalNote"_s);
    QVERIFY(!refusal->isVisible());
    harness.click(row);
    QCOMPARE(harness.viewModel().primaryEstimator(), before);
    // The click is told why it put nothing in front, until the rail changes.
    QVERIFY(refusal->isVisible());
    QCOMPARE(refusal->text(), analysis.estimators[2].displayName +
                                  u" is not put in front: it is ineligible (< "_s +
                                  QString::number(analysis.estimators[2].minBars) + u" bars)."_s);
    harness.click(harness.find<NimboEstimatorRow>(u"estimator_close"_s));
    QCOMPARE(harness.viewModel().primaryEstimator(), u"close"_s);
    QVERIFY(!refusal->isVisible());
}

void tst_NimboForecastLaboratoryView::inspectorShowsTheAnalysisProvenance()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Provenance & Diagnostics"_s));
    QTRY_VERIFY(harness.find(u"nimboDiagnosticInspector"_s));
    // The bundled fixtures are simulated series and say so.
    QCOMPARE(harness.find<ConsoleBadge>(u"nimboProvenanceBadge"_s)->text(),
             u"Synthetic Scenario \u00b7 No Market Feed"_s);
    QStringList labels;
    for (QWidget* row : harness.view->findChildren<QWidget*>(u"nimboInspectorRow"_s))
        labels.append(row->accessibleName());
    QVERIFY(labels.contains(u"Walk-Forward Origins"_s));
    QVERIFY(labels.contains(u"Cal. Origins (H=21d)"_s));
    harness.click(tab(harness, u"nimboHorizonPicker"_s, u"1"_s));
    QTRY_VERIFY(harness.view->findChildren<QWidget*>(u"nimboInspectorRow"_s).size() > 0);
    QVERIFY(!harness.view->findChildren<QWidget*>(u"nimboLimitation"_s).isEmpty());
}

void tst_NimboForecastLaboratoryView::inspectorAndCopyDigestShowTheFixturesDigest_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("resource");
    QTest::newRow("panel") << u"Panel 242 (GOOG + SPY)"_s << NimboLabFixtures::panel242Resource;
    QTest::newRow("goog") << u"GOOG (148 Origins)"_s << NimboLabFixtures::goog148Resource;
    QTest::newRow("spy") << u"SPY (94 Origins)"_s << NimboLabFixtures::spy94Resource;
    QTest::newRow("synthetic") << u"Synthetic Multi-Regime"_s
                               << NimboLabFixtures::syntheticRegimeResource;
}

void tst_NimboForecastLaboratoryView::inspectorAndCopyDigestShowTheFixturesDigest()
{
    QFETCH(QString, dataset);
    QFETCH(QString, resource);
    NimboScreenHarness harness;
    chooseDataset(harness, dataset);
    const NimboLabAnalysisResponse fixture =
        NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource));
    QCOMPARE(harness.viewModel().analysis(), fixture);
    const QString digest = recomputedDigest(fixture);

    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Provenance & Diagnostics"_s));
    QTRY_COMPARE(inspectorValue(harness, u"SHA-256"_s), digest.left(20) + u"\u2026"_s);

    // Copy Digest gives the whole of the same digest.
    QString pasted;
    harness.viewModel().setPasteboardWriter([&pasted](const QString& text) { pasted = text; });
    chooseExportItem(harness, u"nimboCopyDigest"_s);
    QTRY_COMPARE(pasted, digest);
}

void tst_NimboForecastLaboratoryView::pooledCalibrationIsSaidWhereTheIntervalIsShown_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("pooled"); // the tile's words for it; empty when not pooled
    QTest::addColumn<QString>("note");   // the inspector's
    QTest::newRow("panel pools both securities")
        << u"Panel 242 (GOOG + SPY)"_s << u" \u00b7 pooled: GOOG + SPY"_s
        << u"The calibration pools the walk-forward origins of GOOG and SPY (m = 242); the "
           u"walk-forward calibrated each security on its own origins."_s;
    QTest::newRow("SPY alone") << u"SPY (94 Origins)"_s << QString() << QString();
    QTest::newRow("GOOG alone") << u"GOOG (148 Origins)"_s << QString() << QString();
}

// The panel's intervals are calibrated on the origins of both its securities while the
// walk-forward calibrated each on its own, so one SPY forecast shows another interval under the
// panel than under SPY's own dataset: the interval tile and the inspector say so, and which
// securities; an analysis of one security says nothing of it.
void tst_NimboForecastLaboratoryView::pooledCalibrationIsSaidWhereTheIntervalIsShown()
{
    QFETCH(QString, dataset);
    QFETCH(QString, pooled);
    QFETCH(QString, note);
    NimboScreenHarness harness;
    askForDataset(harness, dataset);
    const HorizonForecastDetail* detail = harness.viewModel().activeHorizonDetail();
    QVERIFY(detail);
    auto* interval = harness.find<ConsoleMetricTile>(u"nimboSummaryTile2"_s);
    QCOMPARE(interval->detail(), u"m = "_s + QString::number(detail->calibrationOrigins) +
                                     u" completed origins"_s + pooled);

    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Provenance & Diagnostics"_s));
    QTRY_VERIFY(harness.find(u"nimboDiagnosticInspector"_s));
    QTRY_VERIFY(!inspectorValue(harness, u"Cal. Origins (H=21d)"_s).isEmpty());
    auto* said = harness.find<ConsoleTextLabel>(u"nimboPooledCalibrationNote"_s);
    QCOMPARE(said ? said->text() : QString(), note);
    if (said)
        QVERIFY(said->isVisible());
}

void tst_NimboForecastLaboratoryView::panelTimelineDrawsOneLinePerSecurity()
{
    NimboScreenHarness harness; // opens on the Panel 242 analysis
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"accuracy_calibration"_s));
    auto* accuracy =
        harness.find<NimboCalibrationReliabilityView>(u"nimboCalibrationReliabilityCard"_s);
    QTRY_VERIFY(accuracy);

    // What each security's line must hold: its origins among the trace's last 80, at their
    // positions in that list.
    const QList<WalkForwardOriginPoint>& trace =
        harness.viewModel().analysis().walkForward.originTrace21GarchT8;
    QVERIFY(trace.size() > 80);
    const qsizetype first = trace.size() - 80;
    QMap<QString, QList<QPointF>> expected;
    for (qsizetype i = first; i < trace.size(); ++i)
        expected[u"Realized \u03c3 \u00b7 "_s + trace[i].security].append(
            QPointF(double(i - first), trace[i].realizedVolPct));
    QCOMPARE(expected.size(), 2); // GOOG and SPY alternate at the end of the panel

    const Chart& chart = accuracy->originTimeline()->chart();
    QMap<QString, QList<QPointF>> drawn;
    int bands = 0;
    for (const ChartMark& mark : chart.marks) {
        if (const auto* line = std::get_if<LineMark>(&mark))
            for (const ChartPoint& point : line->points)
                drawn[line->series].append(QPointF(point.x.number(), point.y.number()));
        bands += std::holds_alternative<AreaMark>(mark);
    }
    QCOMPARE(drawn, expected);
    QCOMPARE(bands, 2);
    QCOMPARE(chart.legend.visibility, ChartLegend::Visibility::Visible);
    QStringList legend;
    for (const ChartLegendEntry& entry : chart.legend.entries)
        legend.append(entry.label);
    QCOMPARE(legend, QStringList(expected.keys()));
}

void tst_NimboForecastLaboratoryView::syntheticFallbackShowsTheEstimatorInUse()
{
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboModePicker"_s, u"synthetic"_s));
    harness.settle();
    QCOMPARE(harness.viewModel().analysis().resolvedMethod, u"ewma"_s);

    // Both GARCH fits sit on a bound of their optimiser: not offered, and the rail says why, in
    // the words the brief uses for the same cards.
    const QString brief = NimboExportFormatter::markdown(harness.viewModel().analysis());
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    for (const QString& method : {u"garch_t8"_s, u"garch_normal"_s}) {
        NimboEstimatorRow* row = nullptr;
        QTRY_VERIFY((row = harness.find<NimboEstimatorRow>(u"estimator_"_s + method)));
        QVERIFY2(!row->isEnabled(), qPrintable(method));
        QCOMPARE(row->readout(), u"Ineligible (fit pinned at a parameter bound)"_s);
        QVERIFY(brief.contains(u" | No | \u2014 (fit pinned at a parameter bound) |"_s));
    }
    // Clicked, the Student-t row says why it is not put in front; the production stays.
    harness.click(harness.find<NimboEstimatorRow>(u"estimator_garch_t8"_s));
    QCOMPARE(harness.viewModel().primaryEstimator(), u"nimbo_production"_s);
    auto* refusal = harness.find<ConsoleTextLabel>(u"nimboRailRefusalNote"_s);
    QVERIFY(refusal->isVisible());
    QCOMPARE(refusal->text(), u"Student-t GARCH is not put in front: it is ineligible (fit "
                              u"pinned at a parameter bound)."_s);
    QVERIFY(!harness.find(u"nimboOverlay_garch_normal"_s));

    // The production estimator is EWMA: its trajectory has no long-run anchor.
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));
    auto* fan = harness.find<NimboTrajectoryFanChart>(u"nimboTrajectoryFanCard"_s);
    QTRY_VERIFY(fan);
    QVERIFY(!fan->legend()->labels().contains(u"Long-Run Anchor \u221aL"_s));

    // The mean-reversion state is EWMA's: flat, with no half-life and no long-run level.
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"regimes_reversion"_s));
    auto* regime = harness.find<NimboRegimeAndReversionView>(u"nimboRegimeAndReversionCard"_s);
    QTRY_VERIFY(regime);
    const QStringList reversion = regime->meanReversionTexts();
    QCOMPARE(reversion.first(), u"Conditional Mean-Reversion State (ewma)"_s);
    QVERIFY2(reversion[1].endsWith(u"Long-Run \u221aL: \u2014 \u00b7 Shock h\u2081/L: \u2014"_s),
             qPrintable(reversion[1]));
    QVERIFY2(reversion[2].startsWith(u"Persistence p = 1.0000"_s), qPrintable(reversion[2]));
    QCOMPARE(reversion.size(), 3); // no bootstrap line
    QCOMPARE(regime->chipRow()->chips().last().value, u"Flat"_s);

    // The inspector says the analysis fell back.
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Provenance & Diagnostics"_s));
    QTRY_VERIFY(!harness.view->findChildren<ConsoleTextLabel*>(u"nimboSampleNote"_s).isEmpty());
    QStringList notes;
    for (auto* note : harness.view->findChildren<ConsoleTextLabel*>(u"nimboSampleNote"_s))
        notes.append(note->text());
    QVERIFY2(notes.contains(u"Fallback: "_s + *harness.viewModel().analysis().fallbackReason),
             qPrintable(notes.join(u'|')));
}

// An analysis whose reference estimator is a fit pinned at a bound, sent with a half-life and a
// long-run level all the same: the screen shows neither, and says why.
void tst_NimboForecastLaboratoryView::pinnedFitShowsNoPersistenceFigures()
{
    NimboScreenHarness harness;
    NimboLabAnalysisResponse analysis = NimboLabFixtures::syntheticRegimeDemo();
    analysis.meanReversion.referenceMethod = u"garch_t8"_s;
    analysis.meanReversion.persistence = 0.988652;
    analysis.meanReversion.halfLifeSessions = 60.734971;
    analysis.meanReversion.longRunVolPct = 25.906126;
    const ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"t"_s, u"s"_s, u"{}"_s,
        QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis)), {});
    QVERIFY(harness.viewModel().restoreFromConsoleArtifact(envelope));

    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"regimes_reversion"_s));
    auto* regime = harness.find<NimboRegimeAndReversionView>(u"nimboRegimeAndReversionCard"_s);
    QTRY_VERIFY(regime && regime->isVisible());
    QCOMPARE(regime->chipRow()->chips().last().label, u"Half-Life (garch_t8)"_s);
    QCOMPARE(regime->chipRow()->chips().last().value, u"\u2014"_s);
    const QStringList reversion = regime->meanReversionTexts();
    QVERIFY2(reversion[1].contains(u"Long-Run \u221aL: \u2014"_s), qPrintable(reversion[1]));
    // Each line says why where its figures would be: no parameter of the pinned fit is printed,
    // not even before the reason.
    QCOMPARE(reversion[2],
             u"Persistence p = \u2014 (\u03b1 = \u2014, \u03b2 = \u2014, shock share = "_s
             u"\u2014) (fit pinned at a parameter bound)"_s);
    for (const QString& figure : {u"60.7"_s, u"0.9887"_s, u"25.91"_s})
        QVERIFY2(!reversion.join(u'|').contains(figure), qPrintable(reversion.join(u'|')));
}

void tst_NimboForecastLaboratoryView::unconvergedFitNeverGivesTheForecast_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QStringList>("unconverged");
    QTest::addColumn<QString>("standIn"); // empty: no fit gives a forecast
    // The service's SPY analysis of the report: the production estimator and the Student-t fit it
    // resolves to did not converge, both marked eligible.
    QTest::newRow("SPY: the Gaussian fit stands in")
        << u"SPY (94 Origins)"_s << QStringList{u"nimbo_production"_s, u"garch_t8"_s}
        << u"garch_normal"_s;
    QTest::newRow("GOOG: neither GARCH fit converged, EWMA stands in")
        << u"GOOG (148 Origins)"_s
        << QStringList{u"nimbo_production"_s, u"garch_t8"_s, u"garch_normal"_s} << u"ewma"_s;
    QTest::newRow("panel: no fit converged, no forecast")
        << u"Panel 242 (GOOG + SPY)"_s
        << QStringList{u"nimbo_production"_s, u"garch_t8"_s, u"garch_normal"_s, u"ewma"_s,
                       u"yang_zhang"_s,       u"close"_s}
        << QString();
}

// Whatever the service marks eligible or names active, a fit that did not converge supplies no
// figure as the laboratory's forecast: the caption, the ribbon, the fan and its chips, the
// walk-forward chips, a snapshot's summary and the research brief all follow one rule, and say
// which estimator stands in and why, or show "—" with the reason. A snapshot saved before the
// rule (its summary holds the unconverged fit's figure) shows the same when restored.
void tst_NimboForecastLaboratoryView::unconvergedFitNeverGivesTheForecast()
{
    QFETCH(QString, dataset);
    QFETCH(QStringList, unconverged);
    QFETCH(QString, standIn);
    NimboScreenHarness harness;
    answerWithUnconvergedFits(harness, unconverged);
    askForDataset(harness, dataset);
    const NimboLabAnalysisResponse analysis = harness.viewModel().analysis();
    QVERIFY(!cardOf(analysis, u"nimbo_production"_s)->converged);
    const EstimatorLabCard* passedOver = cardOf(analysis, u"nimbo_production"_s);
    const EstimatorLabCard* shown = standIn.isEmpty() ? nullptr : cardOf(analysis, standIn);
    const std::optional<HorizonForecastDetail> detail =
        shown ? std::optional(shown->horizons.value(u"21"_s)) : std::nullopt;
    const QString why = u"Nimbo Production Forecast: fit did not converge"_s;

    // The caption and the ribbon.
    auto* caption = harness.find<ConsoleTextLabel>(u"nimboActiveEstimatorCaption"_s);
    QCOMPARE(caption->text(),
             shown ? u"Active Estimator: "_s + shown->displayName + u" (in place of "_s + why + u')'
                   : u"Active Estimator: \u2014 ("_s + why + u')');
    auto* expected = harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s);
    auto* interval = harness.find<ConsoleMetricTile>(u"nimboSummaryTile2"_s);
    const QString unconvergedFigure =
        NimboLabChartData::percent(passedOver->horizons.value(u"21"_s).annualizedVolPct, 2);
    if (shown) {
        QCOMPARE(expected->value(), NimboLabChartData::percent(detail->annualizedVolPct, 2));
        QVERIFY(expected->value() != unconvergedFigure);
        QCOMPARE(expected->detail(),
                 u"Shown: "_s + standIn + u" (nimbo_production: fit did not converge)"_s);
        QCOMPARE(interval->value(),
                 NimboLabChartData::percent(detail->calibratedVolPctQuantiles.p05, 1) +
                     u" \u2013 "_s +
                     NimboLabChartData::percent(detail->calibratedVolPctQuantiles.p95, 1));
    } else {
        QCOMPARE(expected->value(), u"\u2014"_s);
        QCOMPARE(expected->detail(), u"No forecast (nimbo_production: fit did not converge)"_s);
        QCOMPARE(interval->value(), u"\u2014"_s);
    }

    // The spread runs between two estimators: with one that did not converge it is no spread of
    // estimates, and the tile says which.
    const DisagreementHorizonSummary spread = analysis.disagreement.value(u"21"_s);
    const bool spreadWithheld =
        unconverged.contains(spread.minMethod) || unconverged.contains(spread.maxMethod);
    auto* spreadTile = harness.find<ConsoleMetricTile>(u"nimboSummaryTile3"_s);
    QCOMPARE(spreadTile->value() == u"\u2014"_s, spreadWithheld);
    QCOMPARE(spreadTile->detail().contains(u"fit did not converge"_s), spreadWithheld);

    // The fan is the stand-in's, or none; its chips and note say so.
    auto* fan = harness.find<NimboTrajectoryFanChart>(u"nimboTrajectoryFanCard"_s);
    auto* note = harness.find<ConsoleTextLabel>(u"nimboFanForecastNote"_s);
    QVERIFY(note->isVisible());
    const QString noteText = note->text(); // the card goes with the next chart tab
    QCOMPARE(noteText, shown
                           ? why + u", so the forecast shown is "_s + shown->displayName + u"'s."_s
                           : why + u", and no converged eligible estimator gives a "_s
                                   u"forecast."_s);
    const QList<NimboChip> chips = fan->chipRow()->chips();
    QCOMPARE(chips.size(), 3);
    QList<QPointF> path;
    for (const TrajectoryStepPoint& step : analysis.trajectories.value(standIn))
        path.append(QPointF(double(step.session), step.expectedCumulativeVolPct));
    QCOMPARE(activeExpectedPath(fan->plot()->chart()), path);
    // An empty plot has no volatilities to label.
    QCOMPARE(fan->plot()->chart().yAxis.showsLabels, shown != nullptr);
    if (shown) {
        const TrajectoryStepPoint last = analysis.trajectories.value(standIn).last();
        QCOMPARE(chips[0].value,
                 u"E[\u03c3] "_s + NimboLabChartData::percent(last.expectedCumulativeVolPct, 2));
        QCOMPARE(chips[1].value,
                 u'[' + NimboLabChartData::percent(last.calibratedVolPct.p05, 1) + u", "_s +
                     NimboLabChartData::percent(last.calibratedVolPct.p95, 1) + u']');
    } else {
        QCOMPARE(chips[0].value, u"E[\u03c3] \u2014"_s);
        QCOMPARE(chips[1].value, u"\u2014"_s);
    }

    // The inspector's calibration rows are the forecast's shown, and it says whose.
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Provenance & Diagnostics"_s));
    QTRY_VERIFY(!harness.view->findChildren<ConsoleTextLabel*>(u"nimboSampleNote"_s).isEmpty());
    QCOMPARE(harness.view->findChildren<ConsoleTextLabel*>(u"nimboSampleNote"_s).first()->text(),
             noteText);
    QCOMPARE(inspectorValue(harness, u"Calibration Status"_s),
             detail ? detail->calibrationStatus : QString());
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));

    // The walk-forward chips are the record of the estimator whose forecast is shown.
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"accuracy_calibration"_s));
    auto* accuracy =
        harness.find<NimboCalibrationReliabilityView>(u"nimboCalibrationReliabilityCard"_s);
    QTRY_VERIFY(accuracy);
    const auto metrics = harness.viewModel().activeWalkForwardMetrics();
    QCOMPARE(accuracy->chipRow()->chips(),
             NimboLabChartData::coverageChips(NimboLabChartData::referenceStatistics(
                 metrics, shown ? standIn : u"nimbo_production"_s)));

    // A snapshot records what the screen shows, under the estimator that gave it.
    harness.workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(harness.workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved =
        harness.workspace->savedResearchStore().artifacts().first();
    QCOMPARE(saved.summaryMetrics.value(u"Expected \u03c3"_s),
             shown ? NimboLabChartData::percent(detail->annualizedVolPct, 2) : u"\u2014"_s);
    QCOMPARE(saved.summaryMetrics.value(u"Method"_s), shown ? standIn : analysis.resolvedMethod);
    QCOMPARE(saved.summaryMetrics.value(u"Forecast Note"_s), noteText);
    QVERIFY2(saved.title.endsWith(u"21d ("_s + (shown ? standIn : analysis.resolvedMethod) + u')'),
             qPrintable(saved.title));

    // The research brief's Active Forecast, as the export writes it.
    QTemporaryDir folder;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->saveAnswer = folder.filePath(u"brief.md"_s);
    harness.viewModel().setFilePanelPresenter(panels);
    chooseExportItem(harness, u"nimboExport_markdown"_s);
    QTRY_VERIFY(QFile::exists(*panels->saveAnswer));
    QFile file(*panels->saveAnswer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString brief = QString::fromUtf8(file.readAll());
    // The service's names are written as code.
    const QString named = u"`Nimbo Production Forecast` (`nimbo_production` \u2192 resolved `"_s +
                          analysis.resolvedMethod + u"`)"_s;
    if (shown) {
        QVERIFY2(brief.contains(u"- **Primary Estimator**: `"_s + shown->displayName + u"` (`"_s +
                                standIn + u"` \u2192 resolved `"_s + standIn +
                                u"`), in place of "_s + named + u": fit did not converge\n"_s),
                 qPrintable(brief));
        QVERIFY2(brief.contains(u"- **Expected Annualized Volatility**: "_s +
                                NimboLabChartData::percent(detail->annualizedVolPct, 2) +
                                u" (Integrated Variance: "_s),
                 qPrintable(brief));
    } else {
        QVERIFY2(brief.contains(u"- **Primary Estimator**: "_s + named +
                                u"\n- **Expected Annualized Volatility**: \u2014 (fit did not "_s
                                u"converge); no converged eligible estimator gives a forecast\n"_s
                                u"- **Uncalibrated Nominal 90% Interval**: \u2014 (fit did not "_s
                                u"converge)\n"_s),
                 qPrintable(brief));
    }
    QVERIFY2(!brief.contains(u"**: "_s + unconvergedFigure), qPrintable(brief));
    QCOMPARE(brief.contains(u"- **Estimator Disagreement Spread**: \u2014 ("_s), spreadWithheld);

    // A snapshot saved before the rule, its summary holding the unconverged fit's figure: the
    // restored analysis shows what the rule gives, not what the old summary says.
    harness.answerWithFixtures();
    chooseDataset(harness, dataset == u"SPY (94 Origins)"_s ? u"GOOG (148 Origins)"_s
                                                            : u"SPY (94 Origins)"_s);
    QMap<QString, QString> oldSummary = saved.summaryMetrics;
    oldSummary[u"Expected \u03c3"_s] = unconvergedFigure;
    oldSummary[u"Method"_s] = analysis.resolvedMethod;
    oldSummary.remove(u"Forecast Note"_s);
    const ResearchArtifactEnvelope before = ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"Nimbo old"_s, u"s"_s,
        saved.parametersJSON, saved.responseJSON, oldSummary);
    await(harness.workspace->restoreArtifact(before));
    QCoreApplication::processEvents();
    QCOMPARE(harness.find<ConsoleTextLabel>(u"nimboActiveEstimatorCaption"_s)->text(),
             shown ? u"Active Estimator: "_s + shown->displayName + u" (in place of "_s + why + u')'
                   : u"Active Estimator: \u2014 ("_s + why + u')');
    QCOMPARE(harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s)->value(),
             saved.summaryMetrics.value(u"Expected \u03c3"_s));
}

void tst_NimboForecastLaboratoryView::competingEstimatorsSayNothingTheCardsWithhold_data()
{
    QTest::addColumn<QStringList>("unconverged");
    QTest::addColumn<QString>("withheld"); // whose withheld figures hide the note; empty: none
    QTest::addColumn<QString>("spread");
    QTest::addColumn<QString>("gap");
    const QString dash = u"\u2014"_s;
    QTest::newRow("every fit converged") << QStringList{} << QString() << u"3.75 pts"_s
                                         << u"0.19x"_s;
    // The service's note counts Gaussian GARCH among "the 5 estimators" without naming it.
    QTest::newRow("Gaussian GARCH alone did not converge")
        << QStringList{u"garch_normal"_s} << u"garch_normal"_s << u"3.75 pts"_s << u"0.19x"_s;
    // Yang-Zhang is the spread's most, and the gap ratio is named after it.
    QTest::newRow("Yang-Zhang did not converge")
        << QStringList{u"yang_zhang"_s} << u"yang_zhang"_s << dash << dash;
}

// The competing-estimators card (Panel 242, 21 sessions) shows no figure of a fit the cards
// withhold: no whisker, no chip, and no service note that quotes or counts it.
void tst_NimboForecastLaboratoryView::competingEstimatorsSayNothingTheCardsWithhold()
{
    QFETCH(QStringList, unconverged);
    QFETCH(QString, withheld);
    QFETCH(QString, spread);
    QFETCH(QString, gap);
    NimboScreenHarness harness;
    answerWithUnconvergedFits(harness, unconverged);
    askForDataset(harness, u"Panel 242 (GOOG + SPY)"_s);
    const NimboLabAnalysisResponse analysis = harness.viewModel().analysis();
    QCOMPARE(analysis.subject.identifier, u"PANEL242"_s);
    const DisagreementHorizonSummary summary = analysis.disagreement.value(u"21"_s);
    QVERIFY2(summary.interpretationNote.contains(u"the 5 estimators"_s),
             qPrintable(summary.interpretationNote));

    auto* card = visible<NimboCompetingEstimatorsView>(harness, u"nimboCompetingEstimatorsCard"_s);
    QVERIFY(card);
    const QList<NimboChip> chips = card->chipRow()->chips();
    QCOMPARE(chips.size(), 2);
    QCOMPARE(chips[0].value, spread);
    QCOMPARE(chips[1].value, gap);
    const QString note = visible<ConsoleTextLabel>(harness, u"nimboInterpretationNote"_s)->text();
    if (withheld.isEmpty())
        QCOMPARE(note, summary.interpretationNote);
    else
        QCOMPARE(note, u"The service's note on this spread is not shown: it rests on "_s +
                           withheld + u", whose figures are withheld (fit did not converge)."_s);
    // The estimators drawn are the converged ones: what the note would have counted is not.
    const QStringList rows = card->plot()->chart().yAxis.categories;
    for (const QString& method : unconverged)
        QVERIFY2(!rows.contains(cardOf(analysis, method)->displayName), qPrintable(rows.join(u',')));
    QCOMPARE(rows.size(), 6 - unconverged.size());
}

void tst_NimboForecastLaboratoryView::everyForecastFigureNamesItsEstimator_data()
{
    QTest::addColumn<QStringList>("unconverged"); // cards the service marks not converged
    QTest::addColumn<QString>("picked");          // the rail row clicked; empty: none
    QTest::addColumn<qint64>("horizon");
    QTest::addColumn<QString>("shown");      // the card whose figures are shown; empty: none
    QTest::addColumn<QString>("named");      // the estimator they are named after
    QTest::addColumn<QString>("passedOver"); // the card in front that gives none; empty: none
    QTest::addColumn<QString>("reason");
    const QStringList none;
    const QString t8 = u"garch_t8"_s;
    const QString normal = u"garch_normal"_s;
    const QString production = u"nimbo_production"_s;
    const QString unconvergedFit = u"fit did not converge"_s;

    // The user's own choice of each estimator: its figures, under its own name (the production's
    // own resolved method for the production card), never the analysis's.
    QTest::newRow("own choice: Nimbo Production Forecast")
        << none << production << qint64(21) << production << t8 << QString() << QString();
    QTest::newRow("own choice: Student-t GARCH")
        << none << t8 << qint64(21) << t8 << t8 << QString() << QString();
    QTest::newRow("own choice: Gaussian GARCH at 5 sessions")
        << none << normal << qint64(5) << normal << normal << QString() << QString();
    QTest::newRow("own choice: EWMA at 5 sessions")
        << none << u"ewma"_s << qint64(5) << u"ewma"_s << u"ewma"_s << QString() << QString();
    QTest::newRow("own choice: Yang-Zhang at 1 session")
        << none << u"yang_zhang"_s << qint64(1) << u"yang_zhang"_s << u"yang_zhang"_s << QString()
        << QString();
    QTest::newRow("own choice: Close-to-Close")
        << none << u"close"_s << qint64(21) << u"close"_s << u"close"_s << QString() << QString();
    // The production converged, but the Student-t fit it resolves to (and whose figures it
    // carries) did not: it gives no forecast either.
    QTest::newRow("the production resolved to an unconverged fit")
        << QStringList{t8} << QString() << qint64(21) << normal << normal << production
        << u"garch_t8's fit did not converge"_s;
    // Each card unconverged in turn, put in front: the stand-in's figures, and why.
    QTest::newRow("unconverged in front: Nimbo Production Forecast")
        << QStringList{production} << production << qint64(21) << t8 << t8 << production
        << unconvergedFit;
    QTest::newRow("unconverged in front: Student-t GARCH, the production resolved to it")
        << QStringList{t8} << t8 << qint64(5) << normal << normal << t8 << unconvergedFit;
    QTest::newRow("unconverged in front: Gaussian GARCH")
        << QStringList{normal} << normal << qint64(21) << production << t8 << normal
        << unconvergedFit;
    QTest::newRow("unconverged in front: EWMA") << QStringList{u"ewma"_s} << u"ewma"_s << qint64(5)
                                                << production << t8 << u"ewma"_s << unconvergedFit;
    QTest::newRow("unconverged in front: Yang-Zhang")
        << QStringList{u"yang_zhang"_s} << u"yang_zhang"_s << qint64(1) << production << t8
        << u"yang_zhang"_s << unconvergedFit;
    QTest::newRow("unconverged in front: Close-to-Close")
        << QStringList{u"close"_s} << u"close"_s << qint64(21) << production << t8 << u"close"_s
        << unconvergedFit;
}

// One forecast case at a time on the panel the laboratory opens on, as the service sends it:
// the rail, the caption, the ribbon, the fan, a snapshot, the research brief and the CSV all name
// the estimator whose figures they show, and say which stands in and why. Every expected figure
// is read from the analysis the service sent.
void tst_NimboForecastLaboratoryView::everyForecastFigureNamesItsEstimator()
{
    QFETCH(QStringList, unconverged);
    QFETCH(QString, picked);
    QFETCH(qint64, horizon);
    QFETCH(QString, shown);
    QFETCH(QString, named);
    QFETCH(QString, passedOver);
    QFETCH(QString, reason);
    NimboScreenHarness harness;
    answerWithUnconvergedFits(harness, unconverged);
    harness.workspace->refreshActiveModule(); // Ctrl+R: the service's analysis of the panel
    harness.settle();
    const NimboLabAnalysisResponse analysis = harness.viewModel().analysis();
    const QString key = QString::number(horizon);
    const EstimatorLabCard* shownCard = cardOf(analysis, shown);
    const EstimatorLabCard* passedCard =
        passedOver.isEmpty() ? nullptr : cardOf(analysis, passedOver);
    QVERIFY(shownCard && (passedOver.isEmpty() || passedCard));
    const HorizonForecastDetail detail = shownCard->horizons.value(key);
    const QString figure = NimboLabChartData::percent(detail.annualizedVolPct, 2);
    const QString note = passedCard ? passedCard->displayName + u": "_s + reason +
                                          u", so the forecast shown is "_s +
                                          shownCard->displayName + u"'s."_s
                                    : QString();

    harness.click(tab(harness, u"nimboHorizonPicker"_s, key));
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    if (!picked.isEmpty()) {
        QTRY_VERIFY(visible<NimboEstimatorRow>(harness, u"estimator_"_s + picked));
        harness.click(visible<NimboEstimatorRow>(harness, u"estimator_"_s + picked));
    }
    // The rail puts the stand-in's row in front and says why the picked one is not.
    QTRY_VERIFY(visible<NimboEstimatorRow>(harness, u"estimator_"_s + shown) &&
                visible<NimboEstimatorRow>(harness, u"estimator_"_s + shown)->isActive());
    auto* railNote = visible<ConsoleTextLabel>(harness, u"nimboRailForecastNote"_s);
    QCOMPARE(railNote ? railNote->text() : QString(), note);

    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));
    QTRY_VERIFY(visible<ConsoleMetricTile>(harness, u"nimboSummaryTile1"_s));
    const QString caption =
        visible<ConsoleTextLabel>(harness, u"nimboActiveEstimatorCaption"_s)->text();
    QCOMPARE(caption, u"Active Estimator: "_s + shownCard->displayName +
                          (passedCard ? u" (in place of "_s + passedCard->displayName + u": "_s +
                                            reason + u')'
                                      : QString()));
    auto* headline = visible<ConsoleMetricTile>(harness, u"nimboSummaryTile1"_s);
    QCOMPARE(headline->value(), figure);
    QCOMPARE(headline->detail(),
             passedCard ? u"Shown: "_s + named + u" ("_s + passedOver + u": "_s + reason + u')'
                        : u"Resolved: "_s + named);
    // Never the passed-over card's own figure (unless the stand-in gives the very same).
    if (passedCard && passedCard->horizons.value(key).annualizedVolPct != detail.annualizedVolPct)
        QVERIFY(headline->value() !=
                NimboLabChartData::percent(passedCard->horizons.value(key).annualizedVolPct, 2));
    QCOMPARE(visible<ConsoleMetricTile>(harness, u"nimboSummaryTile2"_s)->value(),
             NimboLabChartData::percent(detail.calibratedVolPctQuantiles.p05, 1) + u" \u2013 "_s +
                 NimboLabChartData::percent(detail.calibratedVolPctQuantiles.p95, 1));
    // The fan is the shown card's path, its chip the step at the horizon.
    auto* fan = visible<NimboTrajectoryFanChart>(harness, u"nimboTrajectoryFanCard"_s);
    QVERIFY(fan);
    const QList<TrajectoryStepPoint> path = analysis.trajectories.value(shown);
    QVERIFY(!path.isEmpty());
    QCOMPARE(fan->chipRow()->chips().first().value,
             u"E[\u03c3] "_s +
                 NimboLabChartData::percent(path.value(horizon - 1).expectedCumulativeVolPct, 2));
    // The service's note on the spread quotes no estimator whose figures are withheld.
    auto* interpretation = visible<ConsoleTextLabel>(harness, u"nimboInterpretationNote"_s);
    QVERIFY(interpretation);
    for (const EstimatorLabCard& each : analysis.estimators)
        if (NimboPersistenceFigures::of(analysis, &each).withheldReason)
            QVERIFY2(!interpretation->text().contains(each.method + u' ') ||
                         interpretation->text().startsWith(u"The service's note"_s),
                     qPrintable(interpretation->text()));
    auto* fanNote = visible<ConsoleTextLabel>(harness, u"nimboFanForecastNote"_s);
    QCOMPARE(fanNote ? fanNote->text().startsWith(note) && !note.isEmpty() : false,
             passedCard != nullptr);

    // A snapshot saved now, under the same name and figure.
    harness.workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(harness.workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved =
        harness.workspace->savedResearchStore().artifacts().first();
    QCOMPARE(saved.title, u"Nimbo "_s + analysis.subject.identifier + u" \u00b7 "_s + key +
                              u"d ("_s + named + u')');
    QCOMPARE(saved.summaryMetrics.value(u"Method"_s), named);
    QCOMPARE(saved.summaryMetrics.value(u"Expected \u03c3"_s), figure);
    QCOMPARE(saved.summaryMetrics.value(u"Forecast Note"_s), note);

    // The research brief saved at the same moment: the forecast on screen.
    const QString brief =
        QString::fromUtf8(harness.viewModel().exportData(NimboExportFormat::markdown));
    const QString namedCard =
        u'`' + shownCard->displayName + u"` (`"_s + shown + u"` \u2192 resolved `"_s + named + u"`)"_s;
    const QString primaryLine =
        u"- **Primary Estimator**: "_s + namedCard +
        (passedCard
             ? u", in place of `"_s + passedCard->displayName + u"` (`"_s + passedOver +
                   u"` \u2192 resolved `"_s +
                   NimboLabSelections::resolvedMethod(analysis, *passedCard) + u"`): "_s +
                   inBrief(reason)
             : QString()) +
        u'\n';
    QVERIFY2(
        brief.contains(u"## Active Forecast ("_s + key + u"-Session Horizon)\n\n"_s + primaryLine),
        qPrintable(brief));
    QVERIFY2(brief.contains(u"- **Expected Annualized Volatility**: "_s + figure +
                            u" (Integrated Variance: "_s),
             qPrintable(brief));

    // The walk-forward CSV is the Student-t trace whatever is in front, and says so on every line.
    QStringList csv = QString::fromUtf8(harness.viewModel().exportData(NimboExportFormat::csv))
                          .split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(csv.takeFirst().endsWith(u",horizon_sessions,method"_s));
    QCOMPARE(csv.size(), analysis.walkForward.originTrace21GarchT8.size());
    for (const QString& line : std::as_const(csv))
        QVERIFY2(line.endsWith(u",21,garch_t8"_s), qPrintable(line));
}

void tst_NimboForecastLaboratoryView::borrowedCalibrationIsSaidWhereTheIntervalIsShown_data()
{
    QTest::addColumn<bool>("borrowed");
    QTest::newRow("the resolved estimator's own factors") << false;
    QTest::newRow("factors learned on the production's own record") << true;
}

// The production card gives EWMA's forecast (its resolved method) and EWMA's raw fan. Widened by
// EWMA's own factors, its interval is EWMA's; widened by other factors, the tile, the fan, the
// inspector and the brief say whose they are.
void tst_NimboForecastLaboratoryView::borrowedCalibrationIsSaidWhereTheIntervalIsShown()
{
    QFETCH(bool, borrowed);
    NimboScreenHarness harness;
    NimboLabAnalysisResponse analysis = NimboLabFixtures::syntheticRegimeDemo();
    const EstimatorLabCard ewma = *cardOf(analysis, u"ewma"_s);
    for (EstimatorLabCard& card : analysis.estimators)
        if (card.method == u"nimbo_production") {
            card.resolvedMethod = u"ewma"_s;
            card.horizons = ewma.horizons;
            if (borrowed)
                for (HorizonForecastDetail& detail : card.horizons)
                    for (double& factor : detail.inflationFactors)
                        factor *= 0.8; // not EWMA's, whatever EWMA's are
        }
    analysis.activeEstimator = u"nimbo_production"_s;
    const ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"t"_s, u"s"_s, u"{}"_s,
        QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis)), {});
    QVERIFY(harness.viewModel().restoreFromConsoleArtifact(envelope));
    harness.viewModel().setPrimaryEstimator(u"nimbo_production"_s);
    QCoreApplication::processEvents();
    const double own90 = ewma.horizons.value(u"21"_s).inflationFactors.value(u"90"_s);
    const QString says = u"calibration \u00d7"_s + NumberFormat::fixed(own90 * 0.8, 3) +
                         u" borrowed from nimbo_production's record (ewma's own \u00d7"_s +
                         NumberFormat::fixed(own90, 3) + u')';

    auto* interval = visible<ConsoleMetricTile>(harness, u"nimboSummaryTile2"_s);
    QCOMPARE(interval->detail().endsWith(u" \u00b7 \u00d7"_s + NumberFormat::fixed(own90 * 0.8, 3) +
                                         u" borrowed from nimbo_production"_s),
             borrowed);
    QCOMPARE(interval->detail().contains(u"borrowed"_s), borrowed);
    auto* fanNote = visible<ConsoleTextLabel>(harness, u"nimboFanForecastNote"_s);
    QCOMPARE(fanNote != nullptr, borrowed);
    if (fanNote)
        QCOMPARE(fanNote->text(),
                 u"The calibrated bands widen ewma's forecast by factors learned "_s
                 u"on nimbo_production's walk-forward record, not on ewma's own "_s
                 u"forecasts."_s);
    // The raw interval borrows nothing.
    harness.click(harness.find<QCheckBox>(u"nimboCalibrationToggle"_s));
    QVERIFY(!harness.viewModel().useCalibratedIntervals());
    QVERIFY(!interval->detail().contains(u"borrowed"_s));
    QTRY_VERIFY(!visible<ConsoleTextLabel>(harness, u"nimboFanForecastNote"_s));

    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Provenance & Diagnostics"_s));
    QTRY_VERIFY(!inspectorValue(harness, u"Log-CQR \u03c4\u2089\u2080"_s).isEmpty());
    QCOMPARE(inspectorValue(harness, u"Log-CQR \u03c4\u2089\u2080"_s).contains(says), borrowed);
    const QString brief =
        QString::fromUtf8(harness.viewModel().exportData(NimboExportFormat::markdown));
    // The brief writes the service's method names as code.
    const QString briefSays = u"calibration \u00d7"_s + NumberFormat::fixed(own90 * 0.8, 3) +
                              u" borrowed from `nimbo_production`'s record (`ewma`'s own \u00d7"_s +
                              NumberFormat::fixed(own90, 3) + u')';
    QCOMPARE(brief.contains(u"; "_s + briefSays + u'\n'), borrowed);
}

void tst_NimboForecastLaboratoryView::walkForwardChipsAreTheRecordBehindTheInterval_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QStringList>("unconverged"); // cards the service marks not converged
    QTest::addColumn<QString>("picked");          // the rail row clicked; empty: none
    QTest::addColumn<QString>("record");          // whose record the chips must show
    QTest::addColumn<QString>("givenBy");         // the card that gives its forecasts, if another
    const QString panel = u"Panel 242 (GOOG + SPY)"_s;
    const QString production = u"nimbo_production"_s;
    // The bundled Synthetic Lab: the production gives EWMA's forecast, calibrated on EWMA's
    // record, while its own id's record is Student-t GARCH's.
    QTest::newRow("Synthetic Lab: the production gives EWMA's forecast")
        << u"Synthetic Multi-Regime"_s << QStringList() << QString() << u"ewma"_s << production;
    QTest::newRow("panel: the production gives Student-t GARCH's forecast")
        << panel << QStringList() << QString() << u"garch_t8"_s << production;
    QTest::newRow("panel: EWMA put in front")
        << panel << QStringList() << u"ewma"_s << u"ewma"_s << QString();
    QTest::newRow("panel: Gaussian GARCH stands in for the production")
        << panel << QStringList{u"garch_t8"_s} << QString() << u"garch_normal"_s << QString();
    QTest::newRow("panel: Gaussian GARCH stands in for Student-t GARCH")
        << panel << QStringList{u"garch_t8"_s} << u"garch_t8"_s << u"garch_normal"_s << QString();
}

// The coverage chips beside an interval are the record of the forecasts behind it, and say
// whose; the band chart beside them, which always plots Student-t GARCH's trace, says so
// whenever the chips are another estimator's. Expected figures are read from the analysis.
void tst_NimboForecastLaboratoryView::walkForwardChipsAreTheRecordBehindTheInterval()
{
    QFETCH(QString, dataset);
    QFETCH(QStringList, unconverged);
    QFETCH(QString, picked);
    QFETCH(QString, record);
    QFETCH(QString, givenBy);
    NimboScreenHarness harness;
    answerWithUnconvergedFits(harness, unconverged);
    askForDataset(harness, dataset);
    if (!picked.isEmpty()) {
        harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
        QTRY_VERIFY(visible<NimboEstimatorRow>(harness, u"estimator_"_s + picked));
        harness.click(visible<NimboEstimatorRow>(harness, u"estimator_"_s + picked));
        harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));
    }
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"accuracy_calibration"_s));
    NimboCalibrationReliabilityView* accuracy = nullptr;
    QTRY_VERIFY((accuracy = visible<NimboCalibrationReliabilityView>(
                     harness, u"nimboCalibrationReliabilityCard"_s)));
    const NimboLabAnalysisResponse& analysis = harness.viewModel().analysis();
    const auto metrics = analysis.walkForward.metricsByHorizon.value(u"21"_s);
    QVERIFY(metrics.contains(record));
    QCOMPARE(accuracy->chipRow()->chips(), NimboLabChartData::coverageChips(metrics.value(record)));
    auto* reference = visible<ConsoleTextLabel>(harness, u"nimboCoverageReference"_s);
    QVERIFY(reference);
    QCOMPARE(reference->text(),
             u"Chips and bars: "_s + record + u"'s walk-forward record"_s +
                 (givenBy.isEmpty() ? QString() : u", whose forecasts "_s + givenBy + u" gives"_s) +
                 u'.');
    // The band chart is Student-t GARCH's trace: named unless the chips are that record.
    QCOMPARE(accuracy->originTimelineSource(),
             record == u"garch_t8"_s ? QString()
                                     : u"Student-t GARCH's record (garch_t8), the one origin "_s
                                       u"trace of the analysis."_s);
}

// The panel's regime chart plots one of its securities' timeline: the chart says which.
void tst_NimboForecastLaboratoryView::regimeChartNamesTheSecurityItPlots()
{
    NimboScreenHarness harness; // opens on the Panel 242 analysis
    const NimboLabAnalysisResponse& panel = harness.viewModel().analysis();
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"regimes_reversion"_s));
    QTRY_VERIFY(visible<ConsoleTextLabel>(harness, u"nimboRegimeTimelineSubject"_s));
    QCOMPARE(visible<ConsoleTextLabel>(harness, u"nimboRegimeTimelineSubject"_s)->text(),
             u"Timeline of SPY ("_s + QString::number(panel.regime.timeline.size()) +
                 u" origins), one security of this GOOG and SPY panel."_s);
    // The regime split beneath it counts the panel's origins, and says so; its counts add up to
    // the panel's, not to the security plotted.
    auto* regime = visible<NimboRegimeAndReversionView>(harness, u"nimboRegimeAndReversionCard"_s);
    QStringList split = regime->regimeSplitTexts();
    QCOMPARE(split.mid(0, 2),
             (QStringList{u"21-Session Regime-Split QLIKE"_s,
                          u"Counts over all origins of the GOOG and SPY panel, not SPY's alone."_s}));
    qint64 counted = 0;
    for (const auto& byMethod : panel.regime.regimePerformance21)
        counted += byMethod.value(u"garch_t8"_s).origins;
    QCOMPARE(counted, panel.walkForward.originsEvaluated);
    QVERIFY(counted != panel.regime.timeline.size());
    // The half-life beside the chart is the mean-reversion estimator's, named, whatever is in
    // front: EWMA put in front holds its level, and the chip still reads Student-t GARCH's.
    harness.viewModel().setPrimaryEstimator(u"ewma"_s);
    const NimboChip halfLife = regime->chipRow()->chips().last();
    QCOMPARE(halfLife.label, u"Half-Life (garch_t8)"_s);
    QCOMPARE(halfLife.value,
             NumberFormat::fixed(*panel.meanReversion.halfLifeSessions, 1) + u" sess"_s);
    // A subject of its own series names nothing more.
    chooseDataset(harness, u"SPY (94 Origins)"_s);
    QTRY_VERIFY(!visible<ConsoleTextLabel>(harness, u"nimboRegimeTimelineSubject"_s));
    regime = visible<NimboRegimeAndReversionView>(harness, u"nimboRegimeAndReversionCard"_s);
    QCOMPARE(regime->regimeSplitTexts().value(1).startsWith(u"Counts over"_s), false);
}

// A live analysis the service fails with its HTML error page: the banner reads as every
// laboratory's does, and the page waits behind "Show Details".
void tst_NimboForecastLaboratoryView::failureBannerHoldsTheReplyBehindItsDetails()
{
    NimboScreenHarness harness;
    const QByteArray page = htmlErrorPage(90 * 1024);
    harness.service.route("POST", analyzeRoute,
                          FakeResearchService::Reply::text(500, page, "text/html"));
    harness.click(tab(harness, u"nimboModePicker"_s, u"live_equity"_s));
    harness.settle();
    auto* banner = harness.find<ConsoleBannerBar>(u"nimboBanner"_s);
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->text(), u"Server returned HTTP 500: Internal Server Error"_s);
    QCOMPARE(banner->details(), TextExcerpt::of(QString::fromUtf8(page)));
    // A confirmation after it carries no details of its own.
    harness.viewModel().setErrorBanner(std::nullopt);
    harness.viewModel().setStatusBanner(u"Saved."_s);
    QCOMPARE(banner->text(), u"Saved."_s);
    QCOMPARE(banner->details(), QString());
}

void tst_NimboForecastLaboratoryView::bannersErrorFirstAndDismissable()
{
    NimboScreenHarness harness;
    auto* banner = harness.find<ConsoleBannerBar>(u"nimboBanner"_s);
    QVERIFY(!banner->isVisible());
    harness.viewModel().setStatusBanner(u"Saved."_s);
    harness.viewModel().setErrorBanner(u"Broken."_s);
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->text(), u"Broken."_s);
    harness.click(banner->findChild<QAbstractButton*>());
    QVERIFY(!harness.viewModel().errorBanner());
    QCOMPARE(banner->text(), u"Saved."_s);
    harness.click(banner->findChild<QAbstractButton*>());
    QVERIFY(!banner->isVisible());
}

void tst_NimboForecastLaboratoryView::failedRequestMarksThePreviousAnalysis_data()
{
    QTest::addColumn<bool>("live");
    QTest::newRow("benchmark dataset") << false;
    QTest::newRow("live equity symbol") << true;
}

// With the service answering 401, what the strip asks for next fails: the ribbon keeps the
// older analysis, and the stage says so in words, still after the banner is dismissed.
void tst_NimboForecastLaboratoryView::failedRequestMarksThePreviousAnalysis()
{
    QFETCH(bool, live);
    NimboScreenHarness harness;
    if (live)
        harness.click(tab(harness, u"nimboModePicker"_s, u"live_equity"_s));
    else
        chooseDataset(harness, u"GOOG (148 Origins)"_s);
    harness.settle();
    const QString shown = harness.viewModel().analysis().subject.identifier;
    auto* expected = harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s);
    const QString figure = expected->value();
    auto* notice = harness.find<ConsoleBannerBar>(u"nimboAnalysisNotice"_s);
    QVERIFY(!notice->isVisible()); // the service's answer to the strip

    harness.service.route("POST", analyzeRoute, FakeResearchService::Reply::json(401, {}));
    QString asked;
    if (live) {
        auto* field = harness.find<QLineEdit>(u"nimboSymbolField"_s);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, u"aapl"_s);
        QTest::keyClick(field, Qt::Key_Return);
        asked = u"AAPL (Live Equity)"_s;
    } else {
        chooseDataset(harness, u"SPY (94 Origins)"_s);
        asked = u"SPY (94 Origins)"_s;
    }
    harness.settle();
    auto* banner = harness.find<ConsoleBannerBar>(u"nimboBanner"_s);
    QTRY_VERIFY(banner->isVisible());
    harness.click(banner->findChild<QAbstractButton*>()); // dismissed
    QVERIFY(!banner->isVisible());
    QCOMPARE(harness.find<ConsoleMetricTile>(u"nimboSummaryTile1"_s)->value(), figure);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), u"Showing the previous analysis of "_s + shown +
                                 u": the request for "_s + asked + u" failed."_s);
    QCOMPARE(notice->tint(), ConsoleTheme::violetSoft());
}

// A restore is announced by the window alone, and a new analysis clears the confirmations
// about the one it replaced.
void tst_NimboForecastLaboratoryView::restoreAndAnalysisClearOlderBanners()
{
    NimboScreenHarness harness;
    harness.workspace->saveActiveLaboratorySnapshot(); // the root's Ctrl+S
    QVERIFY(VaultWrites::settle(harness.workspace->savedResearchStore()));
    QCOMPARE(harness.workspace->savedResearchStore().artifacts().size(), 1);
    const ResearchArtifactEnvelope saved =
        harness.workspace->savedResearchStore().artifacts().first();
    await(harness.workspace->restoreArtifact(saved));
    QCOMPARE(harness.workspace->notice(),
             std::optional<QString>(u"Restored snapshot: "_s + saved.title));
    auto* banner = harness.find<ConsoleBannerBar>(u"nimboBanner"_s);
    QVERIFY(!harness.viewModel().statusBanner());
    QVERIFY(!banner->isVisible());

    harness.viewModel().copyDigestToPasteboard();
    QVERIFY(banner->isVisible());
    chooseDataset(harness, u"SPY (94 Origins)"_s);
    QCOMPARE(harness.viewModel().analysis().subject.identifier, u"SPY"_s);
    QVERIFY(!banner->isVisible());
}

// A fixture answering for the service is a warning that stays while its figures are shown;
// an export's confirmation takes the banner without replacing it.
void tst_NimboForecastLaboratoryView::fixtureFallbackWarningOutlivesAnExport()
{
    NimboScreenHarness harness;
    harness.service.route("POST", analyzeRoute, FakeResearchService::Reply::json(503, {}));
    chooseDataset(harness, u"SPY (94 Origins)"_s);
    auto* notice = harness.find<ConsoleBannerBar>(u"nimboAnalysisNotice"_s);
    auto* banner = harness.find<ConsoleBannerBar>(u"nimboBanner"_s);
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().startsWith(u"Server returned HTTP 503: Service Unavailable. "_s
                                       u"Showing the bundled fixture nimbo_spy_94.json"_s),
             qPrintable(notice->text()));
    QCOMPARE(notice->tint(), ConsoleTheme::violetSoft());
    QCOMPARE(notice->symbolName(), u"exclamationmark.triangle.fill"_s);
    QVERIFY(!banner->isVisible());

    QTemporaryDir folder;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->saveAnswer = folder.filePath(u"brief.md"_s);
    harness.viewModel().setFilePanelPresenter(panels);
    chooseExportItem(harness, u"nimboExport_markdown"_s);
    QTRY_COMPARE(banner->text(), u"Saved reproducible MD artifact to brief.md."_s);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().startsWith(u"Server returned HTTP 503: Service Unavailable. "_s));

    harness.answerWithFixtures();
    chooseDataset(harness, u"GOOG (148 Origins)"_s);
    QVERIFY(!notice->isVisible());
    QVERIFY(!banner->isVisible());
}

void tst_NimboForecastLaboratoryView::fixtureFallbackReadsAsAFailedRequest_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("file");
    QTest::newRow("Synthetic Lab")
        << u"Synthetic Multi-Regime"_s << u"nimbo_synthetic_regime.json"_s;
    QTest::newRow("Panel 242") << u"Panel 242 (GOOG + SPY)"_s << u"nimbo_panel_242.json"_s;
}

// The service fails with its HTML error page. Where a bundled fixture answers in its place, the
// failure still reads as every laboratory's (and as this one's in live equity) with the page
// behind "Show Details", beside the fixture it shows. A later failed request says that the
// analysis kept is that fixture, and tells the older failure no more.
void tst_NimboForecastLaboratoryView::fixtureFallbackReadsAsAFailedRequest()
{
    QFETCH(QString, dataset);
    QFETCH(QString, file);
    NimboScreenHarness harness;
    const QByteArray page = htmlErrorPage(90 * 1024);
    harness.service.route("POST", analyzeRoute,
                          FakeResearchService::Reply::text(500, page, "text/html"));
    askForDataset(harness, dataset);
    const QString shown = harness.viewModel().analysis().subject.identifier;
    auto* notice = harness.find<ConsoleBannerBar>(u"nimboAnalysisNotice"_s);
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), u"Server returned HTTP 500: Internal Server Error. Showing the "_s
                             u"bundled fixture "_s +
                                 file +
                                 u" in place of the research service's answer. It is a seeded "_s
                                 u"simulation, not market history."_s);
    QCOMPARE(notice->details(), TextExcerpt::of(QString::fromUtf8(page)));
    QVERIFY(notice->findChild<QAbstractButton*>(u"bannerDetailsButton"_s)->isVisible());

    // Live equity has no fixture: the banner tells the failure; the notice, the fixture kept.
    harness.click(tab(harness, u"nimboModePicker"_s, u"live_equity"_s));
    harness.settle();
    auto* banner = harness.find<ConsoleBannerBar>(u"nimboBanner"_s);
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->text(), u"Server returned HTTP 500: Internal Server Error"_s);
    QCOMPARE(banner->details(), TextExcerpt::of(QString::fromUtf8(page)));
    QCOMPARE(notice->text(), u"Showing the previous analysis of "_s + shown +
                                 u", the bundled fixture "_s + file +
                                 u": the request for SPY (Live Equity) failed. It is a seeded "_s
                                 u"simulation, not market history."_s);
    QCOMPARE(notice->details(), QString());
}

// The busy indicator keeps its room while hidden: nothing in the toolbar moves when a refresh
// starts or ends.
void tst_NimboForecastLaboratoryView::toolbarHoldsStillWhileLoading()
{
    NimboScreenHarness harness;
    harness.answerWithFixtures(std::chrono::milliseconds(400));
    QWidget* window = harness.view.get();
    const QStringList controls{u"nimboModuleSectionPicker"_s, u"nimboHorizonPicker"_s,
                               u"nimboCalibrationToggle"_s, u"nimboExportMenu"_s};
    const auto positions = [&] {
        QList<QRect> found;
        for (const QString& name : controls) {
            QWidget* control = harness.find(name);
            found.append(QRect(control->mapTo(window, QPoint()), control->size()));
        }
        return found;
    };
    const QList<QRect> atRest = positions();
    harness.click(tab(harness, u"nimboModePicker"_s, u"synthetic"_s));
    auto* busy = harness.find(u"nimboBusyIndicator"_s);
    QTRY_VERIFY(busy->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(positions(), atRest);
    harness.settle();
    QTRY_VERIFY(!busy->isVisible());
    QCOMPARE(positions(), atRest);
}

// The service holds the request the mode strip sent; the user restores a snapshot from the
// vault meanwhile. The busy indicator goes and Analyze comes back at once, and the held reply,
// when it comes, leaves the restored analysis on the screen.
void tst_NimboForecastLaboratoryView::restoreFreesTheToolbarFromAHeldRequest()
{
    NimboScreenHarness harness;
    harness.workspace->saveActiveLaboratorySnapshot(); // the panel, as the lab opens on it
    QVERIFY(VaultWrites::settle(harness.workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved =
        harness.workspace->savedResearchStore().artifacts().first();
    harness.answerWithFixtures(std::chrono::milliseconds(700));
    harness.click(tab(harness, u"nimboModePicker"_s, u"synthetic"_s));
    auto* busy = harness.find(u"nimboBusyIndicator"_s);
    auto* analyze = harness.find(u"nimboAnalyzeButton"_s);
    QTRY_VERIFY(busy->isVisible());
    QVERIFY(!analyze->isEnabled());
    QTRY_COMPARE(harness.service.requestCount(analyzeRoute), 1);

    await(harness.workspace->restoreArtifact(saved));
    QCoreApplication::processEvents();
    QVERIFY(!busy->isVisible());
    QVERIFY(analyze->isEnabled());
    QTest::qWait(900); // the held reply arrives meanwhile
    QCOMPARE(harness.viewModel().analysis().subject.identifier, u"PANEL242"_s);
    QCOMPARE(harness.viewModel().mode(), NimboLabMode::benchmark);
    QVERIFY(!busy->isVisible());
}

void tst_NimboForecastLaboratoryView::exportThroughTheScriptedFilePanel()
{
    NimboScreenHarness harness;
    QTemporaryDir folder;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->saveAnswer = folder.filePath(u"trace.csv"_s);
    harness.viewModel().setFilePanelPresenter(panels);
    auto* button = harness.find<QToolButton>(u"nimboExportMenu"_s);
    QMenu* menu = button->menu();
    QStringList items;
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? u"|"_s : action->text());
    QCOMPARE(items, (QStringList{u"Save Reproducible JSON (.json)\u2026"_s,
                                 u"Save Research Brief (.md)\u2026"_s,
                                 u"Save Walk-Forward Diagnostics (.csv)\u2026"_s, u"|"_s,
                                 u"Copy SHA-256 Digest"_s}));
    chooseExportItem(harness, u"nimboExport_csv"_s);
    QTRY_VERIFY(QFile::exists(*panels->saveAnswer));
    QCOMPARE(panels->suggestedNames, QStringList{u"nimbo-forecast-lab-panel242-21d.csv"_s});
    QTRY_COMPARE(harness.find<ConsoleBannerBar>(u"nimboBanner"_s)->text(),
                 u"Saved reproducible CSV artifact to trace.csv."_s);
}

// A 150-character estimator name neither widens the page nor cuts a tile: it ends in "…"
// wherever it is shown in one line, and the tooltip tells it whole.
void tst_NimboForecastLaboratoryView::longEstimatorNamesElideWithATooltip()
{
    NimboScreenHarness harness(QSize(1020, 700));
    NimboLabAnalysisResponse analysis = harness.viewModel().analysis();
    const QString longName = u"Nimbo production estimator "_s.repeated(5).left(150);
    const QString longOverlay = u"Exponentially weighted moving average "_s.repeated(4).left(150);
    for (EstimatorLabCard& card : analysis.estimators) {
        if (card.method == u"nimbo_production"_s)
            card.displayName = longName;
        if (card.method == u"ewma"_s)
            card.displayName = longOverlay;
    }
    QVERIFY(harness.viewModel().restoreFromConsoleArtifact(ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"t"_s, u"s"_s, u"{}"_s,
        QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis)), {})));
    QCOMPARE(harness.viewModel().activeEstimatorCard()->displayName, longName);

    auto* stage = harness.find<QScrollArea>(u"nimboAnalysisStage"_s);
    QCoreApplication::processEvents();
    QTRY_VERIFY(!stage->horizontalScrollBar()->isVisible());
    const QRect viewport = stage->viewport()->rect();
    for (int i = 1; i <= 4; ++i) {
        auto* tile = harness.find<ConsoleMetricTile>(u"nimboSummaryTile%1"_s.arg(i));
        const QRect area(tile->mapTo(stage->viewport(), QPoint()), tile->size());
        QVERIFY2(viewport.contains(area), qPrintable(tile->objectName()));
    }
    auto* caption = harness.find<ConsoleTextLabel>(u"nimboActiveEstimatorCaption"_s);
    // A tool tip leaves out the blanks around its text.
    QCOMPARE(shownToolTip(*caption), (u"Active Estimator: "_s + longName).trimmed());

    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    auto* rail = harness.find<QScrollArea>(u"nimboEstimatorRail"_s);
    QTRY_VERIFY(rail && rail->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!rail->horizontalScrollBar()->isVisible());
    auto* row = harness.find<NimboEstimatorRow>(u"estimator_nimbo_production"_s);
    QTRY_COMPARE(shownToolTip(*row), longName.trimmed());
    QVERIFY(shownToolTip(*harness.find<NimboEstimatorRow>(u"estimator_garch_t8"_s)).isEmpty());
    auto* overlay = harness.find<QCheckBox>(u"nimboOverlay_ewma"_s);
    QTRY_COMPARE(shownToolTip(*overlay), longOverlay.trimmed());
    QWidget* panel = harness.find(u"nimboTrajectoryOverlaysPanel"_s);
    QVERIFY(QRect(QPoint(), panel->size())
                .contains(QRect(overlay->mapTo(panel, QPoint()), overlay->size())));
}

// At the smallest window a readout that says why a fit gives no figure is longer than its row:
// it wraps, and the row grows to hold it, never cut mid-word.
void tst_NimboForecastLaboratoryView::longReadoutWrapsWithinItsRow()
{
    NimboScreenHarness harness(QSize(1020, 700));
    answerWithUnconvergedFits(harness, {u"garch_t8"_s});
    harness.workspace->refreshActiveModule();
    harness.settle();
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    NimboEstimatorRow* production = nullptr;
    QTRY_VERIFY((production = visible<NimboEstimatorRow>(
                     harness, u"estimator_nimbo_production"_s)));
    QCoreApplication::processEvents();
    const QString readout = production->readout();
    QCOMPARE(readout, u"21d E[\u03c3]: \u2014 (garch_t8's fit did not converge)"_s);
    auto* ewma = visible<NimboEstimatorRow>(harness, u"estimator_ewma"_s);
    // One line of the readout's font more than a row whose readout fits (room: the row less its
    // padding, symbol and gap, 50 points).
    const qreal line = QFontMetricsF(ConsoleFont::numericReadout()).lineSpacing();
    QVERIFY2(QFontMetricsF(ConsoleFont::numericReadout()).horizontalAdvance(readout) >
                 production->width() - 50,
             "the readout fits its row: nothing to wrap at this size");
    QTRY_VERIFY2(production->height() >= ewma->height() + line - 1,
                 qPrintable(u"%1 against %2"_s.arg(production->height()).arg(ewma->height())));
    QCOMPARE(production->height(), production->heightForWidth(production->width()));
}

// The active estimator's row wears the accent along its leading edge in both palettes, and a
// row reached with Tab shows a focus ring; choosing it with Space keeps the focus on it.
void tst_NimboForecastLaboratoryView::activeEstimatorRowIsPlainToSee_data()
{
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::newRow("light") << ConsoleAppearance::light;
    QTest::newRow("dark") << ConsoleAppearance::dark;
}

void tst_NimboForecastLaboratoryView::activeEstimatorRowIsPlainToSee()
{
    QFETCH(ConsoleAppearance, appearance);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(ConsoleLook::palette(appearance));
    NimboScreenHarness harness;
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    auto* active = harness.find<NimboEstimatorRow>(u"estimator_nimbo_production"_s);
    auto* other = harness.find<NimboEstimatorRow>(u"estimator_ewma"_s);
    QTRY_VERIFY(active && active->isVisible() && other->isVisible());
    QTRY_VERIFY(active->height() > 20 && other->height() > 20);
    QVERIFY(active->isActive() && !other->isActive());
    const QColor accent = ConsoleTheme::electricBlue().in(appearance);
    const auto edge = [](NimboEstimatorRow* row) {
        return row->grab().toImage().pixelColor(QPoint(2, row->height() / 2));
    };
    const auto near = [](const QColor& one, const QColor& other) {
        return std::abs(one.red() - other.red()) + std::abs(one.green() - other.green()) +
                   std::abs(one.blue() - other.blue()) <
               24;
    };
    QVERIFY2(near(edge(active), accent), qPrintable(edge(active).name()));
    QVERIFY2(!near(edge(other), accent), qPrintable(edge(other).name()));

    // Tab reaches the rows; the focused row wears the console's focus ring, and Space makes it
    // the active one.
    ConsoleFocusRing::install();
    other->setFocus(Qt::TabFocusReason);
    QVERIFY(other->hasFocus());
    ConsoleFocusRing* ring = ConsoleFocusRing::of(other->window());
    QVERIFY(ring && ring->target() == other);
    const QColor ringed = other->window()->grab().toImage().pixelColor(
        other->mapTo(other->window(), QPoint(-2, other->height() / 2)));
    QVERIFY2(near(ringed, accent), qPrintable(ringed.name()));
    QTest::keyClick(other, Qt::Key_Space);
    QCOMPARE(harness.viewModel().primaryEstimator(), u"ewma"_s);
    auto* chosen = harness.find<NimboEstimatorRow>(u"estimator_ewma"_s);
    QTRY_VERIFY(chosen != other && chosen->isActive());
    QTRY_VERIFY(chosen->hasFocus());
    QApplication::setPalette(before);
}

QTEST_MAIN(tst_NimboForecastLaboratoryView)
#include "tst_NimboForecastLaboratoryView.moc"
