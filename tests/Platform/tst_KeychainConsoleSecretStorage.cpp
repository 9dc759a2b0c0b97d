/*
 * Exercises a secret storage against a real keyring from two sides: values go through the storage
 * under test, and a separate command-line process then looks up or counts the same items. Storage
 * calls answer later by signal, so the helpers turn each one into a blocking step by spinning the
 * event loop until the answer arrives. Items are not removed afterwards; instead each test works
 * under a service name of its own. The last two tests stop the keyring process with signals to see
 * how the storage and the identity store behave while no answer can come, then resume it and check
 * the late answers.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/KeychainConsoleSecretStorage.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <csignal>

// Runs inside a private D-Bus session with its own unlocked gnome-keyring (see
// support/with-secret-service.sh). Every check also asks the Secret Service itself, through
// secret-tool, so a storage that silently fell back to memory cannot pass.
namespace {

// The exit code stays -1 unless the tool ran and ended normally, so callers can tell a tool that
// could not run from one that ran and found nothing.
struct SecretToolResult
{
    int exitCode = -1;
    QByteArray output;
};

// Blocks the calling thread until the tool ends, without running this thread's event loop. While
// the keyring is held still the tool would get no answer either, so call it only before the hold
// or after the release.
SecretToolResult secretTool(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing the channel gives the tool its end of input. Without it, a store command reading its
    // secret from standard input would keep waiting for more.
    process.closeWriteChannel();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

// Stands for a failed lookup. It differs from an empty byte array, so an item with an empty secret
// and a missing item do not compare equal.
const QByteArray noItem = "<no such item>";

// The value as the Secret Service holds it.
QByteArray storedValue(const QString& service, const QString& key)
{
    const SecretToolResult result = secretTool(
        {QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), service});
    return result.exitCode == 0 ? result.output : noItem;
}

// Counts items by the line that opens each one in the search output, a bracketed path starting
// with "[/". The search names only user and server, so items that differ in other attributes are
// counted too. No match, or a tool that did not run, gives 0.
int itemCount(const QString& service, const QString& key)
{
    const SecretToolResult result =
        secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("user"), key,
                    QStringLiteral("server"), service});
    static const QRegularExpression itemHeader(QStringLiteral("^\\[/"),
                                               QRegularExpression::MultilineOption);
    return int(QString::fromUtf8(result.output).count(itemHeader));
}

// The 32 hex digits of a fresh UUID keep items left by other tests, or by earlier data rows of the
// same test, out of lookups and counts.
QString uniqueService()
{
    return QStringLiteral("com.yarvo.console.tests.") + QUuid::createUuid().toString(QUuid::Id128);
}

// The values of a load, once the storage answered it. Reads run after every earlier write, so
// this also waits for those writes to reach the Secret Service.
std::optional<ConsoleSecretStorage::Values> load(ConsoleSecretStorage& storage,
                                                 const QStringList& keys)
{
    // The spy must exist before the load starts, or an answer given during the call would be
    // missed.
    QSignalSpy loaded(&storage, &ConsoleSecretStorage::loaded);
    storage.load(keys);
    // wait() returns only on a further signal, so it is skipped when the answer is already
    // recorded. After ten seconds without one the result is nullopt.
    if (loaded.isEmpty() && !loaded.wait(10000))
        return std::nullopt;
    return loaded.first().first().value<ConsoleSecretStorage::Values>();
}

// Gives nullopt both for a key missing from the answer and for no answer in time, so a comparison
// with an empty optional does not tell the two apart.
std::optional<QString> read(ConsoleSecretStorage& storage, const QString& key)
{
    const auto values = load(storage, {key});
    if (!values || !values->contains(key))
        return std::nullopt;
    return values->value(key);
}

// Writes, and waits until the write reached the Secret Service.
void writeTo(ConsoleSecretStorage& storage, const std::optional<QString>& value, const QString& key)
{
    storage.write(key, value);
    load(storage, {key});
}

// The gnome-keyring daemon of support/with-secret-service.sh, held still and let go again: a
// Secret Service that keeps every request waiting, as a locked keyring does while it asks for its
// password, and then answers them all.
class HeldKeyring
{
public:
    // An unset or non-numeric variable gives 0, and then no signal is sent. The guard matters
    // because kill() with pid 0 would signal the whole process group, this test included.
    HeldKeyring() : m_pid(qEnvironmentVariableIntValue("YARVO_TEST_KEYRING_PID"))
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    // A failed QVERIFY or QCOMPARE returns from the test at once. Resuming here keeps the daemon
    // from staying stopped for the tests that follow.
    ~HeldKeyring() { release(); }
    // Tells whether a pid is known and not yet released; it does not ask the daemon for its state.
    bool isHeld() const { return m_pid > 0; }
    void release()
    {
        // The pid is set to 0 as it is used, so an explicit release followed by the destructor
        // resumes the daemon once.
        if (m_pid > 0)
            ::kill(std::exchange(m_pid, 0), SIGCONT);
    }

private:
    pid_t m_pid;
};

} // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with its "_data" slot by
// name, so the two must be renamed together.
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
    void neverWaitsForTheSecretService();
    void answersThatComeLateAreApplied();
};

// A failure here makes Qt Test skip the test functions, so a run without the tool or the session
// bus fails up front with its reason.
void tst_KeychainConsoleSecretStorage::initTestCase()
{
    const SecretToolResult probe =
        secretTool({QStringLiteral("search"), QStringLiteral("user"), QStringLiteral("probe")});
    // A search without a match still ends with a code of 0 or more; only a tool that did not start
    // or crashed gives -1.
    QVERIFY2(probe.exitCode >= 0,
             "secret-tool (libsecret-tools) is needed to look into the Secret Service");
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "run through support/with-secret-service.sh");
}

void tst_KeychainConsoleSecretStorage::writeThenReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("client id") << QStringLiteral("mac_0123456789abcdef0123456789abcdef");
    // These 14 characters take 20 bytes in UTF-8: ten ASCII ones, two of 2 bytes and two of 3. A
    // storage that counted characters as bytes would cut the text short.
    QTest::newRow("non-ASCII text") << QStringLiteral("p\u00E4ss \u2014 \u20AC 100 \u00D7");
    QTest::newRow("line break and blanks kept") << QStringLiteral(" tok\nen ");
}

void tst_KeychainConsoleSecretStorage::writeThenReadBack()
{
    QFETCH(QString, value);
    const QString service = uniqueService();
    KeychainConsoleSecretStorage storage(service);
    writeTo(storage, value, QStringLiteral("auth_session_token"));
    QCOMPARE(read(storage, QStringLiteral("auth_session_token")), std::optional<QString>(value));
    QVERIFY((storage.availability() == ConsoleSecretStorage::Availability::persistent));
    // The item holds the value's UTF-8 bytes and nothing else.
    QCOMPARE(storedValue(service, QStringLiteral("auth_session_token")), value.toUtf8());
    QCOMPARE(itemCount(service, QStringLiteral("auth_session_token")), 1);

    // A second storage (another run of the console) reads it back.
    KeychainConsoleSecretStorage nextRun(service);
    QCOMPARE(read(nextRun, QStringLiteral("auth_session_token")), std::optional<QString>(value));
}

// The value grows from 5 to 34 characters under one key. The count of 1 shows that the item was
// replaced rather than joined by a second, and the direct lookup shows that nothing was cut at the
// old length.
void tst_KeychainConsoleSecretStorage::longerValueReplacesTheItem()
{
    const QString service = uniqueService();
    KeychainConsoleSecretStorage storage(service);
    writeTo(storage, QStringLiteral("short"), QStringLiteral("recovery_pass_key"));
    writeTo(storage, QStringLiteral("a considerably longer recovery key"),
            QStringLiteral("recovery_pass_key"));
    QCOMPARE(read(storage, QStringLiteral("recovery_pass_key")),
             std::optional<QString>(QStringLiteral("a considerably longer recovery key")));
    QCOMPARE(itemCount(service, QStringLiteral("recovery_pass_key")), 1);
    QCOMPARE(storedValue(service, QStringLiteral("recovery_pass_key")),
             QByteArray("a considerably longer recovery key"));
    QVERIFY((storage.availability() == ConsoleSecretStorage::Availability::persistent));
}

void tst_KeychainConsoleSecretStorage::writingEmptyOrAbsentDeletes_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    // An optional that holds a null string, unlike the next row, which holds nothing. Both must
    // end with no item in the keyring.
    QTest::newRow("empty text") << std::optional<QString>(QString());
    QTest::newRow("absent") << std::optional<QString>();
}

void tst_KeychainConsoleSecretStorage::writingEmptyOrAbsentDeletes()
{
    QFETCH(std::optional<QString>, value);
    const QString service = uniqueService();
    KeychainConsoleSecretStorage storage(service);
    writeTo(storage, QStringLiteral("tok_1"), QStringLiteral("auth_session_token"));
    // Shows that the item was there, so the later count of 0 comes from the delete and not from a
    // write that never arrived.
    QCOMPARE(itemCount(service, QStringLiteral("auth_session_token")), 1);

    writeTo(storage, value, QStringLiteral("auth_session_token"));
    QCOMPARE(read(storage, QStringLiteral("auth_session_token")), std::optional<QString>());
    QCOMPARE(itemCount(service, QStringLiteral("auth_session_token")), 0);

    // Deleting what is not there does nothing and reports nothing.
    writeTo(storage, value, QStringLiteral("auth_session_token"));
    QCOMPARE(read(storage, QStringLiteral("auth_session_token")), std::optional<QString>());
    QVERIFY((storage.availability() == ConsoleSecretStorage::Availability::persistent));
}

void tst_KeychainConsoleSecretStorage::missingItemReadsAbsent()
{
    // Nothing was ever written under this fresh service name, so the answer arrives without the
    // key.
    KeychainConsoleSecretStorage storage(uniqueService());
    QCOMPARE(read(storage, QStringLiteral("modeler_client_session")), std::optional<QString>());
    QVERIFY2((storage.availability() == ConsoleSecretStorage::Availability::persistent),
             "a missing item is not a missing Secret Service");
}

void tst_KeychainConsoleSecretStorage::servicesDoNotSeeEachOther()
{
    const QString firstService = uniqueService();
    const QString secondService = uniqueService();
    KeychainConsoleSecretStorage first(firstService);
    KeychainConsoleSecretStorage second(secondService);
    writeTo(first, QStringLiteral("first value"), QStringLiteral("auth_session_token"));
    QCOMPARE(read(second, QStringLiteral("auth_session_token")), std::optional<QString>());
    writeTo(second, QStringLiteral("second value"), QStringLiteral("auth_session_token"));
    // Both services hold an item under this key by now. A delete that matched the key alone,
    // without the service, would take the first one's item as well, which the next checks would
    // show.
    writeTo(second, std::nullopt, QStringLiteral("auth_session_token"));
    QCOMPARE(read(first, QStringLiteral("auth_session_token")),
             std::optional<QString>(QStringLiteral("first value")));
    QCOMPARE(storedValue(firstService, QStringLiteral("auth_session_token")),
             QByteArray("first value"));
}

void tst_KeychainConsoleSecretStorage::itemsStoredByOtherMeans()
{
    const QString service = uniqueService();
    // Writes an item around the storage, passing the secret on standard input. The type attribute
    // says how the secret is encoded, and the storage has to go by it when it reads.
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
    // An item with an empty secret has to read as absent, in line with writing empty text, which
    // leaves no item.
    QCOMPARE(store(QStringLiteral("empty_outside"), QByteArray(), plain), 0);
    QCOMPARE(
        store(QStringLiteral("written_base64"), QByteArray("earlier build").toBase64(), base64), 0);
    // The bytes ff fe 41 become "//5B" in base64. Decoding that succeeds, but ff cannot occur in
    // UTF-8, so the value must read as absent rather than as text with replacement characters.
    QCOMPARE(store(QStringLiteral("not_utf8"), QByteArray("\xff\xfe\x41").toBase64(), base64), 0);

    KeychainConsoleSecretStorage storage(service);
    QCOMPARE(read(storage, QStringLiteral("written_outside")),
             std::optional<QString>(QStringLiteral("outside value")));
    QCOMPARE(read(storage, QStringLiteral("empty_outside")), std::optional<QString>());
    QCOMPARE(read(storage, QStringLiteral("written_base64")),
             std::optional<QString>(QStringLiteral("earlier build")));
    QCOMPARE(read(storage, QStringLiteral("not_utf8")), std::optional<QString>());

    // Rewriting an item of an earlier build leaves one plain item.
    writeTo(storage, QStringLiteral("rewritten"), QStringLiteral("written_base64"));
    // The old item carries type base64. Had the rewrite matched on the type as well, a plain item
    // would now stand beside it and the count would be 2.
    QCOMPARE(itemCount(service, QStringLiteral("written_base64")), 1);
    QCOMPARE(storedValue(service, QStringLiteral("written_base64")), QByteArray("rewritten"));
    QVERIFY((storage.availability() == ConsoleSecretStorage::Availability::persistent));
}

void tst_KeychainConsoleSecretStorage::identityStoreKeepsItsClientIdThere()
{
    const QString service = uniqueService();
    // Declared before the stores that are given it, so it is destroyed after them.
    HttpTransport http;
    const ConsoleIdentityStore store(QStringLiteral("http://127.0.0.1:9"),
                                     std::make_shared<KeychainConsoleSecretStorage>(service), http);
    // The store's load is answered through the event loop, which this macro runs while it polls;
    // the client id is read from the headers only after that.
    QTRY_VERIFY(store.secretsLoaded());
    const QString clientId = store.authHeaders().value(QStringLiteral("X-Modeler-Session"));
    QVERIFY2(clientId.startsWith(QStringLiteral("mac_")), qPrintable(clientId));
    // The new id can be in the headers before its write has reached the keyring, so the lookup is
    // repeated until the two agree.
    QTRY_COMPARE(storedValue(service, QStringLiteral("modeler_client_session")), clientId.toUtf8());
    QCOMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::persistent);

    // The next run reads the same id and keeps it.
    const ConsoleIdentityStore nextRun(QStringLiteral("http://127.0.0.1:9"),
                                       std::make_shared<KeychainConsoleSecretStorage>(service),
                                       http);
    QTRY_VERIFY(nextRun.secretsLoaded());
    // Had the second store failed to find the item, it would have made a different id.
    QCOMPARE(nextRun.authHeaders().value(QStringLiteral("X-Modeler-Session")), clientId);
}

// Reading and writing return at once: an event that is due runs only after they returned, so no
// event loop ran inside them.
void tst_KeychainConsoleSecretStorage::neverWaitsForTheSecretService()
{
    HeldKeyring keyring;
    QVERIFY2(keyring.isHeld(), "run through support/with-secret-service.sh");
    // The test passes a short limit of 100 ms so that the change to waiting falls well within the
    // time the polling macros allow.
    KeychainConsoleSecretStorage storage(uniqueService(), std::chrono::milliseconds(100));
    QSignalSpy loaded(&storage, &ConsoleSecretStorage::loaded);
    bool eventRan = false;
    // A zero timer is due at once but fires only from an event loop, so the flag tells whether one
    // ran inside the two calls below.
    QTimer::singleShot(0, &storage, [&eventRan] { eventRan = true; });

    storage.load({QStringLiteral("modeler_client_session")});
    storage.write(QStringLiteral("auth_session_token"), QStringLiteral("tok_typed_meanwhile"));
    QVERIFY2(!eventRan, "the storage ran an event loop while it waited for the keyring");
    QVERIFY(loaded.isEmpty());

    QTRY_COMPARE(storage.availability(), ConsoleSecretStorage::Availability::waiting);
    // The polling above ran the event loop, so the timer must have fired by now. This shows that
    // the flag could have caught a loop inside the calls.
    QVERIFY(eventRan);
    QVERIFY2(loaded.isEmpty(), "a held keyring cannot have answered");
    keyring.release();
    // The load made during the hold is answered after the release without being asked again.
    QTRY_COMPARE(loaded.count(), 1);
    QTRY_COMPARE(storage.availability(), ConsoleSecretStorage::Availability::persistent);
}

// The console starts while the keyring keeps its answers back: it runs on the headers it holds
// in memory, makes no client id of its own, and takes the stored session as soon as the keyring
// answers.
void tst_KeychainConsoleSecretStorage::answersThatComeLateAreApplied()
{
    const QString service = uniqueService();
    {
        // The scope ends this storage before the hold, and each writeTo waits for its write, so
        // all three items are in the keyring before it stops.
        KeychainConsoleSecretStorage earlierRun(service);
        writeTo(earlierRun, QStringLiteral("mac_0123456789abcdef0123456789abcdef"),
                QStringLiteral("modeler_client_session"));
        writeTo(earlierRun, QStringLiteral("tok_stored"), QStringLiteral("auth_session_token"));
        writeTo(earlierRun, QStringLiteral("yrv_pass_stored"), QStringLiteral("recovery_pass_key"));
    }

    HeldKeyring keyring;
    QVERIFY2(keyring.isHeld(), "run through support/with-secret-service.sh");
    HttpTransport http;
    ConsoleIdentityStore store(
        QStringLiteral("http://127.0.0.1:9"),
        std::make_shared<KeychainConsoleSecretStorage>(service, std::chrono::milliseconds(100)),
        http);
    QVERIFY(!store.secretsLoaded());
    // Empty headers show that no client id was made up while the stored one was still unknown.
    QCOMPARE(store.authHeaders(), AuthHeaders());
    QTRY_COMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::waiting);
    QVERIFY2(!store.secretsLoaded(), "a held keyring cannot have answered");

    keyring.release();
    QTRY_VERIFY(store.secretsLoaded());
    // Compares the whole set, so an extra header would fail too. Each of the three stored keys has
    // to arrive under its own header name.
    QCOMPARE(
        store.authHeaders(),
        (AuthHeaders{{QStringLiteral("X-Modeler-Session"),
                      QStringLiteral("mac_0123456789abcdef0123456789abcdef")},
                     {QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("tok_stored")},
                     {QStringLiteral("X-Modeler-Pass-Key"), QStringLiteral("yrv_pass_stored")}}));
    QCOMPARE(store.currentPassKey(), std::optional<QString>(QStringLiteral("yrv_pass_stored")));
    // Polled because availability may change only after the secrets have been applied.
    QTRY_COMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::persistent);
    // The keyring must still hold the earlier id: a store that had made a new one during the wait
    // could have overwritten it.
    QCOMPARE(storedValue(service, QStringLiteral("modeler_client_session")),
             QByteArray("mac_0123456789abcdef0123456789abcdef"));
}

// Runs the tests under a QCoreApplication, which gives the signals and timers an event loop
// without needing a display.
QTEST_GUILESS_MAIN(tst_KeychainConsoleSecretStorage)
#include "tst_KeychainConsoleSecretStorage.moc"
