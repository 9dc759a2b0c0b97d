/*
 * Tests the mapping between C++ structs and JSON objects that a struct declares through its
 * jsonFields function. Json::decode reads a document into a struct field by field and throws a
 * DecodeError with the path of the value at fault; encodePretty and encodeCompact write it back.
 * Ticket covers the ordinary kinds of field, Annotation an optional written as null, and Quote
 * fields whose reading or writing goes through a form of their own. Many cases start from one
 * valid ticket, either whole or with a single member replaced, so that a refusal can have only one
 * cause.
 */
#include "Platform/JsonRecord.h"

#include <QtTest>

#include <limits>

// A small record family with every kind of field the laboratories declare.
namespace {

// The names used in JSON do not follow from the enumerators; they come from the EnumText
// specialisation further down, and a new enumerator needs a pair there as well.
enum class Venue
{
    lit,
    dark
};

// The smallest record here, used inside Ticket both as a list item and as an optional. A missing
// note is allowed, while price and shares have to be present: their defaults serve new objects and
// do not fill gaps in a document.
struct Fill
{
    double price = 0;
    qint64 shares = 0;
    std::optional<QString> note;
    // Compares every member, and an absent optional equals only another absent one. The round-trip
    // tests rely on this, so a new member is compared without further work.
    friend bool operator==(const Fill&, const Fill&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("price", &Fill::price), Json::field("shares", &Fill::shares),
                          Json::field("note", &Fill::note)};
    }
};

struct Ticket
{
    QString symbol;
    int quantity = 0;
    Venue venue = Venue::lit;
    QDateTime placedAt;
    std::optional<QDateTime> cancelledAt;
    QList<Fill> fills;
    QMap<QString, double> marksByHorizon;
    std::optional<Fill> lastFill;
    friend bool operator==(const Ticket&, const Ticket&) = default;
    // Ties each key to a member by pointer, so the two names are free to differ, as placed_at and
    // placedAt do. A member left out of this tuple would be neither read nor written. The order
    // here does not show in the output, where keys are sorted.
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("symbol", &Ticket::symbol),
                          Json::field("quantity", &Ticket::quantity),
                          Json::field("venue", &Ticket::venue),
                          Json::field("placed_at", &Ticket::placedAt),
                          Json::field("cancelled_at", &Ticket::cancelledAt),
                          Json::field("fills", &Ticket::fills),
                          Json::field("marks_by_horizon", &Ticket::marksByHorizon),
                          Json::field("last_fill", &Ticket::lastFill)};
    }
};

// A peer that expects the key of an absent value to be there, as null.
struct Annotation
{
    QString text;
    std::optional<QString> reason;
    friend bool operator==(const Annotation&, const Annotation&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("text", &Annotation::text),
                          Json::nullableField("reason", &Annotation::reason)};
    }
};

// Fields with rules of their own. A price must lie above zero: read through its form, written
// plainly. A venue code is kept in capitals and travels in lower case: read and written through
// its form.
struct PositivePrice
{
    static double read(const Json::Reader& reader)
    {
        const double price = reader.toDouble();
        // Written as a negation so that NaN fails too; a test for price <= 0 would let it pass.
        // The fail call throws, adding the path and the full stop: a bid of 0 gives "Expected a
        // price above zero (at bid)."
        if (!(price > 0))
            reader.fail(QStringLiteral("Expected a price above zero"));
        return price;
    }
};

struct VenueCode
{
    // The function passed in either returns the value to keep or nothing, which refuses the text.
    // "xnys" has four characters and becomes "XNYS"; "NYSE American" has thirteen and is quoted in
    // the error, followed by the words given here.
    static QString read(const Json::Reader& reader)
    {
        return Json::readRecognisedText(
            reader,
            [](const QString& text) {
                return text.size() == 4 ? std::optional(text.toUpper()) : std::nullopt;
            },
            "is not a venue code");
    }
    // The original spelling is not kept: "Arcx" is read as "ARCX" and goes out as "arcx".
    static QJsonValue write(const QString& code) { return code.toLower(); }
};

struct Quote
{
    double bid = 0;
    std::optional<double> ask;
    QString venue;
    std::optional<QString> routedVia;
    friend bool operator==(const Quote&, const Quote&) = default;
    // The two optionals differ when absent: ask is a plain field and its key is left out, while
    // routed_via is nullable and is written as null. Either way the form deals with the bare value
    // and is not called for an absent one.
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field<PositivePrice>("bid", &Quote::bid),
                          Json::field<PositivePrice>("ask", &Quote::ask),
                          Json::field<VenueCode>("venue", &Quote::venue),
                          Json::nullableField<VenueCode>("routed_via", &Quote::routedVia)};
    }
};

// Carries several cases at once: a key no field claims, which is ignored, an optional that is
// null, another, last_fill, that is missing, an integer where a real is expected, and
// 9007199254740993, which is 2^53 + 1 and would lose its last digit as a double.
const QByteArray validTicket = R"({
    "symbol": "SPY", "quantity": 3, "venue": "dark",
    "placed_at": "2026-11-26T16:34:07.379652Z", "cancelled_at": null,
    "fills": [{"price": 101.5, "shares": 9007199254740993}, {"price": 12, "shares": 1, "note": "odd"}],
    "marks_by_horizon": {"21": 0.25, "5": 0.5},
    "unknown_key": [1, 2, 3]
})";

// Gives the valid ticket with one member replaced, or removed when the new text is empty. The
// replacement must be a valid JSON value; it is wrapped in brackets for parsing and taken out
// again, because QJsonDocument wants an object or an array at the top.
QByteArray withMember(const QByteArray& key, const QByteArray& json)
{
    QJsonObject object = QJsonDocument::fromJson(validTicket).object();
    if (json.isEmpty())
        object.remove(QString::fromUtf8(key));
    else
        object.insert(QString::fromUtf8(key),
                      QJsonDocument::fromJson("[" + json + "]").array().first());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Lets a Quote serve as a column of test data. The macro specialises a template of Qt's and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Quote)

template <> struct Json::EnumText<Venue>
{
    // Serves both directions: "dark" reads as Venue::dark, and Venue::lit is written as "lit". The
    // match is exact, so "Dark" is refused.
    static constexpr std::pair<Venue, const char*> values[] = {{Venue::lit, "lit"},
                                                               {Venue::dark, "dark"}};
};

class tst_JsonRecord : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryKindOfField();
    void refusals_data();
    void refusals();
    void writesSortedKeysAndLeavesAbsentOptionalsOut();
    void writingRefusesNonFiniteNumbersByPath();
    void roundTripsAndEquality();
    void dateRules_data();
    void dateRules();
    void nullableFieldWritesNullAndReadsEitherForm();
    void fieldForms_data();
    void fieldForms();
    void fieldFormsWrite();
};

void tst_JsonRecord::readsEveryKindOfField()
{
    const auto ticket = Json::decode<Ticket>(validTicket);
    QCOMPARE(ticket.symbol, QStringLiteral("SPY"));
    QCOMPARE(ticket.quantity, 3);
    QCOMPARE(ticket.venue, Venue::dark);
    // The six digits .379652 are cut to 379 milliseconds, the finest step a QDateTime holds.
    QCOMPARE(ticket.placedAt, QDateTime(QDate(2026, 11, 26), QTime(16, 34, 7, 379), Qt::UTC));
    QVERIFY(!ticket.cancelledAt);
    QCOMPARE(ticket.fills.size(), 2);
    QCOMPARE(ticket.fills[0].shares, Q_INT64_C(9007199254740993)); // above 2^53, kept exact
    QCOMPARE(ticket.fills[1].price, 12.0);                         // an integer reads as a real
    QCOMPARE(ticket.fills[1].note, std::optional<QString>(QStringLiteral("odd")));
    QCOMPARE(ticket.marksByHorizon.value(QStringLiteral("21")), 0.25);
    QVERIFY(!ticket.lastFill);
}

// Each row spoils a single member and leaves the rest of the ticket valid, so the message can be
// compared in full.
void tst_JsonRecord::refusals_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");

    QTest::newRow("required key missing")
        << withMember("symbol", {}) << QStringLiteral("Missing key \"symbol\" (at the top level).");
    QTest::newRow("required key null")
        << withMember("symbol", "null")
        << QStringLiteral("Expected text but found null (at symbol).");
    QTest::newRow("number as text")
        << withMember("quantity", R"("3")")
        << QStringLiteral("Expected a number but found text (at quantity).");
    QTest::newRow("fraction where an integer belongs")
        << withMember("quantity", "1.5")
        << QStringLiteral("Expected an integer between -2147483648 and 2147483647 but found 1.5 "
                          "(at quantity).");
    // 2147483648 is 2^31, one more than the largest 32-bit integer. It must be refused and not
    // wrap round to a negative quantity.
    QTest::newRow("integer past 32 bits")
        << withMember("quantity", "2147483648")
        << QStringLiteral("Expected an integer between -2147483648 and 2147483647 but found "
                          "2147483648 (at quantity).");
    QTest::newRow("unknown enumeration text")
        << withMember("venue", R"("Dark")") << QStringLiteral("Unknown value \"Dark\" (at venue).");
    // The first fill is complete and the second lacks shares, so the path ends in index 1. The
    // missing key is named in the sentence and the path leads to the object that should hold it.
    QTest::newRow("nested key path")
        << withMember("fills", R"([{"price": 1, "shares": 1}, {"price": 1}])")
        << QStringLiteral("Missing key \"shares\" (at fills[1]).");
    // Map keys join the path with a dot like any member, even when they look like numbers: .5
    // here, not [5].
    QTest::newRow("map member of another type")
        << withMember("marks_by_horizon", R"({"5": "high"})")
        << QStringLiteral("Expected a number but found text (at marks_by_horizon.5).");
    // Optional means that the value may be absent, not that it may be of any type; the bare date
    // below is refused on an optional field for the same reason.
    QTest::newRow("optional record of another type")
        << withMember("last_fill", "[]")
        << QStringLiteral("Expected an object but found an array (at last_fill).");
    QTest::newRow("zone-less timestamp")
        << withMember("placed_at", R"("2026-11-16T21:00:00")")
        << QStringLiteral("Invalid ISO8601 date: 2026-11-16T21:00:00 (at placed_at).");
    QTest::newRow("bare date") << withMember("cancelled_at", R"("2026-11-16")")
                               << QStringLiteral(
                                      "Invalid ISO8601 date: 2026-11-16 (at cancelled_at).");
}

void tst_JsonRecord::refusals()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    try {
        Json::decode<Ticket>(document);
        QFAIL("the document must not read");
    } catch (const Json::DecodeError& error) {
        QCOMPARE(error.description(), expected);
    }
}

// The note, cancelled_at and last_fill are absent and leave no key, while the empty map is a value
// and is written. The 379 milliseconds set on the date are dropped, since this field writes whole
// seconds.
void tst_JsonRecord::writesSortedKeysAndLeavesAbsentOptionalsOut()
{
    Ticket ticket;
    ticket.symbol = QStringLiteral("QQQ");
    ticket.quantity = -2;
    ticket.placedAt = QDateTime(QDate(2026, 11, 16), QTime(21, 0, 0, 379), Qt::UTC);
    ticket.fills = {Fill{1.25, 4, std::nullopt}};
    const QByteArray expected = R"({
    "fills": [
        {
            "price": 1.25,
            "shares": 4
        }
    ],
    "marks_by_horizon": {
    },
    "placed_at": "2026-11-16T21:00:00Z",
    "quantity": -2,
    "symbol": "QQQ",
    "venue": "lit"
}
)";
    QCOMPARE(Json::encodePretty(ticket), expected);
    QCOMPARE(
        Json::encodeCompact(ticket),
        QByteArray(
            R"({"fills":[{"price":1.25,"shares":4}],"marks_by_horizon":{},)"
            R"("placed_at":"2026-11-16T21:00:00Z","quantity":-2,"symbol":"QQQ","venue":"lit"})"));
}

void tst_JsonRecord::writingRefusesNonFiniteNumbersByPath()
{
    Ticket ticket;
    ticket.placedAt = QDateTime::currentDateTimeUtc();
    // The first fill is all zeros and can be written, so the path has to point at index 1 and not
    // merely at the list.
    ticket.fills = {Fill{}, Fill{std::numeric_limits<double>::quiet_NaN(), 1, std::nullopt}};
    try {
        Json::encodePretty(ticket);
        QFAIL("a NaN must not be written");
    } catch (const Json::EncodeError& error) {
        QCOMPARE(error.description(),
                 QStringLiteral(
                     "The number at fills[1].price is not finite and cannot be written as JSON."));
    }
}

void tst_JsonRecord::roundTripsAndEquality()
{
    const auto ticket = Json::decode<Ticket>(validTicket);
    const auto again = Json::decode<Ticket>(Json::encodePretty(ticket));
    // The writer keeps whole seconds: the fraction is the one field that changes.
    QCOMPARE(again.placedAt, ticket.placedAt.addMSecs(-379));
    // Takes over the shortened time and nothing else, so the comparison below shows that every
    // other field came through the round trip unchanged.
    Ticket sameInstant = ticket;
    sameInstant.placedAt = again.placedAt;
    QVERIFY(again == sameInstant);
    Ticket other = sameInstant;
    // A fill made only of defaults is still a fill, so this ticket must differ from the one that
    // has none.
    other.lastFill = Fill{};
    QVERIFY(!(other == sameInstant)); // a missing optional equals only a missing optional
    QCOMPARE(Json::encodePretty(again), Json::encodePretty(sameInstant));
}

// Each row gives the text read and then the same instant written by the two date forms. In the
// last row 17:04:05.12 at +02:00 becomes 15:04:05 UTC, and its fraction is filled up to .120.
void tst_JsonRecord::dateRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wholeSeconds");
    QTest::addColumn<QString>("milliseconds");

    QTest::newRow("six fractional digits") << "2026-11-26T16:34:07.379652Z"
                                           << "2026-11-26T16:34:07Z"
                                           << "2026-11-26T16:34:07.379Z";
    QTest::newRow("no fraction") << "2026-11-16T21:00:00Z"
                                 << "2026-11-16T21:00:00Z"
                                 << "2026-11-16T21:00:00.000Z";
    QTest::newRow("offset becomes UTC") << "2026-03-02T17:04:05.12+02:00"
                                        << "2026-03-02T15:04:05Z"
                                        << "2026-03-02T15:04:05.120Z";
}

void tst_JsonRecord::dateRules()
{
    QFETCH(QString, text);
    QFETCH(QString, wholeSeconds);
    QFETCH(QString, milliseconds);
    const Json::Reader reader(text, QStringLiteral("at"));
    // Reading keeps the milliseconds in spite of the name; only writing drops them. The second
    // comparison depends on that, because it writes the same instant through the other form.
    const QDateTime instant = Json::WholeSecondDates::read(reader);
    QCOMPARE(Json::WholeSecondDates::write(instant), wholeSeconds);
    QCOMPARE(Json::MillisecondDates::write(instant), milliseconds);
}

// The key is written even when there is no value, as null, but reading does not insist on it: a
// missing key and a null give the same record.
void tst_JsonRecord::nullableFieldWritesNullAndReadsEitherForm()
{
    const Annotation withoutReason{QStringLiteral("a"), std::nullopt};
    QCOMPARE(Json::encodeCompact(withoutReason), QByteArray(R"({"reason":null,"text":"a"})"));
    QCOMPARE(Json::decode<Annotation>(QByteArray(R"({"text":"a"})")), withoutReason);
    QCOMPARE(Json::decode<Annotation>(QByteArray(R"({"text":"a","reason":null})")), withoutReason);
    const Annotation withReason{QStringLiteral("a"), QStringLiteral("stale")};
    QCOMPARE(Json::encodeCompact(withReason), QByteArray(R"({"reason":"stale","text":"a"})"));
    QCOMPARE(Json::decode<Annotation>(Json::encodeCompact(withReason)), withReason);
}

// Every row needs a cell in each column, so the rows that expect a refusal carry an empty Quote
// that is not compared.
void tst_JsonRecord::fieldForms_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected"); // a refusal, or empty when the document reads
    QTest::addColumn<Quote>("quote");

    const Quote bidOnly{1.25, std::nullopt, QStringLiteral("XNYS"), std::nullopt};
    QTest::newRow("read through the forms")
        << QByteArray(R"({"bid": 1.25, "ask": 1.5, "venue": "xnys", "routed_via": "Arcx"})")
        << QString() << Quote{1.25, 1.5, QStringLiteral("XNYS"), QStringLiteral("ARCX")};
    QTest::newRow("optional with a form, missing")
        << QByteArray(R"({"bid": 1.25, "venue": "XNYS"})") << QString() << bidOnly;
    QTest::newRow("optional with a form, null, never sees its form")
        << QByteArray(R"({"bid": 1.25, "ask": null, "venue": "XNYS", "routed_via": null})")
        << QString() << bidOnly;
    QTest::newRow("form refuses in its own words")
        << QByteArray(R"({"bid": 0, "venue": "XNYS"})")
        << QStringLiteral("Expected a price above zero (at bid).") << Quote{};
    QTest::newRow("form refuses a present optional")
        << QByteArray(R"({"bid": 1, "ask": -1, "venue": "XNYS"})")
        << QStringLiteral("Expected a price above zero (at ask).") << Quote{};
    QTest::newRow("unrecognised text")
        << QByteArray(R"({"bid": 1, "venue": "NYSE American"})")
        << QStringLiteral("\"NYSE American\" is not a venue code (at venue).") << Quote{};
    // The form reads its number through the reader, which refuses the text before the rule about
    // zero is reached.
    QTest::newRow("a form still refuses another type")
        << QByteArray(R"({"bid": "1", "venue": "XNYS"})")
        << QStringLiteral("Expected a number but found text (at bid).") << Quote{};
    QTest::newRow("a required field with a form is still required")
        << QByteArray(R"({"bid": 1})")
        << QStringLiteral("Missing key \"venue\" (at the top level).") << Quote{};
}

void tst_JsonRecord::fieldForms()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    QFETCH(Quote, quote);
    try {
        const auto read = Json::decode<Quote>(document);
        // A document that reads although a refusal was expected stops here, before the comparison
        // with the placeholder quote. An unexpected refusal fails in the handler instead, where
        // its text is compared with an empty one.
        QVERIFY2(expected.isEmpty(), "the document must not read");
        QCOMPARE(read, quote);
    } catch (const Json::DecodeError& error) {
        QCOMPARE(error.description(), expected);
    }
}

void tst_JsonRecord::fieldFormsWrite()
{
    // The price has no writer of its own and is written plainly; the venue's form writes it.
    const Quote bidOnly{1.25, std::nullopt, QStringLiteral("XNYS"), std::nullopt};
    // ask is missing from the output while routed_via is there as null, though both are absent in
    // the record.
    QCOMPARE(Json::encodeCompact(bidOnly),
             QByteArray(R"({"bid":1.25,"routed_via":null,"venue":"xnys"})"));
    const Quote full{1.25, 1.5, QStringLiteral("XNYS"), QStringLiteral("ARCX")};
    QCOMPARE(Json::encodeCompact(full),
             QByteArray(R"({"ask":1.5,"bid":1.25,"routed_via":"arcx","venue":"xnys"})"));
    // The venues leave in lower case and come back in capitals, so the record equals itself again
    // only because reading and writing undo each other.
    QCOMPARE(Json::decode<Quote>(Json::encodePretty(full)), full);
}

// Provides a main function with a QCoreApplication and no GUI. The moc file included after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_JsonRecord)
#include "tst_JsonRecord.moc"
