#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleServiceClient.h"
#include "Identity/ConsoleIdentityModels.h"
#include "Platform/ConsoleSecretStorage.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

class BrowserLauncher;
class HttpTransport;
class PendingBrowserSignIn;

// The one object that knows who is signed in: it publishes the account session, runs every
// request to the account endpoints, keeps the session secrets in the secret storage and builds
// the identity headers that its own requests and every laboratory client send. The secrets are
// read from the storage once, at construction, and held in memory from then on; every change
// is written through without waiting for the storage.
class ConsoleIdentityStore : public QObject
{
    Q_OBJECT

public:
    static inline const QString clientIdKey = QStringLiteral("modeler_client_session");
    static inline const QString sessionTokenKey = QStringLiteral("auth_session_token");
    static inline const QString recoveryKeyKey = QStringLiteral("recovery_pass_key");

    // A base URL the allow-check refuses is replaced by the production origin.
    ConsoleIdentityStore(const QString& baseUrlText, std::shared_ptr<ConsoleSecretStorage> secrets,
                         HttpTransport& transport, QObject* parent = nullptr);
    ~ConsoleIdentityStore() override;

    const std::optional<ConsoleIdentitySnapshot>& session() const { return m_session; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& statusBanner() const { return m_statusBanner; }
    const std::optional<QString>& errorBanner() const { return m_errorBanner; }
    const QUrl& baseURL() const { return m_service.baseURL(); }

    // declined when the desktop's keyring stayed locked (its prompt was declined), until the user
    // tries again; memoryOnly when no secret store of the desktop answered (the session lasts only
    // until the console quits); waiting while the store keeps its answer back, as a locked keyring
    // does.
    ConsoleSecretStorage::Availability secretsAvailability() const;
    // False until the secret storage answered the first read. Until then the headers carry only
    // what this run itself stored, and no client id is made (a stored one may still come).
    bool secretsLoaded() const { return m_secretsLoaded; }

    // The session's recovery key when a session carries one, else the stored one.
    std::optional<QString> currentPassKey() const;

    // The identity headers of the secrets held in memory; never waits.
    AuthHeaders authHeaders() const;

    // Session refresh: failures of every kind are silent and change nothing.
    QCoro::Task<> fetchSession();
    QCoro::Task<> refreshAll();

    // Where the browser sign-in opens the provider's page; without one a sign-in cannot start.
    void setBrowserLauncher(std::shared_ptr<BrowserLauncher> launcher);

    // How long a browser sign-in waits for its callback; a callback after that sends nothing.
    static constexpr std::chrono::minutes signInLifetime{10};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock that ages waiting sign-ins (the steady clock unless a test gives its own).
    void setClock(Clock clock);

    // Asks the service for the provider's authorization page, opens it in the browser and
    // waits for the sign-in's callback address. Ends when the whole sign-in has ended: the
    // callback's ticket was exchanged (or carried no usable ticket), the start failed, or the
    // user cancelled. A sign-in started while another waits takes its place.
    QCoro::Task<> startProviderSignIn(QString provider, QString mode);
    // True while a sign-in started by this console waits for its callback.
    bool isSignInPending() const;
    // Ends the waiting sign-in silently, as a closed sign-in window would: both banners
    // absent, not busy.
    void cancelPendingSignIn();
    // A yarvo-mac://auth callback with a ticket: accepted only while a sign-in of this console
    // waits, younger than signInLifetime, and only once; it then exchanges its ticket for a
    // session. Every other address is ignored, sends nothing and leaves the sign-in waiting; a
    // callback for a sign-in that waited too long ends it with a notice and sends nothing.
    QCoro::Task<> completeAuthCallback(QUrl url);

    QCoro::Task<> recoverWithPassKey(QString typedKey);
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();

    // After the keyring was declined (or was not there): asks it again and writes the secrets
    // this run holds into it, so that the session is kept once the user unlocks it.
    void tryKeyringAgain();

    // The account screen's own notices (a copied recovery key) go through here too.
    void setStatusBanner(const std::optional<QString>& text);
    // The user dismissed the error banner.
    void dismissErrorBanner();

signals:
    void sessionChanged();
    void isLoadingChanged();
    void statusBannerChanged();
    void errorBannerChanged();
    void signInPendingChanged();
    void secretsAvailabilityChanged();
    // The secrets held in memory changed: the first read was answered, or a flow stored one.
    void storedSecretsChanged();

protected:
    // Resolves the absolute path against the base URL and sends it with the identity headers.
    // Throws ConsoleQuantError, TransportError or Json::EncodeError.
    QCoro::Task<QByteArray> sendRequest(QString path, QByteArray method,
                                        std::optional<QJsonObject> body);
    QCoro::Task<ConsoleIdentitySnapshot> performSessionRequest(QString path, QByteArray method,
                                                               std::optional<QJsonObject> body);
    void applyAuthenticatedSnapshot(const ConsoleIdentitySnapshot& snapshot);
    // Sends a request that answers with this account's session (ticket exchange, recovery-key
    // restore), applies it and publishes the outcome, a failure as one of `command` (the button
    // the user chose); ends the busy state.
    QCoro::Task<> establishSession(QString path, QJsonObject body, QString successNotice,
                                   QString command);

    void setSession(const std::optional<ConsoleIdentitySnapshot>& session);
    void setLoading(bool loading);
    void setErrorBanner(const std::optional<QString>& text);

    std::optional<QString> storedSecret(const QString& key) const;
    // Holds the value in memory (an absent or empty one removes it) and writes it through.
    void storeSecret(const QString& key, const std::optional<QString>& value);

private:
    void applyLoadedSecrets(const ConsoleSecretStorage::Values& values);
    void ensureClientId();
    QCoro::Task<StartResp> requestAuthorizationPage(QString provider, QString mode);
    // Publishes the refusal and returns false when the page may not be opened.
    bool checkAuthorizationPage(const QString& authorizeURL, QUrl& page);
    // The sign-in that now waits for its callback; a previous one is superseded.
    void setPendingSignIn(PendingBrowserSignIn* pending);
    // Stops waiting for a callback and gives back the sign-in that waited, if any.
    QPointer<PendingBrowserSignIn> takePendingSignIn();
    QCoro::Task<> exchangeTicket(QString ticket);
    bool hasOutlived(const PendingBrowserSignIn& pending) const;
    void expirePendingSignIn();

    std::optional<ConsoleIdentitySnapshot> m_session;
    bool m_isLoading = false;
    std::optional<QString> m_statusBanner;
    std::optional<QString> m_errorBanner;
    std::shared_ptr<ConsoleSecretStorage> m_secrets;
    ConsoleSecretStorage::Values m_secretValues;
    bool m_secretsLoaded = false;
    // Keys this run stored before the first read was answered: that answer is older than they.
    QStringList m_storedBeforeLoad;
    ConsoleServiceClient m_service;
    std::shared_ptr<BrowserLauncher> m_browser;
    QPointer<PendingBrowserSignIn> m_pendingSignIn;
    // The button that started the latest browser sign-in ("Continue with Apple"): its ticket
    // exchange fails as that command.
    QString m_signInCommand;
    Clock m_clock;
};
