/*
 * Pins down how JSON text is read and written and how timestamps are parsed, down to the exact
 * wording of many refusals. Documents go through Json::Reader, whose errors carry the path to the
 * value at fault, or through Json::Lenient, which answers with an absent value where the strict
 * reader would throw. In the other direction Json::ObjectBuilder and the two write functions must
 * refuse numbers that are not finite. Iso8601::parse is tested by the UTC text of the instant it
 * returns. Most cases are rows of data, each run on its own.
 */
#include "Platform/Iso8601.h"
#include "Platform/JsonCodec.h"

#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

class tst_JsonCodec : public QObject
{
    Q_OBJECT

private slots:
    void readFailuresNameTheKeyPath_data();
    void readFailuresNameTheKeyPath();
    void nullAndMissingOptionals();
    void documentsThatAreNotJson_data();
    void numbersBeyondADoubleAreNamed_data();
    void numbersBeyondADoubleAreNamed();
    void documentsThatAreNotJson();
    void writingRefusesNonFiniteNumbers_data();
    void writingRefusesNonFiniteNumbers();
    void nonFiniteNumbersAreNamedByTheirPath_data();
    void nonFiniteNumbersAreNamedByTheirPath();
    void prettyTextIsIndentedWithSortedKeys();
    void dateReader_data();
    void dateReader();
    void lenientArraysAreAllOrNothing_data();
    void lenientArraysAreAllOrNothing();
};

// Each document nests its values under an object with a single key, because the test takes the
// first key it finds as the name of the array. A row with more keys could end up reading a
// different member.
void tst_JsonCodec::readFailuresNameTheKeyPath_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing nested key")
        << QByteArray(R"({"session": {"identities": [{"email": "a@b.c"}]}})")
        << QStringLiteral("Missing key \"provider\" (at session.identities[0]).");
    QTest::newRow("wrong type in an array")
        << QByteArray(R"({"watchlist": ["SPY", 7]})")
        << QStringLiteral("Expected text but found a number (at watchlist[1]).");
    QTest::newRow("null where text is required")
        << QByteArray(R"({"watchlist": [null]})")
        << QStringLiteral("Expected text but found null (at watchlist[0]).");
    // A message assembled with chained QString::arg calls could take the %1 in the key for a
    // placeholder of its own. The key must come out as it went in.
    QTest::newRow("placeholder characters in a key")
        << QByteArray(R"({"legs%1": [true]})")
        << QStringLiteral("Expected text but found a Boolean (at legs%1[0]).");
}

// Steps into session when the document has one, then reads every element of the array it finds
// there. An object must have a provider text and anything else must itself be text. In the first
// row the element has only an email, so the missing key is reported at session.identities[0]. In
// the second, "SPY" reads and the 7 after it fails at index 1.
void tst_JsonCodec::readFailuresNameTheKeyPath()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    // Parsing stays outside the try block: these documents are all valid JSON, and a failure here
    // should not pass for the read error under test.
    const Json::Reader root = Json::Reader::parse(document);
    try {
        const Json::Reader container =
            root.contains(QStringLiteral("session")) ? root.at(QStringLiteral("session")) : root;
        const QString arrayKey = container.value().toObject().keys().first();
        for (const Json::Reader& element : container.array(arrayKey)) {
            if (element.isObject())
                element.string(QStringLiteral("provider"));
            else
                element.toString();
        }
        QFAIL("the document must not read");
    } catch (const Json::DecodeError& error) {
        QCOMPARE(error.description(), expected);
    }
}

// Null and missing count alike as absent, but a value of the wrong type is still an error: the
// optional reader throws on the number 5 instead of treating it as nothing.
void tst_JsonCodec::nullAndMissingOptionals()
{
    const Json::Reader root = Json::Reader::parse(R"({"a": null, "b": "x", "c": 5})");
    QCOMPARE(root.optionalString(QStringLiteral("a")), std::optional<QString>());
    QCOMPARE(root.optionalString(QStringLiteral("missing")), std::optional<QString>());
    QCOMPARE(root.optionalString(QStringLiteral("b")), std::optional<QString>(QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Json::DecodeError, root.optionalString(QStringLiteral("c")));
    QVERIFY_THROWS_EXCEPTION(Json::DecodeError, root.string(QStringLiteral("a")));
    // JSON text has no way to spell infinity, so the reader is built straight over a value in
    // memory. The optional form then gives an absent number and does not throw.
    QCOMPARE(
        Json::Reader(QJsonObject{{QStringLiteral("spot"), std::numeric_limits<double>::infinity()}},
                     QString())
            .optionalFiniteNumber(QStringLiteral("spot")),
        std::optional<double>());
}

// A bare number or text is a valid document by the JSON standard, yet the reader refuses it. An
// array at the top level is a different matter and does read.
void tst_JsonCodec::documentsThatAreNotJson_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a bare number") << QByteArray("5");
    QTest::newRow("a bare text") << QByteArray("\"text\"");
    QTest::newRow("truncated") << QByteArray(R"({"authenticated": tr)");
    QTest::newRow("garbage after the document") << QByteArray("{} {}");
    QTest::newRow("HTML") << QByteArray("<html></html>");
    QTest::newRow("number beyond a double") << QByteArray(R"({"spot": 1e400})");
}

// Only the type of the error matters here; the wording for 1e400 is compared in
// numbersBeyondADoubleAreNamed.
void tst_JsonCodec::documentsThatAreNotJson()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(Json::DecodeError, Json::Reader::parse(bytes));
}

void tst_JsonCodec::numbersBeyondADoubleAreNamed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("too large") << QByteArray(R"({"spot": 1e400})")
                               << u"The number 1e400 is beyond the range of a double (at spot, "
                                  u"offset 9)."_s;
    // Too small is refused like too large: the smallest positive double is near 4.9e-324, so this
    // number would otherwise turn into zero unnoticed.
    QTest::newRow("too small, negative, in an array")
        << QByteArray("[1, -2.5E-400 ]")
        << u"The number -2.5E-400 is beyond the range of a double (at [1], offset 4)."_s;
    // The path passes over closed containers, values that are text holding brackets, commas
    // and escaped quotes, and spells a key by its escapes.
    QTest::newRow("deep, after closed containers and tricky text")
        << QByteArray(R"({"a": {"b": [1, 2]}, "n\"ote": "x,[{\"", "l\u0065gs": [{}, [], )"
                      R"({"str\u0069ke": 1, "iv": [0.2, 1E+999]}]})")
        << u"The number 1E+999 is beyond the range of a double (at legs[2].iv[1], offset 94)."_s;
    // Not a number of JSON at all: Qt's own words stand.
    QTest::newRow("a leading plus")
        << QByteArray(R"({"spot": +1})")
        << u"The data is not valid JSON (illegal number at offset 9)."_s;
}

// JSON allows a number of any size; one a double cannot hold is refused by name, not as
// "illegal".
void tst_JsonCodec::numbersBeyondADoubleAreNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        Json::Reader::parse(bytes);
        QFAIL("the document was read");
    } catch (const Json::DecodeError& error) {
        QCOMPARE(error.description(), message);
    }
}

void tst_JsonCodec::writingRefusesNonFiniteNumbers_data()
{
    QTest::addColumn<double>("number");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

// The builder refuses the number as soon as it is set. An object put together directly with Qt's
// classes escapes that check, so the writers must search the whole tree themselves; QJsonDocument
// alone would write null in place of the number.
void tst_JsonCodec::writingRefusesNonFiniteNumbers()
{
    QFETCH(double, number);
    QVERIFY_THROWS_EXCEPTION(Json::EncodeError,
                             Json::ObjectBuilder().set(QStringLiteral("spot"), number));
    const QJsonObject nested{
        {QStringLiteral("legs"), QJsonArray{QJsonObject{{QStringLiteral("strike"), number}}}}};
    try {
        Json::writePretty(nested);
        QFAIL("a non-finite number must not be written");
    } catch (const Json::EncodeError& error) {
        // Looking for the path is enough here, since nonFiniteNumbersAreNamedByTheirPath compares
        // the full sentence.
        QVERIFY2(error.description().contains(QStringLiteral("legs[0].strike")),
                 qPrintable(error.description()));
    }
    QVERIFY_THROWS_EXCEPTION(Json::EncodeError, Json::writeCompact(QJsonArray{number}));
}

void tst_JsonCodec::nonFiniteNumbersAreNamedByTheirPath_data()
{
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::addColumn<QJsonValue>("document");
    QTest::addColumn<QString>("path");
    QTest::newRow("a member of the top level")
        << QJsonValue(QJsonObject{{u"spot"_s, infinity}}) << u"spot"_s;
    QTest::newRow("an item of the top level") << QJsonValue(QJsonArray{1, infinity}) << u"[1]"_s;
    QTest::newRow("deep in lists and objects")
        << QJsonValue(QJsonObject{
               {u"a"_s, 1},
               {u"legs"_s,
                QJsonArray{QJsonObject{{u"strike"_s, 1}},
                           QJsonObject{{u"grid"_s, QJsonArray{QJsonArray{0, infinity}}}}}}})
        << u"legs[1].grid[0][1]"_s;
    // QJsonObject keeps its keys sorted, so a comes before b although b is listed first, and the
    // search reports a[0].
    QTest::newRow("the first of several, in key order")
        << QJsonValue(QJsonObject{{u"b"_s, infinity}, {u"a"_s, QJsonArray{infinity}}}) << u"a[0]"_s;
}

// The same document is tried twice, once written as a whole and once set under a key, where the
// path must grow by that key in front.
void tst_JsonCodec::nonFiniteNumbersAreNamedByTheirPath()
{
    QFETCH(QJsonValue, document);
    QFETCH(QString, path);
    const QString expected =
        u"The number at "_s + path + u" is not finite and cannot be written as JSON."_s;
    try {
        Json::writeCompact(document);
        QFAIL("a non-finite number must not be written");
    } catch (const Json::EncodeError& error) {
        QCOMPARE(error.description(), expected);
    }
    // A value set into an object is named from the key it is set under.
    try {
        Json::ObjectBuilder().set(u"quote"_s, document);
        QFAIL("a non-finite number must not be set");
    } catch (const Json::EncodeError& error) {
        // An index follows its key directly while a member needs a dot: [1] becomes quote[1], and
        // spot becomes quote.spot.
        const QString under = path.startsWith(u'[') ? u"quote"_s + path : u"quote."_s + path;
        QCOMPARE(error.description(),
                 u"The number at "_s + under + u" is not finite and cannot be written as JSON."_s);
    }
}

// Keys come out sorted whatever the order of the calls, and an absent optional leaves no key
// behind. The pretty form indents by four spaces and ends in a line break; the compact form has
// neither.
void tst_JsonCodec::prettyTextIsIndentedWithSortedKeys()
{
    const QJsonObject object = Json::ObjectBuilder()
                                   .set(QStringLiteral("zeta"), 1)
                                   .set(QStringLiteral("alpha"), QStringLiteral("a"))
                                   .setOptional(QStringLiteral("absent"), std::optional<QString>())
                                   .set(QStringLiteral("mid"), true);
    QCOMPARE(Json::writePretty(object),
             QByteArray("{\n    \"alpha\": \"a\",\n    \"mid\": true,\n    \"zeta\": 1\n}\n"));
    QCOMPARE(Json::writeCompact(object), QByteArray(R"({"alpha":"a","mid":true,"zeta":1})"));
}

void tst_JsonCodec::lenientArraysAreAllOrNothing_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<std::optional<QList<double>>>("numbers");
    QTest::addColumn<std::optional<QStringList>>("texts");
    // QtTest checks the type of each cell against its column, so an absent list has to be an empty
    // optional of the right type; a plain std::nullopt would not match.
    const auto none = std::optional<QList<double>>();
    const auto noTexts = std::optional<QStringList>();

    QTest::newRow("numbers") << QByteArray("{\"v\": [1, -2.5, 0]}")
                             << std::optional(QList<double>{1, -2.5, 0}) << noTexts;
    // An empty list has no element of the wrong type, so both readers accept it and return an
    // empty list, which is not the same as an absent one.
    QTest::newRow("empty array is both")
        << QByteArray("{\"v\": []}") << std::optional(QList<double>())
        << std::optional(QStringList());
    // An empty text counts as a text. QString() may stand for it because Qt compares a null and an
    // empty string as equal.
    QTest::newRow("texts") << QByteArray("{\"v\": [\"a\", \"\"]}") << none
                           << std::optional(QStringList{QStringLiteral("a"), QString()});
    QTest::newRow("a number written as text spoils the numbers")
        << QByteArray("{\"v\": [1, \"2\"]}") << none << noTexts;
    QTest::newRow("null element") << QByteArray("{\"v\": [1, null]}") << none << noTexts;
    QTest::newRow("nested array") << QByteArray("{\"v\": [[1]]}") << none << noTexts;
    QTest::newRow("not an array") << QByteArray("{\"v\": 1}") << none << noTexts;
    QTest::newRow("missing") << QByteArray("{}") << none << noTexts;
}

// Both readers are given the same value, so each row also shows that a list of numbers is not
// taken for texts, nor the reverse. A missing key arrives as an undefined value and gives neither.
void tst_JsonCodec::lenientArraysAreAllOrNothing()
{
    QFETCH(QByteArray, document);
    QFETCH(std::optional<QList<double>>, numbers);
    QFETCH(std::optional<QStringList>, texts);
    const QJsonValue value = Json::Lenient::documentObject(document).value(QStringLiteral("v"));
    QCOMPARE(Json::Lenient::finiteNumbers(value), numbers);
    QCOMPARE(Json::Lenient::texts(value), texts);
}

void tst_JsonCodec::dateReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // empty: refused

    QTest::newRow("whole seconds in UTC")
        << u"2025-03-14T09:26:53Z"_s << u"2025-03-14T09:26:53.000Z"_s;
    // The offset is subtracted: 11:26:53 at +02:00 is 09:26:53 in UTC.
    QTest::newRow("offset moves it to UTC")
        << u"2025-03-14T11:26:53+02:00"_s << u"2025-03-14T09:26:53.000Z"_s;
    // Digits past the third are cut off, not rounded: .1239 gives .123, where rounding would give
    // .124.
    QTest::newRow("fraction to milliseconds")
        << u"2025-03-14T09:26:53.1239Z"_s << u"2025-03-14T09:26:53.123Z"_s;
    QTest::newRow("last instant of year 9999")
        << u"9999-12-31T23:59:59Z"_s << u"9999-12-31T23:59:59.000Z"_s;
    // 23:30 at -01:00 is 00:30 UTC on the first day of year 10000, which four digits cannot write.
    // The next row goes the other way: 00:30 at +01:00 falls in the year before year 1.
    QTest::newRow("year past 9999 after the offset") << u"9999-12-31T23:30:00-01:00"_s << QString();
    QTest::newRow("year before 1 after the offset") << u"0001-01-01T00:30:00+01:00"_s << QString();
    // QChar::isDigit accepts digits of other scripts such as this one, so a check built on it
    // would let the text through.
    QTest::newRow("Arabic-Indic digit in the fraction")
        << u"2025-03-14T09:26:53.\u0663Z"_s << QString();
    QTest::newRow("fullwidth digit in the fraction")
        << u"2025-03-14T09:26:53.1\uFF12Z"_s << QString();
    QTest::newRow("fullwidth digit in the year") << u"\uFF12025-03-14T09:26:53Z"_s << QString();
    QTest::newRow("no zone") << u"2025-03-14T09:26:53"_s << QString();
}

// The strict reader: only the internet form with ASCII digits, and only instants the
// four-digit form can write back.
void tst_JsonCodec::dateReader()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);

    const std::optional<QDateTime> read =
        Iso8601::parse(text, Iso8601::FractionalSeconds::Allowed, Iso8601::Zone::AnyOffset);
    if (utc.isEmpty()) {
        // The message is built before the check, so it must not read an absent date.
        QVERIFY2(!read, qPrintable(read ? text + u" read as "_s + read->toString(Qt::ISODateWithMs)
                                        : text));
        return;
    }
    // This check must come before the comparisons below, which read through the optional.
    QVERIFY2(read, qPrintable(text));
    // The same instant can be held with an offset, so the time specification is checked apart from
    // the text.
    QCOMPARE(read->timeSpec(), Qt::UTC);
    QCOMPARE(read->toString(Qt::ISODateWithMs), utc);
}

QTEST_GUILESS_MAIN(tst_JsonCodec)
#include "tst_JsonCodec.moc"
