/*
 * Runs a whole ConsoleWorkspace against a loopback service and compares what a laboratory shows
 * before and after a delayed outcome arrives. An InFlightCase holds one laboratory's callbacks, so
 * a single test body can prepare it, save it, start a request, let a winner take the screen and
 * wait out the loser. The second test restores a snapshot, runs one Step and checks whether the
 * notice is still there. The "shown" functions turn screen state into strings, so a change they
 * leave out goes unnoticed. Every row gets a fresh service, transport and workspace from init().
 */
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "PositionAttribution/AttributionDateCodec.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/LoopbackWorkspaceServices.h"
#include "support/ModelerComparisonReplies.h"
#include "support/RenderedLongCall.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// A restore (or the comparative exhibit) takes the screen of a laboratory whose request is still
// on its way; when that request answers late, or fails late, the restored content stays and no
// error covers it. The window's notice of a restore lasts until the laboratory shows something
// of its own or another destination is shown. Every laboratory, against the loopback service.
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reply = FakeResearchService::Reply;

namespace {

// The winner must have taken the screen within this time, or the reply is no longer late and the
// row proves nothing. The wait at the end of the test is derived from it.
constexpr auto late = 400ms;

// Takes the reply by value, so the case's own copy keeps its delay unchanged.
Reply delayed(Reply reply)
{
    reply.delay = late;
    return reply;
}

Reply jsonBody(const QByteArray& body)
{
    return Reply::text(200, body, "application/json");
}

Reply serviceDown()
{
    return Reply::text(503, R"({"detail": "Service temporarily unavailable"})", "application/json");
}

// The pointer is dereferenced without a test, so Lab must be a laboratory this workspace has. The
// reference belongs to the workspace and must not be kept past cleanup().
template <class Lab> auto& viewModelOf(ConsoleWorkspace& workspace)
{
    return workspace.laboratory<Lab>()->viewModel();
}

// ---- Forecast

const QString analyzePath = QStringLiteral("/api/nimbo/lab/analyze");

// Only the subject and the horizon are compared. A late analysis that agrees in both with the one
// on screen would pass unseen, so a reply used here should differ in at least one.
QString forecastShown(ConsoleWorkspace& workspace)
{
    const NimboLabViewModel& forecast = viewModelOf<NimboForecastLaboratory>(workspace);
    return forecast.analysis().subject.identifier + u'/' +
           QString::number(forecast.selectedHorizon());
}

// ---- Comparative

using ComparativeClient = URLSessionComparativeValuationClient;

// Decodes the exhibit anew on each call, so a caller may alter its copy without touching what
// others get.
ComparativeValuationResponseDTO exhibitResponse()
{
    return ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
        ComparativeValuationViewModel::compiledReferenceExhibit());
}

// A live valuation that is not the exhibit, as the late reply of a valuation.
Reply lateValuation()
{
    ComparativeValuationResponseDTO response = exhibitResponse();
    response.artifact.request.symbol = QStringLiteral("LATE");
    // 64 characters is the length of a SHA-256 digest in hexadecimal, so the value has the right
    // shape while differing from the exhibit's. The changed symbol is what comparativeShown()
    // would print first.
    response.artifact.inputSha256 = QString(64, u'b');
    return jsonBody(ComparativeJSONCodec::encode(response));
}

// A verdict in full agreement: all three flags set and both output digests equal. The replayed
// artifact is the exhibit itself, so if this reply landed over the exhibit, the "/replayed" suffix
// of comparativeShown() would be the sign of it, not a new artifact.
Reply lateReplayVerdict()
{
    ComparativeReplayResponseDTO verdict;
    verdict.replay.reproduced = true;
    verdict.replay.inputSha256Match = true;
    verdict.replay.outputSha256Match = true;
    verdict.replay.originalOutputSha256 = exhibitResponse().artifact.outputSha256;
    verdict.replay.replayedOutputSha256 = verdict.replay.originalOutputSha256;
    verdict.replay.replayedArtifact = exhibitResponse().artifact;
    return jsonBody(ComparativeJSONCodec::encode(verdict));
}

// Joins the symbol, the artifact's id and two optional marks, for example "LATE/<id>/replayed", or
// "none" without a response. The marks matter: they tell a restored or offline exhibit from the
// same artifact touched by a late replay.
QString comparativeShown(ConsoleWorkspace& workspace)
{
    const ComparativeValuationViewModel& comparative =
        viewModelOf<ComparativeValuationLaboratory>(workspace);
    const auto& response = comparative.currentResponse();
    return (response ? response->artifact.request.symbol + u'/' + response->artifact.id()
                     : QStringLiteral("none")) +
           (comparative.isOfflineReferenceExhibit() ? QStringLiteral("/offline") : QString()) +
           (comparative.lastReplay() ? QStringLiteral("/replayed") : QString());
}

// ---- Position

const QString attributePath = QStringLiteral("/api/v1/research/positions/attribute");
const QString scenariosPath = QStringLiteral("/api/v1/research/positions/scenarios");

// Loaded on first use and kept for the whole run, so the references and presetIds taken from it
// stay valid across rows. Callers use first() and last(), which need a list that is not empty.
const QList<PresetExhibit>& positionExhibits()
{
    static const QList<PresetExhibit> presets = BundledPresetAttributionClient().loadPresets();
    return presets;
}

Reply lateAttribution()
{
    // This is the report of the very preset on screen with one field changed, so the title stays
    // the same and "late" in the kernel's place in positionShown() gives it away.
    PositionEvolutionReport report = positionExhibits().first().report;
    report.kernelVersion = QStringLiteral("late");
    return jsonBody(AttributionDateCodec::encodeCompact(report));
}

// Dereferences the last exhibit's scenario report without a test, so that exhibit must have one.
// The first exhibit is the one the cases put on screen.
Reply lateScenarios()
{
    // Another position's analysis: it must not land on the restored one.
    return jsonBody(AttributionDateCodec::encodeCompact(*positionExhibits().last().scenarioReport));
}

// The position, its figures with their source badge, its scenarios and its status banner.
QString positionShown(ConsoleWorkspace& workspace)
{
    const PositionWorkspaceViewModel& position =
        viewModelOf<PositionAttributionLaboratory>(workspace);
    // The whole report is reduced to a hash of its encoding, which keeps a failed comparison
    // readable. The number is only compared with others made in the same run. The banner is put
    // last on purpose: the endpoint row below appends its text to an earlier result.
    const auto& scenarios = position.scenarioReport();
    return PositionWorkspaceViewModel::positionTitle(position.request()) + u'/' +
           (position.report() ? position.report()->kernelVersion : QStringLiteral("none")) + u'/' +
           position.sourceStatus().label + u'/' +
           (scenarios ? QString::number(qHash(AttributionDateCodec::encodeCompact(*scenarios)))
                      : QStringLiteral("no scenarios")) +
           u'/' + position.statusBanner().value_or(QString());
}

// ---- Modeler

const QString renderPath = QStringLiteral("/api/modeler/generate");
const QString comparePath = QStringLiteral("/api/modeler/compare");

// A surface the service renders late: other than every preset of the modeler.
Reply lateSurface()
{
    return Reply::json(renderedLongCall(QStringLiteral("Late")));
}

Reply lateComparison()
{
    return Reply::json(fullComparison(1234.5));
}

// The inputs are compared as complete JSON, so a change in any encoded field shows, not just in
// the strategy's name. The output's title and the origin of the comparison tell whether a service
// result has landed.
QString modelerShown(ConsoleWorkspace& workspace)
{
    const NativeModelerViewModel& modeler = viewModelOf<ModelerLaboratory>(workspace);
    const auto& comparison = modeler.comparisonReport();
    return QString::fromUtf8(Json::encodePretty(modeler.inputs())) + u'/' +
           (modeler.authoritativeOutput() ? modeler.authoritativeOutput()->title
                                          : QStringLiteral("local")) +
           u'/' +
           (comparison && comparison->isServerVerified ? QStringLiteral("server comparison")
                                                       : QStringLiteral("local comparison"));
}

// ---- One laboratory with one kind of request in flight

struct InFlightCase
{
    // The laboratory that is made active before saving, and so the one the restore goes back to.
    ConsoleDestination destination;
    // What the laboratory shows before it is saved (nothing: its opening state).
    std::function<void(ConsoleWorkspace&)> prepare;
    QByteArray method;
    QString path;
    // Stored without a delay; the test wraps it in delayed() when it sets the route.
    Reply lateReply;
    // Starts the request and returns at once.
    std::function<void(ConsoleWorkspace&)> start;
    std::function<QString(ConsoleWorkspace&)> shown;
    // The error the laboratory's screen would show.
    std::function<std::optional<QString>(ConsoleWorkspace&)> error;
    // The test waits for this to turn false, so it must do so after a failure as well as after a
    // reply.
    std::function<bool(ConsoleWorkspace&)> busy;
    // A laboratory that waits for no superseded request: busy ends the moment the winner comes,
    // and `arrived` tells when the late outcome has come, since busy no longer does.
    bool idleOnceSuperseded = false;
    // Left empty where nothing reports the arrival; the test then relies on busy and on the
    // elapsed time.
    std::function<bool(ConsoleWorkspace&)> arrived;
};

// Sets no prepare, so the laboratory's opening state is what gets saved and restored. The two
// outcomes need different ways of starting the request, since only one of the modes lets a failure
// through.
InFlightCase forecastCase(bool fails)
{
    InFlightCase c;
    c.destination = ConsoleDestination::nimboForecast;
    c.method = "POST";
    c.path = analyzePath;
    // A benchmark request stands a fixture in for a failure; a live equity's fails.
    c.lateReply =
        fails ? serviceDown()
              : jsonBody(NimboLabFixtures::loadResourceData(NimboLabFixtures::spy94Resource));
    c.start = [fails](ConsoleWorkspace& workspace) {
        NimboLabViewModel& forecast = viewModelOf<NimboForecastLaboratory>(workspace);
        if (fails)
            forecast.selectMode(NimboLabMode::liveEquity);
        else
            forecast.selectDataset(NimboDatasetID::spy20082018Benchmark);
    };
    c.shown = forecastShown;
    c.error = [](ConsoleWorkspace& workspace) {
        return viewModelOf<NimboForecastLaboratory>(workspace).errorBanner();
    };
    c.busy = [](ConsoleWorkspace& workspace) {
        return viewModelOf<NimboForecastLaboratory>(workspace).isLoading();
    };
    return c;
}

// Any kind other than "valuation" and "replay" selects the catalogue, and that branch ignores
// `fails`: its reply is a failure in either case. Loading the exhibit first gives the replay a
// current artifact to send, and gives the save something to store.
InFlightCase comparativeCase(const QString& kind, bool fails)
{
    InFlightCase c;
    c.destination = ConsoleDestination::comparativeValuation;
    c.prepare = [](ConsoleWorkspace& workspace) {
        viewModelOf<ComparativeValuationLaboratory>(workspace).loadOfflineReferenceExhibit();
    };
    c.shown = comparativeShown;
    c.error = [](ConsoleWorkspace& workspace) {
        return viewModelOf<ComparativeValuationLaboratory>(workspace).displayedError();
    };
    c.busy = [](ConsoleWorkspace& workspace) {
        return viewModelOf<ComparativeValuationLaboratory>(workspace).isLoading();
    };
    if (kind == QLatin1String("valuation")) {
        c.method = "POST";
        c.path = ComparativeClient::valuationPath;
        c.lateReply = fails ? serviceDown() : lateValuation();
        c.start = [](ConsoleWorkspace& workspace) {
            viewModelOf<ComparativeValuationLaboratory>(workspace).evaluate();
        };
    } else if (kind == QLatin1String("replay")) {
        c.method = "POST";
        c.path = ComparativeClient::replayPath;
        c.lateReply = fails ? serviceDown() : lateReplayVerdict();
        c.start = [](ConsoleWorkspace& workspace) {
            viewModelOf<ComparativeValuationLaboratory>(workspace).replayCurrentArtifact();
        };
    } else {
        // The screen's arrival asks for the catalogue; only its failure can matter here.
        c.method = "GET";
        c.path = ComparativeClient::capabilitiesPath;
        c.lateReply = serviceDown();
        c.start = [](ConsoleWorkspace& workspace) {
            viewModelOf<ComparativeValuationLaboratory>(workspace).fillOnArrival();
        };
        // No busy flag for the catalogue: its failure has arrived once it is told calmly.
        c.busy = [](ConsoleWorkspace& workspace) {
            // Inverted on purpose: the laboratory counts as busy until a status text exists, so
            // the shared wait for "not busy" becomes a wait for the catalogue's failure.
            return !viewModelOf<ComparativeValuationLaboratory>(workspace).statusDetail();
        };
    }
    return c;
}

// Any kind other than "attribution" means the scenarios alone. Both start functions keep the task
// they get back, because here the end of the request can no longer be read from the busy flag.
InFlightCase positionCase(const QString& kind, bool fails)
{
    InFlightCase c;
    c.destination = ConsoleDestination::positionAttribution;
    c.idleOnceSuperseded = true;
    // The request's own task: it ends once the late outcome has come and was dropped.
    auto request = std::make_shared<std::optional<QCoro::Task<>>>();
    // The slot is empty until start has run, so that is tested before the task is asked.
    c.arrived = [request](ConsoleWorkspace&) { return *request && (*request)->isReady(); };
    c.prepare = [](ConsoleWorkspace& workspace) {
        viewModelOf<PositionAttributionLaboratory>(workspace).selectPreset(
            positionExhibits().first().presetId);
    };
    c.method = "POST";
    c.shown = positionShown;
    c.error = [](ConsoleWorkspace& workspace) {
        return viewModelOf<PositionAttributionLaboratory>(workspace).errorMessage();
    };
    c.busy = [](ConsoleWorkspace& workspace) {
        return viewModelOf<PositionAttributionLaboratory>(workspace).isLoading();
    };
    if (kind == QLatin1String("attribution")) {
        c.path = attributePath;
        c.lateReply = fails ? serviceDown() : lateAttribution();
        c.start = [request](ConsoleWorkspace& workspace) {
            *request = viewModelOf<PositionAttributionLaboratory>(workspace).evaluatePosition();
        };
    } else {
        c.path = scenariosPath;
        c.lateReply = fails ? serviceDown() : lateScenarios();
        c.start = [request](ConsoleWorkspace& workspace) {
            *request = viewModelOf<PositionAttributionLaboratory>(workspace).refreshScenariosOnly();
        };
    }
    return c;
}

// Any kind other than "render" means the comparison. The second preset is applied before saving
// and the hand-off opens the third, so the winner's inputs can be told from those that were on
// screen when the request left.
InFlightCase modelerCase(const QString& kind, bool fails)
{
    InFlightCase c;
    c.destination = ConsoleDestination::modeler;
    c.prepare = [](ConsoleWorkspace& workspace) {
        viewModelOf<ModelerLaboratory>(workspace).applyPreset(ModelerPresets::all().at(1));
    };
    c.method = "POST";
    c.shown = modelerShown;
    c.error = [](ConsoleWorkspace& workspace) {
        return viewModelOf<ModelerLaboratory>(workspace).errorBanner();
    };
    c.busy = [](ConsoleWorkspace& workspace) {
        return viewModelOf<ModelerLaboratory>(workspace).isLoading();
    };
    // No `arrived` is set for the modeler, so a late outcome is waited for by the clock alone.
    c.idleOnceSuperseded = true;
    if (kind == QLatin1String("render")) {
        c.path = renderPath;
        c.lateReply = fails ? serviceDown() : lateSurface();
        c.start = [](ConsoleWorkspace& workspace) {
            viewModelOf<ModelerLaboratory>(workspace).renderAuthoritativeSurface();
        };
    } else {
        c.path = comparePath;
        c.lateReply = fails ? serviceDown() : lateComparison();
        c.start = [](ConsoleWorkspace& workspace) {
            viewModelOf<ModelerLaboratory>(workspace).compareWithServer();
        };
    }
    return c;
}

// ---- What follows a restore

using Step = std::function<void(ConsoleWorkspace&, FakeResearchService&)>;

// What a laboratory shows before it is saved and restored.
Step preparedFor(ConsoleDestination destination)
{
    switch (destination) {
    case ConsoleDestination::comparativeValuation:
        return [](ConsoleWorkspace& workspace, FakeResearchService&) {
            viewModelOf<ComparativeValuationLaboratory>(workspace).loadOfflineReferenceExhibit();
        };
    case ConsoleDestination::positionAttribution:
        return [](ConsoleWorkspace& workspace, FakeResearchService&) {
            viewModelOf<PositionAttributionLaboratory>(workspace).selectPreset(
                positionExhibits().first().presetId);
        };
    case ConsoleDestination::modeler:
        return [](ConsoleWorkspace& workspace, FakeResearchService&) {
            viewModelOf<ModelerLaboratory>(workspace).applyPreset(ModelerPresets::all().at(1));
        };
    case ConsoleDestination::intelligence:
        return [](ConsoleWorkspace& workspace, FakeResearchService& service) {
            // The route stays in place after the first answer. The later "a new answer" row sends
            // a second question without setting a route and relies on this one.
            service.route("POST", QStringLiteral("/api/intelligence/chat"),
                          Reply::json({{QStringLiteral("answer"), QStringLiteral("ok")}}));
            NativeIntelligenceViewModel& assistant = viewModelOf<IntelligenceLaboratory>(workspace);
            assistant.setDraft(QStringLiteral("What does a bull call spread cost?"));
            // Waits for the answer, so the exchange is complete before it is saved.
            await(assistant.send());
        };
    // An empty Step means that nothing needs preparing. Calling it would throw, so the caller
    // tests it first.
    default:
        return {};
    }
}

} // namespace

// The test columns hold these types as QVariant, which needs them declared as metatypes.
Q_DECLARE_METATYPE(InFlightCase)
Q_DECLARE_METATYPE(ConsoleDestination)
Q_DECLARE_METATYPE(Step)

class tst_RestoreOverRepliesInFlight : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lateRepliesNeverReplaceARestoreOrTheExhibit_data();
    void lateRepliesNeverReplaceARestoreOrTheExhibit();
    void restoreNoticeLastsUntilTheLaboratoryMovesOn_data();
    void restoreNoticeLastsUntilTheLaboratoryMovesOn();

private:
    // Saves what the laboratory at `destination` shows, as the drawer would find it.
    ResearchArtifactEnvelope saveSnapshotOf(ConsoleDestination destination);
    // The drawer's restore: from the vault, onto the laboratory's screen.
    void restore(const ResearchArtifactEnvelope& envelope);

    // One folder serves all rows, which is why cleanup() has to remove the files by name. Members
    // are destroyed from the last to the first, so the workspace would still go before the
    // transport and the service it uses.
    QTemporaryDir m_folder;
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<ConsoleWorkspace> m_workspace;
};

void tst_RestoreOverRepliesInFlight::init()
{
    // The service must be up before anything else is built, because the workspace's services and
    // the comparative address below are made from it.
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->start());
    // Answers the account's session request as signed out, with no identities and an empty
    // watchlist, so no row depends on an account.
    m_service->route("GET", QStringLiteral("/api/auth/session"),
                     Reply::json({{QStringLiteral("authenticated"), false},
                                  {QStringLiteral("email_is_private_relay"), false},
                                  {QStringLiteral("identities"), QJsonArray()},
                                  {QStringLiteral("watchlist"), QJsonArray()}}));
    m_transport = std::make_unique<HttpTransport>();
    ConsoleWorkspace::Services services =
        loopbackWorkspaceServices(*m_service, *m_transport, m_folder.path());
    // Settings go to a file in the temporary folder, so a run neither reads nor changes those of
    // the person running it.
    services.userDefaults = std::make_shared<QSettings>(
        m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
    // The comparative laboratory is pointed at the loopback service by its own address setting, in
    // addition to the services passed in above.
    viewModelOf<ComparativeValuationLaboratory>(*m_workspace)
        .setCustomBaseURLString(m_service->baseUrl());
}

// The workspace goes first, while the transport and the service it was built on still exist. What
// outlives these objects is removed by hand: the environment variable and the two files, which the
// next row would otherwise inherit.
void tst_RestoreOverRepliesInFlight::cleanup()
{
    m_workspace.reset();
    qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    m_transport.reset();
    m_service.reset();
    QFile::remove(m_folder.filePath(QStringLiteral("library.json")));
    QFile::remove(m_folder.filePath(QStringLiteral("settings.ini")));
}

// Makes the laboratory active before saving, since the save acts on the active one. It then waits
// until the library file is written, and returns the first artifact in the store. The library
// starts without a file in each row, so that is the one just saved.
ResearchArtifactEnvelope
tst_RestoreOverRepliesInFlight::saveSnapshotOf(ConsoleDestination destination)
{
    m_workspace->setActiveDestination(destination);
    m_workspace->saveActiveLaboratorySnapshot();
    // The QVERIFY macros contain a bare return and cannot be used in a function that returns a
    // value. qFail only records the failure, so the function goes on.
    if (!VaultWrites::settle(m_workspace->savedResearchStore()))
        QTest::qFail("the library file was not written", __FILE__, __LINE__);
    // value(0) gives an empty envelope instead of reading past the end when nothing was saved.
    return m_workspace->savedResearchStore().artifacts().value(0);
}

// Shows the saved research first, as a user would have to, and returns only when the restore has
// finished. The event loop turns meanwhile, so the request in flight goes on.
void tst_RestoreOverRepliesInFlight::restore(const ResearchArtifactEnvelope& envelope)
{
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(envelope));
}

void tst_RestoreOverRepliesInFlight::lateRepliesNeverReplaceARestoreOrTheExhibit_data()
{
    QTest::addColumn<InFlightCase>("lab");
    // "restore"; "exhibit": the comparative "Load Reference Exhibit"; "hand-off": the
    // assistant's hand-off of a structure to the modeler; "preset": the position preset on
    // screen chosen again from its list.
    QTest::addColumn<QString>("winner");

    const QString restore = QStringLiteral("restore");
    const QString exhibit = QStringLiteral("exhibit");
    // Every pair of request and winner runs twice, once with a reply that would replace the
    // content and once with a 503 that would raise an error.
    for (const bool fails : {false, true}) {
        const QString outcome =
            fails ? QStringLiteral(", late failure") : QStringLiteral(", late reply");
        QTest::newRow(qPrintable(u"forecast analysis, restore"_s + outcome))
            << forecastCase(fails) << restore;
        QTest::newRow(qPrintable(u"comparative valuation, restore"_s + outcome))
            << comparativeCase(QStringLiteral("valuation"), fails) << restore;
        QTest::newRow(qPrintable(u"comparative valuation, exhibit load"_s + outcome))
            << comparativeCase(QStringLiteral("valuation"), fails) << exhibit;
        QTest::newRow(qPrintable(u"comparative replay, restore"_s + outcome))
            << comparativeCase(QStringLiteral("replay"), fails) << restore;
        QTest::newRow(qPrintable(u"comparative replay, exhibit load"_s + outcome))
            << comparativeCase(QStringLiteral("replay"), fails) << exhibit;
        QTest::newRow(qPrintable(u"position attribution, restore"_s + outcome))
            << positionCase(QStringLiteral("attribution"), fails) << restore;
        QTest::newRow(qPrintable(u"position scenarios, restore"_s + outcome))
            << positionCase(QStringLiteral("scenarios"), fails) << restore;
        QTest::newRow(qPrintable(u"position recompute, the same preset chosen"_s + outcome))
            << positionCase(QStringLiteral("attribution"), fails) << QStringLiteral("preset");
        QTest::newRow(qPrintable(u"position scenarios, the same preset chosen"_s + outcome))
            << positionCase(QStringLiteral("scenarios"), fails) << QStringLiteral("preset");
        QTest::newRow(qPrintable(u"modeler render, restore"_s + outcome))
            << modelerCase(QStringLiteral("render"), fails) << restore;
        QTest::newRow(qPrintable(u"modeler comparison, restore"_s + outcome))
            << modelerCase(QStringLiteral("compare"), fails) << restore;
        QTest::newRow(qPrintable(u"modeler render, assistant hand-off"_s + outcome))
            << modelerCase(QStringLiteral("render"), fails) << QStringLiteral("hand-off");
        QTest::newRow(qPrintable(u"modeler comparison, assistant hand-off"_s + outcome))
            << modelerCase(QStringLiteral("compare"), fails) << QStringLiteral("hand-off");
    }
    // Stands outside the loop because its case has a failing reply only.
    QTest::newRow("comparative catalogue on arrival, restore, late failure")
        << comparativeCase(QStringLiteral("catalogue"), true) << restore;
}

void tst_RestoreOverRepliesInFlight::lateRepliesNeverReplaceARestoreOrTheExhibit()
{
    QFETCH(InFlightCase, lab);
    QFETCH(QString, winner);
    if (lab.prepare)
        lab.prepare(*m_workspace);
    // Saved before the request starts, so the snapshot holds the prepared state and nothing of the
    // request.
    const ResearchArtifactEnvelope saved = saveSnapshotOf(lab.destination);

    // The delayed route is set after preparing and saving, so that only the request under test can
    // meet it.
    m_service->route(lab.method, lab.path, delayed(lab.lateReply));
    lab.start(*m_workspace);
    // Without this wait the winner could act before the request has left, and there would be
    // nothing in flight to supersede. The count is exact: preparing and saving must not have asked
    // for the same path.
    QTRY_COMPARE(m_service->requestCount(lab.path), 1); // on its way
    QElapsedTimer sinceReceived;
    // Started once the service has the request, so 500 ms on this clock cover the whole 400 ms
    // delay.
    sinceReceived.start();

    if (winner == QLatin1String("restore"))
        restore(saved);
    else if (winner == QLatin1String("hand-off"))
        m_workspace->openModeler(ModelerPresets::all().at(2).inputs, std::nullopt, std::nullopt);
    else if (winner == QLatin1String("preset"))
        viewModelOf<PositionAttributionLaboratory>(*m_workspace)
            .selectPreset(positionExhibits().first().presetId);
    else
        viewModelOf<ComparativeValuationLaboratory>(*m_workspace).loadOfflineReferenceExhibit();
    // The reference is taken after the winner, not before the request, because a hand-off or an
    // exhibit changes the screen by itself.
    const QString shownAfterTheWinner = lab.shown(*m_workspace);
    QVERIFY(!lab.error(*m_workspace));
    // Checked at once, before any waiting: later on the request may have ended by itself, and a
    // laboratory that wrongly stayed busy would look the same as one that did not.
    if (lab.idleOnceSuperseded)
        QVERIFY2(!lab.busy(*m_workspace), "a superseded request holds the laboratory busy");
    // Counted after the winner, so requests the winner sent up to here are not held against the
    // dropped reply.
    const qsizetype sentBeforeTheLateOutcome = m_service->requests().size();

    // The late outcome has arrived: where the laboratory tells it, when it does; elsewhere after
    // the service's delay, counted from before the request was seen there, whether or not the
    // laboratory still waits for it.
    if (lab.arrived)
        QTRY_VERIFY_WITH_TIMEOUT(lab.arrived(*m_workspace), 5000);
    // Laboratories that wait for a superseded request end it here. For those already idle it
    // passes at once, and the waits below do the work.
    QTRY_VERIFY_WITH_TIMEOUT(!lab.busy(*m_workspace), 5000);
    // Waits only for what is left of 500 ms: with 120 ms gone it waits 380, with 600 gone it waits
    // 0, since max() stops a negative time. The 50 ms after it let the loop deliver whatever has
    // just come in.
    QTest::qWait(int(std::max<qint64>(0, (late + 100ms).count() - sinceReceived.elapsed())));
    QTest::qWait(50);
    QCOMPARE(lab.shown(*m_workspace), shownAfterTheWinner);
    QCOMPARE(lab.error(*m_workspace), std::nullopt);
    QVERIFY(!lab.busy(*m_workspace));
    // A dropped reply asks nothing further (no scenario analysis after a dropped attribution).
    QCOMPARE(m_service->requests().size(), sentBeforeTheLateOutcome);
    // The notice must outlive the late outcome too. The other winners restore nothing, so there is
    // no title to expect.
    if (winner == QLatin1String("restore"))
        QCOMPARE(m_workspace->notice().value_or(QString()),
                 QStringLiteral("Restored snapshot: ") + saved.title);
}

void tst_RestoreOverRepliesInFlight::restoreNoticeLastsUntilTheLaboratoryMovesOn_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    // What happens after the restore, and whether the notice of the restore goes with it.
    QTest::addColumn<Step>("then");
    QTest::addColumn<bool>("noticeGoes");

    // Captures nothing, so each Step can hold a copy and use it after this function has returned.
    const auto forecast = [](ConsoleWorkspace& workspace) -> NimboLabViewModel& {
        return viewModelOf<NimboForecastLaboratory>(workspace);
    };
    QTest::newRow("forecast: a later analysis")
        << ConsoleDestination::nimboForecast
        << Step([forecast](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", analyzePath,
                             jsonBody(NimboLabFixtures::loadResourceData(
                                 NimboLabFixtures::syntheticRegimeResource)));
               forecast(workspace).setDatasetId(NimboDatasetID::syntheticRegimeDemo);
               forecast(workspace).setMode(NimboLabMode::synthetic);
               await(forecast(workspace).refreshAnalysis());
           })
        << true;
    QTest::newRow("forecast: a failed refresh leaves the restored analysis")
        << ConsoleDestination::nimboForecast
        << Step([forecast](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", analyzePath, serviceDown());
               forecast(workspace).setMode(NimboLabMode::liveEquity);
               await(forecast(workspace).refreshAnalysis());
               // A failed check leaves only the lambda. The row is marked as failed, but the test
               // still goes on to compare the notice.
               QVERIFY(forecast(workspace).errorBanner());
           })
        << false;
    QTest::newRow("forecast: another destination shown")
        << ConsoleDestination::nimboForecast
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               workspace.setActiveDestination(ConsoleDestination::comparativeValuation);
               QVERIFY(!workspace.notice());
               // Coming back must not revive the notice, which is why the row ends on the
               // destination it began with.
               workspace.setActiveDestination(ConsoleDestination::nimboForecast); // not again
           })
        << true;
    // The restored laboratory has not changed, so a result in a laboratory that is not on screen
    // must leave the notice alone.
    QTest::newRow("forecast: another laboratory's result elsewhere")
        << ConsoleDestination::nimboForecast
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               viewModelOf<ComparativeValuationLaboratory>(workspace).loadOfflineReferenceExhibit();
           })
        << false;
    QTest::newRow("comparative: a later valuation")
        << ConsoleDestination::comparativeValuation
        << Step([](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", ComparativeClient::valuationPath, lateValuation());
               await(viewModelOf<ComparativeValuationLaboratory>(workspace).evaluate());
           })
        << true;
    QTest::newRow("comparative: the exhibit loaded")
        << ConsoleDestination::comparativeValuation
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               viewModelOf<ComparativeValuationLaboratory>(workspace).loadOfflineReferenceExhibit();
           })
        << true;
    QTest::newRow("comparative: another destination shown")
        << ConsoleDestination::comparativeValuation
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               workspace.setActiveDestination(ConsoleDestination::nimboForecast);
           })
        << true;
    QTest::newRow("position: a preset chosen")
        << ConsoleDestination::positionAttribution
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               viewModelOf<PositionAttributionLaboratory>(workspace).selectPreset(
                   positionExhibits().last().presetId);
           })
        << true;
    // The edit already makes the position differ from the snapshot, so the notice goes even though
    // no new figures arrive. The next row is the counterpart: choosing the engine already in use
    // changes nothing and keeps it.
    QTest::newRow("position: an edit of the restored position, though its evaluation fails")
        << ConsoleDestination::positionAttribution
        << Step([](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", attributePath, serviceDown());
               PositionWorkspaceViewModel& position =
                   viewModelOf<PositionAttributionLaboratory>(workspace);
               await(position.setPricingEngine(AttributionPricingEngine::crrAmericanV1));
               QVERIFY(position.errorMessage());
           })
        << true;
    QTest::newRow("position: the engine it already has chosen again")
        << ConsoleDestination::positionAttribution
        << Step([](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", attributePath, serviceDown());
               PositionWorkspaceViewModel& position =
                   viewModelOf<PositionAttributionLaboratory>(workspace);
               await(position.setPricingEngine(position.request().pricingEngine));
           })
        << false;
    // The restored position stays, with its figures: connecting re-applies only an exhibit the
    // user chose and left as it came. The status says where the new list went.
    QTest::newRow("position: the endpoint connected")
        << ConsoleDestination::positionAttribution
        << Step([](ConsoleWorkspace& workspace, FakeResearchService& service) {
               // Serves the same exhibits the program bundles, so the size of the list is known
               // without looking at its contents.
               service.route("GET", QStringLiteral("/api/v1/research/positions/presets"),
                             jsonBody(AttributionDateCodec::encodeCompact(PositionPresetsBundle{
                                 QStringLiteral("1.0"), positionExhibits()})));
               PositionWorkspaceViewModel& position =
                   viewModelOf<PositionAttributionLaboratory>(workspace);
               const QString shown = positionShown(workspace);
               QVERIFY(!position.statusBanner());
               await(position.updateEndpoint(service.baseUrl()));
               QCOMPARE(position.presets().size(), positionExhibits().size());
               QCOMPARE(position.figuresSource(), PositionFiguresSource::restoredSnapshot);
               // Works by appending because the banner is the last part of positionShown() and was
               // empty before: the earlier string ends in '/' and the new banner follows it.
               // Title, figures, badge and scenarios must therefore all be unchanged.
               QCOMPARE(positionShown(workspace),
                        shown + QStringLiteral("Connected to ") + service.baseUrl() +
                            QStringLiteral(": its presets are listed under Presets & Shocks, and "
                                           "the restored snapshot stays on screen."));
           })
        << false;
    // Both paths are routed, because an evaluation that is accepted goes on to ask for the
    // scenarios.
    QTest::newRow("position: a later evaluation")
        << ConsoleDestination::positionAttribution
        << Step([](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", attributePath, lateAttribution());
               service.route("POST", scenariosPath, lateScenarios());
               await(viewModelOf<PositionAttributionLaboratory>(workspace).evaluatePosition());
           })
        << true;
    QTest::newRow("modeler: a preset")
        << ConsoleDestination::modeler
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               viewModelOf<ModelerLaboratory>(workspace).applyPreset(ModelerPresets::all().at(2));
           })
        << true;
    // Wraps an action that needs only the view model. The action is captured by value, since the
    // Step runs long after this function's locals are gone.
    const auto modelerStep = [](std::function<void(NativeModelerViewModel&)> action) {
        return Step([action](ConsoleWorkspace& workspace, FakeResearchService&) {
            action(viewModelOf<ModelerLaboratory>(workspace));
        });
    };
    QTest::newRow("modeler: another strategy picked")
        << ConsoleDestination::modeler << modelerStep([](NativeModelerViewModel& modeler) {
               modeler.setStrategyKind(ModelerStrategy::longStraddle);
           })
        << true;
    QTest::newRow("modeler: a field edited")
        << ConsoleDestination::modeler
        << modelerStep([](NativeModelerViewModel& modeler) { modeler.editIvPct(41); }) << true;
    QTest::newRow("modeler: a strike edited")
        << ConsoleDestination::modeler
        << modelerStep([](NativeModelerViewModel& modeler) { modeler.editStrike(0, 190); }) << true;
    QTest::newRow("modeler: an assistant hand-off")
        << ConsoleDestination::modeler
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               workspace.openModeler(ModelerPresets::all().at(2).inputs, std::nullopt,
                                     std::nullopt);
           })
        << true;
    // Scenario B is only the other side of the comparison, not the restored structure, so editing
    // it keeps the notice.
    QTest::newRow("modeler: scenario B edited")
        << ConsoleDestination::modeler
        << modelerStep([](NativeModelerViewModel& modeler) { modeler.editComparisonIvPct(20); })
        << false;
    // A spot of 2e12 is refused, so the inputs stay as restored and so does the notice. Only an
    // edit that takes effect counts as moving on.
    QTest::newRow("modeler: a refused spot")
        << ConsoleDestination::modeler
        << modelerStep([](NativeModelerViewModel& modeler) { modeler.editUnderlying(2e12); })
        << false;
    QTest::newRow("modeler: a rendered surface")
        << ConsoleDestination::modeler
        << Step([](ConsoleWorkspace& workspace, FakeResearchService& service) {
               service.route("POST", renderPath, lateSurface());
               await(viewModelOf<ModelerLaboratory>(workspace).renderAuthoritativeSurface());
           })
        << true;
    QTest::newRow("assistant: a new answer")
        << ConsoleDestination::intelligence
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               NativeIntelligenceViewModel& assistant =
                   viewModelOf<IntelligenceLaboratory>(workspace);
               assistant.setDraft(QStringLiteral("And a bear put spread?"));
               await(assistant.send());
           })
        << true;
    QTest::newRow("assistant: New Session")
        << ConsoleDestination::intelligence
        << Step([](ConsoleWorkspace& workspace, FakeResearchService&) {
               workspace.newIntelligenceSession();
           })
        << true;
}

// Prepares, saves and restores the laboratory, then runs the row's step. Steps await their own
// requests, so the notice can be compared as soon as the step returns.
void tst_RestoreOverRepliesInFlight::restoreNoticeLastsUntilTheLaboratoryMovesOn()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(Step, then);
    QFETCH(bool, noticeGoes);
    // The forecast gets an empty Step and is saved in its opening state.
    if (const Step prepare = preparedFor(destination))
        prepare(*m_workspace, *m_service);
    const ResearchArtifactEnvelope saved = saveSnapshotOf(destination);
    restore(saved);
    const QString restored = QStringLiteral("Restored snapshot: ") + saved.title;
    // Proves that the notice was there to begin with; otherwise the rows that expect it to go
    // would pass without a restore.
    QCOMPARE(m_workspace->notice().value_or(QString()), restored);

    then(*m_workspace, *m_service);
    // An empty string stands for no notice, so both outcomes fit one comparison, and a different
    // notice fails either way.
    QCOMPARE(m_workspace->notice().value_or(QString()), noticeGoes ? QString() : restored);
}

// Starts a full application object rather than the core-only one of QTEST_GUILESS_MAIN, since the
// rows build the whole workspace with its laboratories.
QTEST_MAIN(tst_RestoreOverRepliesInFlight)
#include "tst_RestoreOverRepliesInFlight.moc"
