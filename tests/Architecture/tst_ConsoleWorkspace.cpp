/*
 * Drives a ConsoleWorkspace through its global commands (choosing a destination, save, refresh,
 * restore, opening the modeler, incoming URLs) and through vault imports, against a fake service
 * on the loopback, and checks the notice, the active destination, the vault and the requests that
 * follow. init() builds service, transport and workspace anew for each test and cleanup() takes
 * them down in reverse, because the workspace uses the other two. Saves are started without being
 * awaited, so tests call VaultWrites::settle before they look at the vault or the notice; restores
 * are coroutines that are awaited, and replies from the service are polled for with the QTRY
 * macros. Where something must not happen, a test waits a short fixed time and then checks that
 * nothing did.
 */
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ConsoleLaboratories.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerWorkspaceTab.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/FileImport.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonRecord.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/EventLoopTurns.h"
#include "support/FakeResearchService.h"
#include "support/HeldLibraryFile.h"
#include "support/LoopbackWorkspaceServices.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/RecordingLaboratory.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The data-driven tests carry these types through QVariant, in addColumn and QFETCH. The macro has
// to stand at global scope, outside the anonymous namespace below, and for Response after the enum
// is defined.
Q_DECLARE_METATYPE(ConsoleDestination)
// What a crafted snapshot's response holds.
enum class Response
{
    // The text `{}`: valid JSON with no members, not an empty string. A laboratory that needs a
    // key in the response refuses it by naming the first key it misses.
    empty,
    beyondADouble, // the forecast analysis, its first volatility written 1e400
    // A small object with 1e400 at metrics.legs[1].spot. The number sits in an array element
    // inside an object, so the refusal has to give the whole path to it.
    nestedBeyondADouble,
    // The forecast laboratory's own current analysis, encoded without a change, so a row that uses
    // it belongs with the nimbo_forecast laboratory.
    readable
};
Q_DECLARE_METATYPE(Response)
Q_DECLARE_METATYPE(std::optional<ModelerPerspective>)
Q_DECLARE_METATYPE(ModelerPerspective)
Q_DECLARE_METATYPE(ModelerWorkspaceTab)

using namespace Qt::StringLiterals;

namespace {

// init() gives this path a reply, and the number of requests to it tells whether a command fetched
// the account session.
const QString sessionPath = QStringLiteral("/api/auth/session");
// init() gives this path no reply, so a test that sends a question routes it first.
const QString chatPath = QStringLiteral("/api/intelligence/chat");

// A well-formed session in which nobody is signed in. It also serves as the reply to a ticket
// exchange, where the tests look at what was sent and not at who is signed in afterwards.
QJsonObject anonymousSession()
{
    return QJsonObject{{QStringLiteral("authenticated"), false},
                       {QStringLiteral("email_is_private_relay"), false},
                       {QStringLiteral("identities"), QJsonArray()},
                       {QStringLiteral("watchlist"), QJsonArray()}};
}

// The forecast analysis as its snapshots hold it, with its first volatility written 1e400: JSON
// allows the number, a double cannot hold it. Its digest is right (anyone can compute one).
QString forecastAnalysisBeyondADouble(const NimboLabAnalysisResponse& analysis)
{
    // The pretty form matters here: the pattern below expects a space between the colon and the
    // number.
    QString text = QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis));
    // Group 1 keeps the key, colon and space, and the character class then takes sign, digits,
    // point and exponent up to the next comma or line break. So `"annualized_vol_pct": 18.4,`
    // becomes `"annualized_vol_pct": 1e400,`. The pattern is static so that it is compiled once.
    static const QRegularExpression volatility(u"(\"annualized_vol_pct\": )[-0-9.e+]+"_s);
    // The text must hold at least one volatility written as a number. Without a match
    // capturedStart() is -1 and there is no place to put 1e400, so a renamed key shows up here in
    // a debug build.
    Q_ASSERT(volatility.match(text).hasMatch());
    const QRegularExpressionMatch first = volatility.match(text);
    // match() gives the first occurrence, so later volatilities stay as they are. That is why the
    // import test can expect the path estimators[0].horizons.1 in the refusal.
    text.replace(first.capturedStart(), first.capturedLength(), first.captured(1) + u"1e400"_s);
    return text;
}

// Builds a minimal snapshot whose parameters and response are both `{}`. The laboratory id is
// derivatives_modeler whatever the destination; restoring goes by destination, so an envelope made
// for the assistant is still read, and refused, by the assistant.
ResearchArtifactEnvelope envelopeFor(ConsoleDestination destination, const QString& title)
{
    return ResearchArtifactEnvelope::make(QStringLiteral("derivatives_modeler"), destination, title,
                                          QStringLiteral("subtitle"), QStringLiteral("{}"),
                                          QStringLiteral("{}"), {});
}

} // namespace

// The composition root's dispatch of the global commands, by destination.
class tst_ConsoleWorkspace : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for data-driven
    // tests around each row, so no row sees the notice or the vault of the row before it.
    void init();
    void cleanup();

    void startsOnTheAssistantWithoutNotice();
    void everyLaboratoryOfTheConsoleIsRegisteredAtItsPlace();
    void commandsReachOnlyTheRegisteredLaboratories();
    void saveOnVaultOrAccountOnlyAsksToSwitch_data();
    void saveOnVaultOrAccountOnlyAsksToSwitch();
    void refreshDispatch_data();
    void refreshDispatch();
    void vaultCountFollowsTheLibrarysRead();
    void restoreSwitchesAndSaysWhatHappened_data();
    void restoreSwitchesAndSaysWhatHappened();
    void choosingTheSameDestinationChangesNothing();
    void saveOnTheModelerStoresAndAnnouncesIt();
    void refreshOnTheModelerRendersTheServerSurface();
    void restoredModelerSnapshotIsAnnounced();
    void unreadableModelerSnapshotIsNotClaimedRestored();
    void answeredQuestionRefreshesTheAccountSession();
    void newIntelligenceSessionStartsAFreshConversation();
    void saveAndRestoreOnTheAssistant();
    void unreadableAssistantSnapshotIsNotClaimedRestored();
    void forecastLaboratoryRefreshSaveAndRestore();
    void aSaveThatFailedAndThenSucceededLeavesNoFailure_data();
    void aSaveThatFailedAndThenSucceededLeavesNoFailure();
    void aSavesSuccessLeavesAnotherFailure();
    void importRefusesASnapshotItsLaboratoryCannotRead_data();
    void importRefusesASnapshotItsLaboratoryCannotRead();
    void aFailedRestoreSaysWhyAndEndsTheRestoredNotice();
    void largeSnapshotIsReadOffTheWindowsThread();
    void positionLaboratoryRefreshesSavesAndRestores();
    void comparativeCommandsReachTheLaboratory();
    void openModelerHandsOverWhatIsGiven_data();
    void openModelerHandsOverWhatIsGiven();
    void standInSpotIsSaidWheneverTheModelerIsShown();
    void headerProviderIsEmptyOnceTheIdentityStoreIsGone();
    void noticeCallbackOutlivesTheRootSafely();
    void incomingURLsDuringASignIn_data();
    void incomingURLsDuringASignIn();
    void incomingCallbackWithoutASignInIsIgnored();

private:
    // Runs the event loop for 50 ms. It is for checks that something did not happen: a QTRY macro
    // stops as soon as its condition holds, so it cannot show that an unwanted request stays away.
    void settle() { QTest::qWait(50); }
    // Gives the laboratory at `destination` something to save.
    void prepareToSave(ConsoleDestination destination);
    // What the laboratory at `destination` shows in its error banner.
    std::optional<QString> errorBannerOf(ConsoleDestination destination) const;
    // The view model of the registered laboratory of type Lab.
    template <class Lab> auto& viewModelOf() const
    {
        // Lab must be registered in the current workspace, since the pointer is dereferenced as it
        // comes. The reference belongs to that workspace, so a test that resets or rebuilds
        // m_workspace has to ask for it again.
        return m_workspace->laboratory<Lab>()->viewModel();
    }

    // One folder for the whole run of this test object, shared by the tests. That is why cleanup()
    // has to delete the files the workspace leaves in it.
    QTemporaryDir m_libraryFolder;
    // The order of these three members counts. Members are destroyed in reverse, so the workspace
    // goes before the transport and the service it was built on, even where cleanup() has not
    // reset them.
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<ConsoleWorkspace> m_workspace;
};

// Builds the fixture from the bottom up: the service must be listening and the transport must
// exist before loopbackWorkspaceServices takes references to them. Tests that need other services
// reset m_workspace and repeat the last steps with their own.
void tst_ConsoleWorkspace::init()
{
    m_service = std::make_unique<FakeResearchService>();
    // If this check fails, Qt Test marks the test as failed and does not run its body, so the
    // tests can rely on a running service.
    QVERIFY(m_service->start());
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(anonymousSession()));
    m_transport = std::make_unique<HttpTransport>();
    ConsoleWorkspace::Services services =
        loopbackWorkspaceServices(*m_service, *m_transport, m_libraryFolder.path());
    // Settings go to an INI file in the temporary folder, so a run neither reads nor changes the
    // settings of the person who starts it.
    services.userDefaults = std::make_shared<QSettings>(
        m_libraryFolder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
}

void tst_ConsoleWorkspace::cleanup()
{
    // The workspace goes first, while the transport and service it refers to are still alive.
    m_workspace.reset();
    // The environment belongs to the process and not to a test, so a base URL set during one test
    // would otherwise be seen by the workspace of the next.
    qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    m_transport.reset();
    m_service.reset();
    // The files are removed after the workspace is gone. A QSettings object writes its pending
    // changes when it is destroyed, which could bring settings.ini back, and a library.json left
    // here would be read as the vault of the next test.
    QFile::remove(QDir(m_libraryFolder.path()).filePath(QStringLiteral("library.json")));
    QFile::remove(QDir(m_libraryFolder.path()).filePath(QStringLiteral("settings.ini")));
}

// Pins the state that other tests start from: they save on the assistant without choosing it
// first, and count requests from zero.
void tst_ConsoleWorkspace::startsOnTheAssistantWithoutNotice()
{
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::intelligence);
    QVERIFY(!m_workspace->notice());
    QCOMPARE(m_service->requests().size(), 0); // building the root sends nothing
}

void tst_ConsoleWorkspace::everyLaboratoryOfTheConsoleIsRegisteredAtItsPlace()
{
    // The whole list is compared, so a missing destination, an extra one and a changed order are
    // each noticed.
    QCOMPARE(m_workspace->destinations(),
             QList<ConsoleDestination>(ConsoleDestinations::allCases.begin(),
                                       ConsoleDestinations::allCases.end()));
    // Asks for the laboratory by destination and by type, and compares the pointers: both ways
    // must lead to the same object, or a command and a screen could work on different state.
    QCOMPARE(m_workspace->laboratory(ConsoleDestination::intelligence),
             m_workspace->laboratory<IntelligenceLaboratory>());
    QCOMPARE(m_workspace->laboratory(ConsoleDestination::modeler),
             m_workspace->laboratory<ModelerLaboratory>());
    QCOMPARE(m_workspace->laboratory(ConsoleDestination::comparativeValuation),
             m_workspace->laboratory<ComparativeValuationLaboratory>());
    QCOMPARE(m_workspace->laboratory(ConsoleDestination::nimboForecast),
             m_workspace->laboratory<NimboForecastLaboratory>());
    QCOMPARE(m_workspace->laboratory(ConsoleDestination::positionAttribution),
             m_workspace->laboratory<PositionAttributionLaboratory>());
    // Checks both directions: a laboratory destination must have an object behind it, and the
    // vault and the account must have none, because the commands take a null laboratory as the
    // sign that there is nothing to save or restore there.
    for (ConsoleDestination destination : ConsoleDestinations::allCases)
        QVERIFY2(bool(m_workspace->laboratory(destination)) ==
                     ConsoleDestinations::isLaboratory(destination),
                 qPrintable(ConsoleDestinations::rawValue(destination)));
    // Each registered laboratory's snapshots can be read back: its destination is in the
    // catalogue under its raw value.
    for (const LaboratoryRegistration& registration : ConsoleLaboratories::registrations()) {
        const ConsoleDestination destination = registration.destination();
        // Two conditions are joined here. The destination must be listed in the catalogue, and
        // turning it into its raw value and back must give the same destination; a raw value
        // shared by two destinations would fail for one of them.
        QVERIFY2(
            std::find(ConsoleDestinations::allCases.begin(), ConsoleDestinations::allCases.end(),
                      destination) != ConsoleDestinations::allCases.end() &&
                ConsoleDestinations::fromRawValue(ConsoleDestinations::rawValue(destination)) ==
                    destination,
            qPrintable(registration.presentation.title.toString()));
    }
    // The core registers no screens: the window adds them.
    QVERIFY(!m_workspace->screenFactory(ConsoleDestination::modeler));
}

// A root with one laboratory of its own: the commands reach it at its destination, and nowhere
// else does a laboratory answer.
void tst_ConsoleWorkspace::commandsReachOnlyTheRegisteredLaboratories()
{
    // The old workspace goes before the new one is made. Assigning to m_workspace directly would
    // build the new one while the old one still works on the same library folder.
    m_workspace.reset();
    // Set by the registration when the workspace builds its laboratory, hence the check after
    // make_unique. The test only looks through this pointer and must not use it once the workspace
    // is reset.
    RecordingLaboratory* recording = nullptr;
    ConsoleWorkspace::Services services =
        loopbackWorkspaceServices(*m_service, *m_transport, m_libraryFolder.path());
    services.laboratories = {
        RecordingLaboratory::registration(ConsoleDestination::comparativeValuation, &recording)};
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
    QVERIFY(recording);
    // The given list stands in place of the usual laboratories, while the vault and the account
    // are there without being asked for, after the laboratory.
    QCOMPARE(m_workspace->destinations(),
             (QList<ConsoleDestination>{ConsoleDestination::comparativeValuation,
                                        ConsoleDestination::savedResearch,
                                        ConsoleDestination::account}));

    m_workspace->setActiveDestination(ConsoleDestination::comparativeValuation);
    m_workspace->saveActiveLaboratorySnapshot();
    // The save command returns before its write has ended. Without this wait the vault could still
    // be empty and the notice not yet set when they are checked.
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    m_workspace->refreshActiveModule();
    QCOMPARE(recording->saves, 1);
    QCOMPARE(recording->refreshes, 1);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Saved recording snapshot."));
    // Taken as a copy, so that it can be compared with what the laboratory receives whatever
    // happens to the vault's list in between.
    const ResearchArtifactEnvelope saved = m_workspace->savedResearchStore().artifacts().first();

    // Starts the restore from another destination, so that arriving at the comparative one below
    // is the work of restoreArtifact.
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::comparativeValuation);
    QCOMPARE(recording->restored, QList<ResearchArtifactEnvelope>{saved});
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: ") + saved.title);

    // The modeler and the assistant are not part of this console.
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Switch to Intelligence, Modeler, or a Quantitative Laboratory to save "
                            "a research snapshot."));
    // With no laboratory to read the snapshot, the notice ends after the title. Where a laboratory
    // did read and refuse it, a colon and the reason follow, as in
    // unreadableModelerSnapshotIsNotClaimedRestored.
    await(m_workspace->restoreArtifact(
        envelopeFor(ConsoleDestination::modeler, QStringLiteral("M"))));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Could not restore snapshot: M"));
    // Both commands below switch the destination when their laboratory exists. Starting from the
    // account shows that without it they leave the console where it was.
    m_workspace->setActiveDestination(ConsoleDestination::account);
    m_workspace->newIntelligenceSession();
    m_workspace->openModeler(std::nullopt, std::nullopt, std::nullopt);
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::account);
    // Still the counts from the first half: none of the commands meant for the absent laboratories
    // fell through to the one that is registered.
    QCOMPARE(recording->saves, 1);
    QCOMPARE(recording->restored.size(), 1);
}

void tst_ConsoleWorkspace::saveOnVaultOrAccountOnlyAsksToSwitch_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::newRow("saved research") << ConsoleDestination::savedResearch;
    QTest::newRow("account") << ConsoleDestination::account;
}

void tst_ConsoleWorkspace::saveOnVaultOrAccountOnlyAsksToSwitch()
{
    QFETCH(ConsoleDestination, destination);
    m_workspace->setActiveDestination(destination);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Switch to Intelligence, Modeler, or a Quantitative Laboratory to save "
                            "a research snapshot."));
    // Nothing may be stored in memory or on disk. The file must not exist at all, so not even an
    // empty library was written.
    QVERIFY(m_workspace->savedResearchStore().artifacts().isEmpty());
    QVERIFY(!QFile::exists(m_workspace->savedResearchStore().storageURL()));
}

void tst_ConsoleWorkspace::refreshDispatch_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<int>("storedSnapshots"); // -1: a library file that is not JSON
    QTest::addColumn<QString>("expectedNotice");
    QTest::addColumn<int>("sessionFetches");
    // The assistant and the account both fetch the session once, but only the account's refresh is
    // expected to show the identity store as loading; this column tells the two apart.
    QTest::addColumn<bool>("accountShowsLoading");

    QTest::newRow("assistant fetches the session and says so")
        << ConsoleDestination::intelligence << 0
        << QStringLiteral("Refreshed Intelligence session state.") << 1 << false;
    QTest::newRow("empty vault reports zero")
        << ConsoleDestination::savedResearch << 0
        << QStringLiteral("Saved Research Library verified (0 SHA-256 artifacts).") << 0 << false;
    QTest::newRow("vault reports its count without a request")
        << ConsoleDestination::savedResearch << 3
        << QStringLiteral("Saved Research Library verified (3 SHA-256 artifacts).") << 0 << false;
    // Its banner says why; no count of nothing read is told as verified.
    QTest::newRow("unreadable vault verifies nothing")
        << ConsoleDestination::savedResearch << -1 << QString() << 0 << false;
    QTest::newRow("account refreshes with no notice")
        << ConsoleDestination::account << 0 << QString() << 1 << true;
}

void tst_ConsoleWorkspace::refreshDispatch()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(int, storedSnapshots);
    QFETCH(QString, expectedNotice);
    QFETCH(int, sessionFetches);
    QFETCH(bool, accountShowsLoading);

    // The broken file must lie in place before the store is built, because the library is read
    // when the workspace starts. So the first workspace is dropped, the file written, and a second
    // one made.
    if (storedSnapshots < 0) {
        m_workspace.reset();
        QFile library(QDir(m_libraryFolder.path()).filePath(QStringLiteral("library.json")));
        QVERIFY(library.open(QIODevice::WriteOnly));
        library.write("not json");
        library.close();
        m_workspace = std::make_unique<ConsoleWorkspace>(
            loopbackWorkspaceServices(*m_service, *m_transport, m_libraryFolder.path()));
        // The read goes on after the constructor returns. Waiting for it here lets the refresh
        // below meet a library whose failure is already known.
        QTRY_VERIFY(m_workspace->savedResearchStore().isLoaded());
    }
    // Each save is awaited and must succeed. The envelopes have the same title and contents and
    // are still counted one by one, so three of them give the "3 SHA-256 artifacts" of the notice.
    for (int i = 0; i < storedSnapshots; ++i)
        QVERIFY(await(m_workspace->savedResearchStore().saveNewArtifact(
            envelopeFor(ConsoleDestination::modeler, QStringLiteral("s")))));
    // Created after the preparation and just before the command, so it records only what the
    // refresh sets off.
    QSignalSpy loading(&m_workspace->identityStore(), &ConsoleIdentityStore::isLoadingChanged);

    m_workspace->setActiveDestination(destination);
    m_workspace->refreshActiveModule();

    // Read at once, without waiting for the service: the notice must be there when the command
    // returns. An empty expected text stands for no notice.
    QCOMPARE(m_workspace->notice().value_or(QString()), expectedNotice);
    QTRY_COMPARE(m_service->requestCount(sessionPath), sessionFetches);
    if (sessionFetches > 0)
        QTRY_VERIFY(m_workspace->identityStore().session().has_value());
    // Checked after the session has arrived, when a loading signal would already have been sent,
    // so an empty spy really means that the fetch stayed quiet.
    QCOMPARE(!loading.isEmpty(), accountShowsLoading);
    QVERIFY(!m_workspace->identityStore().isLoading());
}

// "Refresh" on the vault while its file is still being read (on a thread here that reads it only
// when the test lets it) does not hold the window: the count is told once it is known.
void tst_ConsoleWorkspace::vaultCountFollowsTheLibrarysRead()
{
    m_workspace.reset();
    // Holds two envelopes, which is where the 2 in the expected notice comes from. The file stays
    // unread until release() is called.
    HeldLibraryFile library(
        QDir(m_libraryFolder.path()).filePath(QStringLiteral("library.json")),
        Json::encodePretty(QList{envelopeFor(ConsoleDestination::modeler, QStringLiteral("a")),
                                 envelopeFor(ConsoleDestination::modeler, QStringLiteral("b"))}));
    QVERIFY(library.isHeld());
    ConsoleWorkspace::Services services =
        loopbackWorkspaceServices(*m_service, *m_transport, m_libraryFolder.path());
    // The store is given the held file's own workers and starts to read at once, so its read is
    // under way, and stuck, by the time the workspace asks for the count.
    services.savedResearchStore = std::make_unique<SavedResearchStore>(
        m_libraryFolder.path(), nullptr, SavedResearchStore::ReadStart::now, library.workers());
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    m_workspace->refreshActiveModule();
    // Recorded now but compared after release(). A failing QCOMPARE leaves the function at once,
    // and doing that here would leave it with the reader still held.
    const std::optional<QString> noticeMeanwhile = m_workspace->notice();
    library.release();

    QCOMPARE(noticeMeanwhile, std::optional<QString>());
    QTRY_COMPARE(m_workspace->notice().value_or(QString()),
                 QStringLiteral("Saved Research Library verified (2 SHA-256 artifacts)."));
    // The store works on threads that belong to `library`, a local object. The workspace has to go
    // before `library` is destroyed at the end of this function, and cleanup() would be too late.
    m_workspace.reset();
}

void tst_ConsoleWorkspace::restoreSwitchesAndSaysWhatHappened_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("expectedNotice");
    // Nothing restores vault or account snapshots, so the notice must not claim a restore.
    QTest::newRow("vault destination") << ConsoleDestination::savedResearch
                                       << QStringLiteral("Could not restore snapshot: Kept note");
    QTest::newRow("account destination")
        << ConsoleDestination::account << QStringLiteral("Could not restore snapshot: Kept note");
}

// Even a snapshot that nothing can restore takes the console to its destination; only the wording
// of the notice tells that the restore failed.
void tst_ConsoleWorkspace::restoreSwitchesAndSaysWhatHappened()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, expectedNotice);
    await(m_workspace->restoreArtifact(envelopeFor(destination, QStringLiteral("Kept note"))));
    QCOMPARE(m_workspace->activeDestination(), destination);
    QCOMPARE(m_workspace->notice().value_or(QString()), expectedNotice);
}

void tst_ConsoleWorkspace::choosingTheSameDestinationChangesNothing()
{
    QSignalSpy changed(m_workspace.get(), &ConsoleWorkspace::activeDestinationChanged);
    // The console already starts on this destination, so the call must send no signal. The second
    // call is the control that shows the spy is connected.
    m_workspace->setActiveDestination(ConsoleDestination::intelligence);
    QCOMPARE(changed.size(), 0);
    m_workspace->setActiveDestination(ConsoleDestination::account);
    QCOMPARE(changed.size(), 1);
}

void tst_ConsoleWorkspace::saveOnTheModelerStoresAndAnnouncesIt()
{
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const SavedResearchStore& vault = m_workspace->savedResearchStore();
    QCOMPARE(vault.artifacts().size(), 1);
    QCOMPARE(vault.artifacts().first().laboratoryId, QStringLiteral("derivatives_modeler"));
    QVERIFY(QFile::exists(vault.storageURL()));
    // The notice shows the first 12 characters of the digest and an ellipsis: a digest that starts
    // 0123456789abcdef would appear as "0123456789ab…".
    const QString expected = QStringLiteral("Saved Modeler snapshot (%1\u2026).")
                                 .arg(vault.artifacts().first().contentSHA256.left(12));
    QCOMPARE(m_workspace->notice().value_or(QString()), expected);
}

void tst_ConsoleWorkspace::refreshOnTheModelerRendersTheServerSurface()
{
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    m_workspace->refreshActiveModule();
    // The request leaves after the command has returned, so the count is polled. The notice is
    // checked only once the request is known to have arrived.
    QTRY_COMPARE(m_service->requestCount(QStringLiteral("/api/modeler/generate")), 1);
    QVERIFY(!m_workspace->notice()); // the modeler reports in its own banners
}

void tst_ConsoleWorkspace::restoredModelerSnapshotIsAnnounced()
{
    NativeModelerViewModel& modeler = viewModelOf<ModelerLaboratory>();
    // Preset 1 is saved and preset 0 then applied, so the inputs differ from the snapshot before
    // the restore. Inputs equal to preset 1 at the end can then come only from the snapshot.
    modeler.applyPreset(ModelerPresets::all().at(1));
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved = m_workspace->savedResearchStore().artifacts().first();
    modeler.applyPreset(ModelerPresets::all().at(0));

    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::modeler);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: ") + saved.title);
    QCOMPARE(modeler.inputs(), ModelerPresets::all().at(1).inputs);
}

void tst_ConsoleWorkspace::unreadableModelerSnapshotIsNotClaimedRestored()
{
    // A copy, not a reference, so that it still holds the old inputs if the failed restore were to
    // change them.
    const ModelerInputs before = viewModelOf<ModelerLaboratory>().inputs();
    ResearchArtifactEnvelope broken =
        envelopeFor(ConsoleDestination::modeler, QStringLiteral("Broken"));
    // Valid JSON on purpose: the refusal must come from the missing key "kind" and not from a
    // syntax error.
    broken.responseJSON = QStringLiteral("{\"not\": \"a modeler snapshot\"}");
    await(m_workspace->restoreArtifact(broken));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::modeler);
    // The notice says why: the laboratory's own words for what it could not read.
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Could not restore snapshot: Broken: Missing key \"kind\" (at the top "
                            "level)."));
    QCOMPARE(viewModelOf<ModelerLaboratory>().inputs(), before);
}

void tst_ConsoleWorkspace::answeredQuestionRefreshesTheAccountSession()
{
    m_service->route(
        "POST", chatPath,
        FakeResearchService::Reply::json({{QStringLiteral("answer"), QStringLiteral("ok")}}));
    NativeIntelligenceViewModel& assistant = viewModelOf<IntelligenceLaboratory>();
    assistant.setDraft(QStringLiteral("Model a spread."));
    await(assistant.send());
    QCOMPARE(assistant.turns().size(), 1);
    // The session is fetched after the answer without any command, so the count is polled. This
    // first fetch is also the base for the check below, where the count must stay at 1.
    QTRY_COMPARE(m_service->requestCount(sessionPath), 1);

    // A failed question completes no turn and asks for no session.
    m_service->route(
        "POST", chatPath,
        FakeResearchService::Reply::json(500, {{QStringLiteral("error"), QStringLiteral("down")}}));
    assistant.setDraft(QStringLiteral("again"));
    await(assistant.send());
    // Gives an unwanted session request time to arrive before the count is read; without the wait
    // the check would pass too early to mean anything.
    settle();
    QCOMPARE(m_service->requestCount(sessionPath), 1);
}

void tst_ConsoleWorkspace::newIntelligenceSessionStartsAFreshConversation()
{
    m_service->route(
        "POST", chatPath,
        FakeResearchService::Reply::json({{QStringLiteral("answer"), QStringLiteral("ok")}}));
    NativeIntelligenceViewModel& assistant = viewModelOf<IntelligenceLaboratory>();
    assistant.setDraft(QStringLiteral("q"));
    await(assistant.send());
    // Leaves the assistant first, so that the switch back to it is the work of
    // newIntelligenceSession. The message about the fresh session is the assistant's own status
    // and not the workspace's notice.
    m_workspace->setActiveDestination(ConsoleDestination::modeler);

    m_workspace->newIntelligenceSession();
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::intelligence);
    QVERIFY(assistant.turns().isEmpty());
    QCOMPARE(assistant.statusNotice().value_or(QString()),
             QStringLiteral("Started a fresh native Intelligence research session."));
}

void tst_ConsoleWorkspace::saveAndRestoreOnTheAssistant()
{
    NativeIntelligenceViewModel& assistant = viewModelOf<IntelligenceLaboratory>();
    // The assistant is the starting destination and has no turn yet, so this save has no content.
    // It must answer with advice and store nothing, which the vault size of 1 further down
    // confirms.
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Ask a research question in Intelligence before saving a snapshot."));

    m_service->route(
        "POST", chatPath,
        FakeResearchService::Reply::json({{QStringLiteral("answer"), QStringLiteral("ok")}}));
    assistant.setDraft(QStringLiteral("What does a bull call spread cost?"));
    await(assistant.send());
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const SavedResearchStore& vault = m_workspace->savedResearchStore();
    QCOMPARE(vault.artifacts().size(), 1);
    const ResearchArtifactEnvelope saved = vault.artifacts().first();
    QCOMPARE(saved.laboratoryId, QStringLiteral("intelligence_research"));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Saved Intelligence snapshot (%1\u2026).")
                 .arg(saved.contentSHA256.left(12)));

    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::intelligence);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: What does a bull call spread cost?"));
    // A restore adds to the conversation and does not replace it: the live turn and the restored
    // one make 2. The response mode marks the last one as not freshly answered.
    QCOMPARE(assistant.turns().size(), 2);
    QCOMPARE(assistant.turns().last().response.responseMode,
             std::optional<QString>(QStringLiteral("restored_snapshot")));
}

// The envelope's response is `{}`, so the assistant misses its first key, "question". The refusal
// must add no turn, not even an empty one.
void tst_ConsoleWorkspace::unreadableAssistantSnapshotIsNotClaimedRestored()
{
    ResearchArtifactEnvelope foreign =
        envelopeFor(ConsoleDestination::intelligence, QStringLiteral("Foreign"));
    await(m_workspace->restoreArtifact(foreign));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::intelligence);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Could not restore snapshot: Foreign: Missing key \"question\" (at the "
                            "top level)."));
    QVERIFY(viewModelOf<IntelligenceLaboratory>().turns().isEmpty());
}

void tst_ConsoleWorkspace::forecastLaboratoryRefreshSaveAndRestore()
{
    const QString analyzePath = QStringLiteral("/api/nimbo/lab/analyze");
    NimboLabViewModel& forecast = viewModelOf<NimboForecastLaboratory>();
    m_workspace->setActiveDestination(ConsoleDestination::nimboForecast);
    m_workspace->refreshActiveModule();
    QTRY_COMPARE(m_service->requestCount(analyzePath), 1);
    // Waits for the refresh to end, so that the save below takes a settled analysis and the
    // restore is not overtaken by a late reply.
    QTRY_VERIFY(!forecast.isLoading());
    QVERIFY(!m_workspace->notice()); // the laboratory reports in its own banners

    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const SavedResearchStore& vault = m_workspace->savedResearchStore();
    QCOMPARE(vault.artifacts().size(), 1);
    QCOMPARE(vault.artifacts().first().laboratoryId, QStringLiteral("nimbo_forecast"));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Saved Nimbo Forecast snapshot to Research Library."));

    const ResearchArtifactEnvelope saved = vault.artifacts().first();
    // Moves the horizon away from its saved value of 21. Seeing 21 again after the restore shows
    // that the snapshot brought it back.
    forecast.setSelectedHorizon(5);
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::nimboForecast);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: ") + saved.title);
    QCOMPARE(forecast.selectedHorizon(), 21);

    ResearchArtifactEnvelope broken = saved;
    broken.title = QStringLiteral("Broken");
    broken.responseJSON = QStringLiteral("{}");
    await(m_workspace->restoreArtifact(broken));
    QCOMPARE(
        m_workspace->notice().value_or(QString()),
        QStringLiteral("Could not restore snapshot: Broken: Missing key \"schema_version\" (at "
                       "the top level)."));
    QCOMPARE(m_service->requestCount(analyzePath), 1); // neither save nor restore fetches
}

// Brings a laboratory to the point where its save has content. For the assistant this asks a real
// question through the fake service, which also sets off a session fetch, so callers should not
// count on an untouched request log.
void tst_ConsoleWorkspace::prepareToSave(ConsoleDestination destination)
{
    if (destination == ConsoleDestination::intelligence) {
        m_service->route(
            "POST", chatPath,
            FakeResearchService::Reply::json({{QStringLiteral("answer"), QStringLiteral("ok")}}));
        NativeIntelligenceViewModel& assistant = viewModelOf<IntelligenceLaboratory>();
        assistant.setDraft(QStringLiteral("What does a bull call spread cost?"));
        await(assistant.send());
    } else if (destination == ConsoleDestination::comparativeValuation) {
        viewModelOf<ComparativeValuationLaboratory>().loadOfflineReferenceExhibit();
    }
    // The modeler, the forecast and the position laboratories open on something to save.
}

// The laboratories name their error text differently, so this maps a destination to the right
// accessor. The switch names each destination and has no default, which lets a compiler warn when
// one is added. The vault and the account have no laboratory and give nullopt.
std::optional<QString> tst_ConsoleWorkspace::errorBannerOf(ConsoleDestination destination) const
{
    switch (destination) {
    case ConsoleDestination::intelligence:
        return viewModelOf<IntelligenceLaboratory>().errorMessage();
    case ConsoleDestination::modeler:
        return viewModelOf<ModelerLaboratory>().errorBanner();
    case ConsoleDestination::comparativeValuation:
        return viewModelOf<ComparativeValuationLaboratory>().displayedError();
    case ConsoleDestination::nimboForecast:
        return viewModelOf<NimboForecastLaboratory>().errorBanner();
    case ConsoleDestination::positionAttribution:
        return viewModelOf<PositionAttributionLaboratory>().errorMessage();
    case ConsoleDestination::savedResearch:
    case ConsoleDestination::account:
        break;
    }
    return std::nullopt;
}

void tst_ConsoleWorkspace::aSaveThatFailedAndThenSucceededLeavesNoFailure_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::newRow("assistant") << ConsoleDestination::intelligence;
    QTest::newRow("modeler") << ConsoleDestination::modeler;
    QTest::newRow("comparative") << ConsoleDestination::comparativeValuation;
    QTest::newRow("forecast") << ConsoleDestination::nimboForecast;
    QTest::newRow("position") << ConsoleDestination::positionAttribution;
}

// The library file cannot be written (a folder stands at its name), then it can: the second save
// is announced, and neither the laboratory's banner nor the vault's still tells of the first.
void tst_ConsoleWorkspace::aSaveThatFailedAndThenSucceededLeavesNoFailure()
{
    QFETCH(ConsoleDestination, destination);
    prepareToSave(destination);
    m_workspace->setActiveDestination(destination);
    // Clears whatever the preparation may have announced, so the check for no notice after the
    // failed save speaks about that save alone.
    m_workspace->setNotice(std::nullopt);
    const SavedResearchStore& vault = m_workspace->savedResearchStore();
    const QString blocker = vault.storageURL();
    // A folder at the library's file name makes the write fail whatever rights the user has, which
    // withdrawn file permissions would not do for an administrator.
    QVERIFY(QDir().mkdir(blocker));

    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(vault));
    const std::optional<QString> failure = errorBannerOf(destination);
    // The library's sentence says what could not be saved: no second prefix stands before it.
    QVERIFY2(failure && failure->startsWith(u"Could not save research library: "_s) &&
                 failure->count(u"save"_s) == 1,
             qPrintable(failure.value_or(u"no banner"_s)));
    QVERIFY(vault.lastError());
    QVERIFY(!m_workspace->notice());

    // rmdir removes only an empty folder, so this also shows that the failed save left nothing
    // inside it.
    QVERIFY(QDir().rmdir(blocker));
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(vault));
    // One artifact after two attempts: the failed save left no entry behind in memory that the
    // second would have joined.
    QCOMPARE(vault.artifacts().size(), 1);
    // The laboratories word their success differently, with or without a digest, so only the
    // beginning they share is compared.
    QVERIFY2(m_workspace->notice().value_or(QString()).startsWith(u"Saved "_s),
             qPrintable(m_workspace->notice().value_or(QString())));
    QCOMPARE(errorBannerOf(destination), std::nullopt);
    QCOMPARE(vault.lastError(), std::nullopt);
}

// A save that succeeds takes away only the failure of a save: a refresh that failed since is
// still shown.
void tst_ConsoleWorkspace::aSavesSuccessLeavesAnotherFailure()
{
    // This laboratory opens with something to save and its refresh asks the service, so one screen
    // can produce both kinds of failure without preparation.
    m_workspace->setActiveDestination(ConsoleDestination::positionAttribution);
    const SavedResearchStore& vault = m_workspace->savedResearchStore();
    QVERIFY(QDir().mkdir(vault.storageURL()));
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(vault));
    QVERIFY(errorBannerOf(ConsoleDestination::positionAttribution));

    // Routed after the failed save, so the two failures come one after the other: first the
    // library's, then the service's.
    m_service->route("POST", u"/api/v1/research/positions/attribute"_s,
                     FakeResearchService::Reply::json(500, {{u"detail"_s, u"kernel down"_s}}));
    m_workspace->refreshActiveModule();
    QTRY_VERIFY(!viewModelOf<PositionAttributionLaboratory>().isLoading());
    const std::optional<QString> refreshFailure =
        errorBannerOf(ConsoleDestination::positionAttribution);
    // The banner must now hold the refresh's failure and not the earlier one. Without this check
    // the comparison at the end could pass with the save's failure still standing there.
    QVERIFY2(refreshFailure && !refreshFailure->contains(u"research library"_s),
             qPrintable(refreshFailure.value_or(u"no banner"_s)));

    QVERIFY(QDir().rmdir(vault.storageURL()));
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(vault));
    QCOMPARE(vault.lastError(), std::nullopt);
    // The vault has cleared its own error, yet the banner is word for word what it was before the
    // save.
    QCOMPARE(errorBannerOf(ConsoleDestination::positionAttribution), refreshFailure);
}

void tst_ConsoleWorkspace::importRefusesASnapshotItsLaboratoryCannotRead_data()
{
    QTest::addColumn<QString>("laboratoryId");
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<Response>("response");
    // Compared as the beginning of the message. Rows that end in "offset " leave the number open,
    // because it depends on the encoded text around the value.
    QTest::addColumn<QString>("refusal"); // empty: imported
    const QString none = u"{}"_s;
    // Parameters the modeler can read. They make sure that the row with 1e400 is refused for its
    // reply, and that the last modeler row is accepted although its reply is `{}`.
    const QString modelerScenario =
        QString::fromUtf8(Json::encodePretty(ModelerPresets::all().at(0).inputs));
    // The path names where the first volatility of the encoded analysis stands: the first
    // estimator, under the horizon with the key "1".
    QTest::newRow("forecast analysis holding 1e400")
        << u"nimbo_forecast"_s << ConsoleDestination::nimboForecast << none
        << Response::beyondADouble
        << u"Nimbo Forecast Lab cannot restore this snapshot: The number 1e400 is beyond the "
           u"range of a double (at estimators[0].horizons.1.annualized_vol_pct, offset "_s;
    // The modeler restores only the scenario, yet its stored reply is read too.
    QTest::newRow("modeler reply holding 1e400")
        << u"derivatives_modeler"_s << ConsoleDestination::modeler << modelerScenario
        << Response::nestedBeyondADouble
        << u"Derivatives Modeler cannot restore this snapshot: The number 1e400 is beyond the "
           u"range of a double (at metrics.legs[1].spot, offset "_s;
    QTest::newRow("assistant reply holding 1e400")
        << u"intelligence_research"_s << ConsoleDestination::intelligence << none
        << Response::nestedBeyondADouble
        << u"Intelligence cannot restore this snapshot: The number 1e400 is beyond the range "
           u"of a double (at metrics.legs[1].spot, offset "_s;
    QTest::newRow("comparative reply holding 1e400")
        << u"comparative_valuation"_s << ConsoleDestination::comparativeValuation << none
        << Response::nestedBeyondADouble
        << u"Comparative Valuation cannot restore this snapshot: The number 1e400 is beyond the "
           u"range of a double (at metrics.legs[1].spot, offset "_s;
    // Here the whole text is known, so the offset is too. Counting from 0 in `{"legs": [{"strike":
    // -1e400}]}`, the key "legs" starts at 1, "strike" at 11, and the minus sign stands at 21.
    QTest::newRow("position parameters holding -1e400")
        << u"position_attribution"_s << ConsoleDestination::positionAttribution
        << u"{\"legs\": [{\"strike\": -1e400}]}"_s << Response::empty
        << u"Position Attribution cannot restore this snapshot: The number -1e400 is beyond the "
           u"range of a double (at legs[0].strike, offset 21)"_s;
    QTest::newRow("forecast") << u"nimbo_forecast"_s << ConsoleDestination::nimboForecast << none
                              << Response::empty
                              << u"Nimbo Forecast Lab cannot restore this snapshot: Missing key "
                                 u"\"schema_version\" (at the top level)."_s;
    QTest::newRow("modeler") << u"derivatives_modeler"_s << ConsoleDestination::modeler << none
                             << Response::empty
                             << u"Derivatives Modeler cannot restore this snapshot: Missing key "
                                u"\"kind\" (at the top level)."_s;
    QTest::newRow("assistant") << u"intelligence_research"_s << ConsoleDestination::intelligence
                               << none << Response::empty
                               << u"Intelligence cannot restore this snapshot: Missing key "
                                  u"\"question\" (at the top level)."_s;
    QTest::newRow("comparative")
        << u"comparative_valuation"_s << ConsoleDestination::comparativeValuation << none
        << Response::empty
        << u"Comparative Valuation cannot restore this snapshot: Missing key \"artifact\" (at "
           u"the top level)."_s;
    // Only the laboratory's introduction is compared here; the reason that follows it is left
    // open.
    QTest::newRow("position") << u"position_attribution"_s
                              << ConsoleDestination::positionAttribution << none << Response::empty
                              << u"Position Attribution cannot restore this snapshot: "_s;
    QTest::newRow("a forecast snapshot that reads is imported")
        << u"nimbo_forecast"_s << ConsoleDestination::nimboForecast << none << Response::readable
        << QString();
    QTest::newRow("a modeler snapshot whose reply reads is imported")
        << u"derivatives_modeler"_s << ConsoleDestination::modeler << modelerScenario
        << Response::empty << QString();
    // Only a hand-edited file holds one; it is listed and restores nothing, as before.
    QTest::newRow("a snapshot of the vault is kept")
        << u"derivatives_modeler"_s << ConsoleDestination::savedResearch << none << Response::empty
        << QString();
}

// A snapshot whose digest is right but that its laboratory cannot read is refused at import with
// the laboratory's reason, rather than listed as one that fails each time it is restored.
void tst_ConsoleWorkspace::importRefusesASnapshotItsLaboratoryCannotRead()
{
    QFETCH(QString, laboratoryId);
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, parameters);
    QFETCH(Response, response);
    QFETCH(QString, refusal);
    // The analysis the laboratory opens with, so the crafted responses are built without a request
    // to the service.
    const NimboLabAnalysisResponse& analysis = viewModelOf<NimboForecastLaboratory>().analysis();
    const QString responseJSON =
        response == Response::readable ? QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis))
        : response == Response::beyondADouble ? forecastAnalysisBeyondADouble(analysis)
        : response == Response::nestedBeyondADouble
            ? u"{\"metrics\": {\"legs\": [{}, {\"spot\": 1e400}]}}"_s
            : u"{}"_s;
    // make() is given the finished texts, so the envelope belongs to the crafted content. A
    // refusal then comes from the laboratory's reading and not from a digest that does not fit.
    const ResearchArtifactEnvelope crafted = ResearchArtifactEnvelope::make(
        laboratoryId, destination, u"Crafted"_s, u"subtitle"_s, parameters, responseJSON, {});
    SavedResearchStore& vault = m_workspace->savedResearchStore();
    // The file is handed over as a name and its bytes, without touching the disk. The name returns
    // in the message, in quotes, so the user can tell which file was refused.
    const auto imported = await(vault.importFile(
        FileImport::Result{u"crafted.json"_s, SavedResearchStore::encodeEnvelope(crafted), {}}));
    if (refusal.isEmpty()) {
        // The whole envelope is compared and not just its title, so an import may not change what
        // it stores.
        QCOMPARE(imported, std::optional(crafted));
        QCOMPARE(vault.artifacts().size(), 1);
        QCOMPARE(vault.lastError(), std::nullopt);
        return;
    }
    QCOMPARE(imported, std::nullopt);
    QVERIFY(vault.artifacts().isEmpty());
    const QString error = vault.lastError().value_or(QString());
    // For the position row the message reads: Import failed: "crafted.json": Position Attribution
    // cannot restore this snapshot: ... offset 21). The check that follows holds for the rows
    // whose ending is left open too: the sentence must close with a full stop.
    QVERIFY2(error.startsWith(u"Import failed: \"crafted.json\": "_s + refusal), qPrintable(error));
    QVERIFY2(error.endsWith(u'.'), qPrintable(error));
}

// A snapshot in the library that no longer reads (an older console let it in): the notice says
// why, and the forecast screen no longer announces the earlier restore as what it shows.
void tst_ConsoleWorkspace::aFailedRestoreSaysWhyAndEndsTheRestoredNotice()
{
    NimboLabViewModel& forecast = viewModelOf<NimboForecastLaboratory>();
    m_workspace->setActiveDestination(ConsoleDestination::nimboForecast);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    // value(0) gives a default-made envelope if the list is empty, where first() would need at
    // least one element.
    const ResearchArtifactEnvelope saved = m_workspace->savedResearchStore().artifacts().value(0);
    await(m_workspace->restoreArtifact(saved));
    QVERIFY(forecast.analysis().subject.isMock);
    QCOMPARE(forecast.analysisNotice().value_or(NimboLabScreenTexts::AnalysisNotice{}).text,
             u"Restored snapshot of a simulated series, not market history."_s);
    // A copy taken while the restored analysis is on screen; the failed restore must leave the
    // forecast equal to it.
    const NimboLabAnalysisResponse shown = forecast.analysis();

    // Keeps laboratory, destination and parameters of the readable snapshot and changes the title
    // and the response, so the number 1e400 is what makes the restore fail.
    const ResearchArtifactEnvelope unreadable = ResearchArtifactEnvelope::make(
        saved.laboratoryId, saved.destination, u"Out of range"_s, saved.subtitle,
        saved.parametersJSON, forecastAnalysisBeyondADouble(shown), {});
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(unreadable));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::nimboForecast);
    const QString notice = m_workspace->notice().value_or(QString());
    QVERIFY2(notice.startsWith(u"Could not restore snapshot: Out of range: The number 1e400 is "
                               u"beyond the range of a double (at "_s),
             qPrintable(notice));
    // The failure is also told as a flag, so a screen need not judge by the words. The successful
    // restore further down must take it back.
    QVERIFY(m_workspace->noticeTellsFailure());
    QCOMPARE(forecast.analysis(), shown);
    const auto analysisNotice = forecast.analysisNotice();
    QVERIFY(analysisNotice);
    // After a failure the screen still shows the earlier analysis, so its own text has to say both
    // that the restore failed and what is on display, by its identifier.
    QCOMPARE(analysisNotice->text,
             u"Showing the previous analysis of "_s + shown.subject.identifier +
                 u": the snapshot could not be restored. It is a simulated series, not market "
                 u"history."_s);
    QVERIFY(analysisNotice->warning);

    // Restoring a readable snapshot again announces that one.
    await(m_workspace->restoreArtifact(saved));
    QVERIFY(!m_workspace->noticeTellsFailure());
    QCOMPARE(forecast.analysisNotice().value_or(NimboLabScreenTexts::AnalysisNotice{}).text,
             u"Restored snapshot of a simulated series, not market history."_s);
}

// A restore reads its snapshot on a worker thread: the window's loop turns meanwhile, the console
// stays where it was until the laboratory can show what it read, and a restore asked for later
// wins over a slower one asked for before it.
void tst_ConsoleWorkspace::largeSnapshotIsReadOffTheWindowsThread()
{
    NimboLabViewModel& forecast = viewModelOf<NimboForecastLaboratory>();
    m_workspace->setActiveDestination(ConsoleDestination::nimboForecast);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved = m_workspace->savedResearchStore().artifacts().value(0);
    QCOMPARE(saved.laboratoryId, QStringLiteral("nimbo_forecast"));
    // The saved analysis with a member of 20 million characters that the reader passes over.
    ResearchArtifactEnvelope large = saved;
    large.title = QStringLiteral("Large");
    // The padding goes in right behind the opening brace as the first member, and ends in a comma
    // because the original members follow. The document stays valid and has the same analysis, but
    // takes far longer to read.
    large.responseJSON.insert(large.responseJSON.indexOf(u'{') + 1,
                              u"\n    \"padding\": \""_s + QString(20'000'000, u'x') + u"\","_s);
    // The saved horizon is 21, so this 5 shows whether the restore has reached the laboratory yet.
    forecast.setSelectedHorizon(5);
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);

    // Counts turns of this thread's event loop from here on, so it must be created before the
    // restore starts.
    const EventLoopTurns loop;
    // The coroutine runs at once up to its first suspension. If it read the snapshot on this
    // thread it would be finished already, which the next line rules out.
    QCoro::Task<> restoring = m_workspace->restoreArtifact(large);
    QVERIFY2(!restoring.isReady(), "the restore must not read on the window's thread");
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::savedResearch);
    // The task is moved in because a QCoro task cannot be copied. Waiting runs the event loop, and
    // that gives the counter its turns.
    await(std::move(restoring));
    // More than 10 turns is a low bar for an event loop that stays free during the read, while a
    // blocked one could hardly turn at all.
    QVERIFY2(loop.turns() > 10, qPrintable(u"the loop turned %1 times"_s.arg(loop.turns())));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::nimboForecast);
    QCOMPARE(m_workspace->notice().value_or(QString()), QStringLiteral("Restored snapshot: Large"));
    QCOMPARE(forecast.selectedHorizon(), 21);

    // The large one asked for first, a small one after it: the later one is what shows.
    forecast.setSelectedHorizon(5);
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    ResearchArtifactEnvelope later = saved;
    later.title = QStringLiteral("Later");
    // Both restores run at the same time, the slow one started first. The later one is awaited
    // first and the large one after it, so the notice is read when the large one has had its
    // chance to overwrite it. Awaiting both also leaves no restore running when the workspace is
    // taken down.
    QCoro::Task<> first = m_workspace->restoreArtifact(large);
    QCoro::Task<> second = m_workspace->restoreArtifact(later);
    await(std::move(second));
    await(std::move(first));
    QCOMPARE(m_workspace->notice().value_or(QString()), QStringLiteral("Restored snapshot: Later"));
}

void tst_ConsoleWorkspace::positionLaboratoryRefreshesSavesAndRestores()
{
    PositionWorkspaceViewModel& position = viewModelOf<PositionAttributionLaboratory>();
    const QString attribute = QStringLiteral("/api/v1/research/positions/attribute");
    // Copies the report the laboratory opens with, which must therefore be present. Only the
    // kernel version is changed, as a mark that shows when the reply from the service has replaced
    // the first report.
    PositionEvolutionReport recomputed = *position.report();
    recomputed.kernelVersion = QStringLiteral("recomputed");
    // The body is written with the attribution codec and sent as text, so its dates have the form
    // the laboratory expects when it reads them.
    m_service->route("POST", attribute,
                     FakeResearchService::Reply::text(
                         200, AttributionDateCodec::encodeCompact(recomputed), "application/json"));
    m_workspace->setActiveDestination(ConsoleDestination::positionAttribution);
    m_workspace->refreshActiveModule();
    QTRY_COMPARE(position.report()->kernelVersion, QStringLiteral("recomputed"));
    QCOMPARE(m_service->requestCount(attribute), 1);

    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const SavedResearchStore& vault = m_workspace->savedResearchStore();
    QCOMPARE(vault.artifacts().size(), 1);
    QCOMPARE(vault.artifacts().first().laboratoryId, QStringLiteral("position_attribution"));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Saved Position Attribution snapshot to Research Library."));

    const ResearchArtifactEnvelope saved = vault.artifacts().first();
    // Copied at the moment of the save. The last preset is selected next, so an equal request
    // after the restore must come from the snapshot.
    const PositionEvolutionRequest savedRequest = position.request();
    position.selectPreset(position.presets().last().presetId);
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::positionAttribution);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: ") + saved.title);
    QCOMPARE(position.request(), savedRequest);
    // The mark is still there: the restore brought back the saved report itself and not the one
    // belonging to the preset selected in between.
    QCOMPARE(position.report()->kernelVersion, QStringLiteral("recomputed"));
}

void tst_ConsoleWorkspace::comparativeCommandsReachTheLaboratory()
{
    ComparativeValuationViewModel& comparative = viewModelOf<ComparativeValuationLaboratory>();
    // Points this laboratory at the fake service, so that its refresh arrives there and can be
    // counted.
    comparative.setCustomBaseURLString(m_service->baseUrl());
    m_workspace->setActiveDestination(ConsoleDestination::comparativeValuation);

    // Nothing on display: nothing saved, nothing said.
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QVERIFY(m_workspace->savedResearchStore().artifacts().isEmpty());
    QVERIFY(!m_workspace->notice());

    comparative.loadOfflineReferenceExhibit();
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Saved Comparative Valuation artifact to Research Library."));
    QCOMPARE(comparative.statusMessage(), std::optional<QString>()); // the notice says it once
    const ResearchArtifactEnvelope saved = m_workspace->savedResearchStore().artifacts().first();
    QCOMPARE(saved.laboratoryId, QStringLiteral("comparative_valuation"));

    // The count of exactly 1 also shows that loading the exhibit and saving it sent nothing to
    // this path.
    m_workspace->refreshActiveModule();
    QTRY_COMPARE(m_service->requestCount(URLSessionComparativeValuationClient::valuationPath), 1);
    // The response is cleared next. A reply still on its way could fill it again and hide a
    // restore that did nothing.
    QTRY_VERIFY(!comparative.isLoading());

    comparative.setCurrentResponse(std::nullopt);
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::comparativeValuation);
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: SYNTH 100 PUT \u00b7 American"));
    QVERIFY(comparative.currentResponse());

    // Keeps the title, so the notice shows how a title with its own punctuation and the
    // laboratory's reason are put together.
    ResearchArtifactEnvelope broken = saved;
    broken.responseJSON = QStringLiteral("{}");
    await(m_workspace->restoreArtifact(broken));
    QCOMPARE(
        m_workspace->notice().value_or(QString()),
        QStringLiteral("Could not restore snapshot: SYNTH 100 PUT \u00b7 American: Missing key "
                       "\"artifact\" (at the top level)."));
}

void tst_ConsoleWorkspace::openModelerHandsOverWhatIsGiven_data()
{
    QTest::addColumn<bool>("withInputs");
    QTest::addColumn<std::optional<ModelerPerspective>>("perspective");
    // A null QString means that no prompt is given, while an empty but non-null one is handed over
    // as an empty prompt. The rows for the empty prompt depend on that difference.
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<ModelerPerspective>("expectedPerspective");
    QTest::addColumn<QString>("expectedPrompt");
    QTest::addColumn<ModelerWorkspaceTab>("expectedTab");

    const QString untouched = QStringLiteral("earlier prompt");
    // The expected values are the ones the test sets beforehand, so this row shows that switching
    // alone leaves the modeler's state as it was.
    QTest::newRow("nothing given only switches")
        << false << std::optional<ModelerPerspective>() << QString()
        << ModelerPerspective::structure << untouched << ModelerWorkspaceTab::compare;
    // The automatic choice is settled during the hand-over: the modeler ends on the time view and
    // does not keep `automatic` as its perspective.
    QTest::newRow("automatic becomes the time view")
        << false << std::optional<ModelerPerspective>(ModelerPerspective::automatic) << QString()
        << ModelerPerspective::time << untouched << ModelerWorkspaceTab::compare;
    QTest::newRow("payoff stays payoff")
        << false << std::optional<ModelerPerspective>(ModelerPerspective::payoff) << QString()
        << ModelerPerspective::payoff << untouched << ModelerWorkspaceTab::compare;
    QTest::newRow("an empty prompt alone keeps the old one")
        << false << std::optional<ModelerPerspective>() << QStringLiteral("")
        << ModelerPerspective::structure << untouched << ModelerWorkspaceTab::compare;
    // Handed inputs are a new scenario: the old prompt and view would be sent and saved with it.
    QTest::newRow("inputs without prompt or perspective: no prompt, the time view")
        << true << std::optional<ModelerPerspective>() << QString() << ModelerPerspective::time
        << QString() << ModelerWorkspaceTab::surface;
    QTest::newRow("inputs with an empty prompt: no prompt")
        << true << std::optional<ModelerPerspective>(ModelerPerspective::payoff)
        << QStringLiteral("") << ModelerPerspective::payoff << QString()
        << ModelerWorkspaceTab::surface;
    QTest::newRow("inputs and prompt move to the surface tab")
        << true << std::optional<ModelerPerspective>(ModelerPerspective::volatility)
        << QStringLiteral("Where does it break even?") << ModelerPerspective::volatility
        << QStringLiteral("Where does it break even?") << ModelerWorkspaceTab::surface;
}

void tst_ConsoleWorkspace::openModelerHandsOverWhatIsGiven()
{
    QFETCH(bool, withInputs);
    QFETCH(std::optional<ModelerPerspective>, perspective);
    QFETCH(QString, prompt);
    QFETCH(ModelerPerspective, expectedPerspective);
    QFETCH(QString, expectedPrompt);
    QFETCH(ModelerWorkspaceTab, expectedTab);

    NativeModelerViewModel& modeler = viewModelOf<ModelerLaboratory>();
    // Starting values that a hand-over of inputs must replace. They differ from the results
    // expected in the rows with inputs, so an untouched field cannot pass for a changed one.
    modeler.setPerspective(ModelerPerspective::structure);
    modeler.setPromptInput(QStringLiteral("earlier prompt"));
    modeler.setSelectedTab(ModelerWorkspaceTab::compare);
    const ModelerInputs handedOver = ModelerPresets::all().at(2).inputs;

    // Turns the row back into optional arguments. The prompt is tested with isNull() and not
    // isEmpty(), or the rows with an empty prompt would become rows without one.
    m_workspace->openModeler(withInputs ? std::optional<ModelerInputs>(handedOver) : std::nullopt,
                             perspective,
                             prompt.isNull() ? std::nullopt : std::optional<QString>(prompt));

    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::modeler);
    QCOMPARE(modeler.perspective(), expectedPerspective);
    QCOMPARE(modeler.promptInput(), expectedPrompt);
    QCOMPARE(modeler.selectedTab(), expectedTab);
    if (withInputs) {
        QCOMPARE(modeler.inputs(), handedOver);
        // The second scenario must follow the new inputs; the old one could have another kind of
        // structure and would be compared with something unrelated.
        QCOMPARE(modeler.comparisonInputs().kind,
                 handedOver.kind); // scenario B derived again from A
    }
}

// A hand-off whose answer gave no spot places the underlying between the strikes. The modeler's
// figures over that price look real, so the request for the price is said each time the modeler
// is shown again and marks the spot of a snapshot, until the user gives a price or another
// scenario replaces the structure.
void tst_ConsoleWorkspace::standInSpotIsSaidWheneverTheModelerIsShown()
{
    NativeModelerViewModel& modeler = viewModelOf<ModelerLaboratory>();
    const QString spotRequest = QStringLiteral(
        "The answer gave no spot price for QQQ: the modeler placed the underlying at $505.00, the "
        "middle of the strikes. Type the current price in Underlying Spot.");
    const QString note = QStringLiteral("The modeler priced it as a bull call spread.");
    // The spot of 505 is the middle of the strikes, (500 + 510) / 2, as the request says. The
    // numbers here and in the text have to be changed together.
    const ModelerInputs qqq{ModelerStrategy::bullCallSpread, 505, {500, 510}, 30, 22, 4.5, 0};
    // Goes through the assistant's own hand-over, which takes the note and the spot request as
    // separate parts. That separation lets the request return later without the note.
    const auto handOver = [&] {
        m_workspace->setActiveDestination(ConsoleDestination::intelligence);
        m_workspace->laboratory<IntelligenceLaboratory>()->openInModeler(
            qqq, ModelerPerspective::time, std::nullopt, {{note}, spotRequest});
    };
    // Leaves the modeler for another laboratory, where the request must not be seen, and comes
    // back. Returning is the event that has to bring the request up again.
    const auto roundTrip = [this] {
        m_workspace->setActiveDestination(ConsoleDestination::comparativeValuation);
        QVERIFY(!m_workspace->notice());
        m_workspace->setActiveDestination(ConsoleDestination::modeler);
    };

    handOver();
    // The first time, note and request are joined by a space. After a round trip only the request
    // is left: the note told of a single event, while the request still waits for an answer.
    QCOMPARE(m_workspace->notice().value_or(QString()), note + u' ' + spotRequest);
    roundTrip();
    QCOMPARE(m_workspace->notice().value_or(QString()), spotRequest);
    m_workspace->saveActiveLaboratorySnapshot();
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    const ResearchArtifactEnvelope saved = m_workspace->savedResearchStore().artifacts().first();
    // The mark is part of the stored text, so whoever reads the snapshot later sees that the price
    // was not given by the user.
    QCOMPARE(saved.summaryMetrics.value(QStringLiteral("Spot")),
             QStringLiteral("$505.00 (stand-in)"));
    roundTrip(); // the save's notice replaced it there
    QCOMPARE(m_workspace->notice().value_or(QString()), spotRequest);

    // The user gives the price: the request goes and does not come back.
    QVERIFY(!modeler.editUnderlying(497.5));
    QVERIFY(!m_workspace->notice());
    roundTrip();
    QVERIFY(!m_workspace->notice());

    // A restore replaces the structure, spot and all, even at the stand-in's price.
    handOver();
    // The snapshot holds the same spot of 505, so comparing prices could not tell that the
    // structure was replaced. The restore itself has to end the wait for a price.
    await(m_workspace->restoreArtifact(saved));
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Restored snapshot: Bull Call Spread @ $505.00"));
    QVERIFY(!modeler.spotAwaitsEntry());
    roundTrip();
    QVERIFY(!m_workspace->notice());
}

void tst_ConsoleWorkspace::headerProviderIsEmptyOnceTheIdentityStoreIsGone()
{
    // The provider is kept beyond the life of the workspace, as a request still under way might
    // do. It must notice that the identity store is gone and return no headers instead of reaching
    // into it.
    const AuthHeaderProvider provider = m_workspace->authHeaderProvider();
    QVERIFY(provider().contains(QStringLiteral("X-Modeler-Session")));
    m_workspace.reset();
    QVERIFY(provider().isEmpty());
}

void tst_ConsoleWorkspace::noticeCallbackOutlivesTheRootSafely()
{
    // Held like the header provider above: a late callback may be called after the workspace is
    // destroyed, and must then do nothing. The call before the reset shows that it was connected.
    const NoticeCallback notice = m_workspace->noticeCallback();
    notice(QStringLiteral("Saved."));
    QCOMPARE(m_workspace->notice().value_or(QString()), QStringLiteral("Saved."));
    m_workspace.reset();
    notice(QStringLiteral("after the root is gone")); // must not crash
}

void tst_ConsoleWorkspace::incomingURLsDuringASignIn_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("exchangedTicket"); // empty: the URL is not handed on

    QTest::newRow("sign-in callback") << "yarvo-mac://auth?ticket=tkt_1"
                                      << "tkt_1";
    // Scheme and host of a URL do not depend on case, so this one counts as a sign-in callback
    // too.
    QTest::newRow("scheme and host in capitals") << "YARVO-MAC://Auth?ticket=tkt_2"
                                                 << "tkt_2";
    QTest::newRow("console scheme, other host") << "yarvo-mac://modeler?ticket=tkt_1" << QString();
    // Without the two slashes "auth" is the path and the URL has no host, so it must not be taken
    // for a callback although it looks much like one.
    QTest::newRow("console scheme without host") << "yarvo-mac:auth?ticket=tkt_1" << QString();
    QTest::newRow("other scheme, auth host") << "https://auth/?ticket=tkt_1" << QString();
    QTest::newRow("not a URL") << "::::" << QString();
}

// The root hands sign-in callbacks to the identity store, which exchanges the ticket of the
// sign-in that waits for it; every other URL is dropped without a word.
void tst_ConsoleWorkspace::incomingURLsDuringASignIn()
{
    QFETCH(QString, url);
    QFETCH(QString, exchangedTicket);
    const QString exchangePath = QStringLiteral("/api/auth/ticket/exchange");
    // The sign-in first asks the service where to send the user, so this reply is needed for it to
    // reach the state in which it waits for a callback.
    m_service->route("POST", QStringLiteral("/api/auth/mobile/start"),
                     FakeResearchService::Reply::json(
                         {{QStringLiteral("authorize_url"),
                           QStringLiteral("https://accounts.provider.example/a")}}));
    m_service->route("POST", exchangePath, FakeResearchService::Reply::json(anonymousSession()));
    // Takes the place of the system browser, so no window opens. It has to be set before the
    // sign-in starts.
    auto browser = std::make_shared<RecordingBrowserLauncher>();
    ConsoleIdentityStore& store = m_workspace->identityStore();
    store.setBrowserLauncher(browser);

    // Started but not awaited: the task ends only after a callback or a cancellation, and both
    // come from the lines below. Awaiting it here would wait for something this function has not
    // done yet.
    QCoro::Task<> signIn =
        store.startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin"));
    QTRY_VERIFY(store.isSignInPending());
    m_workspace->handleIncomingURL(url);
    // For a URL that must be dropped, the sign-in still has to be pending after the wait. It is
    // then cancelled, or the await below would have nothing to end it.
    if (exchangedTicket.isEmpty()) {
        settle();
        QVERIFY(store.isSignInPending());
        store.cancelPendingSignIn();
    }
    await(std::move(signIn));

    const QList<FakeResearchService::Request> exchanges = m_service->requests(exchangePath);
    // Exactly one exchange, or none for a dropped URL. The ticket in the request body must be the
    // one from the URL, with the prefix and the number unchanged.
    QCOMPARE(exchanges.size(), exchangedTicket.isEmpty() ? 0 : 1);
    if (!exchangedTicket.isEmpty())
        QCOMPARE(exchanges.first().jsonBody().value(QStringLiteral("ticket")).toString(),
                 exchangedTicket);
    QVERIFY(!m_workspace->notice());
}

// A callback with the right scheme and host is not enough: with no sign-in waiting, its ticket
// must not be exchanged. The request list is empty as a whole, so no other path was asked either.
void tst_ConsoleWorkspace::incomingCallbackWithoutASignInIsIgnored()
{
    m_workspace->handleIncomingURL(QStringLiteral("yarvo-mac://auth?ticket=tkt_forged"));
    settle();
    QVERIFY(m_service->requests().isEmpty());
    QVERIFY(!m_workspace->identityStore().session());
    QVERIFY(!m_workspace->notice());
}

// Runs the tests with a QCoreApplication, which has the event loop that the waits need but no
// window system. The .moc file is included after it because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ConsoleWorkspace)
#include "tst_ConsoleWorkspace.moc"
