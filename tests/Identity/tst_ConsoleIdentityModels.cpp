/*
 * Checks how session JSON turns into a ConsoleIdentitySnapshot and back again. Most tests take the
 * complete object from fullSession(), change or remove one key and pass it to decode(), so a
 * result can be traced to that key. Required fields that are missing, null or of the wrong type
 * must end in a Json::DecodeError that names the key, while optional texts may be null or missing
 * and then become empty optionals. Encoding is tested as the reverse path, and the reply that
 * starts a sign-in gets the same treatment on a small scale.
 */
#include "Identity/ConsoleIdentityModels.h"
#include "Platform/JsonRecord.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Holds a valid value for each field the tests look at, plus "server_time", which decoding must
// skip without an error. Every call returns a new object, so a test can edit its copy freely.
QJsonObject fullSession()
{
    return QJsonObject{
        {QStringLiteral("authenticated"), true},
        {QStringLiteral("auth_method"), QStringLiteral("apple")},
        {QStringLiteral("account_id"), QStringLiteral("acct_19")},
        {QStringLiteral("pass_key"), QStringLiteral("yrv_pass_abc")},
        {QStringLiteral("display_name"), QStringLiteral("Ada")},
        {QStringLiteral("email"), QStringLiteral("ada@example.org")},
        {QStringLiteral("email_is_private_relay"), false},
        {QStringLiteral("identities"),
         QJsonArray{QJsonObject{{QStringLiteral("provider"), QStringLiteral("apple")},
                                {QStringLiteral("email"), QStringLiteral("ada@example.org")},
                                {QStringLiteral("subject"), QStringLiteral("001.abc")}}}},
        {QStringLiteral("watchlist"), QJsonArray{QStringLiteral("SPY"), QStringLiteral("QQQ")}},
        {QStringLiteral("session_token"), QStringLiteral("tok_1")},
        {QStringLiteral("server_time"), QStringLiteral("ignored")},
    };
}

// Throws Json::DecodeError when the object does not fit; outside the tests that expect it, such an
// exception makes the test fail.
ConsoleIdentitySnapshot decode(const QJsonObject& object)
{
    return Json::decode<ConsoleIdentitySnapshot>(Json::Reader(object, QString()));
}

} // namespace

class tst_ConsoleIdentityModels : public QObject
{
    Q_OBJECT

private slots:
    void decodesEveryField();
    void sessionsThatDoNotDecode_data();
    void sessionsThatDoNotDecode();
    void optionalFields_data();
    void optionalFields();
    void providerIdentity_data();
    void providerIdentity();
    void encodingLeavesAbsentFieldsOut();
    void startReply();
};

void tst_ConsoleIdentityModels::decodesEveryField()
{
    const ConsoleIdentitySnapshot session = decode(fullSession());
    QVERIFY(session.authenticated);
    QCOMPARE(session.authMethod, std::optional<QString>(QStringLiteral("apple")));
    QCOMPARE(session.accountId, std::optional<QString>(QStringLiteral("acct_19")));
    QCOMPARE(session.passKey, std::optional<QString>(QStringLiteral("yrv_pass_abc")));
    QCOMPARE(session.displayName, std::optional<QString>(QStringLiteral("Ada")));
    QCOMPARE(session.email, std::optional<QString>(QStringLiteral("ada@example.org")));
    QVERIFY(!session.emailIsPrivateRelay);
    // The count is compared first because first() must not be called on an empty list.
    QCOMPARE(session.identities.size(), 1);
    QCOMPARE(session.identities.first().provider, QStringLiteral("apple"));
    QCOMPARE(session.identities.first().subject, std::optional<QString>(QStringLiteral("001.abc")));
    QCOMPARE(session.watchlist, (QStringList{QStringLiteral("SPY"), QStringLiteral("QQQ")}));
    QCOMPARE(session.sessionToken, std::optional<QString>(QStringLiteral("tok_1")));
}

// The rows cover three kinds of bad input: a required key that is gone, a null where a value is
// needed, and a value of the wrong JSON type.
void tst_ConsoleIdentityModels::sessionsThatDoNotDecode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed

    // Undefined has to be asked for by name: a default QJsonValue() is null, which stays in the
    // object as a value and is a separate case in the rows below.
    const QJsonValue removed(QJsonValue::Undefined);
    QTest::newRow("identities missing") << QStringLiteral("identities") << removed;
    QTest::newRow("watchlist missing") << QStringLiteral("watchlist") << removed;
    QTest::newRow("authenticated missing") << QStringLiteral("authenticated") << removed;
    QTest::newRow("authenticated null") << QStringLiteral("authenticated") << QJsonValue();
    QTest::newRow("authenticated as text")
        << QStringLiteral("authenticated") << QJsonValue(QStringLiteral("true"));
    QTest::newRow("private relay missing") << QStringLiteral("email_is_private_relay") << removed;
    QTest::newRow("private relay null") << QStringLiteral("email_is_private_relay") << QJsonValue();
    QTest::newRow("identities null") << QStringLiteral("identities") << QJsonValue();
    QTest::newRow("identities an object")
        << QStringLiteral("identities") << QJsonValue(QJsonObject());
    QTest::newRow("identity without provider")
        << QStringLiteral("identities")
        << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("email"), QStringLiteral("a@b")}}});
    // One element of the wrong type rejects the whole session; the list is not shortened to the
    // entries that fit.
    QTest::newRow("watchlist holding a number")
        << QStringLiteral("watchlist") << QJsonValue(QJsonArray{QStringLiteral("SPY"), 7});
    // Optional does not mean unchecked: a pass key may be absent or null, but a number in its
    // place is an error and is not converted to text.
    QTest::newRow("pass key a number") << QStringLiteral("pass_key") << QJsonValue(12345);
    QTest::newRow("session token an object")
        << QStringLiteral("session_token") << QJsonValue(QJsonObject());
}

void tst_ConsoleIdentityModels::sessionsThatDoNotDecode()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject object = fullSession();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    // Reaching QFAIL means that the bad session was accepted. An exception of any other type is
    // not caught here and fails the test as well.
    try {
        decode(object);
        QFAIL(qPrintable(QStringLiteral("a session with a bad \"%1\" must not decode").arg(key)));
    } catch (const Json::DecodeError& error) {
        // The message has to name the key at the top level. For the identity without a provider
        // that key is "identities", so naming the inner "provider" alone would not do.
        QVERIFY2(error.description().contains(key), qPrintable(error.description()));
    }
}

// Null and missing both give an empty optional, but an empty string is a value that was sent and
// has to stay distinguishable from no value.
void tst_ConsoleIdentityModels::optionalFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("pass key null is absent")
        << QStringLiteral("pass_key") << QJsonValue() << std::optional<QString>();
    QTest::newRow("pass key empty stays empty")
        << QStringLiteral("pass_key") << QJsonValue(QString()) << std::optional<QString>(QString());
    QTest::newRow("pass key missing is absent")
        << QStringLiteral("pass_key") << QJsonValue(QJsonValue::Undefined)
        << std::optional<QString>();
    QTest::newRow("display name null")
        << QStringLiteral("display_name") << QJsonValue() << std::optional<QString>();
    QTest::newRow("session token missing")
        << QStringLiteral("session_token") << QJsonValue(QJsonValue::Undefined)
        << std::optional<QString>();
}

void tst_ConsoleIdentityModels::optionalFields()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<QString>, expected);
    QJsonObject object = fullSession();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    const ConsoleIdentitySnapshot session = decode(object);
    // The row's key selects the member to compare, and anything other than the first two names
    // reads the session token. A row for another field needs a branch of its own here.
    const std::optional<QString> actual = key == QLatin1String("pass_key") ? session.passKey
                                          : key == QLatin1String("display_name")
                                              ? session.displayName
                                              : session.sessionToken;
    QCOMPARE(actual, expected);
}

void tst_ConsoleIdentityModels::providerIdentity_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("expected");

    const QString provider = QStringLiteral("provider");
    const QString email = QStringLiteral("email");
    const QString subject = QStringLiteral("subject");
    QTest::newRow("subject wins over e-mail") << QJsonObject{{provider, QStringLiteral("google")},
                                                             {email, QStringLiteral("a@b.c")},
                                                             {subject, QStringLiteral("1097")}}
                                              << QStringLiteral("google-1097");
    QTest::newRow("e-mail without subject")
        << QJsonObject{{provider, QStringLiteral("apple")},
                       {email, QStringLiteral("x@privaterelay.example")}}
        << QStringLiteral("apple-x@privaterelay.example");
    QTest::newRow("null subject falls to e-mail")
        << QJsonObject{{provider, QStringLiteral("apple")},
                       {email, QStringLiteral("a@b.c")},
                       {subject, QJsonValue()}}
        << QStringLiteral("apple-a@b.c");
    QTest::newRow("neither") << QJsonObject{{provider, QStringLiteral("google")}}
                             << QStringLiteral("google-linked");
    // An empty subject is still present, so there is no fall back to the e-mail and the id ends at
    // the dash.
    QTest::newRow("empty subject is kept") << QJsonObject{{provider, QStringLiteral("google")},
                                                          {email, QStringLiteral("a@b.c")},
                                                          {subject, QString()}}
                                           << QStringLiteral("google-");
}

void tst_ConsoleIdentityModels::providerIdentity()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QString, expected);
    QJsonObject object = fullSession();
    // Replaces the whole list with the row's single entry, so first() below is certain to be that
    // one.
    object.insert(QStringLiteral("identities"), QJsonArray{entry});
    QCOMPARE(decode(object).identities.first().id(), expected);

    // An empty list is valid and means no linked identities, whereas a missing or null list is
    // rejected in the tests above.
    object.insert(QStringLiteral("identities"), QJsonArray());
    QVERIFY(decode(object).identities.isEmpty());
}

void tst_ConsoleIdentityModels::encodingLeavesAbsentFieldsOut()
{
    // Contains only what decoding requires, in the session and in its one identity. Comparing the
    // encoded object with it shows that absent optionals are left out and not written as null.
    QJsonObject minimal{
        {QStringLiteral("authenticated"), false},
        {QStringLiteral("email_is_private_relay"), true},
        {QStringLiteral("identities"),
         QJsonArray{QJsonObject{{QStringLiteral("provider"), QStringLiteral("apple")}}}},
        {QStringLiteral("watchlist"), QJsonArray()}};
    const ConsoleIdentitySnapshot session = decode(minimal);
    QCOMPARE(Json::encode(session).toObject(), minimal);

    QJsonObject full = fullSession();
    // Decoding drops this key, so it cannot come back from encoding and has to leave the expected
    // object first.
    full.remove(QStringLiteral("server_time"));
    QCOMPARE(Json::encode(decode(full)).toObject(), full);
    // Compares the decoded values as well as the JSON, so a field that is lost on the second pass
    // would show up here.
    QCOMPARE(decode(Json::encode(decode(full)).toObject()), decode(full));
}

void tst_ConsoleIdentityModels::startReply()
{
    const QJsonObject reply{{QStringLiteral("authorize_url"),
                             QStringLiteral("https://auth.example/authorize?state=1")}};
    QCOMPARE(Json::decode<StartResp>(Json::Reader(reply, QString())).authorizeURL,
             QStringLiteral("https://auth.example/authorize?state=1"));
    // The address is required: an empty object must throw, so that a sign-in cannot go on with no
    // page to open.
    QVERIFY_THROWS_EXCEPTION(Json::DecodeError,
                             Json::decode<StartResp>(Json::Reader(QJsonObject(), QString())));
}

// Nothing here touches a widget or a window, so the variant without a GUI application is enough
// and the test runs without a display.
QTEST_GUILESS_MAIN(tst_ConsoleIdentityModels)
#include "tst_ConsoleIdentityModels.moc"
