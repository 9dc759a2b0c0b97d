#include "Architecture/LiveConsoleQuantTransport.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/KeychainConsoleSecretStorage.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>

// Runs inside a private D-Bus session with its own unlocked gnome-keyring (see
// support/with-secret-service.sh). Every check also asks the Secret Service itself, through
// secret-tool, so a storage that silently fell back to memory cannot pass.
namespace {

struct SecretToolResult
{
    int exitCode = -1;
    QByteArray output;
};

SecretToolResult secretTool(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

const QByteArray noItem = "<no such item>";

// The value as the Secret Service holds it.
QByteArray storedValue(const QString& service, const QString& key)
{
    const SecretToolResult result = secretTool(
        {QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), service});
    return result.exitCode == 0 ? result.output : noItem;
}

int itemCount(const QString& service, const QString& key)
{
    const SecretToolResult result =
        secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("user"), key,
                    QStringLiteral("server"), service});
    static const QRegularExpression itemHeader(QStringLiteral("^\\[/"),
                                               QRegularExpression::MultilineOption);
    return int(QString::fromUtf8(result.output).count(itemHeader));
}

QString uniqueService()
{
    return QStringLiteral("com.yarvo.console.tests.") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class tst_KeychainConsoleSecretStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void writeThenReadBack_data();
    void writeThenReadBack();
    void longerValueReplacesTheItem();
    void writingEmptyOrAbsentDeletes_data();
    void writingEmptyOrAbsentDeletes();
    void missingItemReadsAbsent();
    void servicesDoNotSeeEachOther();
    void itemsStoredByOtherMeans();
    void identityStoreKeepsItsClientIdThere();
};

void tst_KeychainConsoleSecretStorage::initTestCase()
{
    const SecretToolResult probe =
        secretTool({QStringLiteral("search"), QStringLiteral("user"), QStringLiteral("probe")});
    QVERIFY2(probe.exitCode >= 0,
             "secret-tool (libsecret-tools) is needed to look into the Secret Service");
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "run through support/with-secret-service.sh");
}

void tst_KeychainConsoleSecretStorage::writeThenReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("client id") << QStringLiteral("mac_0123456789abcdef0123456789abcdef");
    QTest::newRow("non-ASCII text") << QStringLiteral("p\u00E4ss \u2014 \u20AC 100 \u00D7");
    QTest::newRow("line break and blanks kept") << QStringLiteral(" tok\nen ");
}

void tst_KeychainConsoleSecretStorage::writeThenReadBack()
{
    QFETCH(QString, value);
    const QString service = uniqueService();
    KeychainConsoleSecretStorage storage(service);
    storage.setString(value, QStringLiteral("auth_session_token"));
    QCOMPARE(storage.string(QStringLiteral("auth_session_token")), std::optional<QString>(value));
    QVERIFY(storage.isPersistent());
    // The item holds the value's UTF-8 bytes and nothing else.
    QCOMPARE(storedValue(service, QStringLiteral("auth_session_token")), value.toUtf8());
    QCOMPARE(itemCount(service, QStringLiteral("auth_session_token")), 1);

    // A second storage (another run of the console) reads it back.
    QCOMPARE(KeychainConsoleSecretStorage(service).string(QStringLiteral("auth_session_token")),
             std::optional<QString>(value));
}

void tst_KeychainConsoleSecretStorage::longerValueReplacesTheItem()
{
    const QString service = uniqueService();
    KeychainConsoleSecretStorage storage(service);
    storage.setString(QStringLiteral("short"), QStringLiteral("recovery_pass_key"));
    storage.setString(QStringLiteral("a considerably longer recovery key"),
                      QStringLiteral("recovery_pass_key"));
    QCOMPARE(storage.string(QStringLiteral("recovery_pass_key")),
             std::optional<QString>(QStringLiteral("a considerably longer recovery key")));
    QCOMPARE(itemCount(service, QStringLiteral("recovery_pass_key")), 1);
    QCOMPARE(storedValue(service, QStringLiteral("recovery_pass_key")),
             QByteArray("a considerably longer recovery key"));
    QVERIFY(storage.isPersistent());
}

void tst_KeychainConsoleSecretStorage::writingEmptyOrAbsentDeletes_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    QTest::newRow("empty text") << std::optional<QString>(QString());
    QTest::newRow("absent") << std::optional<QString>();
}

void tst_KeychainConsoleSecretStorage::writingEmptyOrAbsentDeletes()
{
    QFETCH(std::optional<QString>, value);
    const QString service = uniqueService();
    KeychainConsoleSecretStorage storage(service);
    storage.setString(QStringLiteral("tok_1"), QStringLiteral("auth_session_token"));
    QCOMPARE(itemCount(service, QStringLiteral("auth_session_token")), 1);

    storage.setString(value, QStringLiteral("auth_session_token"));
    QCOMPARE(storage.string(QStringLiteral("auth_session_token")), std::optional<QString>());
    QCOMPARE(itemCount(service, QStringLiteral("auth_session_token")), 0);

    // Deleting what is not there does nothing and reports nothing.
    storage.setString(value, QStringLiteral("auth_session_token"));
    QCOMPARE(storage.string(QStringLiteral("auth_session_token")), std::optional<QString>());
    QVERIFY(storage.isPersistent());
}

void tst_KeychainConsoleSecretStorage::missingItemReadsAbsent()
{
    KeychainConsoleSecretStorage storage(uniqueService());
    QCOMPARE(storage.string(QStringLiteral("modeler_client_session")), std::optional<QString>());
    QVERIFY2(storage.isPersistent(), "a missing item is not a missing Secret Service");
}

void tst_KeychainConsoleSecretStorage::servicesDoNotSeeEachOther()
{
    const QString firstService = uniqueService();
    const QString secondService = uniqueService();
    KeychainConsoleSecretStorage first(firstService);
    KeychainConsoleSecretStorage second(secondService);
    first.setString(QStringLiteral("first value"), QStringLiteral("auth_session_token"));
    QCOMPARE(second.string(QStringLiteral("auth_session_token")), std::optional<QString>());
    second.setString(QStringLiteral("second value"), QStringLiteral("auth_session_token"));
    second.setString(std::nullopt, QStringLiteral("auth_session_token"));
    QCOMPARE(first.string(QStringLiteral("auth_session_token")),
             std::optional<QString>(QStringLiteral("first value")));
    QCOMPARE(storedValue(firstService, QStringLiteral("auth_session_token")),
             QByteArray("first value"));
}

void tst_KeychainConsoleSecretStorage::itemsStoredByOtherMeans()
{
    const QString service = uniqueService();
    const auto store = [&](const QString& key, const QByteArray& secret, const QString& type) {
        return secretTool({QStringLiteral("store"), QStringLiteral("--label=outside"),
                           QStringLiteral("user"), key, QStringLiteral("server"), service,
                           QStringLiteral("type"), type},
                          secret)
            .exitCode;
    };
    const QString plain = QStringLiteral("plaintext");
    const QString base64 = QStringLiteral("base64"); // how earlier builds wrote their items
    QCOMPARE(store(QStringLiteral("written_outside"), "outside value", plain), 0);
    QCOMPARE(store(QStringLiteral("empty_outside"), QByteArray(), plain), 0);
    QCOMPARE(
        store(QStringLiteral("written_base64"), QByteArray("earlier build").toBase64(), base64), 0);
    QCOMPARE(store(QStringLiteral("not_utf8"), QByteArray("\xff\xfe\x41").toBase64(), base64), 0);

    KeychainConsoleSecretStorage storage(service);
    QCOMPARE(storage.string(QStringLiteral("written_outside")),
             std::optional<QString>(QStringLiteral("outside value")));
    QCOMPARE(storage.string(QStringLiteral("empty_outside")), std::optional<QString>());
    QCOMPARE(storage.string(QStringLiteral("written_base64")),
             std::optional<QString>(QStringLiteral("earlier build")));
    QCOMPARE(storage.string(QStringLiteral("not_utf8")), std::optional<QString>());

    // Rewriting an item of an earlier build leaves one plain item.
    storage.setString(QStringLiteral("rewritten"), QStringLiteral("written_base64"));
    QCOMPARE(itemCount(service, QStringLiteral("written_base64")), 1);
    QCOMPARE(storedValue(service, QStringLiteral("written_base64")), QByteArray("rewritten"));
    QVERIFY(storage.isPersistent());
}

void tst_KeychainConsoleSecretStorage::identityStoreKeepsItsClientIdThere()
{
    const QString service = uniqueService();
    HttpTransport http;
    const ConsoleIdentityStore store(QStringLiteral("http://127.0.0.1:9"),
                                     std::make_shared<KeychainConsoleSecretStorage>(service), http);
    QVERIFY(store.secretsArePersistent());
    QCOMPARE(storedValue(service, QStringLiteral("modeler_client_session")),
             store.authHeaders().value(QStringLiteral("X-Modeler-Session")).toUtf8());
}

QTEST_GUILESS_MAIN(tst_KeychainConsoleSecretStorage)
#include "tst_KeychainConsoleSecretStorage.moc"
