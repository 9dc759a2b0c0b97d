#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "NimboLaboratory/Views/NimboCalibrationReliabilityView.h"
#include "NimboLaboratory/Views/NimboEstimatorRail.h"
#include "NimboLaboratory/Views/NimboForecastLaboratoryView.h"
#include "NimboLaboratory/Views/NimboTrajectoryFanChart.h"
#include "NimboScreenHarness.h"
#include "support/ScriptedFilePanelPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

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
    void pickPrimaryEstimatorAndToggleOverlays();
    void inspectorShowsTheAnalysisProvenance();
    void bannersErrorFirstAndDismissable();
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
    QCOMPARE(fan->legend()->labels().mid(3),
             (QStringList{u"Overlay: close"_s, u"Overlay: yang_zhang"_s})); // ewma is active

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
    harness.click(row);
    QCOMPARE(harness.viewModel().primaryEstimator(), before);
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
    QAction* csv = menu->findChild<QAction*>(u"nimboExport_csv"_s);
    // The menu opens modally on the click; choose the item while it is open.
    QTimer::singleShot(100, menu, [menu, csv] {
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(csv).center());
    });
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QTRY_VERIFY(QFile::exists(*panels->saveAnswer));
    QCOMPARE(panels->suggestedNames, QStringList{u"nimbo-forecast-lab-panel242-21d.csv"_s});
    QTRY_COMPARE(harness.find<ConsoleBannerBar>(u"nimboBanner"_s)->text(),
                 u"Saved reproducible CSV artifact to trace.csv."_s);
}

QTEST_MAIN(tst_NimboForecastLaboratoryView)
#include "tst_NimboForecastLaboratoryView.moc"
