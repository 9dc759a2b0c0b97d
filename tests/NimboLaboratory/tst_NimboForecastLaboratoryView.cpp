#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "NimboLaboratory/Views/NimboCalibrationReliabilityView.h"
#include "NimboLaboratory/Views/NimboEstimatorRail.h"
#include "NimboLaboratory/Views/NimboForecastLaboratoryView.h"
#include "NimboLaboratory/Views/NimboRegimeAndReversionView.h"
#include "NimboLaboratory/Views/NimboTrajectoryFanChart.h"
#include "NimboScreenHarness.h"
#include "support/ChartColours.h"
#include "support/ScriptedFilePanelPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(ConsoleAppearance)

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
    harness.settle();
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
    void pickPrimaryEstimatorAndToggleOverlays();
    void inspectorShowsTheAnalysisProvenance();
    void inspectorAndCopyDigestShowTheFixturesDigest_data();
    void inspectorAndCopyDigestShowTheFixturesDigest();
    void panelTimelineDrawsOneLinePerSecurity();
    void syntheticFallbackShowsTheEstimatorInUse();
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
    auto* button = harness.find<QToolButton>(u"nimboExportMenu"_s);
    QMenu* menu = button->menu();
    QAction* copy = menu->findChild<QAction*>(u"nimboCopyDigest"_s);
    QVERIFY(copy);
    QTimer::singleShot(100, menu, [menu, copy] {
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(copy).center());
    });
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QTRY_COMPARE(pasted, digest);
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

    // Both GARCH fits sit on a bound of their optimiser: not offered, and the rail says why.
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s));
    for (const QString& method : {u"garch_t8"_s, u"garch_normal"_s}) {
        NimboEstimatorRow* row = nullptr;
        QTRY_VERIFY((row = harness.find<NimboEstimatorRow>(u"estimator_"_s + method)));
        QVERIFY2(!row->isEnabled(), qPrintable(method));
        QCOMPARE(row->readout(), u"Ineligible (fit not converged)"_s);
    }
    QVERIFY(!harness.find(u"nimboOverlay_garch_normal"_s));

    // The mean-reversion state is EWMA's: flat, with no half-life.
    harness.click(tab(harness, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s));
    harness.click(tab(harness, u"nimboStageTabPicker"_s, u"regimes_reversion"_s));
    auto* regime = harness.find<NimboRegimeAndReversionView>(u"nimboRegimeAndReversionCard"_s);
    QTRY_VERIFY(regime);
    const QStringList reversion = regime->meanReversionTexts();
    QCOMPARE(reversion.first(), u"Conditional Mean-Reversion State (ewma)"_s);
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
