#include "Platform/KeychainConsoleSecretStorage.h"

#include "Platform/LaunchFacilities.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringDecoder>
#include <qt6keychain/keychain.h>

namespace {

constexpr int serviceQuestionTimeoutMs = 2000;

// A stored value as text: its bytes as UTF-8, or absent when they are not UTF-8 or empty.
std::optional<QString> textOf(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

KeychainConsoleSecretStorage::KeychainConsoleSecretStorage(QString service,
                                                           std::chrono::milliseconds patience,
                                                           QObject* parent)
    : ConsoleSecretStorage(parent), m_service(std::move(service))
{
    m_patience.setSingleShot(true);
    m_patience.setInterval(patience);
    connect(&m_patience, &QTimer::timeout, this, [this] {
        if (m_running && availability() == Availability::persistent)
            setAvailability(Availability::waiting);
    });
    // The launch found no room for the keyring's library: starting it would end the console.
    if (!LaunchFacilities::keyringMayStart())
        setAvailability(Availability::memoryOnly);
}

// A job still running keeps a pointer only to itself (it deletes itself when it ends); its
// answer then finds no receiver.
KeychainConsoleSecretStorage::~KeychainConsoleSecretStorage() = default;

void KeychainConsoleSecretStorage::load(const QStringList& keys)
{
    if (hasGivenUp() || keys.isEmpty()) {
        emit loaded({});
        return;
    }
    m_loadPending = true;
    for (qsizetype i = 0; i < keys.size(); ++i)
        enqueue({Request::Kind::read, keys.at(i), QString(), i == keys.size() - 1});
}

void KeychainConsoleSecretStorage::write(const QString& key, const std::optional<QString>& value)
{
    if (hasGivenUp())
        return;
    // Delete, then add: a value never survives a failed write.
    enqueue({Request::Kind::remove, key, QString()});
    if (value && !value->isEmpty())
        enqueue({Request::Kind::store, key, *value});
}

void KeychainConsoleSecretStorage::enqueue(Request request)
{
    m_queue.enqueue(std::move(request));
    if (!m_running)
        startNext();
}

void KeychainConsoleSecretStorage::startNext()
{
    if (m_queue.isEmpty()) {
        m_running = false;
        m_patience.stop();
        return;
    }
    const Request request = m_queue.head();
    QKeychain::Job* job = nullptr;
    switch (request.kind) {
    case Request::Kind::read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Request::Kind::remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    case Request::Kind::store: {
        auto* store = new QKeychain::WritePasswordJob(m_service);
        // Text data: the item holds the value's UTF-8 bytes as they are. (Binary data would be
        // stored base64-encoded; reading still understands items written that way.)
        store->setTextData(request.value);
        job = store;
        break;
    }
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a plain file
    job->setKey(request.key);
    connect(job, &QKeychain::Job::finished, this,
            [this, request](QKeychain::Job* done) { finished(done, request); });
    m_running = true;
    m_patience.start();
    job->start();
}

void KeychainConsoleSecretStorage::finished(QKeychain::Job* job, const Request& request)
{
    if (m_queue.isEmpty())
        return; // the storage gave up meanwhile
    m_queue.dequeue();
    const QKeychain::Error error = job->error();
    const bool missing = error == QKeychain::EntryNotFound;
    if (error != QKeychain::NoError && !missing) {
        // A keyring that stayed locked is there: the user can unlock it and try again.
        const bool locked =
            error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
        giveUp(locked ? Availability::declined : Availability::memoryOnly);
        if (!locked && error != QKeychain::NoBackendAvailable)
            askWhetherTheServiceIsThere();
        return;
    }
    if (request.kind == Request::Kind::read && !missing) {
        const auto* read = static_cast<const QKeychain::ReadPasswordJob*>(job);
        if (const auto text = textOf(read->binaryData()))
            m_loadedValues.insert(request.key, *text);
    }
    setAvailability(Availability::persistent);
    if (request.endsLoad && m_loadPending) {
        m_loadPending = false;
        emit loaded(std::exchange(m_loadedValues, {}));
    }
    startNext();
}

// QtKeychain reports other failures of a running Secret Service as OtherError too, above all a
// declined prompt to create the first keyring ("Object does not exist at path ..."). A Secret
// Service on the bus tells them from a desktop without one. Asked without waiting.
void KeychainConsoleSecretStorage::askWhetherTheServiceIsThere()
{
    QDBusConnection bus = LaunchFacilities::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << QStringLiteral("org.freedesktop.secrets");
    auto* answer =
        new QDBusPendingCallWatcher(bus.asyncCall(question, serviceQuestionTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<bool> reply = *call;
                if (reply.isValid() && reply.value() && availability() == Availability::memoryOnly)
                    setAvailability(Availability::declined);
            });
}

void KeychainConsoleSecretStorage::tryAgain()
{
    if (hasGivenUp() && LaunchFacilities::keyringMayStart())
        setAvailability(Availability::persistent);
}

void KeychainConsoleSecretStorage::giveUp(Availability reason)
{
    m_queue.clear();
    m_running = false;
    m_patience.stop();
    setAvailability(reason);
    if (m_loadPending) {
        m_loadPending = false;
        emit loaded(std::exchange(m_loadedValues, {}));
    }
}
