#include "Architecture/ConsoleWorkspace.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/InMemorySecretStorage.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/TestCoroutines.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ConsoleDestination)

namespace {

const QString sessionPath = QStringLiteral("/api/auth/session");

QJsonObject anonymousSession()
{
    return QJsonObject{{QStringLiteral("authenticated"), false},
                       {QStringLiteral("email_is_private_relay"), false},
                       {QStringLiteral("identities"), QJsonArray()},
                       {QStringLiteral("watchlist"), QJsonArray()}};
}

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
    void init();
    void cleanup();

    void startsOnTheAssistantWithoutNotice();
    void saveOnVaultOrAccountOnlyAsksToSwitch_data();
    void saveOnVaultOrAccountOnlyAsksToSwitch();
    void refreshDispatch_data();
    void refreshDispatch();
    void restoreSwitchesAndSaysWhatHappened_data();
    void restoreSwitchesAndSaysWhatHappened();
    void choosingTheSameDestinationIsAnnouncedAgain();
    void headerProviderIsEmptyOnceTheIdentityStoreIsGone();
    void noticeCallbackOutlivesTheRootSafely();
    void incomingURLsDuringASignIn_data();
    void incomingURLsDuringASignIn();
    void incomingCallbackWithoutASignInIsIgnored();

private:
    void settle() { QTest::qWait(50); }

    QTemporaryDir m_libraryFolder;
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<ConsoleWorkspace> m_workspace;
};

void tst_ConsoleWorkspace::init()
{
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->start());
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(anonymousSession()));
    m_transport = std::make_unique<HttpTransport>();

    ConsoleWorkspace::Services services;
    services.transport = m_transport.get();
    services.identityStore = std::make_unique<ConsoleIdentityStore>(
        m_service->baseUrl(), std::make_shared<InMemorySecretStorage>(), *m_transport);
    services.savedResearchStore = std::make_unique<SavedResearchStore>(m_libraryFolder.path());
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
}

void tst_ConsoleWorkspace::cleanup()
{
    m_workspace.reset();
    m_transport.reset();
    m_service.reset();
    QFile::remove(QDir(m_libraryFolder.path()).filePath(QStringLiteral("library.json")));
}

void tst_ConsoleWorkspace::startsOnTheAssistantWithoutNotice()
{
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::intelligence);
    QVERIFY(!m_workspace->notice());
    QCOMPARE(m_service->requests().size(), 0); // building the root sends nothing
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
    QCOMPARE(m_workspace->notice().value_or(QString()),
             QStringLiteral("Switch to Intelligence, Modeler, or a Quantitative Laboratory to save a research snapshot."));
    QVERIFY(m_workspace->savedResearchStore().artifacts().isEmpty());
    QVERIFY(!QFile::exists(m_workspace->savedResearchStore().storageURL()));
}

void tst_ConsoleWorkspace::refreshDispatch_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<int>("storedSnapshots");
    QTest::addColumn<QString>("expectedNotice");
    QTest::addColumn<int>("sessionFetches");
    QTest::addColumn<bool>("accountShowsLoading");

    QTest::newRow("assistant fetches the session and says so")
        << ConsoleDestination::intelligence << 0 << QStringLiteral("Refreshed Intelligence session state.") << 1 << false;
    QTest::newRow("empty vault reports zero")
        << ConsoleDestination::savedResearch << 0
        << QStringLiteral("Saved Research Library verified (0 SHA-256 artifacts).") << 0 << false;
    QTest::newRow("vault reports its count without a request")
        << ConsoleDestination::savedResearch << 3
        << QStringLiteral("Saved Research Library verified (3 SHA-256 artifacts).") << 0 << false;
    QTest::newRow("account refreshes with no notice") << ConsoleDestination::account << 0 << QString() << 1 << true;
}

void tst_ConsoleWorkspace::refreshDispatch()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(int, storedSnapshots);
    QFETCH(QString, expectedNotice);
    QFETCH(int, sessionFetches);
    QFETCH(bool, accountShowsLoading);

    for (int i = 0; i < storedSnapshots; ++i)
        m_workspace->savedResearchStore().insertAtFront(envelopeFor(ConsoleDestination::modeler, QStringLiteral("s")));
    QSignalSpy loading(&m_workspace->identityStore(), &ConsoleIdentityStore::isLoadingChanged);

    m_workspace->setActiveDestination(destination);
    m_workspace->refreshActiveModule();

    QCOMPARE(m_workspace->notice().value_or(QString()), expectedNotice);
    QTRY_COMPARE(m_service->requestCount(sessionPath), sessionFetches);
    if (sessionFetches > 0)
        QTRY_VERIFY(m_workspace->identityStore().session().has_value());
    QCOMPARE(!loading.isEmpty(), accountShowsLoading);
    QVERIFY(!m_workspace->identityStore().isLoading());
}

void tst_ConsoleWorkspace::restoreSwitchesAndSaysWhatHappened_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("expectedNotice");
    // Nothing restores vault or account snapshots, so the notice must not claim a restore.
    QTest::newRow("vault destination") << ConsoleDestination::savedResearch
                                       << QStringLiteral("Could not restore snapshot: Kept note");
    QTest::newRow("account destination") << ConsoleDestination::account
                                         << QStringLiteral("Could not restore snapshot: Kept note");
}

void tst_ConsoleWorkspace::restoreSwitchesAndSaysWhatHappened()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, expectedNotice);
    m_workspace->restoreArtifact(envelopeFor(destination, QStringLiteral("Kept note")));
    QCOMPARE(m_workspace->activeDestination(), destination);
    QCOMPARE(m_workspace->notice().value_or(QString()), expectedNotice);
}

void tst_ConsoleWorkspace::choosingTheSameDestinationIsAnnouncedAgain()
{
    QSignalSpy changed(m_workspace.get(), &ConsoleWorkspace::activeDestinationChanged);
    QSignalSpy chosen(m_workspace.get(), &ConsoleWorkspace::destinationChosen);
    m_workspace->setActiveDestination(ConsoleDestination::intelligence);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(chosen.size(), 1);
    m_workspace->setActiveDestination(ConsoleDestination::account);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(chosen.size(), 2);
}

void tst_ConsoleWorkspace::headerProviderIsEmptyOnceTheIdentityStoreIsGone()
{
    const AuthHeaderProvider provider = m_workspace->authHeaderProvider();
    QVERIFY(provider().contains(QStringLiteral("X-Modeler-Session")));
    m_workspace.reset();
    QVERIFY(provider().isEmpty());
}

void tst_ConsoleWorkspace::noticeCallbackOutlivesTheRootSafely()
{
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

    QTest::newRow("sign-in callback") << "yarvo-mac://auth?ticket=tkt_1" << "tkt_1";
    QTest::newRow("scheme and host in capitals") << "YARVO-MAC://Auth?ticket=tkt_2" << "tkt_2";
    QTest::newRow("console scheme, other host") << "yarvo-mac://modeler?ticket=tkt_1" << QString();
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
    m_service->route("POST", QStringLiteral("/api/auth/mobile/start"),
                     FakeResearchService::Reply::json({{QStringLiteral("authorize_url"),
                                                        QStringLiteral("https://accounts.provider.example/a")}}));
    m_service->route("POST", exchangePath, FakeResearchService::Reply::json(anonymousSession()));
    auto browser = std::make_shared<RecordingBrowserLauncher>();
    ConsoleIdentityStore& store = m_workspace->identityStore();
    store.setBrowserLauncher(browser);

    QCoro::Task<> signIn = store.startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin"));
    QTRY_VERIFY(store.isSignInPending());
    m_workspace->handleIncomingURL(url);
    if (exchangedTicket.isEmpty()) {
        settle();
        QVERIFY(store.isSignInPending());
        store.cancelPendingSignIn();
    }
    await(std::move(signIn));

    const QList<FakeResearchService::Request> exchanges = m_service->requests(exchangePath);
    QCOMPARE(exchanges.size(), exchangedTicket.isEmpty() ? 0 : 1);
    if (!exchangedTicket.isEmpty())
        QCOMPARE(exchanges.first().jsonBody().value(QStringLiteral("ticket")).toString(), exchangedTicket);
    QVERIFY(!m_workspace->notice());
}

void tst_ConsoleWorkspace::incomingCallbackWithoutASignInIsIgnored()
{
    m_workspace->handleIncomingURL(QStringLiteral("yarvo-mac://auth?ticket=tkt_forged"));
    settle();
    QVERIFY(m_service->requests().isEmpty());
    QVERIFY(!m_workspace->identityStore().session());
    QVERIFY(!m_workspace->notice());
}

QTEST_GUILESS_MAIN(tst_ConsoleWorkspace)
#include "tst_ConsoleWorkspace.moc"
