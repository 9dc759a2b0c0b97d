#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "NimboLaboratory/NimboAnalysisEcho.h"
#include "NimboLaboratory/Views/NimboEstimatorRail.h"
#include "NimboScreenHarness.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/ReplyGate.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <functional>

// The forecast laboratory's requests that can be on their way (rows: the catalogue, an analysis)
// against what the user can do meanwhile (columns: an edit of a field; a mode, dataset, horizon
// or estimator change; an import or a restore; Connect; the same request again or another
// command; leaving the laboratory and coming back). Each cell is the one of
// docs/requests-in-flight/Forecast.md: the reply is applied, or dropped with the busy state
// ended; the catalogue is never asked for. The service holds the analysis reply (ReplyGate)
// until the user has acted, so the reply always lands after the action.
using namespace Qt::Literals::StringLiterals;
using Reply = FakeResearchService::Reply;

namespace {

const QString analyzeRoute = u"/api/nimbo/lab/analyze"_s;
const QString catalogRoute = u"/api/nimbo/lab/catalog"_s;
// The held reply is told apart from any later one by its generation stamp.
const QString heldStamp = u"held"_s;
const QString laterStamp = u"later"_s;

enum class Outcome
{
    applied,  // the held reply is what the laboratory shows
    dropped,  // the held reply is not shown, and the busy state has ended
    neverSent // the laboratory never asks for it
};

enum class Start
{
    benchmarkSpy, // the SPY dataset, asked for from the panel the laboratory opens on
    liveAapl      // live equity for AAPL
};

using Action = std::function<void(NimboScreenHarness&)>;

template <typename T> T* visible(NimboScreenHarness& harness, const QString& objectName)
{
    for (T* each : harness.view->findChildren<T*>(objectName))
        if (each->isVisible())
            return each;
    return nullptr;
}

void clickTab(NimboScreenHarness& harness, const QString& strip, const QString& id)
{
    QTRY_VERIFY(visible<ConsoleSegmentedTabStrip>(harness, strip));
    harness.click(visible<ConsoleSegmentedTabStrip>(harness, strip)->findChild<QWidget*>(id));
}

// A snapshot of the GOOG analysis at 5 sessions with EWMA in front, as the vault holds one.
ResearchArtifactEnvelope googSnapshot()
{
    NimboLabAnalyzeRequest request;
    request.mode = NimboLabMode::benchmark;
    request.datasetId = NimboDatasetID::goog20042018Benchmark;
    request.primaryEstimator = u"ewma"_s;
    request.horizonSessions = 5;
    request.useCalibratedIntervals = true;
    request.includeParameterBootstrap = true;
    request.simulationPaths = 2048;
    request.seed = 249;
    return ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"Nimbo GOOG \u00b7 5d (ewma)"_s,
        u"s"_s, QString::fromUtf8(Json::encodePretty(request)),
        QString::fromUtf8(NimboLabFixtures::loadResourceData(NimboLabFixtures::goog148Resource)),
        {});
}

QTemporaryDir& exportFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The user actions of the columns, each as the user takes it.
const QMap<QString, Action>& actions()
{
    static const QMap<QString, Action> table{
        {u"symbol edit"_s,
         [](NimboScreenHarness& h) {
             auto* field = visible<QLineEdit>(h, u"nimboSymbolField"_s);
             QVERIFY(field);
             field->selectAll();
             QTest::keyClicks(field, u"msft"_s);
         }},
        {u"calibration switch"_s,
         [](NimboScreenHarness& h) { h.click(h.find<QCheckBox>(u"nimboCalibrationToggle"_s)); }},
        {u"mode change"_s,
         [](NimboScreenHarness& h) { clickTab(h, u"nimboModePicker"_s, u"synthetic"_s); }},
        {u"dataset change"_s,
         [](NimboScreenHarness& h) {
             auto* picker = visible<QComboBox>(h, u"nimboDatasetPicker"_s);
             QVERIFY(picker);
             picker->setFocus();
             QTest::keyClick(picker, Qt::Key_Up);     // SPY to GOOG, moved to
             QTest::keyClick(picker, Qt::Key_Return); // and chosen
         }},
        {u"horizon change"_s,
         [](NimboScreenHarness& h) { clickTab(h, u"nimboHorizonPicker"_s, u"5"_s); }},
        {u"estimator change"_s,
         [](NimboScreenHarness& h) {
             clickTab(h, u"nimboModuleSectionPicker"_s, u"Estimators & Overlays"_s);
             QTRY_VERIFY(visible<NimboEstimatorRow>(h, u"estimator_ewma"_s));
             h.click(visible<NimboEstimatorRow>(h, u"estimator_ewma"_s));
             clickTab(h, u"nimboModuleSectionPicker"_s, u"Analysis & Charts"_s);
         }},
        {u"import"_s,
         [](NimboScreenHarness& h) {
             // The vault drawer's import: the file into the library, then its restore.
             SavedResearchStore& vault = h.workspace->savedResearchStore();
             const ResearchArtifactEnvelope imported =
                 await(vault.importJSONData(SavedResearchStore::encodeEnvelope(googSnapshot())));
             await(h.workspace->restoreArtifact(imported));
         }},
        {u"restore"_s,
         [](NimboScreenHarness& h) { await(h.workspace->restoreArtifact(googSnapshot())); }},
        {u"connect"_s, [](NimboScreenHarness&) {}},
        {u"same request again"_s,
         [](NimboScreenHarness& h) { h.workspace->refreshActiveModule(); }},
        {u"save"_s,
         [](NimboScreenHarness& h) {
             h.workspace->saveActiveLaboratorySnapshot();
             QVERIFY(VaultWrites::settle(h.workspace->savedResearchStore()));
         }},
        {u"export"_s,
         [](NimboScreenHarness& h) {
             auto panels = std::make_shared<ScriptedFilePanelPresenter>();
             panels->saveAnswer = exportFolder().filePath(u"during.json"_s);
             h.viewModel().setFilePanelPresenter(panels);
             await(h.viewModel().presentSaveExportPanel(NimboExportFormat::json));
         }},
        {u"leave and come back"_s,
         [](NimboScreenHarness& h) {
             h.workspace->setActiveDestination(ConsoleDestination::modeler);
             QCoreApplication::processEvents();
         }},
    };
    return table;
}

QString stampShown(NimboScreenHarness& harness)
{
    return harness.viewModel().analysis().generatedAt;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Start)

class tst_NimboRequestsInFlight : public QObject
{
    Q_OBJECT

private slots:
    void everyCellOfTheTable_data();
    void everyCellOfTheTable();
    void aReplyIsJudgedByWhatItSaysItAnswers_data();
    void aReplyIsJudgedByWhatItSaysItAnswers();
    void aSwitchOnItsWayLabelsTheFiguresAsThePreviousResult_data();
    void aSwitchOnItsWayLabelsTheFiguresAsThePreviousResult();
};

void tst_NimboRequestsInFlight::everyCellOfTheTable_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>(
        "fails"); // the held reply is a failure (HTTP 422) rather than an analysis
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("otherSubject"); // the held analysis is GOOG's, not the one asked for

    const auto cell = [](const char* request, const char* action, Start start, bool fails,
                         Outcome outcome, bool otherSubject = false) {
        QTest::addRow("%s \u00d7 %s%s", request, action, fails ? " (failure)" : "")
            << QString::fromUtf8(request) << QString::fromUtf8(action) << start << fails << outcome
            << otherSubject;
    };
    const Start spy = Start::benchmarkSpy;
    const Start live = Start::liveAapl;
    // An edit of a field: the symbol (the reply is of the symbol sent; the field keeps the one
    // typed, and the stage says which is shown); the calibration switch only re-selects.
    cell("analysis", "symbol edit", live, false, Outcome::applied);
    cell("analysis", "calibration switch", spy, false, Outcome::applied);
    // A mode or dataset change asks for another series: the held reply is dropped at once. A
    // horizon or estimator change only re-selects within whatever analysis lands.
    cell("analysis", "mode change", spy, false, Outcome::dropped);
    cell("analysis", "mode change", spy, true, Outcome::dropped);
    cell("analysis", "dataset change", spy, false, Outcome::dropped);
    cell("analysis", "horizon change", spy, false, Outcome::applied);
    cell("analysis", "estimator change", spy, false, Outcome::applied);
    // An import (restored) or a restore: the user's snapshot wins.
    cell("analysis", "import", spy, false, Outcome::dropped);
    cell("analysis", "restore", spy, false, Outcome::dropped);
    cell("analysis", "restore", spy, true, Outcome::dropped);
    // Connect: the laboratory has none, so the reply lands as if nothing happened.
    cell("analysis", "connect", spy, false, Outcome::applied);
    // The same request again: the newer one is the one wanted. A save or an export takes what
    // is on screen and leaves the reply to land.
    cell("analysis", "same request again", spy, false, Outcome::dropped);
    cell("analysis", "same request again", spy, true, Outcome::dropped);
    cell("analysis", "save", spy, false, Outcome::applied);
    cell("analysis", "export", spy, false, Outcome::applied);
    // Leaving: the laboratory lives on and applies the reply; coming back shows it.
    cell("analysis", "leave and come back", spy, false, Outcome::applied);
    cell("analysis", "leave and come back", spy, true, Outcome::applied);
    // An analysis of another subject than the one asked for: where the action leaves the reply
    // to land it is refused, judged against the request sent; where the action drops it, it is
    // dropped unsaid.
    const char* otherSubject = "analysis of another subject";
    cell(otherSubject, "symbol edit", live, false, Outcome::applied, true);
    cell(otherSubject, "horizon change", spy, false, Outcome::applied, true);
    cell(otherSubject, "mode change", spy, false, Outcome::dropped, true);
    cell(otherSubject, "restore", spy, false, Outcome::dropped, true);
    cell(otherSubject, "same request again", spy, false, Outcome::dropped, true);
    cell(otherSubject, "save", spy, false, Outcome::applied, true);
    cell(otherSubject, "leave and come back", spy, false, Outcome::applied, true);
    // The catalogue is never asked for: no view of the laboratory reads it.
    for (const char* action : {"symbol edit", "calibration switch", "mode change", "dataset change",
                               "horizon change", "estimator change", "import", "restore", "connect",
                               "same request again", "save", "export", "leave and come back"})
        cell("catalogue", action,
             QByteArray(action) == "symbol edit" ? Start::liveAapl : Start::benchmarkSpy, false,
             Outcome::neverSent);
}

void tst_NimboRequestsInFlight::everyCellOfTheTable()
{
    QFETCH(QString, request);
    QFETCH(QString, action);
    QFETCH(Start, start);
    QFETCH(bool, fails);
    QFETCH(Outcome, outcome);
    QFETCH(bool, otherSubject);

    NimboScreenHarness harness;
    NimboLabViewModel& model = harness.viewModel();
    const auto gate = std::make_shared<ReplyGate>();
    int received = 0;
    // In live equity the first request (the mode's own, for the field's opening symbol) answers
    // at once and the one for AAPL is held; otherwise the first is held. Any later one answers at
    // once, stamped so that the screen tells them apart.
    const int heldRequest = start == Start::liveAapl ? 2 : 1;
    harness.service.routeHandler(
        "POST", analyzeRoute,
        [&received, gate, fails, heldRequest,
         otherSubject](const FakeResearchService::Request& asked) {
            const bool held = ++received == heldRequest;
            Reply reply;
            if (held && fails) {
                reply = Reply::json(422, {{u"error"_s, u"Held request failed."_s}});
            } else {
                const auto sent = Json::decode<NimboLabAnalyzeRequest>(asked.body);
                NimboLabAnalysisResponse analysis = NimboScreenHarness::fixtureAnswer(sent);
                analysis.generatedAt = held ? heldStamp : laterStamp;
                if (held && otherSubject)
                    analysis.subject.identifier = u"GOOG"_s;
                reply =
                    Reply::text(200, NimboLabAnalysis::encodePretty(analysis), "application/json");
            }
            if (held)
                reply.heldUntil = gate;
            return reply;
        });
    harness.service.route(
        "GET", catalogRoute,
        Reply::text(200, NimboLabFixtures::loadResourceData(NimboLabFixtures::catalogResource)));

    const Action& act = actions()[action];
    QVERIFY2(act, qPrintable(action));
    if (outcome == Outcome::neverSent) {
        gate->release(); // every analysis answers at once
        if (start == Start::liveAapl) {
            clickTab(harness, u"nimboModePicker"_s, u"live_equity"_s);
            harness.settle();
        }
        act(harness);
        harness.settle();
        QCOMPARE(harness.service.requestCount(catalogRoute), 0);
        return;
    }

    // The request that will be on its way, asked for as Analyze (or Ctrl+R) asks.
    if (start == Start::liveAapl) {
        clickTab(harness, u"nimboModePicker"_s, u"live_equity"_s);
        harness.settle();
        auto* field = visible<QLineEdit>(harness, u"nimboSymbolField"_s);
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, u"aapl"_s);
    } else {
        model.setDatasetId(NimboDatasetID::spy20082018Benchmark);
    }
    QCoro::Task<> onItsWay = model.refreshAnalysis();
    QTRY_COMPARE(received, heldRequest); // the service holds it
    QVERIFY(model.isLoading());
    const NimboLabAnalyzeRequest sent =
        Json::decode<NimboLabAnalyzeRequest>(harness.service.requests(analyzeRoute).last().body);
    const QString before = stampShown(harness);
    const qint64 horizonBefore = model.selectedHorizon();

    act(harness);
    const bool busyAfterTheAction = model.isLoading();
    gate->release();
    await(std::move(onItsWay)); // the held outcome has landed, applied or not
    harness.settle();

    const bool heldShown = stampShown(harness) == heldStamp;
    const bool heldFailureShown =
        model.errorBanner() == std::optional<QString>(u"Held request failed."_s);
    if (otherSubject) {
        // Never shown; refused in words where it landed, unsaid where it was dropped.
        QVERIFY2(!heldShown, qPrintable(stampShown(harness)));
        QVERIFY(!model.isLoading());
        const QString said = model.errorBanner().value_or(QString());
        QCOMPARE(said.startsWith(u"The service answered with the analysis of GOOG "_s),
                 outcome == Outcome::applied);
        if (action == u"save") {
            const ResearchArtifactEnvelope saved =
                harness.workspace->savedResearchStore().artifacts().first();
            QCOMPARE(NimboLabAnalysis::decode(saved.responseJSON.toUtf8()).generatedAt, before);
        } else if (action == u"leave and come back") {
            harness.workspace->setActiveDestination(ConsoleDestination::nimboForecast);
            QCoreApplication::processEvents();
            QTRY_VERIFY(visible<ConsoleBannerBar>(harness, u"nimboBanner"_s));
            QCOMPARE(visible<ConsoleBannerBar>(harness, u"nimboBanner"_s)->text(), said);
        }
        return;
    }
    if (outcome == Outcome::applied) {
        QCOMPARE(heldShown, !fails);
        QCOMPARE(heldFailureShown, fails);
    } else {
        QVERIFY2(!heldShown, qPrintable(stampShown(harness)));
        QVERIFY(!heldFailureShown);
    }
    QVERIFY(!model.isLoading());

    // What each action must leave as the user left it.
    if (action == u"symbol edit") {
        QCOMPARE(model.symbolInput(), u"msft"_s);
        QCOMPARE(sent.symbol, std::optional<QString>(u"AAPL"_s));
        QCOMPARE(model.analysisNotice()->text,
                 u"Shown: the analysis asked for AAPL; MSFT in the symbol field has not been "_s
                 u"analysed yet."_s);
        QVERIFY(visible<QWidget>(harness, u"nimboAnalysisNotice"_s));
    } else if (action == u"calibration switch") {
        QVERIFY(sent.useCalibratedIntervals);
        QVERIFY(!model.useCalibratedIntervals());
        QCOMPARE(visible<ConsoleMetricTile>(harness, u"nimboSummaryTile2"_s)->label(),
                 u"Raw 90% Interval"_s);
    } else if (action == u"mode change") {
        QCOMPARE(model.mode(), NimboLabMode::synthetic);
        QCOMPARE(model.analysis().mode, NimboLabMode::synthetic);
        QCOMPARE(stampShown(harness), laterStamp);
        QVERIFY(!model.errorBanner());
    } else if (action == u"dataset change") {
        QCOMPARE(model.datasetId(), NimboDatasetID::goog20042018Benchmark);
        QCOMPARE(model.analysis().subject.identifier, u"GOOG"_s);
    } else if (action == u"horizon change") {
        QCOMPARE(sent.horizonSessions, horizonBefore);
        QCOMPARE(model.selectedHorizon(), 5); // not the horizon the reply was made for
    } else if (action == u"estimator change") {
        QCOMPARE(model.primaryEstimator(), u"ewma"_s);
        QCOMPARE(model.forecastSource().card->method, u"ewma"_s);
    } else if (action == u"import" || action == u"restore") {
        QVERIFY2(!busyAfterTheAction, "the busy state ends with the restore, not with the reply");
        // Nothing is dropped without a word.
        QCOMPARE(model.statusBanner(),
                 std::optional(u"The analysis still on its way was set aside."_s));
        auto* banner = visible<ConsoleBannerBar>(harness, u"nimboBanner"_s);
        QVERIFY(banner);
        QCOMPARE(banner->text(), u"The analysis still on its way was set aside."_s);
        QCOMPARE(model.analysis().subject.identifier, u"GOOG"_s);
        QCOMPARE(model.selectedHorizon(), 5);
        QCOMPARE(model.primaryEstimator(), u"ewma"_s);
        QVERIFY(!model.errorBanner());
        if (action == u"import")
            QCOMPARE(harness.workspace->savedResearchStore().artifacts().first().title,
                     googSnapshot().title);
    } else if (action == u"connect") {
        // The laboratory has no Connect: its service is the console's, fixed at start.
        for (QAbstractButton* button : harness.view->findChildren<QAbstractButton*>())
            QVERIFY2(!button->text().contains(u"Connect"_s), qPrintable(button->text()));
    } else if (action == u"same request again") {
        QCOMPARE(harness.service.requestCount(analyzeRoute), 2);
        QCOMPARE(stampShown(harness), laterStamp);
        QVERIFY(!model.errorBanner());
    } else if (action == u"save") {
        // The snapshot holds what was on screen when it was saved, with the request that
        // produced it, not the one still on its way.
        const ResearchArtifactEnvelope saved =
            harness.workspace->savedResearchStore().artifacts().first();
        QVERIFY2(saved.title.startsWith(u"Nimbo PANEL242 "_s), qPrintable(saved.title));
        QCOMPARE(Json::decode<NimboLabAnalyzeRequest>(saved.parametersJSON.toUtf8()).datasetId,
                 NimboDatasetID::panel242Benchmark);
        QCOMPARE(NimboLabAnalysis::decode(saved.responseJSON.toUtf8()).generatedAt, before);
    } else if (action == u"export") {
        // The file holds what was on screen when it was written.
        QFile file(exportFolder().filePath(u"during.json"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(NimboLabAnalysis::decode(file.readAll()).generatedAt, before);
    } else if (action == u"leave and come back") {
        harness.workspace->setActiveDestination(ConsoleDestination::nimboForecast);
        QCoreApplication::processEvents();
        QTRY_VERIFY(visible<QWidget>(harness, u"nimboForecastLaboratoryRoot"_s));
        QVERIFY(!visible<QWidget>(harness, u"nimboBusyIndicator"_s));
        auto* banner = visible<ConsoleBannerBar>(harness, u"nimboBanner"_s);
        QCOMPARE(banner != nullptr, fails);
        if (banner)
            QCOMPARE(banner->text(), u"Held request failed."_s);
    }
}

// What an analysis says it is for (its mode and subject) against what was asked: a service's own
// spelling of the subject lands; another subject, mode or dataset's series is refused with its
// reason, the analysis on screen stays, and a snapshot then still says what its figures are for.
void tst_NimboRequestsInFlight::aReplyIsJudgedByWhatItSaysItAnswers_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("echoedMode"); // a mode's raw value; empty: the mode asked for
    QTest::addColumn<QString>("echoedSubject");
    QTest::addColumn<QString>("refusal"); // the error banner; empty: the reply is shown

    const QString kept = u" The analysis on screen was kept."_s;
    QTest::newRow("live AAPL answered as aapl")
        << Start::liveAapl << QString() << u"aapl"_s << QString();
    QTest::newRow("live AAPL answered with GOOG's analysis")
        << Start::liveAapl << QString() << u"GOOG"_s
        << u"The service answered with the analysis of GOOG (Live Equity), not of AAPL (Live "_s
           u"Equity) as asked."_s + kept;
    // A subject a page long is quoted short: the sentence goes on to say what was asked.
    QTest::newRow("live AAPL answered with a subject a page long")
        << Start::liveAapl << QString() << u"<b>BOLD</b>"_s + QString(3000, u'S')
        << u"The service answered with the analysis of <b>BOLD</b>"_s + QString(29, u'S') +
               u"\u2026 (Live Equity), not of AAPL (Live Equity) as asked."_s + kept;
    QTest::newRow("live AAPL answered in benchmark mode")
        << Start::liveAapl << u"benchmark"_s << u"AAPL"_s
        << u"The service answered with the analysis of AAPL (242-Origin Benchmark), not of "_s
           u"AAPL (Live Equity) as asked."_s +
               kept;
    QTest::newRow("SPY dataset answered as spy")
        << Start::benchmarkSpy << QString() << u"spy"_s << QString();
    QTest::newRow("SPY dataset under a name of the service's own")
        << Start::benchmarkSpy << QString() << u"SPY_2008_2018"_s << QString();
    QTest::newRow("SPY dataset answered with the GOOG series")
        << Start::benchmarkSpy << QString() << u"goog"_s
        << u"The service answered with the analysis of goog (242-Origin Benchmark), not of SPY "_s
           u"(94 Origins) as asked."_s +
               kept;
    QTest::newRow("SPY dataset answered in synthetic mode")
        << Start::benchmarkSpy << u"synthetic"_s << u"SPY"_s
        << u"The service answered with the analysis of SPY (Synthetic Lab), not of SPY (94 "_s
           u"Origins) as asked."_s +
               kept;
}

void tst_NimboRequestsInFlight::aReplyIsJudgedByWhatItSaysItAnswers()
{
    QFETCH(Start, start);
    QFETCH(QString, echoedMode);
    QFETCH(QString, echoedSubject);
    QFETCH(QString, refusal);

    NimboScreenHarness harness;
    NimboLabViewModel& model = harness.viewModel();
    // The request of the row is answered with the row's echo; any other as asked.
    harness.service.routeHandler(
        "POST", analyzeRoute, [=](const FakeResearchService::Request& asked) {
            const auto sent = Json::decode<NimboLabAnalyzeRequest>(asked.body);
            NimboLabAnalysisResponse analysis = NimboScreenHarness::fixtureAnswer(sent);
            const bool theRowsRequest = sent.symbol == std::optional(u"AAPL"_s) ||
                                        sent.datasetId == NimboDatasetID::spy20082018Benchmark;
            if (theRowsRequest) {
                analysis.generatedAt = heldStamp;
                analysis.subject.identifier = echoedSubject;
                if (!echoedMode.isEmpty())
                    analysis.mode = *NimboLabModes::fromRawValue(echoedMode);
            }
            return Reply::text(200, NimboLabAnalysis::encodePretty(analysis), "application/json");
        });
    if (start == Start::liveAapl) {
        clickTab(harness, u"nimboModePicker"_s, u"live_equity"_s);
        harness.settle();
        auto* field = visible<QLineEdit>(harness, u"nimboSymbolField"_s);
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, u"aapl"_s);
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        auto* picker = visible<QComboBox>(harness, u"nimboDatasetPicker"_s);
        QVERIFY(picker);
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Down);   // Panel 242 to GOOG to SPY
        QTest::keyClick(picker, Qt::Key_Return); // and chosen
    }
    harness.settle();
    QTRY_VERIFY(harness.service.requestCount(analyzeRoute) >= 1);
    harness.settle();

    const NimboLabAnalysisResponse& shown = model.analysis();
    auto* banner = visible<ConsoleBannerBar>(harness, u"nimboBanner"_s);
    if (refusal.isEmpty()) {
        QCOMPARE(shown.generatedAt, heldStamp);
        QCOMPARE(shown.subject.identifier, echoedSubject);
        QVERIFY2(!model.errorBanner(), qPrintable(model.errorBanner().value_or(QString())));
    } else {
        QVERIFY2(shown.generatedAt != heldStamp, "the refused analysis is not shown");
        QCOMPARE(model.errorBanner(), std::optional(refusal));
        QVERIFY(banner);
        QCOMPARE(banner->text(), refusal);
    }
    // Whatever is shown, the snapshot's title and parameters are of the figures it holds.
    harness.workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(harness.workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved =
        harness.workspace->savedResearchStore().artifacts().first();
    const auto parameters = Json::decode<NimboLabAnalyzeRequest>(saved.parametersJSON.toUtf8());
    const NimboLabAnalysisResponse sealed = NimboLabAnalysis::decode(saved.responseJSON.toUtf8());
    QCOMPARE(sealed, shown);
    QVERIFY2(saved.title.startsWith(u"Nimbo "_s + shown.subject.identifier + u" \u00b7"_s),
             qPrintable(saved.title));
    const std::optional<QString> sealedPair = NimboAnalysisEcho::mismatch(sealed, parameters);
    QVERIFY2(!sealedPair, qPrintable(sealedPair.value_or(QString())));
}

// While a mode or dataset switch is on its way the strip already names the new series; the
// figures under it say they are the previous result, of their own series, and the tile's labels
// are still theirs. When the analysis comes, the figures, their labels and the strip agree.
void tst_NimboRequestsInFlight::aSwitchOnItsWayLabelsTheFiguresAsThePreviousResult_data()
{
    QTest::addColumn<QString>("from"); // "panel": the opening analysis; else a mode's raw value
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("onItsWay");

    QTest::newRow("synthetic to benchmark")
        << u"synthetic"_s << u"nimboModePicker"_s << u"benchmark"_s << u"Panel 242 (GOOG + SPY)"_s;
    QTest::newRow("benchmark to synthetic")
        << u"panel"_s << u"nimboModePicker"_s << u"synthetic"_s << u"Synthetic Multi-Regime"_s;
    QTest::newRow("another dataset")
        << u"panel"_s << u"nimboDatasetPicker"_s << u"GOOG"_s << u"GOOG (148 Origins)"_s;
}

void tst_NimboRequestsInFlight::aSwitchOnItsWayLabelsTheFiguresAsThePreviousResult()
{
    QFETCH(QString, from);
    QFETCH(QString, picker);
    QFETCH(QString, choice);
    QFETCH(QString, onItsWay);

    NimboScreenHarness harness;
    NimboLabViewModel& model = harness.viewModel();
    if (from != u"panel") {
        clickTab(harness, u"nimboModePicker"_s, from);
        harness.settle();
    }
    const auto gate = std::make_shared<ReplyGate>();
    harness.service.routeHandler(
        "POST", analyzeRoute, [gate](const FakeResearchService::Request& asked) {
            Reply reply =
                Reply::text(200,
                            NimboLabAnalysis::encodePretty(NimboScreenHarness::fixtureAnswer(
                                Json::decode<NimboLabAnalyzeRequest>(asked.body))),
                            "application/json");
            reply.heldUntil = gate;
            return reply;
        });
    const NimboLabAnalysisResponse before = model.analysis();
    const auto tileDetail = [&harness] {
        return visible<ConsoleMetricTile>(harness, u"nimboSummaryTile1"_s)->detail();
    };
    const QString detailBefore = tileDetail();
    QVERIFY2(detailBefore.contains(before.resolvedMethod), qPrintable(detailBefore));

    if (picker == u"nimboModePicker") {
        clickTab(harness, picker, choice);
    } else {
        auto* datasets = visible<QComboBox>(harness, picker);
        QVERIFY(datasets);
        datasets->setFocus();
        QTest::keyClick(datasets, Qt::Key_Down);
        QCOMPARE(datasets->currentText(), onItsWay);
    }
    QTRY_COMPARE(harness.service.requestCount(analyzeRoute), from == u"panel" ? 1 : 2);
    QVERIFY(model.isLoading());
    // The figures are still the previous analysis's, and everything over them says so.
    QCOMPARE(model.analysis(), before);
    QCOMPARE(tileDetail(), detailBefore);
    auto* notice = visible<ConsoleBannerBar>(harness, u"nimboAnalysisNotice"_s);
    QVERIFY(notice);
    const QString previous = u"Previous result: the analysis of "_s + before.subject.identifier +
                             u" ("_s + NimboLabModes::displayName(before.mode) +
                             u") stays on screen until the analysis of "_s + onItsWay +
                             u" arrives."_s;
    QVERIFY2(notice->text().startsWith(previous), qPrintable(notice->text()));

    gate->release();
    harness.settle();
    QVERIFY(model.analysis() != before);
    QVERIFY2(tileDetail().contains(model.analysis().resolvedMethod), qPrintable(tileDetail()));
    const auto after = model.analysisNotice();
    QVERIFY2(!after || !after->text.contains(u"Previous result"_s), qPrintable(after->text));
    QVERIFY(!NimboAnalysisEcho::mismatch(model.analysis(), model.buildCurrentRequest()));
}

QTEST_MAIN(tst_NimboRequestsInFlight)
#include "tst_NimboRequestsInFlight.moc"
