#include "Platform/KeychainConsoleSecretStorage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QtTest>

namespace {

// Owns the Secret Service's bus name and answers every call only after a while, with an error:
// a keyring daemon that hangs, then gives up.
class SlowSecretService : public QDBusVirtualObject
{
public:
    explicit SlowSecretService(QDBusConnection connection) : m_connection(std::move(connection)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        ++calls;
        const QDBusMessage reply = message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("gave up"));
        QDBusConnection connection = m_connection;
        QTimer::singleShot(answerDelay, this,
                           [connection, reply]() mutable { connection.send(reply); });
        return true;
    }

    std::chrono::milliseconds answerDelay{800};
    int calls = 0;

private:
    QDBusConnection m_connection;
};

} // namespace

// Runs in a private D-Bus session (dbus-run-session) where this test itself plays a Secret
// Service that answers too late.
class tst_SecretStorageSlowService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lateAnswerAfterTheWaitIsHarmless();

private:
    std::unique_ptr<SlowSecretService> m_service;
};

void tst_SecretStorageSlowService::initTestCase()
{
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-secrets"));
    QVERIFY2(connection.isConnected(), "run under dbus-run-session");
    m_service = std::make_unique<SlowSecretService>(connection);
    QVERIFY(connection.registerVirtualObject(QStringLiteral("/"), m_service.get(),
                                             QDBusConnection::SubPath));
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
}

void tst_SecretStorageSlowService::lateAnswerAfterTheWaitIsHarmless()
{
    KeychainConsoleSecretStorage storage(QStringLiteral("com.yarvo.console.tests.slow"),
                                         std::chrono::milliseconds(200));
    QCOMPARE(storage.string(QStringLiteral("auth_session_token")), std::optional<QString>());
    QVERIFY2(m_service->calls > 0, "the storage must have asked the Secret Service");
    QVERIFY(!storage.isPersistent());

    // The abandoned request is answered now; the storage goes on in memory.
    QTest::qWait(int(m_service->answerDelay.count()) * 2);
    storage.setString(QStringLiteral("tok_memory"), QStringLiteral("auth_session_token"));
    QCOMPARE(storage.string(QStringLiteral("auth_session_token")),
             std::optional<QString>(QStringLiteral("tok_memory")));
}

QTEST_GUILESS_MAIN(tst_SecretStorageSlowService)
#include "tst_SecretStorageSlowService.moc"
