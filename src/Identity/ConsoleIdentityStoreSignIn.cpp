// The browser sign-in of the identity store: ask the service for the provider's authorization
// page, open it in the user's browser, and finish when the page sends the browser back to
// yarvo-mac://auth with a one-time ticket, which is exchanged for a session.

#include "Identity/ConsoleIdentityStore.h"

#include "Architecture/CommandFailure.h"
#include "Identity/AccountReplyDecoding.h"
#include "Identity/AuthCallbackURL.h"
#include "Identity/PendingBrowserSignIn.h"
#include "Platform/BrowserLauncher.h"
#include "Platform/ConsoleError.h"
#include "Platform/OffThread.h"

#include <QCoroSignal>
#include <QTimer>

namespace {

const QString signedInNotice =
    QStringLiteral("Signed in and synchronized with your unified Yarvo account.");
const QString invalidPageNotice = QStringLiteral("Invalid provider authorization URL.");
const QString insecurePageNotice =
    QStringLiteral("The sign-in page was not opened: the service gave an address that is not a "
                   "secure https address.");
const QString noBrowserNotice =
    QStringLiteral("The sign-in page could not be opened in a web browser.");
const QString expiredNotice = QStringLiteral(
    "The sign-in expired: the browser did not return within 10 minutes. Start it again.");

// Only a page that cannot be read or altered on its way may carry the user's sign-in: https
// anywhere, plain http only on this computer (a local research server).
bool isSafeToOpen(const QUrl& page)
{
    const QString scheme = page.scheme().toLower();
    const QString host = page.host().toLower();
    if (scheme == QLatin1String("https"))
        return !host.isEmpty();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

} // namespace

void ConsoleIdentityStore::setBrowserLauncher(std::shared_ptr<BrowserLauncher> launcher)
{
    m_browser = std::move(launcher);
}

void ConsoleIdentityStore::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

bool ConsoleIdentityStore::hasOutlived(const PendingBrowserSignIn& pending) const
{
    const auto now = m_clock ? m_clock() : std::chrono::steady_clock::now();
    return now - pending.startedAt() >= signInLifetime;
}

void ConsoleIdentityStore::expirePendingSignIn()
{
    if (const QPointer<PendingBrowserSignIn> pending = takePendingSignIn())
        pending->end(PendingBrowserSignIn::Outcome::expired);
}

bool ConsoleIdentityStore::isSignInPending() const
{
    return !m_pendingSignIn.isNull();
}

void ConsoleIdentityStore::setPendingSignIn(PendingBrowserSignIn* pending)
{
    const bool wasPending = isSignInPending();
    if (m_pendingSignIn)
        m_pendingSignIn->end(PendingBrowserSignIn::Outcome::superseded);
    m_pendingSignIn = pending;
    if (wasPending != isSignInPending())
        emit signInPendingChanged();
}

QPointer<PendingBrowserSignIn> ConsoleIdentityStore::takePendingSignIn()
{
    QPointer<PendingBrowserSignIn> pending = m_pendingSignIn;
    m_pendingSignIn = nullptr;
    if (pending)
        emit signInPendingChanged();
    return pending;
}

void ConsoleIdentityStore::cancelPendingSignIn()
{
    if (const QPointer<PendingBrowserSignIn> pending = takePendingSignIn())
        pending->end(PendingBrowserSignIn::Outcome::cancelled);
}

QCoro::Task<StartResp> ConsoleIdentityStore::requestAuthorizationPage(QString provider,
                                                                      QString mode)
{
    const QJsonObject body{{QStringLiteral("provider"), provider},
                           {QStringLiteral("mode"), mode},
                           {QStringLiteral("platform"), QStringLiteral("macos")}};
    const QByteArray reply =
        co_await sendRequest(QStringLiteral("/api/auth/mobile/start"), "POST", body);
    co_return co_await OffThread::awaited(&decodeAccountReply<StartResp>, reply);
}

bool ConsoleIdentityStore::checkAuthorizationPage(const QString& authorizeURL, QUrl& page)
{
    page = QUrl(authorizeURL, QUrl::StrictMode);
    if (!page.isValid() || page.isRelative()) {
        setErrorBanner(invalidPageNotice);
        return false;
    }
    if (!isSafeToOpen(page)) {
        setErrorBanner(insecurePageNotice);
        return false;
    }
    return true;
}

QCoro::Task<> ConsoleIdentityStore::startProviderSignIn(QString provider, QString mode)
{
    QPointer<ConsoleIdentityStore> self(this);
    // The button's own name: "Continue with Google" signs in, "Link Google" links.
    const QString command = (mode == QLatin1String("link") ? QStringLiteral("Link ")
                                                           : QStringLiteral("Continue with ")) +
                            provider.left(1).toUpper() + provider.mid(1);
    m_signInCommand = command;
    setLoading(true);
    setErrorBanner(std::nullopt);
    setStatusBanner(std::nullopt);

    std::optional<StartResp> start;
    try {
        start = co_await requestAuthorizationPage(std::move(provider), std::move(mode));
    } catch (const ConsoleError& error) {
        if (self)
            setErrorBanner(CommandFailure::describe(command, error));
    }
    if (!self)
        co_return;
    QUrl page;
    if (!start || !checkAuthorizationPage(start->authorizeURL, page)) {
        setLoading(false);
        co_return;
    }

    // Waiting starts before the browser opens, so a callback can never arrive unexpected.
    const auto pending = std::make_unique<PendingBrowserSignIn>(
        m_clock ? m_clock() : std::chrono::steady_clock::now());
    setPendingSignIn(pending.get());
    // The wait ends with the sign-in's lifetime even when no callback ever comes.
    QTimer lifetime;
    lifetime.setSingleShot(true);
    connect(&lifetime, &QTimer::timeout, this, [this, guarded = QPointer(pending.get())] {
        if (guarded && m_pendingSignIn == guarded)
            expirePendingSignIn();
    });
    lifetime.start(signInLifetime);
    const std::shared_ptr<BrowserLauncher> browser = m_browser;
    const bool opened = browser && co_await browser->openInBrowser(page);
    if (!self)
        co_return;
    if (!opened) {
        if (m_pendingSignIn == pending.get())
            takePendingSignIn();
        if (pending->hasEnded() && pending->outcome() == PendingBrowserSignIn::Outcome::superseded)
            co_return;
        setErrorBanner(noBrowserNotice);
        setLoading(false);
        co_return;
    }
    if (!pending->hasEnded())
        co_await qCoro(pending.get(), &PendingBrowserSignIn::ended);
    if (!self || pending->outcome() == PendingBrowserSignIn::Outcome::superseded)
        co_return;
    if (pending->outcome() == PendingBrowserSignIn::Outcome::expired)
        setErrorBanner(expiredNotice);
    setLoading(false);
}

QCoro::Task<> ConsoleIdentityStore::completeAuthCallback(QUrl url)
{
    if (!AuthCallbackURL::isAuthCallback(url))
        co_return;
    // A callback without a usable ticket has no effect at all: any program can open such an
    // address, and it must not end the sign-in that waits.
    const std::optional<QString> ticket = AuthCallbackURL::ticket(url);
    if (!ticket || !m_pendingSignIn)
        co_return;
    // A ticket for a sign-in that waited too long is not sent.
    if (hasOutlived(*m_pendingSignIn)) {
        expirePendingSignIn();
        co_return;
    }
    // Only the sign-in this console started may be answered, and only once: an address that a
    // web page or another program opens on its own must not sign the console in.
    const QPointer<PendingBrowserSignIn> answered = takePendingSignIn();
    co_await exchangeTicket(*ticket);
    if (answered)
        answered->end(PendingBrowserSignIn::Outcome::answered);
}

QCoro::Task<> ConsoleIdentityStore::exchangeTicket(QString ticket)
{
    // The notice of an earlier operation stays until the exchange replaces it.
    setLoading(true);
    setErrorBanner(std::nullopt);
    const QJsonObject body{{QStringLiteral("ticket"), ticket}};
    co_await establishSession(QStringLiteral("/api/auth/ticket/exchange"), body, signedInNotice,
                              m_signInCommand);
}
