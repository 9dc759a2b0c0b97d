/*
 * Drives the account screen through its widgets and compares what it shows with the store's state
 * and with the requests that reach a local fake service. Qt Test runs init() before each test row
 * to build a new service, transport and browser recorder; makeView() then puts a store and a view
 * on top of them. Routes that the first refresh depends on therefore have to be set before
 * makeView() or publish() runs. publish() changes the account by swapping the session route and
 * letting the store fetch it. Widgets are looked up by object name, and effects that depend on a
 * reply are awaited with the QTRY_ macros.
 */
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBorderlessButton.h"
#include "Design/ConsoleClipboard.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleTextLabel.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Identity/Views/AccountSheetView.h"
#include "Platform/DesktopBrowserLauncher.h"
#include "Platform/HttpTransport.h"
#include "support/FakeResearchService.h"
#include "support/IdentityReplies.h"
#include "support/InMemorySecretStorage.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/RecordingClipboard.h"
#include "support/TestCoroutines.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString sessionPath = QStringLiteral("/api/auth/session");
const QString startPath = QStringLiteral("/api/auth/mobile/start");
const QString recoveryPath = QStringLiteral("/api/auth/passkey/session");
const QString deletePath = QStringLiteral("/api/auth/account/delete");
const QString signOutPath = QStringLiteral("/api/auth/signout");
// The name under which the secret storage holds the pass key; the sign-out test reads it to see
// that the key is gone from there too.
const QString recoveryKey = QStringLiteral("recovery_pass_key");
// The mask has one fixed length, so it does not give away how long the hidden key is.
const QString bullets16 = QString(16, QChar(0x2022));

using Reply = FakeResearchService::Reply;

// Leaves the pass key at its default, and with that default the recovery key row stays hidden.
// Tests that need the row set passKey themselves before publishing.
IdentityReplies::Session signedIn(const QStringList& providers = {})
{
    IdentityReplies::Session session;
    session.accountId = QStringLiteral("acct_7");
    session.displayName = QStringLiteral("Ada Lovelace");
    session.email = QStringLiteral("ada@example.org");
    session.providers = providers;
    return session;
}

} // namespace

// Lets a Session be a column type for addColumn() and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(IdentityReplies::Session)

// The account screen clicked through offscreen against a store that talks to the loopback fake
// service, with the browser behind the recording seam.
class tst_AccountSheetView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showingTheScreenRefreshesTheAccount();
    void identityCard_data();
    void identityCard();
    void recoveryKeyMaskAndReveal_data();
    void recoveryKeyMaskAndReveal();
    void copyPutsTheWholeKeyOnTheClipboard();
    void restoreKey();
    void restoreKeyStaysDisabledForWhiteSpace();
    void signInButtons_data();
    void signInButtons();
    void cancelFromTheScreenIsSilent();
    void desktopOpenerAnswers_data();
    void desktopOpenerAnswers();
    void deletionAsksFirst();
    void signOutShowsTheGuestCard();
    void failureAndSuccessBanners();
    void secretStoreNotices_data();
    void secretStoreNotices();
    void tryAgainHandsTheKeyringTheSession();

private:
    // The availability counts only when this call creates the store. A later call in the same test
    // would build a new view over the existing store and ignore the argument.
    void makeView(ConsoleSecretStorage::Availability secrets =
                      ConsoleSecretStorage::Availability::persistent);
    // Publishes this session (and the stored key) before the screen is looked at.
    void publish(const IdentityReplies::Session& session);
    // Searches all descendants of the view and returns null when no child has both this name and
    // this type. Needs a view, so makeView() or publish() has to come first.
    template <typename Widget = QWidget> Widget* find(const QString& objectName) const;
    bool shown(const QString& objectName) const;
    QString text(const QString& objectName) const;
    void click(const QString& objectName);

    // From here the owned objects are declared in the order they depend on each other: the store
    // is built on the service's address and the transport, the view on the store. cleanup() takes
    // them down in the opposite order.
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_http;
    // Shared with the store, so a test can change the availability or inspect stored values while
    // the store is using it. Set by makeView(), not by init().
    std::shared_ptr<InMemorySecretStorage> m_secrets;
    std::shared_ptr<RecordingBrowserLauncher> m_browser;
    std::unique_ptr<ConsoleIdentityStore> m_store;
    std::shared_ptr<RecordingClipboard> m_clipboard;
    std::unique_ptr<AccountSheetView> m_view;
};

void tst_AccountSheetView::init()
{
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->start());
    // The default account is a guest, so a test that calls makeView() without a session route of
    // its own starts signed out.
    m_service->route("GET", sessionPath, Reply::json(IdentityReplies::anonymous()));
    // The page address that a started sign-in hands to the browser launcher;
    // desktopOpenerAnswers() expects exactly this text to reach the opener.
    m_service->route("POST", startPath,
                     Reply::json({{QStringLiteral("authorize_url"),
                                   QStringLiteral("https://accounts.provider.example/a")}}));
    m_http = std::make_unique<HttpTransport>();
    m_browser = std::make_shared<RecordingBrowserLauncher>();
}

// The view goes before the store it shows, and the store before the transport and service it talks
// to. Clearing m_store also makes the next makeView() create a new store with the availability
// asked for.
void tst_AccountSheetView::cleanup()
{
    m_view.reset();
    m_store.reset();
    m_http.reset();
    m_service.reset();
}

void tst_AccountSheetView::makeView(ConsoleSecretStorage::Availability secrets)
{
    // publish() may come before or after the first view, so the store is created once per test and
    // then kept. A second store would lose the session fetched so far.
    if (!m_store) {
        m_secrets = std::make_shared<InMemorySecretStorage>(secrets);
        m_store = std::make_unique<ConsoleIdentityStore>(m_service->baseUrl(), m_secrets, *m_http);
        // Installed before there is a view, so that no click can reach a real browser unless a
        // test swaps the launcher itself.
        m_store->setBrowserLauncher(m_browser);
    }
    m_view = std::make_unique<AccountSheetView>(*m_store);
    // The window installs the console's clipboard over its screens.
    m_clipboard = std::make_shared<RecordingClipboard>();
    // The recorder has to be in place before a copy button is clicked, since tests read the copied
    // values from it and not from the desktop clipboard.
    ConsoleClipboard::install(*m_view, m_clipboard);
    m_view->resize(1000, 760);
    // Showing the view is what starts the first account refresh, so the session route must already
    // hold the reply the test wants.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_VERIFY(!m_store->isLoading()); // the refresh of the screen's first showing
}

void tst_AccountSheetView::publish(const IdentityReplies::Session& session)
{
    // The route is swapped before the view may be created. On a first call, makeView() then
    // already loads this session and refreshAll() fetches it once more; on later calls only
    // refreshAll() runs and the view keeps its state. Tests that count session requests should
    // call makeView() directly.
    m_service->route("GET", sessionPath, Reply::json(session.json()));
    if (!m_store)
        makeView();
    await(m_store->refreshAll());
}

template <typename Widget> Widget* tst_AccountSheetView::find(const QString& objectName) const
{
    return m_view->findChild<Widget*>(objectName);
}

// Asks whether the widget would be visible if the view were, so a widget inside a hidden parent
// counts as not shown. A name that matches no widget counts as not shown too.
bool tst_AccountSheetView::shown(const QString& objectName) const
{
    const QWidget* widget = find(objectName);
    return widget && widget->isVisibleTo(m_view.get());
}

// For a missing label the result is a marker such as "<no accountIdValue>", so a failed comparison
// names the widget instead of dereferencing null.
QString tst_AccountSheetView::text(const QString& objectName) const
{
    const auto* label = find<ConsoleTextLabel>(objectName);
    return label ? label->text() : QStringLiteral("<no %1>").arg(objectName);
}

// The QVERIFY2 checks return from this helper alone: a missing or hidden button marks the test as
// failed, but the calling test goes on with its next statement.
void tst_AccountSheetView::click(const QString& objectName)
{
    auto* button = find<QAbstractButton>(objectName);
    QVERIFY2(button, qPrintable(objectName));
    QVERIFY2(button->isVisibleTo(m_view.get()),
             qPrintable(objectName + QStringLiteral(" is hidden")));
    QTest::mouseClick(button, Qt::LeftButton);
}

void tst_AccountSheetView::showingTheScreenRefreshesTheAccount()
{
    makeView();
    QCOMPARE(m_view->objectName(), QStringLiteral("accountWorkspace"));
    // Exactly one request: showing the screen fetches the session once, and the refresh button
    // below accounts for the second.
    QCOMPARE(m_service->requestCount(sessionPath), 1);
    // The reply here is the guest one, so a filled session() means that an account state was
    // loaded, not that somebody is signed in.
    QVERIFY(m_store->session());

    click(QStringLiteral("refreshAccountButton"));
    QTRY_COMPARE(m_service->requestCount(sessionPath), 2);
}

// The rows pin down the title's order of choice: display name, then e-mail, then a general
// wording. They also fix the text that stands in for each missing detail and when a provider may
// still be linked.
void tst_AccountSheetView::identityCard_data()
{
    QTest::addColumn<IdentityReplies::Session>("session");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>(
        "details"); // account id, e-mail, providers; empty when signed out
    QTest::addColumn<bool>("linkApple");
    QTest::addColumn<bool>("linkGoogle");

    IdentityReplies::Session guest;
    guest.authenticated = false;
    // A name on a session that is not authenticated must not become the title; the row expects the
    // sign-in wording instead.
    guest.displayName = QStringLiteral("Not shown");
    QTest::newRow("signed out") << guest << "Sign In or Sync Existing Account" << QStringList()
                                << false << false;

    // Nothing is set here, not even the authenticated flag, yet a signed-in card is expected, so
    // Session starts out authenticated. The missing id shows as a dash, the missing e-mail as
    // "Hidden", and an empty provider list as "Recovery Key".
    IdentityReplies::Session bare;
    QTest::newRow("signed in without name, e-mail or id")
        << bare << "Signed-In Yarvo Account" << QStringList{"\u2014", "Hidden", "Recovery Key"}
        << true << true;

    IdentityReplies::Session emailOnly;
    emailOnly.email = QStringLiteral("ada@example.org");
    emailOnly.accountId = QStringLiteral("acct_7");
    QTest::newRow("e-mail as title")
        << emailOnly << "ada@example.org"
        << QStringList{"acct_7", "ada@example.org", "Recovery Key"} << true << true;
    QTest::newRow("both providers linked")
        << signedIn({QStringLiteral("apple"), QStringLiteral("google")}) << "Ada Lovelace"
        << QStringList{"acct_7", "ada@example.org", "Apple, Google"} << false << false;
    // Linking is decided on the exact lower-case name: "Apple" reads the same on the card as
    // "apple" would, but the button to link Apple stays.
    QTest::newRow("provider named in capitals is not apple")
        << signedIn({QStringLiteral("Apple")}) << "Ada Lovelace"
        << QStringList{"acct_7", "ada@example.org", "Apple"} << true << true;
    // Each word gets a capital first letter and lower-case rest, so "google WORKSPACE" becomes
    // "Google Workspace". It is not equal to "google", so linking Google is still offered.
    QTest::newRow("words of a provider capitalised")
        << signedIn({QStringLiteral("google WORKSPACE")}) << "Ada Lovelace"
        << QStringList{"acct_7", "ada@example.org", "Google Workspace"} << true << true;
}

void tst_AccountSheetView::identityCard()
{
    QFETCH(IdentityReplies::Session, session);
    QFETCH(QString, title);
    QFETCH(QStringList, details);
    QFETCH(bool, linkApple);
    QFETCH(bool, linkGoogle);
    publish(session);

    // The empty details list marks the guest row. From here on the local name hides the signedIn()
    // helper.
    const bool signedIn = !details.isEmpty();
    auto* card = find<ConsolePanelCard>(QStringLiteral("accountIdentitySection"));
    QCOMPARE(card->title(), title);
    QCOMPARE(card->eyebrow(), QStringLiteral("Identity & Cross-Platform Sync"));
    QCOMPARE(card->trailingBadge(),
             signedIn ? QStringLiteral("Synced") : QStringLiteral("Guest Preview"));
    QCOMPARE(find<ConsoleBadge>(QStringLiteral("accountStatusBadge"))->text(),
             signedIn ? QStringLiteral("Synced Account") : QStringLiteral("Guest Preview"));
    QCOMPARE(shown(QStringLiteral("accountDetails")), signedIn);
    QCOMPARE(shown(QStringLiteral("accountSignInButtons")), !signedIn);
    // Restoring by key is offered to guests and signed-in users alike, while the row with the
    // current key needs a session that carries one, which none of these rows does.
    QVERIFY(shown(QStringLiteral("recoveryKeyInput")));
    QVERIFY(!shown(QStringLiteral("recoveryKeyRow")));
    if (!signedIn)
        return;
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE((QStringList{text(QStringLiteral("accountIdValue")),
                          text(QStringLiteral("accountEmailValue")),
                          text(QStringLiteral("accountProvidersValue"))}),
             details);
    QCOMPARE(shown(QStringLiteral("linkAppleButton")), linkApple);
    QCOMPARE(shown(QStringLiteral("linkGoogleButton")), linkGoogle);
    QVERIFY(shown(QStringLiteral("signOutButton")));
    QVERIFY(shown(QStringLiteral("deleteAccountButton")));
}

// The row appears only for keys that start with the exact prefix "yrv_pass_", lower case included;
// a key in another form is not shown at all, not even masked.
void tst_AccountSheetView::recoveryKeyMaskAndReveal_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("rowShown");

    QTest::newRow("short key") << "yrv_pass_AB" << true;
    // Has 32 characters after the prefix where the short key has 2; both must be masked by the
    // same 16 bullets.
    QTest::newRow("long key") << "yrv_pass_0123456789ABCDEFGHIJKLMNOPQRSTUV" << true;
    QTest::newRow("key of another product") << "abc_pass_0123456789" << false;
    QTest::newRow("prefix in capitals") << "YRV_PASS_0123456789" << false;
}

void tst_AccountSheetView::recoveryKeyMaskAndReveal()
{
    QFETCH(QString, key);
    QFETCH(bool, rowShown);
    IdentityReplies::Session session = signedIn();
    session.passKey = key;
    publish(session);

    QCOMPARE(shown(QStringLiteral("recoveryKeyRow")), rowShown);
    if (!rowShown)
        return;
    auto* reveal = find<ConsoleBorderlessButton>(QStringLiteral("revealRecoveryKeyButton"));
    // The prefix stays readable and only the rest is masked. A published key starts out hidden
    // until the user asks for it.
    QCOMPARE(text(QStringLiteral("recoveryKeyValue")), QStringLiteral("yrv_pass_") + bullets16);
    QCOMPARE(reveal->title(), QStringLiteral("Reveal"));
    click(QStringLiteral("revealRecoveryKeyButton"));
    QCOMPARE(text(QStringLiteral("recoveryKeyValue")), key);
    QCOMPARE(reveal->title(), QStringLiteral("Hide"));
    click(QStringLiteral("revealRecoveryKeyButton"));
    QCOMPARE(text(QStringLiteral("recoveryKeyValue")), QStringLiteral("yrv_pass_") + bullets16);

    // A key that arrives later follows the current choice.
    click(QStringLiteral("revealRecoveryKeyButton"));
    // The third click left the key revealed. The store exists by now, so publish() only refreshes
    // it and the same view has to show the new key in full, without falling back to the mask.
    session.passKey = QStringLiteral("yrv_pass_NEWKEY");
    publish(session);
    QCOMPARE(text(QStringLiteral("recoveryKeyValue")), QStringLiteral("yrv_pass_NEWKEY"));
}

void tst_AccountSheetView::copyPutsTheWholeKeyOnTheClipboard()
{
    IdentityReplies::Session session = signedIn();
    session.passKey = QStringLiteral("yrv_pass_SECRET42");
    publish(session);

    click(QStringLiteral("copyRecoveryKeyButton"));

    // As a secret, through the console's clipboard: never the desktop's directly.
    QCOMPARE(m_clipboard->secrets, QStringList{QStringLiteral("yrv_pass_SECRET42")});
    // The plain-text list stays empty, which shows that the key was not also copied by the route
    // for ordinary text.
    QCOMPARE(m_clipboard->texts, QStringList());
    // Copying takes the whole key from behind the mask but does not reveal it on the screen.
    QCOMPARE(text(QStringLiteral("recoveryKeyValue")), QStringLiteral("yrv_pass_") + bullets16);
    QVERIFY(shown(QStringLiteral("accountStatusBanner")));
    QCOMPARE(find<ConsoleBannerBar>(QStringLiteral("accountStatusBanner"))->text(),
             QStringLiteral("Recovery key copied to clipboard."));
}

void tst_AccountSheetView::restoreKey()
{
    IdentityReplies::Session restored = signedIn();
    restored.passKey = QStringLiteral("yrv_pass_ISSUED");
    restored.sessionToken = QStringLiteral("tok_restored");
    Reply slow = Reply::json(restored.json());
    // Holds the answer back, so that the check for the cleared field runs while the request is
    // still under way.
    slow.delay = std::chrono::milliseconds(50);
    m_service->route("POST", recoveryPath, slow);
    makeView();
    auto* input = find<QLineEdit>(QStringLiteral("recoveryKeyInput"));
    QCOMPARE(input->echoMode(), QLineEdit::Password);
    QCOMPARE(input->placeholderText(), QStringLiteral("Restore via yrv_pass_\u2026 recovery key"));
    QVERIFY(!find<QAbstractButton>(QStringLiteral("restoreKeyButton"))->isEnabled());

    // The blanks around the key are part of the test: the field accepts them, and the request
    // below must carry "yrv_pass_TYPED" without them.
    QTest::keyClicks(input, QStringLiteral("  yrv_pass_TYPED "));
    QVERIFY(find<QAbstractButton>(QStringLiteral("restoreKeyButton"))->isEnabled());
    click(QStringLiteral("restoreKeyButton"));
    QCOMPARE(input->text(), QString()); // cleared before the answer comes

    QTRY_COMPARE(m_service->requestCount(recoveryPath), 1);
    QCOMPARE(m_service->requests(recoveryPath)
                 .first()
                 .jsonBody()
                 .value(QStringLiteral("pass_key"))
                 .toString(),
             QStringLiteral("yrv_pass_TYPED"));
    // The details appear once the delayed reply has been taken over, so the checks after this line
    // can compare directly.
    QTRY_VERIFY(shown(QStringLiteral("accountDetails")));
    QCOMPARE(find<ConsoleBannerBar>(QStringLiteral("accountStatusBanner"))->text(),
             QStringLiteral("Account restored and synchronized across Yarvo Console."));
    // The restored session carries a pass key with the right prefix, which is what brings the row
    // up.
    QVERIFY(shown(QStringLiteral("recoveryKeyRow")));
    // The field was emptied when the restore began, so the button is disabled again until
    // something new is typed.
    QVERIFY(!find<QAbstractButton>(QStringLiteral("restoreKeyButton"))->isEnabled());
}

void tst_AccountSheetView::restoreKeyStaysDisabledForWhiteSpace()
{
    makeView();
    auto* input = find<QLineEdit>(QStringLiteral("recoveryKeyInput"));
    QTest::keyClicks(input, QStringLiteral("   \t "));
    QVERIFY(!find<QAbstractButton>(QStringLiteral("restoreKeyButton"))->isEnabled());
    // Return in the field is a second way to submit and has to obey the same rule as the disabled
    // button.
    QTest::keyClick(input, Qt::Key_Return);
    // A request needs time to reach the service. Counting at once would give zero even if one had
    // been sent.
    QTest::qWait(20);
    QCOMPARE(m_service->requestCount(recoveryPath), 0);
}

// Guests get the "continue" buttons, which ask for mode "signin"; signed-in users get the "link"
// buttons, which ask for "link" so that the provider is added to the present account.
void tst_AccountSheetView::signInButtons_data()
{
    QTest::addColumn<bool>("signedInFirst");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("mode");

    QTest::newRow("continue with Apple") << false << "continueWithAppleButton"
                                         << "apple"
                                         << "signin";
    QTest::newRow("continue with Google") << false << "continueWithGoogleButton"
                                          << "google"
                                          << "signin";
    QTest::newRow("link Apple") << true << "linkAppleButton"
                                << "apple"
                                << "link";
    QTest::newRow("link Google") << true << "linkGoogleButton"
                                 << "google"
                                 << "link";
}

void tst_AccountSheetView::signInButtons()
{
    QFETCH(bool, signedInFirst);
    QFETCH(QString, button);
    QFETCH(QString, provider);
    QFETCH(QString, mode);
    // The session has no providers, so both link buttons are on offer. Without a session the
    // default guest route brings up the other pair.
    if (signedInFirst)
        publish(signedIn());
    else
        makeView();
    QVERIFY(!shown(QStringLiteral("browserSignInPendingRow")));

    click(button);

    // An opened page means that the start request has been answered, so its recorded body can be
    // read right after.
    QTRY_COMPARE(m_browser->openedPages.size(), 1);
    const QJsonObject body = m_service->requests(startPath).value(0).jsonBody();
    QCOMPARE(body.value(QStringLiteral("provider")).toString(), provider);
    QCOMPARE(body.value(QStringLiteral("mode")).toString(), mode);
    QVERIFY(shown(QStringLiteral("browserSignInPendingRow")));
    QVERIFY(shown(QStringLiteral("cancelBrowserSignInButton")));
    // The sign-in would otherwise go on waiting for the browser while cleanup() takes the objects
    // down.
    m_store->cancelPendingSignIn();
}

void tst_AccountSheetView::cancelFromTheScreenIsSilent()
{
    makeView();
    click(QStringLiteral("continueWithGoogleButton"));
    QTRY_VERIFY(shown(QStringLiteral("browserSignInPendingRow")));
    // A sign-in that waits for the browser counts as loading, so cancelling has to end both
    // states.
    QVERIFY(m_store->isLoading());

    click(QStringLiteral("cancelBrowserSignInButton"));

    QTRY_VERIFY(!m_store->isLoading());
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!shown(QStringLiteral("browserSignInPendingRow")));
    // The user chose to cancel, so neither a success nor an error message may appear.
    QVERIFY(!shown(QStringLiteral("accountStatusBanner")));
    QVERIFY(!shown(QStringLiteral("accountErrorBanner")));
}

void tst_AccountSheetView::deletionAsksFirst()
{
    m_service->route("POST", deletePath, Reply::json({}));
    publish(signedIn());

    click(QStringLiteral("deleteAccountButton"));
    auto* confirmation = find<QMessageBox>(QStringLiteral("deleteAccountConfirmation"));
    QVERIFY(confirmation);
    QTRY_VERIFY(confirmation->isVisible());
    QCOMPARE(confirmation->text(), QStringLiteral("Delete your Yarvo account permanently?"));
    // Opening the question must not send anything; the request may only follow the confirming
    // button.
    QCOMPARE(m_service->requestCount(deletePath), 0);
    QTest::mouseClick(
        confirmation->findChild<QAbstractButton*>(QStringLiteral("cancelDeleteAccountButton")),
        Qt::LeftButton);
    // Gives a request sent by mistake the time to arrive before the count is compared.
    QTest::qWait(20);
    QCOMPARE(m_service->requestCount(deletePath), 0);
    QVERIFY(m_store->session());
    // The dismissed dialog goes away a little later. It has to be gone before the second round, or
    // the lookup by name could return the old dialog instead of the new one.
    QTRY_VERIFY(!find<QMessageBox>(QStringLiteral("deleteAccountConfirmation")));

    click(QStringLiteral("deleteAccountButton"));
    confirmation = find<QMessageBox>(QStringLiteral("deleteAccountConfirmation"));
    QVERIFY(confirmation);
    auto* confirm =
        confirmation->findChild<QAbstractButton*>(QStringLiteral("confirmDeleteAccountButton"));
    QCOMPARE(confirm->text(), QStringLiteral("Delete Account Permanently"));
    QTest::mouseClick(confirm, Qt::LeftButton);

    QTRY_COMPARE(m_service->requestCount(deletePath), 1);
    // The session route still answers with the signed-in account, so the empty session() comes
    // from the deletion itself and not from a new fetch.
    QTRY_VERIFY(!m_store->session());
    QCOMPARE(find<ConsoleBannerBar>(QStringLiteral("accountStatusBanner"))->text(),
             QStringLiteral("Your Yarvo account has been deleted."));
    QVERIFY(shown(QStringLiteral("accountSignInButtons")));
}

void tst_AccountSheetView::signOutShowsTheGuestCard()
{
    IdentityReplies::Session session = signedIn();
    session.passKey = QStringLiteral("yrv_pass_LIVE");
    m_service->route("POST", signOutPath, Reply::json({}));
    publish(session);
    QVERIFY(shown(QStringLiteral("recoveryKeyRow")));

    // Swapped before the click: a session fetch that follows the sign-out would otherwise get the
    // old reply and sign the screen in again.
    m_service->route("GET", sessionPath, Reply::json(IdentityReplies::anonymous()));
    click(QStringLiteral("signOutButton"));

    QTRY_VERIFY(shown(QStringLiteral("accountSignInButtons")));
    // The sign-in buttons can appear before the store has finished its work, so the remaining
    // checks wait for it to settle.
    QTRY_VERIFY(!m_store->isLoading());
    QVERIFY(!shown(QStringLiteral("recoveryKeyRow")));
    QCOMPARE(find<ConsoleBadge>(QStringLiteral("accountStatusBadge"))->text(),
             QStringLiteral("Guest Preview"));
    QCOMPARE(find<ConsoleBannerBar>(QStringLiteral("accountStatusBanner"))->text(),
             QStringLiteral("Signed out of Yarvo Console."));
    // Hiding the row is not enough: after sign-out the stored key itself has to be gone, which
    // reads as an empty optional.
    QCOMPARE(m_secrets->string(recoveryKey), std::optional<QString>());
}

void tst_AccountSheetView::failureAndSuccessBanners()
{
    m_service->route(
        "POST", recoveryPath,
        Reply::json(401, {{QStringLiteral("error"), QStringLiteral("Unknown recovery key.")}}));
    makeView();
    QVERIFY(!shown(QStringLiteral("accountErrorBanner")));
    QVERIFY(!shown(QStringLiteral("accountStatusBanner")));

    // Calls the store directly, because this test is about the banners and not the input field.
    // The error text joins the status code and the reply's "error" value: 401 and "Unknown
    // recovery key."
    await(m_store->recoverWithPassKey(QStringLiteral("yrv_pass_WRONG")));
    auto* error = find<ConsoleBannerBar>(QStringLiteral("accountErrorBanner"));
    QVERIFY(shown(QStringLiteral("accountErrorBanner")));
    QCOMPARE(error->text(), QStringLiteral("Server returned HTTP 401: Unknown recovery key."));
    QCOMPARE(error->symbolName(), QStringLiteral("exclamationmark.triangle.fill"));
    // The status banner exists while hidden, so its symbol can be read before it has anything to
    // say.
    QCOMPARE(find<ConsoleBannerBar>(QStringLiteral("accountStatusBanner"))->symbolName(),
             QStringLiteral("checkmark.circle.fill"));

    // Each banner is dismissed by its own "Dismiss", the other staying.
    m_store->setStatusBanner(QStringLiteral("Recovery key copied to clipboard."));
    QVERIFY(shown(QStringLiteral("accountStatusBanner")));
    // Both banners contain a button of this same name, so it is looked up inside the given banner;
    // a search from the view could find the other one's.
    const auto dismiss = [this](const QString& banner) {
        auto* button = find<ConsoleBannerBar>(banner)->findChild<QAbstractButton*>(
            QStringLiteral("bannerDismissButton"));
        QVERIFY2(button && button->isVisible(), qPrintable(banner));
        QTest::mouseClick(button, Qt::LeftButton);
    };
    dismiss(QStringLiteral("accountErrorBanner"));
    QVERIFY(!shown(QStringLiteral("accountErrorBanner")));
    // Dismissing clears the text in the store as well, so a later update from the store does not
    // bring the old message back.
    QCOMPARE(m_store->errorBanner(), std::optional<QString>());
    QVERIFY(shown(QStringLiteral("accountStatusBanner")));
    dismiss(QStringLiteral("accountStatusBanner"));
    QVERIFY(!shown(QStringLiteral("accountStatusBanner")));
    QCOMPARE(m_store->statusBanner(), std::optional<QString>());
}

// At most one notice applies per row, and none when secrets are kept for good.
void tst_AccountSheetView::secretStoreNotices_data()
{
    using Availability = ConsoleSecretStorage::Availability;
    QTest::addColumn<Availability>("secrets");
    QTest::addColumn<bool>("notKept");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("declined");
    QTest::newRow("secrets kept in the Secret Service")
        << Availability::persistent << false << false << false;
    QTest::newRow("no Secret Service") << Availability::memoryOnly << true << false << false;
    QTest::newRow("keyring waits for its password")
        << Availability::waiting << false << true << false;
    // The keyring is there: the screen must not say it is missing, and says how to try again.
    QTest::newRow("keyring prompt declined") << Availability::declined << false << false << true;
}

void tst_AccountSheetView::secretStoreNotices()
{
    QFETCH(ConsoleSecretStorage::Availability, secrets);
    QFETCH(bool, notKept);
    QFETCH(bool, waiting);
    QFETCH(bool, declined);
    // The availability has to be passed here, as the publish() further down reuses the store that
    // this call creates.
    makeView(secrets);
    QCOMPARE(shown(QStringLiteral("accountSessionNotKeptNotice")), notKept);
    QCOMPARE(shown(QStringLiteral("accountKeyringWaitingNotice")), waiting);
    QCOMPARE(shown(QStringLiteral("accountKeyringDeclinedNotice")), declined);
    // Trying again makes sense only after a refusal; while the keyring is still waiting, or is
    // absent, the button stays away.
    QCOMPARE(shown(QStringLiteral("tryKeyringAgainButton")), declined);
    if (declined) {
        const QString said = text(QStringLiteral("accountKeyringDeclinedNoticeText"));
        QVERIFY2(!said.contains(QStringLiteral("not available")) &&
                     said.contains(QStringLiteral("declined")) &&
                     said.contains(QStringLiteral("choose Try Again and unlock the keyring")),
                 qPrintable(said));
    }
    if (notKept)
        QVERIFY2(text(QStringLiteral("accountSessionNotKeptNoticeText"))
                     .contains(QStringLiteral("will not be kept after you quit")),
                 qPrintable(text(QStringLiteral("accountSessionNotKeptNoticeText"))));
    if (waiting)
        QVERIFY2(text(QStringLiteral("accountKeyringWaitingNoticeText"))
                     .contains(QStringLiteral("unlock it")),
                 qPrintable(text(QStringLiteral("accountKeyringWaitingNoticeText"))));
    // They stay when signed in, which is when they matter.
    publish(signedIn());
    QCOMPARE(shown(QStringLiteral("accountSessionNotKeptNotice")), notKept);
    QCOMPARE(shown(QStringLiteral("accountKeyringWaitingNotice")), waiting);

    // The keyring answers at last.
    m_secrets->setAvailability(ConsoleSecretStorage::Availability::persistent);
    QVERIFY(!shown(QStringLiteral("accountKeyringWaitingNotice")));
    QVERIFY(!shown(QStringLiteral("accountSessionNotKeptNotice")));
    QVERIFY(!shown(QStringLiteral("accountKeyringDeclinedNotice")));
}

// After a declined keyring prompt, Try Again asks the keyring again and hands it the secrets
// this run holds, so that the session is kept once the user unlocks it.
void tst_AccountSheetView::tryAgainHandsTheKeyringTheSession()
{
    makeView(ConsoleSecretStorage::Availability::declined);
    publish(signedIn());
    // The store has created its client id by now. It is remembered here to show later that the
    // same id comes back, not a newly made one.
    const std::optional<QString> clientId = m_secrets->string(ConsoleIdentityStore::clientIdKey);
    QVERIFY(clientId);
    // What the locked keyring did not take: this run's values are in memory only.
    m_secrets->setString(std::nullopt, ConsoleIdentityStore::clientIdKey);
    // Taken after the removal above, so that only writes caused by Try Again can raise the count.
    const int writes = m_secrets->writeCount;

    auto* tryAgain = find<QAbstractButton>(QStringLiteral("tryKeyringAgainButton"));
    QVERIFY(tryAgain && tryAgain->isVisible());
    QTest::mouseClick(tryAgain, Qt::LeftButton);
    QCOMPARE(m_secrets->tryAgainCount, 1);
    QVERIFY(m_secrets->writeCount > writes);
    // The value was deleted from the storage, so it can only have come from what the store holds
    // in memory.
    QCOMPARE(m_secrets->string(ConsoleIdentityStore::clientIdKey), clientId);
    QVERIFY(!shown(QStringLiteral("accountKeyringDeclinedNotice")));
}

void tst_AccountSheetView::desktopOpenerAnswers_data()
{
    QTest::addColumn<int>("openerExit");
    // The test body tells only zero from non-zero: zero means that the page was handed over,
    // anything else is a failure to open it.
    QTest::newRow("the desktop finds no browser for the page") << 3;
    QTest::newRow("the desktop hands the page to the browser") << 0;
}

// The console's own launcher runs the desktop's opener (xdg-open, here a script first on the
// PATH) and the screen shows what it answered.
void tst_AccountSheetView::desktopOpenerAnswers()
{
    QFETCH(int, openerExit);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString opened = bin.filePath(QStringLiteral("opened"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The script writes its first argument to the "opened" file without a newline and leaves with
    // the row's exit code. The shell's '%s' survives arg(), which replaces only numbered markers
    // such as %1 and %2.
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                     .arg(opened)
                     .arg(openerExit)
                     .toUtf8());
    // Flushes the script to disk and releases it; Linux refuses to run a file that is still open
    // for writing.
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // A failed check returns from the function early, so the guard and not a last statement puts
    // PATH back. Otherwise later tests would inherit a path to a deleted directory.
    auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    // The directory goes first so that the lookup meets the script before a real xdg-open, while
    // the rest of the path stays usable.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    makeView();
    // Replaces the recorder that makeView() installed, so it has to come after makeView() and
    // before the click.
    m_store->setBrowserLauncher(std::make_shared<DesktopBrowserLauncher>());
    click(QStringLiteral("continueWithAppleButton"));

    // Returns an empty string until the script has created its file, which lets the retrying
    // comparison below call it repeatedly.
    const auto openedPage = [&opened] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // A separate process has to start and write the file, hence a fixed limit of five seconds for
    // the wait.
    QTRY_COMPARE_WITH_TIMEOUT(openedPage(), QStringLiteral("https://accounts.provider.example/a"),
                              5000);
    // A page that was handed over leaves the sign-in pending, so this branch cancels it before the
    // test ends.
    if (openerExit == 0) {
        QTRY_VERIFY(shown(QStringLiteral("browserSignInPendingRow")));
        QVERIFY(!shown(QStringLiteral("accountErrorBanner")));
        m_store->cancelPendingSignIn();
        return;
    }
    QTRY_VERIFY(shown(QStringLiteral("accountErrorBanner")));
    QCOMPARE(find<ConsoleBannerBar>(QStringLiteral("accountErrorBanner"))->text(),
             QStringLiteral("The sign-in page could not be opened in a web browser."));
    // A failed opener ends the whole sign-in: besides the error, neither the pending row nor the
    // loading state may remain, or the user could not start over.
    QVERIFY(!shown(QStringLiteral("browserSignInPendingRow")));
    QVERIFY(!m_store->isLoading());
}

// Widgets need a full application object, which this macro creates. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_AccountSheetView)
#include "tst_AccountSheetView.moc"
