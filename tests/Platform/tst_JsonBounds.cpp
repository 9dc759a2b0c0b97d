/*
 * Checks the limits on list length that Json::Bounds applies to raw JSON text. Small builders
 * spell out documents of a chosen size as bytes, and the tests send them down one of two routes:
 * require, which throws a TooManyItems naming the list by its path, or trimmed, which returns
 * shortened text together with a record of the cuts. The strict and the lenient reader are then
 * given overlong documents too: the first throws, the second answers with an empty object. The
 * tests share no state, so each can run alone.
 */
#include "Platform/JsonBounds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// "[1,1,...]" with this many items.
QByteArray numbers(qsizetype count)
{
    QByteArray list = "[";
    for (qsizetype i = 0; i < count; ++i)
        list += i == 0 ? "1" : ",1";
    return list + ']';
}

// The text is pasted in as it stands, so it must bring its own quotes and escapes: texts(2) gives
// ["Why?","Why?"], and a count of zero gives [].
QByteArray texts(qsizetype count, const QByteArray& text = "\"Why?\"")
{
    QByteArray list = "[";
    for (qsizetype i = 0; i < count; ++i)
        list += (i == 0 ? "" : ",") + text;
    return list + ']';
}

QByteArray rowsOf(qsizetype rows, const QByteArray& row)
{
    QByteArray list = "[";
    for (qsizetype i = 0; i < rows; ++i)
        list += (i == 0 ? "" : ",") + row;
    return list + ']';
}

// The index in each key keeps the members distinct: membersOf(2) gives {"k0":1,"k1":1}.
QByteArray membersOf(qsizetype count)
{
    QByteArray object = "{";
    for (qsizetype i = 0; i < count; ++i)
        object += (i == 0 ? "\"k" : ",\"k") + QByteArray::number(i) + "\":1";
    return object + '}';
}

} // namespace

// Every document from outside is scanned before it is parsed: a list longer than the limit of
// the member that holds it is refused by name, or cut for a reader that keeps what it can.
class tst_JsonBounds : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot ending in _data with the slot of the same name without it and runs the
    // test once per row, so the two must be renamed together.
    void refusesAListOverItsLimit_data();
    void refusesAListOverItsLimit();
    void cutsListsToTheirLimits();
    void cutTextStillParsesWithWhatWasKept();
    void aTrailingCommaAtTheLimitIsNoCut();
    void readsTheConsolesOwnFileWhole();
    void lenientReadingOfAnOverfullDocumentIsEmpty();
};

void tst_JsonBounds::refusesAListOverItsLimit_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("refusal"); // empty: the document passes

    // The limit itself is allowed: 100 items pass here and the 101st in the next row is refused.
    QTest::newRow("follow-ups at their limit")
        << "{\"suggested_followups\": " + texts(100) + '}' << QString();
    QTest::newRow("one follow-up too many")
        << "{\"suggested_followups\": " + texts(101) + '}'
        << u"More than 100 follow-up questions, the most the console reads (at "
           "suggested_followups)."_s;
    // The refusal states the limit and not the count found, so a million items read the same as
    // 101.
    QTest::newRow("a million follow-ups")
        << "{\"answer\": \"ok\", \"suggested_followups\": " + texts(1'000'000) + '}'
        << u"More than 100 follow-up questions, the most the console reads (at "
           "suggested_followups)."_s;
    QTest::newRow("legs of a position, nested")
        << "{\"request\": {\"position\": {\"legs\": " + rowsOf(201, "{\"id\":\"a\"}") + "}}}"
        << u"More than 200 legs, the most the console reads (at request.position.legs)."_s;
    QTest::newRow("rows of a surface inside a trace")
        << "{\"visualization\": {\"interactive_plot\": {\"data\": [{\"type\": \"surface\", "
           "\"z\": " +
               rowsOf(201, "[1]") + "}]}}}"
        << u"More than 200 surface points, the most the console reads (at "
           "visualization.interactive_plot.data[0].z)."_s;
    // The grid itself holds two items, well within bounds. Its second row holds 501 numbers and is
    // measured against the 500 of the member around it, hence the index [1] in the path.
    QTest::newRow("a row of a grid shares the grid's limit")
        << "{\"european_value_grid\": [[1], " + numbers(501) + "]}"
        << u"More than 500 grid values, the most the console reads (at "
           "european_value_grid[1])."_s;
    QTest::newRow("a list under an unnamed member")
        << "{\"valuation_history\": " + numbers(10'001) + '}'
        << u"More than 10000 items, the most the console reads (at valuation_history)."_s;
    QTest::newRow("members of an object") << "{\"horizons\": " + membersOf(10'001) + '}'
                                          << u"More than 10000 items, the most the console reads "
                                             "(at horizons)."_s;
    QTest::newRow("a list at the top level")
        << numbers(10'001)
        << u"More than 10000 items, the most the console reads (at the top "
           "level)."_s;
    // Each text holds three commas of its own. Counted as separators they would bring 100 items to
    // about 400 and refuse a document that is within its limit.
    QTest::newRow("brackets and commas inside texts are text")
        << "{\"suggested_followups\": " + texts(100, "\"[a, b], {c: \\\"d,\\\" }\"") + '}'
        << QString();
    // An escaped backslash ends a text; an escaped quote does not.
    QTest::newRow("commas inside texts that end in a backslash")
        << "{\"suggested_followups\": " + texts(100, "\"x, y, z\\\\\"") + '}' << QString();
    // Three backslashes stand before the inner quote: the first two are an escaped backslash, the
    // third escapes the quote. The text therefore goes on, and the comma after that quote
    // separates nothing.
    QTest::newRow("a quote escaped after an escaped backslash is text")
        << "{\"suggested_followups\": " + texts(100, "\"a\\\\\\\", \\\"b\"") + '}' << QString();
    QTest::newRow("a key named like a list inside a text")
        << "{\"answer\": \"\\\"suggested_followups\\\": [1,2]\", \"notes\": " + texts(500) + '}'
        << QString();
    // No single list is too long: the timeline has 101 rows and each inner list 9999 numbers.
    // Together they make 101 × 9999 = 1009899 numbers, which only a count over the whole document
    // can catch.
    QTest::newRow("more values in all than any answer")
        << "{\"timeline\": " + rowsOf(101, "{\"v\": " + numbers(9'999) + '}') + '}'
        << u"The document holds more than 1000000 values, more than any answer the console "
           "reads."_s;
    QTest::newRow("text that is not JSON is left to the parser")
        << "{\"suggested_followups\": [\"a\", " + QByteArray(50, '[') << QString();
}

// With an empty refusal, require must return; a throw would fail on the comparison of texts. With
// a refusal given, returning fails at the QVERIFY2 and the thrown text must match exactly.
void tst_JsonBounds::refusesAListOverItsLimit()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, refusal);
    try {
        Json::Bounds::require(document);
        QVERIFY2(refusal.isEmpty(), qPrintable(u"passed, expected: "_s + refusal));
    } catch (const Json::TooManyItems& error) {
        QCOMPARE(error.description(), refusal);
    }
    // The strict reader refuses the same, before it parses anything.
    if (!refusal.isEmpty())
        QVERIFY_THROWS_EXCEPTION(Json::TooManyItems, Json::Reader::parse(document));
}

void tst_JsonBounds::cutsListsToTheirLimits()
{
    const QByteArray document =
        "{\"answer\": \"Iron condor.\", \"suggested_followups\": " + texts(1'000'000) +
        ", \"citations\": " + rowsOf(600, "{\"title\": \"S\", \"tags\": " + numbers(3) + '}') +
        ", \"limitations\": " + texts(3) + '}';
    const Json::Bounds::Trimmed trimmed = Json::Bounds::trimmed(document);

    // Two cuts for three lists: limitations, with three items, is within its limit and leaves no
    // record.
    QCOMPARE(trimmed.cuts.size(), 2);
    QCOMPARE(trimmed.cuts[0].sentence(), u"\u201csuggested_followups\u201d holds 1000000 follow-up "
                                         "questions; only the first 100 were read."_s);
    QCOMPARE(trimmed.cuts[1].sentence(), u"\u201ccitations\u201d holds 600 citations; only the "
                                         "first 500 were read."_s);
    const QJsonObject kept = QJsonDocument::fromJson(trimmed.document).object();
    QCOMPARE(kept.value(u"answer"_s).toString(), u"Iron condor."_s);
    QCOMPARE(kept.value(u"suggested_followups"_s).toArray().size(), 100);
    QCOMPARE(kept.value(u"citations"_s).toArray().size(), 500);
    // The last citation kept is still whole, its inner list included, so the cut falls between
    // items and not inside one.
    QCOMPARE(kept.value(u"citations"_s).toArray().last().toObject().value(u"tags"_s),
             QJsonArray({1, 1, 1}));
    QCOMPARE(kept.value(u"limitations"_s).toArray().size(), 3);
    // What is kept comes to roughly 17 KB: 100 texts of 7 bytes and 500 citations of 32. The
    // million follow-ups alone would take 7 MB.
    QVERIFY2(trimmed.document.size() < 50'000, "the cut items must not be kept as text");
}

void tst_JsonBounds::cutTextStillParsesWithWhatWasKept()
{
    // Lists inside a list that is cut are not reported apart: they go with it.
    const QByteArray document = "{\"z\": " + rowsOf(300, numbers(300)) + '}';
    const Json::Bounds::Trimmed trimmed = Json::Bounds::trimmed(document);
    QCOMPARE(trimmed.cuts.size(), 2); // the first row speaks for the rows
    QCOMPARE(trimmed.cuts.last().path, u"z"_s);
    QCOMPARE(trimmed.cuts.first().path, u"z[0]"_s);
    QJsonParseError error{};
    const QJsonArray rows =
        QJsonDocument::fromJson(trimmed.document, &error).object().value(u"z"_s).toArray();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Both levels are held to 200: 300 rows become 200, and the last row kept has been shortened
    // as well, though no cut of its own is listed for it.
    QCOMPARE(rows.size(), 200);
    QCOMPARE(rows.last().toArray().size(), 200);
}

// A comma after the last item allowed, with no item after it, is broken JSON, not a long list:
// nothing is cut or said, and the parser refuses it as it stands.
void tst_JsonBounds::aTrailingCommaAtTheLimitIsNoCut()
{
    QByteArray document = "{\"suggested_followups\": " + texts(100);
    // The insertion goes just before the closing bracket, which is the last byte only until the
    // brace is appended, so these two lines must keep their order.
    document.insert(document.size() - 1, ", ");
    document += '}';
    const Json::Bounds::Trimmed trimmed = Json::Bounds::trimmed(document);
    QVERIFY(trimmed.cuts.isEmpty());
    QCOMPARE(trimmed.document, document);
}

void tst_JsonBounds::readsTheConsolesOwnFileWhole()
{
    // The research library may hold more snapshots than any reply holds items.
    const QByteArray library = rowsOf(10'001, "{}");
    // The same bytes are refused by default and read whole once the caller names them as its own
    // file; the source argument alone makes the difference.
    QVERIFY_THROWS_EXCEPTION(Json::TooManyItems, Json::Reader::parse(library));
    QCOMPARE(Json::Reader::parse(library, Json::Reader::Source::ownFile).value().toArray().size(),
             10'001);
}

void tst_JsonBounds::lenientReadingOfAnOverfullDocumentIsEmpty()
{
    // One list too long empties the whole result, so even the short error member is lost. With 500
    // notes, the limit, the member is there.
    QVERIFY(Json::Lenient::documentObject("{\"error\": \"x\", \"notes\": " + texts(501) + '}')
                .isEmpty());
    QCOMPARE(Json::Lenient::documentObject("{\"error\": \"x\", \"notes\": " + texts(500) + '}')
                 .value(u"error"_s),
             QJsonValue(u"x"_s));
}

QTEST_GUILESS_MAIN(tst_JsonBounds)
#include "tst_JsonBounds.moc"
