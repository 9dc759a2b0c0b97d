/*
 * Pins down the JSON form of requests, reports, scenarios and records, mostly by damaging a valid
 * document in one place and comparing the decoder's complete message. The builders nest: a leg and
 * a checkpoint make the request, whose position is reused in both reports, and the research record
 * combines request and report. A row names a path and a fragment; withMember applies the change
 * and decodingFailure turns the outcome into text, with an empty string for success. Because each
 * starting document is valid, a failure can be put down to that one change. Other tests decode and
 * encode again to see what is written, then compare values, captions and connection labels.
 */
#include "PositionAttribution/AttributionConnectionMode.h"
#include "PositionAttribution/PositionResearchRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <limits>

// The position wire format: the timestamp rule, decoding tables of valid and invalid snippets per
// record family, what is written back, value equality and the captions of legs.
namespace {

// Malformed text does not raise an error: the parser returns a null document and this gives an
// empty object. A slip in one of the literals therefore shows up later as a missing key.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// There is no "label" here, so the leg doubles as the case of an absent optional when the request
// is written back.
const char* const optionLegJson = R"({"instrument_type": "option", "leg_id": "leg_1",
    "option_type": "call", "strike": 100, "expiration_timestamp": "2026-12-17T14:30:00Z",
    "direction": "long", "quantity": 1, "multiplier": 100})";

// Volatilities are given for two legs although validRequest() has one. Decoding does not match
// these ids against the position. "as_of" appears on the price alone, so the other scalars show
// that it may be left out.
const char* const checkpointJson = R"({"checkpoint_id": "t0", "label": "Anchor",
    "timestamp": "2026-11-02T14:30:00Z",
    "underlying_price": {"value": 100, "kind": "user_supplied", "source": "Manual input",
                         "as_of": "2026-11-02T14:30:00Z"},
    "leg_volatilities": {"leg_1": {"value": 0.35, "kind": "user_supplied", "source": "Manual input"},
                         "leg_2": {"value": 0.31, "kind": "user_supplied", "source": "Manual input"}},
    "risk_free_rate": {"value": 0.04, "kind": "user_supplied", "source": "Manual input"}})";

// The base document for request rows. Its last member is unknown to the format: decoding has to
// tolerate it, and the write-back test checks that it is gone afterwards.
QJsonObject validRequest()
{
    QJsonObject position{{QStringLiteral("position_id"), QStringLiteral("manual")},
                         {QStringLiteral("underlying_symbol"), QStringLiteral("NVDA")},
                         {QStringLiteral("strategy_label"), QStringLiteral("Manual Call Position")},
                         {QStringLiteral("origin"), QStringLiteral("hypothetical_manual")},
                         {QStringLiteral("legs"), QJsonArray{object(optionLegJson)}}};
    return {{QStringLiteral("schema_version"), QStringLiteral("1.0")},
            {QStringLiteral("pricing_engine"), QStringLiteral("bsm_european_v2")},
            {QStringLiteral("crr_steps"), 200},
            {QStringLiteral("position"), position},
            {QStringLiteral("checkpoints"), QJsonArray{object(checkpointJson)}},
            {QStringLiteral("unlisted_member"), QStringLiteral("dropped")}};
}

// The figures agree with each other: 1 + 2 + 3 - 4 + 0.5 - 0.25 = 2.25, the modeled total. The
// higher-order parts, 0.1 + 0.2 - 0.3 + 0 - 0.25, give the residual of -0.25. Keep both sums
// intact when changing a number.
QJsonObject breakdownJson()
{
    return object(R"({"delta_dollars": 1, "gamma_dollars": 2, "vega_dollars": 3,
        "theta_dollars": -4, "rho_dollars": 0.5, "residual_dollars": -0.25,
        "total_modeled_pnl_dollars": 2.25,
        "higher_order_breakdown": {"vanna_dollars": 0.1, "vomma_dollars": 0.2, "charm_dollars": -0.3,
            "dividend_yield_dollars": 0, "unexplained_higher_order_dollars": -0.25}})");
}

// The unavailable report of the missing-history case: empty lists, none of the optional parts.
QJsonObject unavailableReport()
{
    // The position is inserted afterwards from validRequest(), so a change to the leg there
    // reaches this report and the records built on it.
    QJsonObject report = object(R"({"schema_version": "1.0", "kernel_version": "k",
        "adapter_version": "a", "pricing_engine": "american_fd_v1",
        "attribution_status": "unavailable_missing_historical_inputs",
        "valuation_history": [], "steps": [], "cumulative_approximations": [],
        "leg_cumulative_attributions": [], "warnings": [], "disclosures": [],
        "missing_historical_inputs": [{"checkpoint_id": "t0", "timestamp": "2026-10-01T20:00:00Z",
            "missing_fields": ["underlying_price", "volatility"], "reason": "not archived"}]})");
    report.insert(QStringLiteral("position"), validRequest().value(QStringLiteral("position")));
    return report;
}

// One complete stress scenario. It is the single element of the scenario report's list, so rows
// can address its members as "named_scenarios[0]".
QJsonObject namedStressJson()
{
    QJsonObject stress = object(R"({"scenario_id": "crash", "label": "Crash", "description": "d",
        "spot_shock_pct": -15, "volatility_shift_pts": 12, "elapsed_days": 1, "rate_shift_bps": 0,
        "waterfall": [], "approximations": []})");
    stress.insert(QStringLiteral("breakdown"), breakdownJson());
    return stress;
}

// The anchor time has one decimal of a second, which the timestamp rule accepts. The grids list
// two prices and three shifts while the matrix is empty: decoding does not compare the matrix with
// its axes.
QJsonObject scenarioReport()
{
    QJsonObject report = object(R"({"schema_version": "1.0", "kernel_version": "k",
        "pricing_engine": "bsm_european_v2", "anchor_timestamp": "2026-11-02T14:30:00.5Z",
        "anchor_underlying_price": 100, "anchor_value_dollars": 512.5,
        "spot_curve": [], "volatility_curve": [], "time_decay_curve": [], "rate_curve": [],
        "spot_grid_prices": [95, 100], "vol_shift_grid_pts": [-5, 0, 5],
        "spot_vol_matrix": [], "warnings": [], "disclosures": []})");
    report.insert(QStringLiteral("position"), validRequest().value(QStringLiteral("position")));
    report.insert(QStringLiteral("named_scenarios"), QJsonArray{namedStressJson()});
    return report;
}

// The digest is plainly not one, and rows built on this record still decode. Reading a record
// checks that the digest is there and not that it matches the content.
QJsonObject researchRecord()
{
    return {{QStringLiteral("schema_version"), QStringLiteral("1.0")},
            {QStringLiteral("record_kind"), QStringLiteral("position_attribution_research_record")},
            {QStringLiteral("exported_at"), QStringLiteral("2026-11-24T14:05:12Z")},
            {QStringLiteral("record_sha256"), QStringLiteral("not-a-digest")},
            {QStringLiteral("request"), validRequest()},
            {QStringLiteral("report"), unavailableReport()}};
}

// `document` with the member at `path` ("position.legs[0].quantity") replaced, or removed when
// `replacement` is undefined.
QJsonValue replaced(const QJsonValue& document, QStringList path, const QJsonValue& replacement)
{
    // Each call handles one step and passes the rest on. For "position.legs[0].quantity" it goes
    // from "position" to "legs[0]", split into key "legs" and index 0, and then to "quantity",
    // where the value is set. The path is a by-value copy, so removing its head does not affect
    // the caller. It must have at least one step, because takeFirst() needs an element.
    const QString head = path.takeFirst();
    // Captures the name before the brackets and the digits inside them. A step without brackets
    // does not match and is used as a plain key. Being static, the pattern is built once for all
    // the recursive calls.
    static const QRegularExpression indexed(QStringLiteral("^(.*)\\[(\\d+)\\]$"));
    const QRegularExpressionMatch match = indexed.match(head);
    // This local copy hides the helper function of the same name for the rest of the body. Changes
    // are made to the copy, and the document passed in stays as it was.
    QJsonObject object = document.toObject();
    const QString key = match.hasMatch() ? match.captured(1) : head;
    if (match.hasMatch()) {
        QJsonArray array = object.value(key).toArray();
        // The element must already exist, since assigning through the index does not extend the
        // array.
        const int index = match.captured(2).toInt();
        // Removal is provided for object members and not here: a step that ends in an index
        // expects a real replacement.
        if (path.isEmpty())
            array[index] = replacement;
        else
            array[index] = replaced(array[index], path, replacement);
        // toArray() returned a separate array, so the changed one has to be put back under its key
        // or the edit would be lost.
        object.insert(key, array);
        return object;
    }
    if (path.isEmpty()) {
        if (replacement.isUndefined())
            object.remove(key);
        else
            object.insert(key, replacement);
        return object;
    }
    // If the member is not there yet, toObject() on the undefined value gives an empty object, so
    // a path can also create the level it passes through.
    object.insert(key, replaced(object.value(key), path, replacement));
    return object;
}

QByteArray withMember(const QJsonObject& document, const QString& path, const char* json)
{
    // The parser accepts just an object or an array at the top level, so a fragment such as 1.5 or
    // null is wrapped as [1.5] or [null] and taken out again. A null pointer stands for removal
    // and becomes the undefined value that replaced() looks for. The fragment itself has to be
    // valid JSON.
    const QJsonValue value =
        json ? QJsonDocument::fromJson("[" + QByteArray(json) + "]").array().first()
             : QJsonValue(QJsonValue::Undefined);
    // Splitting at dots means that a key containing a dot cannot be addressed.
    return QJsonDocument(replaced(document, path.split(u'.'), value).toObject())
        .toJson(QJsonDocument::Compact);
}

// What decoding reports, or "" when it succeeds.
template <typename T> QString decodingFailure(const QByteArray& document)
{
    // The decoded value is thrown away, since the tables care about the message alone. Exceptions
    // other than DecodeError are not turned into text and fail the test directly.
    try {
        AttributionDateCodec::decode<T>(document);
    } catch (const Json::DecodeError& error) {
        return error.description();
    }
    return QString();
}

// Months and days count from 1. Milliseconds default to 0 because most instants here fall on whole
// seconds.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The parameters are the parts a caption is built from; id, multiplier and expiry are fixed.
// Direction and type are passed as free text, so rows can try spellings such as "Long" or "CALL
// spread". Label is optional in order to tell "none" from an empty string.
OptionPositionLeg optionLeg(std::optional<QString> label, const QString& direction, qint64 quantity,
                            double strike, const QString& optionType)
{
    OptionPositionLeg leg;
    leg.legId = QStringLiteral("leg_1");
    leg.label = std::move(label);
    leg.direction = direction;
    leg.quantity = quantity;
    leg.strike = strike;
    leg.optionType = optionType;
    leg.multiplier = 100;
    leg.expirationTimestamp = utc(2026, 12, 17, 14, 30, 0);
    return leg;
}

} // namespace

// QTest columns store values through Qt's metatype system. The macro specialises a Qt template, so
// it has to stand at global scope, outside the anonymous namespace, and ahead of the addColumn
// calls that use the type.
Q_DECLARE_METATYPE(PositionLeg)
Q_DECLARE_METATYPE(AttributionConnectionMode)

class tst_PositionAttributionModels : public QObject
{
    Q_OBJECT

private slots:
    void timestamps_data()
    {
        // Each row gives the text read, the instant it stands for and the text written back.
        // Writing uses UTC and three decimals whatever came in: 18:34:07.250 at +02:00 is
        // 16:34:07.250Z, and whole seconds gain ".000". An invalid QDateTime marks a text to be
        // refused, and its third column is then not looked at.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant"); // invalid: refused
        QTest::addColumn<QString>("written");
        QTest::newRow("whole seconds")
            << "2026-11-26T16:34:07Z" << utc(2026, 11, 26, 16, 34, 7) << "2026-11-26T16:34:07.000Z";
        QTest::newRow("quarter second kept")
            << "2026-11-26T16:34:07.250Z" << utc(2026, 11, 26, 16, 34, 7, 250)
            << "2026-11-26T16:34:07.250Z";
        QTest::newRow("offset read as its instant")
            << "2026-11-26T18:34:07.250+02:00" << utc(2026, 11, 26, 16, 34, 7, 250)
            << "2026-11-26T16:34:07.250Z";
        QTest::newRow("finer than a millisecond is not kept")
            << "2026-11-26T16:34:07.123456Z" << utc(2026, 11, 26, 16, 34, 7, 123)
            << "2026-11-26T16:34:07.123Z";
        // These four are near misses of the accepted form. Without a zone the text names no single
        // instant, and a date alone lacks the time as well. The last two show that the "T" and the
        // colon in the offset are required.
        QTest::newRow("no zone") << "2026-11-26T16:34:07" << QDateTime() << "";
        QTest::newRow("a date alone") << "2026-11-26" << QDateTime() << "";
        QTest::newRow("space for T") << "2026-11-26 16:34:07Z" << QDateTime() << "";
        QTest::newRow("offset without colon") << "2026-11-26T16:34:07+0200" << QDateTime() << "";
    }

    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        QFETCH(QString, written);
        const std::optional<QDateTime> parsed = AttributionDateCodec::parse(text);
        // A refused text is tried twice, directly and as a member of a quote record. Quotation
        // marks are put around it by hand, which gives valid JSON because no text in the table
        // holds a quote or a backslash.
        if (!instant.isValid()) {
            QVERIFY2(!parsed, qPrintable(text));
            // Inside a record the refusal names the text and the key.
            const QString failure = decodingFailure<LegMarketQuote>(
                withMember(object(R"({"leg_id": "l", "bid": 1, "ask": 2, "quote_timestamp": "",
                           "source": "s", "is_mock": false})"),
                           QStringLiteral("quote_timestamp"), qPrintable(u'"' + text + u'"')));
            QCOMPARE(
                failure,
                QStringLiteral("Invalid ISO-8601 timestamp: %1 (at quote_timestamp).").arg(text));
            return;
        }
        QVERIFY2(parsed, qPrintable(text));
        // QDateTime compares instants, so the row with an offset matches its UTC counterpart. The
        // written form is checked separately, since equality says nothing about the zone or the
        // decimals printed.
        QCOMPARE(*parsed, instant);
        QCOMPARE(AttributionDateCodec::format(*parsed), written);
    }

    void aNumberInATimestampFieldIsATypeMismatch()
    {
        // The type is checked before the text is parsed, so the message speaks of a number and not
        // of an invalid timestamp. A number is not taken as an instant, however plausible it
        // looks.
        const QString failure = decodingFailure<MissingInputDisclosure>(QByteArray(
            R"({"checkpoint_id": "t0", "timestamp": 1793629800, "missing_fields": [], "reason": ""})"));
        QCOMPARE(failure, QStringLiteral("Expected text but found a number (at timestamp)."));
    }

    void requestDecoding_data()
    {
        // A row makes one change to validRequest(). "<absent>" takes the member away, which
        // differs from the JSON value null: a required key may not be absent, while an optional
        // one accepts either.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("json"); // "<absent>" removes the member
        QTest::addColumn<QString>("failure");
        const QString absent = QStringLiteral("<absent>");
        // Puts the version that is already there back in its place. This row shows that the base
        // document decodes, and the failures expected below rest on that.
        QTest::newRow("valid as it stands") << "schema_version"
                                            << "\"1.0\""
                                            << "";
        // The engine is matched against a fixed set of names in full, so the beginning of a known
        // name is not enough.
        QTest::newRow("unknown engine") << "pricing_engine"
                                        << "\"bsm\""
                                        << "Unknown value \"bsm\" (at pricing_engine).";
        // Quantity is a signed 64-bit integer, and 1.5 is refused where a conversion might have
        // cut it to 1. The following row shows that a plain 2 passes.
        QTest::newRow("fraction of a contract")
            << "position.legs[0].quantity"
            << "1.5"
            << "Expected an integer between -9223372036854775808 and 9223372036854775807 but "
               "found 1.5 (at position.legs[0].quantity).";
        QTest::newRow("whole number of contracts") << "position.legs[0].quantity"
                                                   << "2"
                                                   << "";
        // This member decides which kind of leg is read, so an unknown kind gets a message of its
        // own. The comparison respects case, as the row with "Option" shows.
        QTest::newRow("future kind of leg")
            << "position.legs[0].instrument_type"
            << "\"future\""
            << "Unsupported instrument_type: future (at position.legs[0].instrument_type).";
        QTest::newRow("kind in capitals")
            << "position.legs[0].instrument_type"
            << "\"Option\""
            << "Unsupported instrument_type: Option (at position.legs[0].instrument_type).";
        // A key that is not there has no place of its own, so the path names the object that lacks
        // it, here the leg. A bad value is reported at the member itself.
        QTest::newRow("leg without a kind")
            << "position.legs[0].instrument_type" << absent
            << "Missing key \"instrument_type\" (at position.legs[0]).";
        QTest::newRow("null label reads as none") << "position.legs[0].label"
                                                  << "null"
                                                  << "";
        // Replaces the whole leg, because each kind has its own members: shares here, a principal
        // and an interest flag for cash, a strike and an expiry for options.
        QTest::newRow("equity leg")
            << "position.legs[0]"
            << R"({"instrument_type": "equity", "leg_id": "e", "direction": "short", "shares": 100})"
            << "";
        QTest::newRow("equity leg without shares")
            << "position.legs[0]"
            << R"({"instrument_type": "equity", "leg_id": "e", "direction": "short"})"
            << "Missing key \"shares\" (at position.legs[0]).";
        QTest::newRow("cash leg")
            << "position.legs[0]"
            << R"({"instrument_type": "cash_collateral", "leg_id": "c", "direction": "long",
                   "principal_dollars": 25000, "accrues_interest": true})"
            << "";
        QTest::newRow("checkpoints required")
            << "checkpoints" << absent << "Missing key \"checkpoints\" (at the top level).";
        // The key is required but the list may be empty. Decoding sets no minimum number of
        // checkpoints.
        QTest::newRow("empty checkpoints") << "checkpoints"
                                           << "[]"
                                           << "";
        QTest::newRow("scalar without a source")
            << "checkpoints[0].underlying_price"
            << R"({"value": 100, "kind": "k"})"
            << "Missing key \"source\" (at checkpoints[0].underlying_price).";
        // Leg ids are keys of a map, so the message shows the id as one more step of the path,
        // where a list would show an index.
        QTest::newRow("leg volatility of another type")
            << "checkpoints[0].leg_volatilities"
            << R"({"leg_1": 0.3})"
            << "Expected an object but found a number (at checkpoints[0].leg_volatilities.leg_1).";
        // The evidence lacks "fallback_reason" and still decodes. Writing is stricter than reading
        // here: the encoder puts the key down as null, as a later test shows.
        QTest::newRow("evidence without its fallback key")
            << "checkpoints[0].volatility"
            << R"({"value": 0.3, "kind": "inferred_mendro", "source": "s",
                   "mendro_evidence": {"model_id": "daily_variance_v1", "method": "garch_t8",
                   "history_source": "h", "adjustment": "a", "exchange_mic": "XNAS",
                   "history_start": "2025-01-02", "history_close_at": "2026-11-02T21:00:00Z",
                   "bars": 504, "variance_sessions": 30, "integrated_variance": 0.004,
                   "next_session_variance_interval_90": [0.0001, 0.0003], "assumptions": "t"}})"
            << "";
        // The entry record as a whole is optional, and validRequest() has none. Once present it
        // must be complete, so an optional object does not make its members optional.
        QTest::newRow("entry record without fees")
            << "entry_record"
            << R"({"source": "broker"})"
            << "Missing key \"transaction_fees\" (at entry_record).";
    }

    void requestDecoding()
    {
        QFETCH(QString, path);
        QFETCH(QString, json);
        QFETCH(QString, failure);
        // Named so that the UTF-8 bytes outlive the call below, which receives a bare pointer into
        // them.
        const QByteArray member = json.toUtf8();
        const QByteArray document = withMember(
            validRequest(), path, json == QLatin1String("<absent>") ? nullptr : member.constData());
        QCOMPARE(decodingFailure<PositionEvolutionRequest>(document), failure);
    }

    void requestIsWrittenWithSortedKeysAndWithoutAbsentOptionals()
    {
        // Goes from text to value to text to value. The first decode drops what the format does
        // not know, so the comparisons that follow see what the encoder chose to write.
        const auto request = AttributionDateCodec::decode<PositionEvolutionRequest>(
            QJsonDocument(validRequest()).toJson());
        const QByteArray pretty = AttributionDateCodec::encodePretty(request);
        const QJsonObject written = QJsonDocument::fromJson(pretty).object();
        // Five keys are expected of the six put in, the unknown one being gone. An entry record
        // was not given and is not written, not even as null.
        QCOMPARE(written.keys(), (QStringList{"checkpoints", "crr_steps", "position",
                                              "pricing_engine", "schema_version"}));
        // Members appear in key order in the text itself.
        QVERIFY(pretty.indexOf("\"checkpoints\"") < pretty.indexOf("\"crr_steps\""));
        // QJsonObject sorts its keys when it parses, so the order of writing shows in the raw text
        // alone. The closing quote in the search string keeps "position" from matching
        // "position_id".
        QVERIFY(pretty.indexOf("\"position\"") < pretty.indexOf("\"pricing_engine\""));
        const QJsonObject leg =
            written[QStringLiteral("position")][QStringLiteral("legs")][0].toObject();
        QVERIFY(!leg.contains(QStringLiteral("label")));
        QCOMPARE(leg.value(QStringLiteral("instrument_type")).toString(), QStringLiteral("option"));
        // The input had whole seconds. The milliseconds are added in writing, so the output
        // differs from the input text while standing for the same instant.
        QCOMPARE(leg.value(QStringLiteral("expiration_timestamp")).toString(),
                 QStringLiteral("2026-12-17T14:30:00.000Z"));
        QVERIFY(!written.contains(QStringLiteral("unlisted_member")));
        const QJsonObject checkpoint = written[QStringLiteral("checkpoints")][0].toObject();
        QVERIFY(!checkpoint.contains(QStringLiteral("volatility")));
        QVERIFY(!checkpoint.contains(QStringLiteral("notes")));
        // Read back, it is the same request.
        QCOMPARE(AttributionDateCodec::decode<PositionEvolutionRequest>(pretty), request);
    }

    void forecastEvidenceWritesAnAbsentFallbackAsNull()
    {
        // The exception to leaving out absent optionals: this key is present either way, null
        // without a reason and text with one.
        ForecastEvidence evidence;
        evidence.historyCloseAt = utc(2026, 11, 2, 21, 0, 0);
        const QJsonObject written = AttributionDateCodec::encode(evidence).toObject();
        QVERIFY(written.contains(QStringLiteral("fallback_reason")));
        // A key that was left out would read as undefined, for which isNull() is false, so this
        // asks for a null that was really written.
        QVERIFY(written.value(QStringLiteral("fallback_reason")).isNull());
        evidence.fallbackReason = QStringLiteral("short history");
        QCOMPARE(AttributionDateCodec::encode(evidence)
                     .toObject()
                     .value(QStringLiteral("fallback_reason"))
                     .toString(),
                 QStringLiteral("short history"));
    }

    void reportDecoding_data()
    {
        // Same scheme as the request table, with the unavailable report as the base. That report
        // has no breakdown, comparison or performance, so a row that concerns one of these puts
        // the whole object in.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("failure");
        const QString absent = QStringLiteral("<absent>");
        // The list is already empty in the base document, so this row shows that the unchanged
        // report decodes.
        QTest::newRow("the missing-history reply") << "warnings"
                                                   << "[]"
                                                   << "";
        QTest::newRow("warnings required")
            << "warnings" << absent << "Missing key \"warnings\" (at the top level).";
        QTest::newRow("null breakdown reads as none") << "cumulative_breakdown"
                                                      << "null"
                                                      << "";
        // Status names are matched with their case, like engine names and leg kinds.
        QTest::newRow("status in capitals")
            << "attribution_status"
            << "\"Complete\""
            << "Unknown value \"Complete\" (at attribution_status).";
        // The step consists of its index alone, so the row depends on the index being checked
        // before any key the step lacks. Keep that in mind when changing the order in which a step
        // is read.
        QTest::newRow("fractional step index")
            << "steps"
            << R"([{"step_index": 2.5}])"
            << "Expected an integer between -9223372036854775808 and 9223372036854775807 but "
               "found 2.5 (at steps[0].step_index).";
        QTest::newRow("history point without its legs")
            << "valuation_history"
            << R"([{"checkpoint_id": "t0", "label": "Anchor", "timestamp": "2026-11-02T14:30:00Z"}])"
            << "Missing key \"leg_valuations\" (at valuation_history[0]).";
        // The map of effects may be empty but has to be there together with the direct breakdown,
        // whose nested higher-order part is written out in full.
        QTest::newRow("empty path effects")
            << "path_comparison"
            << R"({"direct_endpoint_breakdown": {"delta_dollars": 1, "gamma_dollars": 0,
                   "vega_dollars": 0, "theta_dollars": 0, "rho_dollars": 0, "residual_dollars": 0,
                   "total_modeled_pnl_dollars": 1, "higher_order_breakdown": {"vanna_dollars": 0,
                   "vomma_dollars": 0, "charm_dollars": 0, "dividend_yield_dollars": 0,
                   "unexplained_higher_order_dollars": 0}}, "path_effect_by_factor": {}})"
            << "";
        // Six figures are given and the natural-price figure is left out. An incomplete bridge is
        // refused, so that a gap is not mistaken for a zero.
        QTest::newRow("bridge missing a row")
            << "modeled_vs_observed_bridge"
            << R"({"modeled_pnl_dollars": 1, "entry_model_vs_fill_edge_dollars": 0,
                   "terminal_market_vs_model_basis_dollars": 0, "transaction_fees_dollars": 0,
                   "observed_midpoint_pnl_net_dollars": 1, "liquidation_half_spread_cost_dollars": 0})"
            << "Missing key \"observed_natural_pnl_net_dollars\" (at modeled_vs_observed_bridge).";
        // The timestamp sits inside a list element, and the path carries both the index and the
        // member, which leads a reader straight to the bad entry.
        QTest::newRow("unreadable disclosure time")
            << "missing_historical_inputs[0].timestamp"
            << "\"yesterday\""
            << "Invalid ISO-8601 timestamp: yesterday (at missing_historical_inputs[0].timestamp).";
    }

    void reportDecoding()
    {
        QFETCH(QString, path);
        QFETCH(QString, json);
        QFETCH(QString, failure);
        const QByteArray member = json.toUtf8();
        const QByteArray document =
            withMember(unavailableReport(), path,
                       json == QLatin1String("<absent>") ? nullptr : member.constData());
        QCOMPARE(decodingFailure<PositionEvolutionReport>(document), failure);
    }

    void anUnavailableReportIsWrittenBackWithoutItsAbsentParts()
    {
        // The input says null explicitly. Decoding turns that into "absent", so the checks below
        // also show that a null which was read is not written back.
        const auto report = AttributionDateCodec::decode<PositionEvolutionReport>(
            withMember(unavailableReport(), QStringLiteral("cumulative_breakdown"), "null"));
        QCOMPARE(report.attributionStatus, AttributionStatus::unavailableMissingHistoricalInputs);
        QCOMPARE(report.missingHistoricalInputs.size(), 1);
        // Names are kept in the order in which the document lists them.
        QCOMPARE(report.missingHistoricalInputs[0].missingFields,
                 (QStringList{"underlying_price", "volatility"}));
        const QJsonObject written = AttributionDateCodec::encode(report).toObject();
        // These six optionals are left out altogether. The key is passed as the message of
        // QVERIFY2, so a failure tells which of them was written.
        for (const char* key :
             {"cumulative_breakdown", "cumulative_waterfall", "path_comparison",
              "modeled_pnl_dollars", "observed_performance", "modeled_vs_observed_bridge"})
            QVERIFY2(!written.contains(QString::fromLatin1(key)), key);
        // An empty list is a value and is written as []. An absent key would read as undefined,
        // which does not equal an empty array.
        QCOMPARE(written.value(QStringLiteral("steps")), QJsonValue(QJsonArray()));
    }

    void scenarioDecoding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("failure");
        const QString absent = QStringLiteral("<absent>");
        // Sets a list that is already empty, which shows that the scenario report decodes as built
        // and gives the other rows a valid start.
        QTest::newRow("empty curves and matrix") << "spot_curve"
                                                 << "[]"
                                                 << "";
        QTest::newRow("named scenarios required")
            << "named_scenarios" << absent << "Missing key \"named_scenarios\" (at the top level).";
        // The stress scenario is complete apart from this list, so the path must stop at element 0
        // of the named scenarios.
        QTest::newRow("stress without approximations")
            << "named_scenarios[0].approximations" << absent
            << "Missing key \"approximations\" (at named_scenarios[0]).";
        // The matrix is a list of rows. Its element 0 is an object where a row is expected, so the
        // message points at the row and not at the matrix.
        QTest::newRow("matrix that is not a list of lists")
            << "spot_vol_matrix"
            << "[{}]"
            << "Expected an array but found an object (at spot_vol_matrix[0]).";
        // Null stands for "none" where a member is optional. An element of a list has no such
        // reading and is refused.
        QTest::newRow("a curve point may not be null")
            << "spot_curve"
            << "[null]"
            << "Expected an object but found null (at spot_curve[0]).";
        // A date alone fails here just as in the timestamp table, now reported with the key it
        // belongs to.
        QTest::newRow("unreadable anchor time")
            << "anchor_timestamp"
            << "\"2026-11-02\""
            << "Invalid ISO-8601 timestamp: 2026-11-02 (at anchor_timestamp).";
    }

    void scenarioDecoding()
    {
        QFETCH(QString, path);
        QFETCH(QString, json);
        QFETCH(QString, failure);
        const QByteArray member = json.toUtf8();
        const QByteArray document =
            withMember(scenarioReport(), path,
                       json == QLatin1String("<absent>") ? nullptr : member.constData());
        QCOMPARE(decodingFailure<ScenarioAnalysisReport>(document), failure);
    }

    void aScenarioRequestWritesEveryShockAsItStands()
    {
        ScenarioAnalysisRequest request;
        // The rest of the request stays at its defaults, which leaves the shocks at zero for the
        // first encoding.
        request.anchorCheckpoint.timestamp = utc(2026, 11, 2, 14, 30, 0);
        QJsonObject written = AttributionDateCodec::encode(request).toObject();
        QCOMPARE(written.size(), 9);
        QCOMPARE(written.value(QStringLiteral("spot_shock_pct")).toDouble(), 0.0);
        request.spotShockPct = -12.5;
        written = AttributionDateCodec::encode(request).toObject();
        QCOMPARE(written.value(QStringLiteral("spot_shock_pct")).toDouble(), -12.5);
        QCOMPARE(written.value(QStringLiteral("schema_version")).toString(), QStringLiteral("1.0"));
    }

    void recordsAndReplies_data()
    {
        // Names the type to decode. The document is stored ready-made as bytes, because the rows
        // start from different base documents.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("failure");
        const QJsonObject record = researchRecord();
        // Writes the version back unchanged, which turns the valid record into bytes and serves as
        // the row without a scenario report.
        QTest::newRow("record without scenario report")
            << "record" << withMember(record, QStringLiteral("schema_version"), "\"1.0\"") << "";
        QTest::newRow("record with a null scenario report")
            << "record" << withMember(record, QStringLiteral("scenario_report"), "null") << "";
        QTest::newRow("record digest of any length")
            << "record" << withMember(record, QStringLiteral("record_sha256"), "\"abc\"") << "";
        // Makes one row for each required key. The list has to follow the format by hand: a new
        // required member needs an entry here and in researchRecord().
        for (const char* key :
             {"schema_version", "record_kind", "exported_at", "record_sha256", "request", "report"})
            QTest::addRow("record without %s", key)
                << "record" << withMember(record, QString::fromLatin1(key), nullptr)
                << QStringLiteral("Missing key \"%1\" (at the top level).")
                       .arg(QString::fromLatin1(key));
        // A minimal exhibit. It reuses the request, report and record from above and leaves out
        // the scenario report, which the first bundle row shows to be optional.
        QJsonObject exhibit{{QStringLiteral("preset_id"), QStringLiteral("p")},
                            {QStringLiteral("title"), QStringLiteral("t")},
                            {QStringLiteral("subtitle"), QStringLiteral("s")},
                            {QStringLiteral("request"), validRequest()},
                            {QStringLiteral("report"), unavailableReport()},
                            {QStringLiteral("export_record"), record}};
        const auto bundle = [](const QJsonArray& presets) {
            // The version is "1" here and "1.0" elsewhere, and both decode: the text is read
            // without being compared with a known version.
            return QJsonDocument(
                       QJsonObject{{QStringLiteral("schema_version"), QStringLiteral("1")},
                                   {QStringLiteral("presets"), presets}})
                .toJson();
        };
        QTest::newRow("bundle of one exhibit") << "bundle" << bundle({exhibit}) << "";
        QTest::newRow("empty bundle") << "bundle" << bundle({}) << "";
        // The copy is damaged and placed second, so the path has to say presets[1]. One bad
        // exhibit fails the whole bundle and is not skipped, even though the first one is valid.
        QJsonObject broken = exhibit;
        broken.remove(QStringLiteral("export_record"));
        QTest::newRow("one exhibit without its record fails the bundle")
            << "bundle" << bundle({exhibit, broken})
            << "Missing key \"export_record\" (at presets[1]).";
        // Both verdicts are false, and that is a valid reply: a failed verification is
        // information, not a decoding error. Leaving out a flag is an error, as the following row
        // shows.
        QJsonObject replay{{QStringLiteral("schema_version"), QStringLiteral("1.0")},
                           {QStringLiteral("verified"), false},
                           {QStringLiteral("exact_match"), false},
                           {QStringLiteral("report"), unavailableReport()}};
        QTest::newRow("replay that did not verify")
            << "replay" << QJsonDocument(replay).toJson() << "";
        QTest::newRow("replay without exact match")
            << "replay" << withMember(replay, QStringLiteral("exact_match"), nullptr)
            << "Missing key \"exact_match\" (at the top level).";
        QTest::newRow("hydrate reply")
            << "hydrate"
            << QJsonDocument(QJsonObject{{QStringLiteral("schema_version"), QStringLiteral("1.0")},
                                         {QStringLiteral("request"), validRequest()},
                                         {QStringLiteral("report"), unavailableReport()}})
                   .toJson()
            << "";
    }

    void recordsAndReplies()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, document);
        QFETCH(QString, failure);
        // The branches decode different types from the same bytes. Whatever is not named here is
        // read as a hydrate reply, so a new kind of row needs its own branch.
        if (kind == QLatin1String("record")) {
            QCOMPARE(decodingFailure<PositionResearchRecordExport>(document), failure);
            if (failure.isEmpty()) {
                const auto record =
                    AttributionDateCodec::decode<PositionResearchRecordExport>(document);
                // The successful rows include one with a null scenario report and some without the
                // key. Both must end as "none", and neither may bring the key back in writing.
                QVERIFY(!record.scenarioReport);
                QVERIFY(!AttributionDateCodec::encode(record).toObject().contains(
                    QStringLiteral("scenario_report")));
            }
        } else if (kind == QLatin1String("bundle")) {
            QCOMPARE(decodingFailure<PositionPresetsBundle>(document), failure);
        } else if (kind == QLatin1String("replay")) {
            QCOMPARE(decodingFailure<ReplayVerificationResponse>(document), failure);
        } else {
            QCOMPARE(decodingFailure<HydrateResponse>(document), failure);
        }
    }

    void valueEquality()
    {
        const auto request = AttributionDateCodec::decode<PositionEvolutionRequest>(
            QJsonDocument(validRequest()).toJson());
        // A copy changed in one optional text far down, in a checkpoint's notes, has to make the
        // whole request unequal, so the comparison must reach every level in between.
        PositionEvolutionRequest annotated = request;
        annotated.checkpoints[0].notes = QStringLiteral("a note");
        QVERIFY(!(annotated == request));

        // The same leg volatilities given in another order are the same map.
        const QByteArray reordered = withMember(
            validRequest(), QStringLiteral("checkpoints[0].leg_volatilities"),
            R"({"leg_2": {"value": 0.31, "kind": "user_supplied", "source": "Manual input"},
                "leg_1": {"value": 0.35, "kind": "user_supplied", "source": "Manual input"}})");
        QCOMPARE(AttributionDateCodec::decode<PositionEvolutionRequest>(reordered), request);

        EquityPositionLeg equity;
        equity.legId = QStringLiteral("leg_1");
        // Both legs carry the id "leg_1", so the id cannot make them equal: legs of different
        // kinds differ whatever members they share.
        QVERIFY(
            !(PositionLeg(optionLeg(std::nullopt, "long", 1, 100, "call")) == PositionLeg(equity)));

        // Lists compare in order.
        PositionEvolutionReport report;
        // The same two texts in opposite order make the reports unequal. Warnings are not treated
        // as a set.
        report.warnings = {QStringLiteral("a"), QStringLiteral("b")};
        PositionEvolutionReport swapped = report;
        swapped.warnings = {QStringLiteral("b"), QStringLiteral("a")};
        QVERIFY(!(report == swapped));

        // A NaN equals nothing, so a record holding one is not equal to itself; 0 equals -0.
        WaterfallComponent bar;
        bar.dollars = std::numeric_limits<double>::quiet_NaN();
        // QVERIFY on the operator is used because QCOMPARE has its own handling of floating-point
        // values, and the type's own equality is what matters here.
        QVERIFY(!(bar == bar));
        WaterfallComponent zero;
        WaterfallComponent negativeZero;
        negativeZero.dollars = -0.0;
        // The first bar keeps its default amount, so this also shows that the default is zero.
        QVERIFY(zero == negativeZero);

        // An instant compares to the millisecond it holds; the written form keeps that.
        PositionEvolutionRequest timed = request;
        // One millisecond later than in the base request. That is enough to differ, and it
        // survives the compact form as ".001" when written and read again.
        timed.checkpoints[0].timestamp = utc(2026, 11, 2, 14, 30, 0, 1);
        QVERIFY(!(timed == request));
        QCOMPARE(AttributionDateCodec::decode<PositionEvolutionRequest>(
                     AttributionDateCodec::encodeCompact(timed)),
                 timed);
    }

    void encodingRefusesANonFiniteNumber()
    {
        PositionEvolutionRequest request;
        // JSON has no notation for infinity, and Qt would write null in its place. Such a strike
        // would be lost without notice, so the encoder throws instead.
        request.position.legs = {
            optionLeg(std::nullopt, "long", 1, std::numeric_limits<double>::infinity(), "call")};
        QVERIFY_THROWS_EXCEPTION(Json::EncodeError, AttributionDateCodec::encodeCompact(request));
    }

    void captions_data()
    {
        // A label that is not empty is shown as it stands. Otherwise the caption is computed from
        // the leg: direction, quantity, strike and type, so 2 contracts at 100 read "Long 2x
        // $100.00 Call". Amounts show at least two decimals.
        QTest::addColumn<PositionLeg>("leg");
        QTest::addColumn<QString>("caption");
        QTest::newRow("long call") << PositionLeg(optionLeg(std::nullopt, "long", 2, 100, "call"))
                                   << "Long 2x $100.00 Call";
        // The label is present but empty, and it counts as none. A single space, in the next row,
        // does count as a label, so the text is not trimmed first.
        QTest::newRow("empty label is computed")
            << PositionLeg(optionLeg(QString(), "short", 1, 102.5, "put"))
            << "Short 1x $102.50 Put";
        QTest::newRow("label of a space is kept")
            << PositionLeg(optionLeg(QStringLiteral(" "), "long", 1, 100, "call")) << " ";
        // Exactly "long" reads as Long, and this other spelling falls to Short. Callers have to
        // pass the wire spelling in lower case.
        QTest::newRow("direction in capitals reads short")
            << PositionLeg(optionLeg(std::nullopt, "Long", 1, 100, "call"))
            << "Short 1x $100.00 Call";
        // Every decimal the strike holds: printf's "%.2f" would show 100.12 and 187.56.
        QTest::newRow("a strike of three decimals shows them")
            << PositionLeg(optionLeg(std::nullopt, "long", 1, 100.125, "call"))
            << "Long 1x $100.125 Call";
        QTest::newRow("a strike that printf rounds up shows every decimal")
            << PositionLeg(optionLeg(std::nullopt, "short", 2, 187.555, "put"))
            << "Short 2x $187.555 Put";
        // Each word gets a capital first letter and the rest in lower case, so "CALL spread"
        // becomes "Call Spread". The type is treated as free text and not matched against call and
        // put.
        QTest::newRow("type capitalised word by word")
            << PositionLeg(optionLeg(std::nullopt, "long", 3, 50, "CALL spread"))
            << "Long 3x $50.00 Call Spread";
        // The same variable serves two rows with different amounts: 100 is shown without decimals
        // and 12.5 with one. Share counts do not follow the two-decimal rule of the dollar
        // amounts.
        EquityPositionLeg shares;
        shares.direction = QStringLiteral("long");
        shares.shares = 100;
        QTest::newRow("equity") << PositionLeg(shares) << "Long 100 shares";
        shares.shares = 12.5;
        QTest::newRow("equity of a half share") << PositionLeg(shares) << "Long 12.5 shares";
        CashCollateralLeg cash;
        cash.direction = QStringLiteral("short");
        cash.principalDollars = 5000;
        // The direction is set to short to show that the caption ignores it. The amount has no
        // thousands separator: 5000 reads "$5000.00".
        QTest::newRow("cash ignores direction")
            << PositionLeg(cash) << "Cash Collateral ($5000.00)";
        // 5000.125 is exact in binary, so the third decimal comes from the amount itself and must
        // not be rounded away.
        cash.principalDollars = 5000.125;
        QTest::newRow("cash of a fraction of a cent")
            << PositionLeg(cash) << "Cash Collateral ($5000.125)";
    }

    void captions()
    {
        QFETCH(PositionLeg, leg);
        QFETCH(QString, caption);
        QCOMPARE(leg.displayLabel(), caption);
    }

    void connectionLabels_data()
    {
        QTest::addColumn<AttributionConnectionMode>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("loopback") << AttributionConnectionMode::liveBackend(
                                         QUrl(QStringLiteral("http://127.0.0.1:8000")))
                                  << "Live Backend \u00b7 127.0.0.1";
        QTest::newRow("IPv6 loopback") << AttributionConnectionMode::liveBackend(
                                              QUrl(QStringLiteral("http://[::1]:8000/prefix")))
                                       << "Live Backend \u00b7 ::1";
        // An empty URL has no host to show, so the label falls back to "localhost" and does not
        // end after the dot.
        QTest::newRow("no host") << AttributionConnectionMode::liveBackend(QUrl())
                                 << "Live Backend \u00b7 localhost";
        // The mode takes a reason, but the label does not repeat it; whoever needs the reason has
        // to read it from the mode.
        QTest::newRow("offline, whatever the reason")
            << AttributionConnectionMode::offlineBundledReplay(QStringLiteral("Backend down"))
            << "Offline Bundled Replay \u00b7 Synthetic Exhibits";
    }

    void connectionLabels()
    {
        QFETCH(AttributionConnectionMode, mode);
        QFETCH(QString, label);
        QCOMPARE(mode.statusLabel(), label);
    }
};

// Each of the two test sources defines its own main() this way, so they have to be built as
// separate programs.
QTEST_GUILESS_MAIN(tst_PositionAttributionModels)
#include "tst_PositionAttributionModels.moc"
