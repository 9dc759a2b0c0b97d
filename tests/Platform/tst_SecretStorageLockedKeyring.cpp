#include "Platform/KeychainConsoleSecretStorage.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

// Runs inside a private D-Bus session with its own gnome-keyring (support/with-secret-service.sh,
// which leaves the keyring no screen to show its password prompt on, so every prompt ends
// unanswered at once, as a prompt the user dismisses). The test locks the keyring as a desktop
// does, and unlocks it as the user would at the prompt.
namespace {

const auto secretsService = QStringLiteral("org.freedesktop.secrets");
const auto secretsPath = QStringLiteral("/org/freedesktop/secrets");
const auto loginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

// A secret as the Secret Service carries it: (session, parameters, value, content type).
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Secret)

namespace {

QDBusInterface
secretService(const QString& interface = QStringLiteral("org.freedesktop.Secret.Service"))
{
    return QDBusInterface(secretsService, secretsPath, interface, QDBusConnection::sessionBus());
}

bool lockTheKeyring()
{
    QDBusInterface service = secretService();
    const QDBusMessage reply =
        service.call(QStringLiteral("Lock"),
                     QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(loginCollection)}));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// What the user does at the keyring's prompt: gives its password.
bool unlockTheKeyring()
{
    QDBusInterface service = secretService();
    const QDBusMessage session =
        service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                     QVariant::fromValue(QDBusVariant(QString())));
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() < 2)
        return false;
    const auto sessionPath = session.arguments().at(1).value<QDBusObjectPath>();
    QDBusInterface internal =
        secretService(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
    const Secret master{sessionPath, QByteArray(), qgetenv("YARVO_TEST_KEYRING_PASSWORD"),
                        QStringLiteral("text/plain")};
    const QDBusMessage reply = internal.call(QStringLiteral("UnlockWithMasterPassword"),
                                             QVariant::fromValue(QDBusObjectPath(loginCollection)),
                                             QVariant::fromValue(master));
    return reply.type() == QDBusMessage::ReplyMessage;
}

QByteArray storedValue(const QString& service, const QString& key)
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("user"),
                                                 key, QStringLiteral("server"), service});
    lookup.waitForFinished();
    return lookup.exitCode() == 0 ? lookup.readAllStandardOutput() : QByteArray("<no such item>");
}

} // namespace

class tst_SecretStorageLockedKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void declinedPromptIsToldApartAndCanBeTriedAgain();
    void declinedFirstKeyringIsToldApartToo();
};

void tst_SecretStorageLockedKeyring::initTestCase()
{
    qDBusRegisterMetaType<Secret>();
    QVERIFY2(qEnvironmentVariableIsSet("YARVO_TEST_KEYRING_PASSWORD"),
             "run through support/with-secret-service.sh");
    QVERIFY2(qEnvironmentVariableIsEmpty("DISPLAY"), "the keyring's prompt must find no screen");
}

// A keyring that stays locked is "declined", not "no Secret Service"; once the user has unlocked
// it, trying again keeps the values in it.
void tst_SecretStorageLockedKeyring::declinedPromptIsToldApartAndCanBeTriedAgain()
{
    const QString service =
        QStringLiteral("com.yarvo.console.tests.") + QUuid::createUuid().toString(QUuid::Id128);
    const QString key = QStringLiteral("auth_session_token");
    QVERIFY(lockTheKeyring());

    KeychainConsoleSecretStorage storage(service, std::chrono::milliseconds(50));
    QSignalSpy changes(&storage, &ConsoleSecretStorage::availabilityChanged);
    storage.write(key, QStringLiteral("session-1"));
    QTRY_VERIFY_WITH_TIMEOUT(storage.hasGivenUp(), 20000);
    QCOMPARE(storage.availability(), ConsoleSecretStorage::Availability::declined);
    QCOMPARE(storedValue(service, key), QByteArray("<no such item>"));

    // Given up, it asks nothing more until told to try again.
    storage.write(key, QStringLiteral("session-2"));
    QCOMPARE(storage.availability(), ConsoleSecretStorage::Availability::declined);

    QVERIFY(unlockTheKeyring());
    storage.tryAgain();
    QCOMPARE(storage.availability(), ConsoleSecretStorage::Availability::persistent);
    storage.write(key, QStringLiteral("session-2"));
    QTRY_COMPARE_WITH_TIMEOUT(storedValue(service, key), QByteArray("session-2"), 20000);
    QCOMPARE(storage.availability(), ConsoleSecretStorage::Availability::persistent);
}

// A desktop whose keyring holds no collection yet asks the user to choose a password for the
// first one; declining that prompt fails the request otherwise (QtKeychain's OtherError), yet
// the Secret Service is there, and the storage says "declined", not "memory only". Runs last: it
// deletes the keyring's collection.
void tst_SecretStorageLockedKeyring::declinedFirstKeyringIsToldApartToo()
{
    QDBusInterface login(secretsService, loginCollection,
                         QStringLiteral("org.freedesktop.Secret.Collection"),
                         QDBusConnection::sessionBus());
    const QDBusMessage deleted = login.call(QStringLiteral("Delete"));
    QCOMPARE(deleted.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(deleted.arguments().value(0).value<QDBusObjectPath>().path(), QStringLiteral("/"));

    KeychainConsoleSecretStorage storage(QStringLiteral("com.yarvo.console.tests.") +
                                             QUuid::createUuid().toString(QUuid::Id128),
                                         std::chrono::milliseconds(50));
    storage.write(QStringLiteral("modeler_client_session"), QStringLiteral("mac_1"));
    QTRY_COMPARE_WITH_TIMEOUT(storage.availability(), ConsoleSecretStorage::Availability::declined,
                              20000);
}

QTEST_GUILESS_MAIN(tst_SecretStorageLockedKeyring)
#include "tst_SecretStorageLockedKeyring.moc"
