/*
 * Runs the account flows: a public coroutine sends its request through sendRequest, decodes the
 * reply where a session is expected, and publishes the outcome through setters that signal only on
 * a change. The secrets live in m_secretValues, from which authHeaders builds the headers of each
 * request; storeSecret changes memory and storage together. The constructor starts the load, and
 * applyLoadedSecrets merges its answer without overwriting what was stored meanwhile. A flow that
 * touches members after a co_await first checks a QPointer to the store, which may have been
 * destroyed during the wait.
 */
#include "Identity/ConsoleIdentityStore.h"

#include "Architecture/CommandFailure.h"
#include "Architecture/ConsoleQuantError.h"
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Identity/AccountReplyDecoding.h"
#include "Identity/PendingBrowserSignIn.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/OffThread.h"

#include <QPointer>
#include <QUuid>
#include <chrono>

namespace {

// Applies to each account request separately, not to a whole flow: signOut sends two, each with
// its own 20 seconds.
constexpr std::chrono::seconds accountTimeout{20};

// Guards calls to storeSecret, where an empty value means removal: a reply without a key or token
// must leave the stored one in place.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

ConsoleIdentityStore::ConsoleIdentityStore(const QString& baseUrlText,
                                           std::shared_ptr<ConsoleSecretStorage> secrets,
                                           HttpTransport& transport, QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)),
      m_service(transport, LiveConsoleQuantTransport::isAllowedBaseURL(baseUrlText)
                               ? QUrl(baseUrlText)
                               : LiveConsoleQuantTransport::productionOrigin())
{
    // Connected before load() is called, so an answer that comes during that call is not missed.
    connect(m_secrets.get(), &ConsoleSecretStorage::loaded, this,
            &ConsoleIdentityStore::applyLoadedSecrets);
    connect(m_secrets.get(), &ConsoleSecretStorage::availabilityChanged, this,
            &ConsoleIdentityStore::secretsAvailabilityChanged);
    m_secrets->load({clientIdKey, sessionTokenKey, recoveryKeyKey});
}

ConsoleIdentityStore::~ConsoleIdentityStore()
{
    // A sign-in still waiting for its callback ends without touching the store.
    if (m_pendingSignIn)
        m_pendingSignIn->end(PendingBrowserSignIn::Outcome::cancelled);
}

void ConsoleIdentityStore::applyLoadedSecrets(const ConsoleSecretStorage::Values& values)
{
    // Only the first answer is merged. A later one would overwrite secrets that changed since,
    // because m_storedBeforeLoad is no longer filled once the load is done.
    if (m_secretsLoaded)
        return;
    m_secretsLoaded = true;
    for (const QString& key : {clientIdKey, sessionTokenKey, recoveryKeyKey}) {
        if (m_storedBeforeLoad.contains(key))
            continue; // what this run stored is newer than the answer
        const QString value = values.value(key);
        if (value.isEmpty())
            m_secretValues.remove(key);
        else
            m_secretValues.insert(key, value);
    }
    m_storedBeforeLoad.clear();
    // Runs after the merge, so a new id is made only when neither the storage nor this run has
    // one.
    ensureClientId();
    emit storedSecretsChanged();
}

void ConsoleIdentityStore::ensureClientId()
{
    if (storedSecret(clientIdKey))
        return;
    // The Id128 form is 32 hexadecimal digits without braces or dashes, so the id is "mac_" and
    // those digits.
    const QString id =
        QStringLiteral("mac_") + QUuid::createUuid().toString(QUuid::Id128).toLower();
    storeSecret(clientIdKey, id);
}

std::optional<QString> ConsoleIdentityStore::storedSecret(const QString& key) const
{
    const QString value = m_secretValues.value(key);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

void ConsoleIdentityStore::storeSecret(const QString& key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        m_secretValues.insert(key, *value);
    else
        m_secretValues.remove(key);
    // Removals are recorded too: after a sign-out that precedes the first answer, the old token in
    // that answer must not come back.
    if (!m_secretsLoaded && !m_storedBeforeLoad.contains(key))
        m_storedBeforeLoad.append(key);
    m_secrets->write(key, value);
    emit storedSecretsChanged();
}

void ConsoleIdentityStore::tryKeyringAgain()
{
    if (!m_secrets->hasGivenUp())
        return;
    m_secrets->tryAgain();
    // What the keyring did not take while it was locked is written now; the first write brings
    // up its prompt again. Absent values delete nothing: what the keyring holds from an earlier
    // run was perhaps never read while it was locked.
    for (const QString& key : {clientIdKey, sessionTokenKey, recoveryKeyKey})
        if (const std::optional<QString> value = storedSecret(key))
            m_secrets->write(key, value);
}

ConsoleSecretStorage::Availability ConsoleIdentityStore::secretsAvailability() const
{
    return m_secrets->availability();
}

std::optional<QString> ConsoleIdentityStore::currentPassKey() const
{
    // The session's key wins here, while authHeaders sends only the stored one.
    if (m_session && m_session->passKey)
        return m_session->passKey;
    return storedSecret(recoveryKeyKey);
}

AuthHeaders ConsoleIdentityStore::authHeaders() const
{
    // A secret that is not held leaves its header out altogether; with only a client id in memory,
    // the result has one entry.
    AuthHeaders headers;
    if (const auto clientId = storedSecret(clientIdKey))
        headers.insert(IdentityHeaders::clientSession(), *clientId);
    if (const auto token = storedSecret(sessionTokenKey))
        headers.insert(IdentityHeaders::authSession(), *token);
    if (const auto passKey = storedSecret(recoveryKeyKey))
        headers.insert(IdentityHeaders::passKey(), *passKey);
    return headers;
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments while
// it is suspended.
QCoro::Task<QByteArray> ConsoleIdentityStore::sendRequest(QString path, QByteArray method,
                                                          std::optional<QJsonObject> body)
{
    ServiceRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.timeout = accountTimeout;
    // The headers are copied into the request before the wait, so secrets changed while it is
    // under way do not affect it.
    request.identityHeaders = authHeaders();
    if (body)
        request.body = Json::writeCompact(*body);

    ServiceReply reply;
    try {
        reply = co_await m_service.send(std::move(request));
    } catch (const ServiceCallError& failure) {
        if (failure.kind() == ServiceCallError::Kind::refusedEndpoint)
            throw ConsoleQuantError::invalidEndpoint(QStringLiteral("Invalid account URL."));
        throw TransportError(failure.description());
    }
    if (reply.isSuccess())
        co_return reply.body;
    // The service's own error message is preferred; the general text stands in when the reply has
    // none.
    throw ConsoleQuantError::httpError(reply.statusCode,
                                       reply.withRetryAdvice(reply.errorMessage().value_or(
                                           QStringLiteral("Account request failed."))));
}

QCoro::Task<ConsoleIdentitySnapshot>
ConsoleIdentityStore::performSessionRequest(QString path, QByteArray method,
                                            std::optional<QJsonObject> body)
{
    const QByteArray reply =
        co_await sendRequest(std::move(path), std::move(method), std::move(body));
    // No member is used after the request returns, so this needs no check that the store still
    // exists; the callers make that check before they apply the snapshot.
    co_return co_await OffThread::awaited(&decodeAccountReply<ConsoleIdentitySnapshot>, reply);
}

QCoro::Task<> ConsoleIdentityStore::fetchSession()
{
    // Becomes null when the store is destroyed, which a captured this pointer could not show.
    QPointer<ConsoleIdentityStore> self(this);
    std::optional<ConsoleIdentitySnapshot> snapshot;
    try {
        snapshot = co_await performSessionRequest(QStringLiteral("/api/auth/session"), "GET",
                                                  std::nullopt);
    } catch (const ConsoleError&) {
        co_return; // offline or a bad reply: the last published session stays
    }
    if (!self)
        co_return;
    // A reply that says nobody is signed in is published as well; only a failed request keeps the
    // earlier session.
    setSession(snapshot);
    if (const auto passKey = nonEmpty(snapshot->passKey))
        storeSecret(recoveryKeyKey, passKey);
}

QCoro::Task<> ConsoleIdentityStore::refreshAll()
{
    QPointer<ConsoleIdentityStore> self(this);
    setLoading(true);
    co_await fetchSession();
    if (self)
        setLoading(false);
}

void ConsoleIdentityStore::applyAuthenticatedSnapshot(const ConsoleIdentitySnapshot& snapshot)
{
    // sessionChanged is emitted before the new secrets are stored, so a listener that calls
    // authHeaders() at that moment still gets the previous ones. storedSecretsChanged follows for
    // each secret stored.
    setSession(snapshot);
    if (const auto token = nonEmpty(snapshot.sessionToken))
        storeSecret(sessionTokenKey, token);
    if (const auto passKey = nonEmpty(snapshot.passKey))
        storeSecret(recoveryKeyKey, passKey);
}

QCoro::Task<> ConsoleIdentityStore::recoverWithPassKey(QString typedKey)
{
    const QString key = typedKey.trimmed();
    // A blank key returns before anything is touched, so existing banners stay and nothing is
    // sent.
    if (key.isEmpty())
        co_return;
    setLoading(true);
    setErrorBanner(std::nullopt);
    setStatusBanner(std::nullopt);
    const QJsonObject body{{QStringLiteral("pass_key"), key},
                           {QStringLiteral("platform"), QStringLiteral("macos")}};
    co_await establishSession(
        QStringLiteral("/api/auth/passkey/session"), body,
        QStringLiteral("Account restored and synchronized across Yarvo Console."),
        QStringLiteral("Restore Key"));
}

QCoro::Task<> ConsoleIdentityStore::establishSession(QString path, QJsonObject body,
                                                     QString successNotice, QString command)
{
    QPointer<ConsoleIdentityStore> self(this);
    std::optional<ConsoleIdentitySnapshot> snapshot;
    // The failure is only noted in the handler and published later, since the store may be gone by
    // the time the exception arrives.
    std::optional<QString> failure;
    try {
        snapshot = co_await performSessionRequest(std::move(path), "POST", std::move(body));
    } catch (const ConsoleError& error) {
        failure = CommandFailure::describe(command, error);
    }
    if (!self)
        co_return;
    if (snapshot) {
        applyAuthenticatedSnapshot(*snapshot);
        setStatusBanner(successNotice);
    } else {
        setErrorBanner(failure);
    }
    // Ends the busy state that the calling flow began; recoverWithPassKey sets it before handing
    // over and does not clear it itself.
    setLoading(false);
}

QCoro::Task<> ConsoleIdentityStore::signOut()
{
    QPointer<ConsoleIdentityStore> self(this);
    setLoading(true);
    setErrorBanner(std::nullopt);
    try {
        // The secrets are still in memory here, so the request carries the token of the session it
        // is to end. Removing them first would send it without that token.
        co_await sendRequest(QStringLiteral("/api/auth/signout"), "POST", QJsonObject());
    } catch (const ConsoleError&) {
        // Signing out must work offline too: the local secrets go whatever the service said.
    }
    if (!self)
        co_return;
    storeSecret(sessionTokenKey, std::nullopt);
    storeSecret(recoveryKeyKey, std::nullopt);
    setSession(std::nullopt);
    setStatusBanner(QStringLiteral("Signed out of Yarvo Console."));
    // Asks for the session again with the token and recovery key gone. If this fails, the session
    // stays absent, as set above.
    co_await fetchSession();
    if (self)
        setLoading(false);
}

QCoro::Task<> ConsoleIdentityStore::deleteAccount()
{
    QPointer<ConsoleIdentityStore> self(this);
    setLoading(true);
    setErrorBanner(std::nullopt);
    const QJsonObject body{{QStringLiteral("confirm_deletion"), true}};
    std::optional<QString> failure;
    try {
        co_await sendRequest(QStringLiteral("/api/auth/account/delete"), "POST", body);
    } catch (const ConsoleError& error) {
        failure = CommandFailure::describe(QStringLiteral("Delete Account"), error);
    }
    if (!self)
        co_return;
    // Unlike signOut, a failure keeps the secrets and the session: the account may still exist,
    // and the user can try again while signed in.
    if (failure) {
        setErrorBanner(failure);
    } else {
        storeSecret(sessionTokenKey, std::nullopt);
        storeSecret(recoveryKeyKey, std::nullopt);
        setSession(std::nullopt);
        setStatusBanner(QStringLiteral("Your Yarvo account has been deleted."));
    }
    setLoading(false);
}

void ConsoleIdentityStore::setSession(const std::optional<ConsoleIdentitySnapshot>& session)
{
    // A refresh that brings an identical snapshot emits nothing, so listeners are not called for
    // unchanged data.
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

void ConsoleIdentityStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ConsoleIdentityStore::setStatusBanner(const std::optional<QString>& text)
{
    if (m_statusBanner == text)
        return;
    m_statusBanner = text;
    emit statusBannerChanged();
}

void ConsoleIdentityStore::dismissErrorBanner()
{
    setErrorBanner(std::nullopt);
}

void ConsoleIdentityStore::setErrorBanner(const std::optional<QString>& text)
{
    // The same text twice in a row emits once. The flows clear the banner when they start, so a
    // second attempt that fails with the same words still signals twice: once for the clearing,
    // once for the text.
    if (m_errorBanner == text)
        return;
    m_errorBanner = text;
    emit errorBannerChanged();
}
