/*
 * Checks how a saved research envelope is read from JSON, written back and tied to its content
 * digest. Most tests start from one valid stored object; the table-driven ones change or remove a
 * single key in a fresh copy, so a failing row points at that key. Decoding either returns an
 * envelope or throws Json::DecodeError, whose text is compared in full. The digest tests compare
 * computeDigest with fixed values, then use digestMatches to find out which fields the digest
 * covers.
 */
#include "Platform/Iso8601.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A valid stored envelope as another machine could have written it.
QJsonObject storedEnvelope()
{
    // The digest below belongs to this laboratory id and these two JSON texts: change one of the
    // three and decodesAStoredEnvelope fails on digestMatches.
    // writesTheTwelveKeysWithIdInUpperCase also compares its whole output with this object, so the
    // id must stay in capitals and the date without a fraction.
    return QJsonObject{
        {QStringLiteral("schema_version"), QStringLiteral("1.0")},
        {QStringLiteral("id"), QStringLiteral("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B")},
        {QStringLiteral("laboratory_id"), QStringLiteral("derivatives_modeler")},
        {QStringLiteral("destination"), QStringLiteral("modeler")},
        {QStringLiteral("title"), QStringLiteral("Long straddle")},
        {QStringLiteral("subtitle"), QStringLiteral("SPY 30 days")},
        {QStringLiteral("notes"), QString()},
        {QStringLiteral("created_at"), QStringLiteral("2025-03-14T09:26:53Z")},
        {QStringLiteral("parameters_json"), QStringLiteral("{}")},
        {QStringLiteral("response_json"), QStringLiteral("{}")},
        {QStringLiteral("summary_metrics"),
         QJsonObject{{QStringLiteral("Net premium"), QStringLiteral("$4.20")}}},
        {QStringLiteral("content_sha256"),
         QStringLiteral("a5a1635a1f95bbadf3b101cc27de20b6c24e45d8f0f39d3b53c3a259f6ee21cf")},
    };
}

// Takes an object that is already parsed, so the tests can alter keys without building text;
// roundTripThroughText covers the way through bytes. A DecodeError passes straight to the caller,
// which unreadableEnvelopes relies on.
ResearchArtifactEnvelope decode(const QJsonObject& object)
{
    return Json::decode<ResearchArtifactEnvelope>(Json::Reader(object, QString()));
}

} // namespace

// Qt Test pairs the slots by name: one ending in _data fills a table, and the slot without that
// ending runs once for each row. Renaming one of a pair means renaming the other.
class tst_ResearchArtifactEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void decodesAStoredEnvelope();
    void unreadableEnvelopes_data();
    void unreadableEnvelopes();
    void readableVariations_data();
    void readableVariations();
    void roundTripThroughText();
    void writesTheTwelveKeysWithIdInUpperCase();

    void digestVectors_data();
    void digestVectors();
    void digestCoversOnlyLaboratoryAndTexts();
    void twoSavesOfOneStateShareTheDigest();
};

void tst_ResearchArtifactEnvelope::decodesAStoredEnvelope()
{
    const ResearchArtifactEnvelope envelope = decode(storedEnvelope());
    QCOMPARE(envelope.schemaVersion, QStringLiteral("1.0"));
    // The stored id is in capitals and this one is not; QUuid compares the value, so letter case
    // plays no part here.
    QCOMPARE(envelope.id, QUuid(QStringLiteral("6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b")));
    QCOMPARE(envelope.laboratoryId, QStringLiteral("derivatives_modeler"));
    QCOMPARE(envelope.destination, ConsoleDestination::modeler);
    QCOMPARE(envelope.title, QStringLiteral("Long straddle"));
    QCOMPARE(envelope.subtitle, QStringLiteral("SPY 30 days"));
    QCOMPARE(envelope.notes, QString());
    QCOMPARE(envelope.createdAt, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));
    QCOMPARE(envelope.parametersJSON, QStringLiteral("{}"));
    QCOMPARE(envelope.responseJSON, QStringLiteral("{}"));
    QCOMPARE(envelope.summaryMetrics,
             (QMap<QString, QString>{{QStringLiteral("Net premium"), QStringLiteral("$4.20")}}));
    QVERIFY(envelope.digestMatches());
}

// Each row gives a key, the value to put there and the exact message. A missing key is reported at
// the object that lacks it, a wrong value at the key itself, so the two kinds end in different
// places.
void tst_ResearchArtifactEnvelope::unreadableEnvelopes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
    QTest::addColumn<QString>("expected");

    // Undefined is not null: this value makes the test delete the key, while a default
    // QJsonValue() stores a JSON null. The two rows for notes show that each has its own message.
    const QJsonValue removed(QJsonValue::Undefined);
    const auto missing = [](const char* key) {
        return QStringLiteral("Missing key \"%1\" (at the top level).").arg(QLatin1String(key));
    };
    // The message quotes the refused text unchanged, so each row must pass the same text here as
    // it stores under the key.
    const auto notADate = [](const char* text) {
        return QStringLiteral("\"%1\" is not a date like 2025-03-14T09:26:53Z (at created_at).")
            .arg(QLatin1String(text));
    };
    const auto notAUuid = [](const char* text) {
        return QStringLiteral("\"%1\" is not a UUID (at id).").arg(QLatin1String(text));
    };

    QTest::newRow("notes missing") << QStringLiteral("notes") << removed << missing("notes");
    // A null counts as a value of the wrong type; it is neither treated as a missing key nor
    // turned into empty text.
    QTest::newRow("notes null") << QStringLiteral("notes") << QJsonValue()
                                << QStringLiteral("Expected text but found null (at notes).");
    QTest::newRow("id missing") << QStringLiteral("id") << removed << missing("id");
    QTest::newRow("content digest missing")
        << QStringLiteral("content_sha256") << removed << missing("content_sha256");
    QTest::newRow("summary metrics missing")
        << QStringLiteral("summary_metrics") << removed << missing("summary_metrics");
    QTest::newRow("unknown destination")
        << QStringLiteral("destination") << QJsonValue(QStringLiteral("vault"))
        << QStringLiteral("\"vault\" is not a console destination (at destination).");
    // Destination names are matched with their letter case, and an unknown one fails the whole
    // envelope instead of falling back to a default.
    QTest::newRow("destination in capitals")
        << QStringLiteral("destination") << QJsonValue(QStringLiteral("Modeler"))
        << QStringLiteral("\"Modeler\" is not a console destination (at destination).");
    // A fraction is refused although ISO 8601 permits one. Envelopes from make still read back,
    // because make drops the milliseconds first.
    QTest::newRow("fractional seconds")
        << QStringLiteral("created_at") << QJsonValue(QStringLiteral("2025-03-14T09:26:53.250Z"))
        << notADate("2025-03-14T09:26:53.250Z");
    QTest::newRow("date without zone")
        << QStringLiteral("created_at") << QJsonValue(QStringLiteral("2025-03-14T09:26:53"))
        << notADate("2025-03-14T09:26:53");
    // This is the same moment as the fixture's date, since 10:26:53 at +01:00 is 09:26:53Z. It is
    // refused all the same: the written form counts, not just the moment.
    QTest::newRow("date with an offset instead of Z")
        << QStringLiteral("created_at") << QJsonValue(QStringLiteral("2025-03-14T10:26:53+01:00"))
        << notADate("2025-03-14T10:26:53+01:00");
    QTest::newRow("bare date") << QStringLiteral("created_at")
                               << QJsonValue(QStringLiteral("2025-03-14"))
                               << notADate("2025-03-14");
    // The type is checked before the date is parsed, so the message speaks of a number and not of
    // a bad date.
    QTest::newRow("date as a number")
        << QStringLiteral("created_at") << QJsonValue(763637213.0)
        << QStringLiteral("Expected text but found a number (at created_at).");
    QTest::newRow("id not a UUID")
        << QStringLiteral("id") << QJsonValue(QStringLiteral("not-a-uuid"))
        << notAUuid("not-a-uuid");
    // QUuid itself accepts braces, so handing the text to it is not enough; the reader has to
    // check the written form as well.
    QTest::newRow("id in braces") << QStringLiteral("id")
                                  << QJsonValue(
                                         QStringLiteral("{6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}"))
                                  << notAUuid("{6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}");
    QTest::newRow("id one digit short")
        << QStringLiteral("id") << QJsonValue(QStringLiteral("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5"))
        << notAUuid("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5");
    // The check must cover the whole string. A regular expression ending in $ would let this
    // through, because $ also matches just before a final line break.
    QTest::newRow("id followed by a line break")
        << QStringLiteral("id")
        << QJsonValue(QStringLiteral("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B\n"))
        << notAUuid("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B\n");
    // Parameters travel as JSON text inside a string, not as a nested object. The digest is taken
    // over that exact text, and a nested object would not keep its spacing.
    QTest::newRow("parameters as a nested object")
        << QStringLiteral("parameters_json")
        << QJsonValue(QJsonObject{{QStringLiteral("spot"), 100}})
        << QStringLiteral("Expected text but found an object (at parameters_json).");
    // Metric values are text even when they are counts. The place in the message is the path to
    // the value, with the keys joined by a dot.
    QTest::newRow("metric value not text")
        << QStringLiteral("summary_metrics") << QJsonValue(QJsonObject{{QStringLiteral("Legs"), 2}})
        << QStringLiteral("Expected text but found a number (at summary_metrics.Legs).");
    QTest::newRow("title a number")
        << QStringLiteral("title") << QJsonValue(7)
        << QStringLiteral("Expected text but found a number (at title).");
}

void tst_ResearchArtifactEnvelope::unreadableEnvelopes()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QJsonObject object = storedEnvelope();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    // QFAIL is reached only when decode returns normally, and it leaves the test there. An
    // exception of another type is not caught here.
    try {
        decode(object);
        // The value can be of any JSON type, so it is wrapped in an object to be printed. For a
        // removed key that object prints as {}.
        QFAIL(qPrintable(QStringLiteral("an envelope with %1 = %2 must not read")
                             .arg(key, QString::fromUtf8(QJsonDocument(QJsonObject{{key, value}})
                                                             .toJson(QJsonDocument::Compact)))));
    } catch (const Json::DecodeError& error) {
        QCOMPARE(error.description(), expected);
    }
}

void tst_ResearchArtifactEnvelope::readableVariations_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("extra key ignored") << QStringLiteral("favourite") << QJsonValue(true);
    QTest::newRow("id in lower case")
        << QStringLiteral("id")
        << QJsonValue(QStringLiteral("6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
    // The version is neither checked nor replaced on reading: "2.0" comes out as "2.0".
    QTest::newRow("another schema version read unchanged")
        << QStringLiteral("schema_version") << QJsonValue(QStringLiteral("2.0"));
    // Destination and laboratory are not checked against each other. The fixture's digest no
    // longer fits this laboratory id either, and the envelope still decodes: reading does not
    // verify the digest, so callers who care must ask digestMatches.
    QTest::newRow("modeler destination on another laboratory")
        << QStringLiteral("laboratory_id") << QJsonValue(QStringLiteral("nimbo_forecast"));
    QTest::newRow("empty metrics")
        << QStringLiteral("summary_metrics") << QJsonValue(QJsonObject());
}

void tst_ResearchArtifactEnvelope::readableVariations()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject object = storedEnvelope();
    // Replaces the key if the fixture has it and adds it otherwise, as for "favourite".
    object.insert(key, value);
    const ResearchArtifactEnvelope envelope = decode(object);
    // No row touches the destination, so this holds for each of them; the checks below apply only
    // to the row that changed their key.
    QCOMPARE(envelope.destination, ConsoleDestination::modeler);
    if (key == QLatin1String("schema_version"))
        QCOMPARE(envelope.schemaVersion, value.toString());
    if (key == QLatin1String("laboratory_id"))
        QCOMPARE(envelope.laboratoryId, value.toString());
    if (key == QLatin1String("id"))
        QCOMPARE(envelope.id, QUuid(value.toString()));
}

void tst_ResearchArtifactEnvelope::roundTripThroughText()
{
    const QString parameters =
        QString::fromUtf8(Json::writePretty(QJsonObject{{QStringLiteral("spot"), 512.25}}));
    // The minus sign U+2212 in the metrics is outside ASCII, so the round trip also shows that the
    // text survives as UTF-8.
    const ResearchArtifactEnvelope original = ResearchArtifactEnvelope::make(
        QStringLiteral("position_attribution"), ConsoleDestination::positionAttribution,
        QStringLiteral("Collar"), QStringLiteral("Q1 checkpoints"), parameters,
        QStringLiteral("{\n}\n"),
        {{QStringLiteral("Total P&L"), QStringLiteral("\u2212$12.50")},
         {QStringLiteral("Legs"), QStringLiteral("3")}},
        QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 750), Qt::UTC));
    // The milliseconds are cut, not rounded: 53.750 becomes 53, not 54. The stored form holds
    // whole seconds, so without the cut the decoded envelope could not equal the original.
    QCOMPARE(original.createdAt, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));

    const QByteArray text = Json::encodePretty(original);
    const ResearchArtifactEnvelope decoded = Json::decode<ResearchArtifactEnvelope>(text);
    QCOMPARE(decoded, original);
    QVERIFY(decoded.digestMatches());
}

void tst_ResearchArtifactEnvelope::writesTheTwelveKeysWithIdInUpperCase()
{
    ResearchArtifactEnvelope envelope = decode(storedEnvelope());
    // Sets the id from lower-case text, so the capitals expected below must come from the writer.
    envelope.id = QUuid(QStringLiteral("6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
    const QJsonObject written = Json::encode(envelope).toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
    // fields are written in.
    QStringList keys = written.keys();
    QCOMPARE(keys, QStringList({QStringLiteral("content_sha256"), QStringLiteral("created_at"),
                                QStringLiteral("destination"), QStringLiteral("id"),
                                QStringLiteral("laboratory_id"), QStringLiteral("notes"),
                                QStringLiteral("parameters_json"), QStringLiteral("response_json"),
                                QStringLiteral("schema_version"), QStringLiteral("subtitle"),
                                QStringLiteral("summary_metrics"), QStringLiteral("title")}));
    QCOMPARE(written.value(QStringLiteral("id")).toString(),
             QStringLiteral("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"));
    QCOMPARE(written.value(QStringLiteral("created_at")).toString(),
             QStringLiteral("2025-03-14T09:26:53Z"));
    QCOMPARE(written.value(QStringLiteral("destination")).toString(), QStringLiteral("modeler"));
    // Comparing whole objects covers the values not checked one by one above, the digest among
    // them.
    QCOMPARE(written, storedEnvelope());
}

// Expected digests were made independently with the shell, for example
//   printf 'derivatives_modeler\n{}\n{}' | sha256sum
void tst_ResearchArtifactEnvelope::digestVectors_data()
{
    QTest::addColumn<QString>("laboratory");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("expected");

    // The hashed text is the laboratory id, the parameters and the response with one line feed
    // between neighbours and none at the end. Here that is 19 + 1 + 2 + 1 + 2 = 25 bytes. The
    // separators stay when a part is empty, and nothing is trimmed, as the rows with a trailing
    // blank show.
    QTest::newRow("empty objects")
        << QStringLiteral("derivatives_modeler") << QStringLiteral("{}") << QStringLiteral("{}")
        << QStringLiteral("a5a1635a1f95bbadf3b101cc27de20b6c24e45d8f0f39d3b53c3a259f6ee21cf");
    // printf 'nimbo_forecast\n\n' | sha256sum
    QTest::newRow("both texts empty")
        << QStringLiteral("nimbo_forecast") << QString() << QString()
        << QStringLiteral("f6a1ad9749d31c9d31e7effd937676e24b74682357a3d650c7b1479b9610058b");
    // printf '\n\n' | sha256sum
    QTest::newRow("everything empty")
        << QString() << QString() << QString()
        << QStringLiteral("75a11da44c802486bc6f65640aa48a730f0f684c5c07a42ba3cd1735eb3fb070");
    // printf 'intelligence_research\n{\n    "prompt": "Δ-hedge 100 × SPY — €"\n}\n{\n    "answer":
    // "naïve"\n}' | sha256sum
    QTest::newRow("non-ASCII text is hashed as UTF-8")
        << QStringLiteral("intelligence_research")
        << QStringLiteral("{\n    \"prompt\": \"\u0394-hedge 100 \u00D7 SPY \u2014 \u20AC\"\n}")
        << QStringLiteral("{\n    \"answer\": \"na\u00EFve\"\n}")
        << QStringLiteral("e295774da05f85debe5519ecbe6d3324c9e3939cffa411e966ebaa3749af0648");
    // printf 'derivatives_modeler\n{}\n{} ' | sha256sum
    QTest::newRow("one trailing blank changes it")
        << QStringLiteral("derivatives_modeler") << QStringLiteral("{}") << QStringLiteral("{} ")
        << QStringLiteral("3c8a1d7beecf0706c5b7e789cf70609071edcd31f79b62a939ccc77ae357a30a");
    // printf 'derivatives_modeler \n{}\n{}' | sha256sum
    QTest::newRow("laboratory id is covered")
        << QStringLiteral("derivatives_modeler ") << QStringLiteral("{}") << QStringLiteral("{}")
        << QStringLiteral("3a1f499820a04c0892e1b823a2dd6dbaaf8aa280fbdc126f1689a1f67f2856a3");
}

void tst_ResearchArtifactEnvelope::digestVectors()
{
    QFETCH(QString, laboratory);
    QFETCH(QString, parameters);
    QFETCH(QString, response);
    QFETCH(QString, expected);
    QCOMPARE(ResearchArtifactEnvelope::computeDigest(laboratory, parameters, response), expected);
}

void tst_ResearchArtifactEnvelope::digestCoversOnlyLaboratoryAndTexts()
{
    const ResearchArtifactEnvelope stored = decode(storedEnvelope());
    // The copy keeps the stored digest while its fields change, so digestMatches tells whether a
    // changed field is part of the hashed text.
    ResearchArtifactEnvelope changed = stored;
    changed.title = QStringLiteral("Another title");
    changed.subtitle = QStringLiteral("Another subtitle");
    changed.notes = QStringLiteral("Some notes");
    changed.summaryMetrics.insert(QStringLiteral("Delta"), QStringLiteral("+0.50"));
    changed.destination = ConsoleDestination::account;
    changed.createdAt = changed.createdAt.addDays(1);
    changed.id = QUuid::createUuid();
    QVERIFY(changed.digestMatches());

    // The same JSON value as "{}" but a different text. The digest covers characters, not meaning,
    // so reformatting a stored response breaks the match.
    changed.responseJSON = QStringLiteral("{ }");
    QVERIFY(!changed.digestMatches());

    // Starts again from the stored envelope, so the letter case of the digest is the only
    // difference. The comparison is exact: digests must be kept in lower case.
    ResearchArtifactEnvelope upperCaseDigest = stored;
    upperCaseDigest.contentSHA256 = stored.contentSHA256.toUpper();
    QVERIFY(!upperCaseDigest.digestMatches());
}

void tst_ResearchArtifactEnvelope::twoSavesOfOneStateShareTheDigest()
{
    // No date is passed, so make supplies it. The two calls may fall in different seconds, which
    // is why their dates are not compared with each other.
    const auto save = [] {
        return ResearchArtifactEnvelope::make(
            QStringLiteral("comparative_valuation"), ConsoleDestination::comparativeValuation,
            QStringLiteral("AAPL put"), QStringLiteral("American"), QStringLiteral("{}"),
            QStringLiteral("{}"), {});
    };
    const ResearchArtifactEnvelope first = save();
    const ResearchArtifactEnvelope second = save();
    // Each save gets an id of its own even when the content is the same; the shared digest is what
    // shows that two entries hold the same state.
    QVERIFY(first.id != second.id);
    QCOMPARE(first.contentSHA256, second.contentSHA256);
    QCOMPARE(first.schemaVersion, QStringLiteral("1.0"));
    QCOMPARE(first.notes, QString());
    QCOMPARE(first.createdAt.time().msec(), 0);
    QCOMPARE(first.createdAt.timeSpec(), Qt::UTC);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ResearchArtifactEnvelope)
#include "tst_ResearchArtifactEnvelope.moc"
