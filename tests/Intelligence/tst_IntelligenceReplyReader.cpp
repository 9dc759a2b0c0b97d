/*
 * Feeds JSON replies written as literals to LiveNativeIntelligenceClient::parseResponse and
 * compares what comes back with values built by hand. In the table-driven tests a function ending
 * in _data fills the rows, and the slot of the same name fetches one row per run and does the
 * checking. Rows for the hand-off and the visualization hold just that part; the slot wraps it in
 * a full reply, so it takes the same route as a real one. Expected scenarios lean on
 * ModelerPresets and NativeModelerReplyReaders, so a change to the presets or to the modeler's
 * reader shows up here too.
 */
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "IntelligenceTestSupport.h"

#include <QTest>
#include <functional>

// Qt Test stores row values by metatype, so a type of our own used in addColumn has to be declared
// first. The macro specialises a Qt template and must stay outside the anonymous namespace below.
Q_DECLARE_METATYPE(IntelligenceResponse)
Q_DECLARE_METATYPE(IntelligenceModelerHandoff)
Q_DECLARE_METATYPE(ModelerInputs)
Q_DECLARE_METATYPE(ModelerPerspective)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

// JSON fragments write "//" as "\/\/": moc reads "//" inside a raw string as a comment and then
// misses the test class.
namespace {

using Change = std::function<void(IntelligenceResponse&)>;

// The answer of an empty reply with one change applied.
IntelligenceResponse answerWith(const Change& change = {})
{
    // Starts from the struct's own member defaults, so a row spells out only the fields that
    // differ. Changing a default in the struct therefore shifts the expectation of each row that
    // leaves that field alone.
    IntelligenceResponse response;
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call. The check is what lets answerWith() stand for the untouched
    // defaults.
    if (change)
        change(response);
    return response;
}

IntelligenceModelerHandoff
handoffWith(const std::function<void(IntelligenceModelerHandoff&)>& change)
{
    // Unlike answerWith, there is no check for an empty function here: callers must pass something
    // callable. A row that wants plain defaults uses IntelligenceModelerHandoff() directly.
    IntelligenceModelerHandoff handoff;
    change(handoff);
    return handoff;
}

IntelligenceResponse parse(const char* json)
{
    // Takes a null-terminated string, which both the raw literals and QByteArray::constData()
    // provide.
    return LiveNativeIntelligenceClient::parseResponse(replyObject(json));
}

} // namespace

// The chat reply's reading: every key optional, a value of another kind absent, fixed defaults.
class tst_IntelligenceReplyReader : public QObject
{
    Q_OBJECT

private slots:
    void topLevelKeys_data()
    {
        // Column names must match the variable names in QFETCH, and the values of a row must
        // follow the column order with exactly the column's type. A mismatch is found when the
        // test runs, not when it compiles.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<IntelligenceResponse>("expected");

        QTest::newRow("empty object gives every default") << QByteArray("{}") << answerWith();
        // Each text has its own value, with the narrative "**A**" differing from the answer "A",
        // so two keys read into each other's field would fail the row.
        QTest::newRow("every key of the right kind")
            << QByteArray(R"({"answer": "A", "narrative": "**A**", "deterministic_answer": "D",
                "symbol": "NVDA", "suggested_followups": ["Why?", "And IV?"], "session": "s-1",
                "provenance_note": "P", "response_mode": "grounded_llm", "data_boundary": "public",
                "classification": "educational", "inference_used": true})")
            << answerWith([](IntelligenceResponse& r) {
                   r.answer = QStringLiteral("A");
                   r.narrative = QStringLiteral("**A**");
                   r.deterministicAnswer = QStringLiteral("D");
                   r.symbol = QStringLiteral("NVDA");
                   r.suggestedFollowups = {QStringLiteral("Why?"), QStringLiteral("And IV?")};
                   r.session = QStringLiteral("s-1");
                   r.provenanceNote = QStringLiteral("P");
                   r.responseMode = QStringLiteral("grounded_llm");
                   r.dataBoundary = QStringLiteral("public");
                   r.classification = QStringLiteral("educational");
                   r.inferenceUsed = true;
               });
        // An empty narrative counts as missing and is replaced by the answer, so one sent text
        // fills both fields.
        QTest::newRow("empty narrative falls back to the answer")
            << QByteArray(R"({"answer": "Spread costs $3.10.", "narrative": ""})")
            << answerWith([](IntelligenceResponse& r) {
                   r.answer = r.narrative = QStringLiteral("Spread costs $3.10.");
               });
        // The empty deterministic answer is left at its default, while session, symbol and
        // classification take the empty text as sent. QString() compares equal to "", so it can
        // stand for that text here.
        QTest::newRow("empty texts: only narrative and deterministic answer drop them")
            << QByteArray(R"({"deterministic_answer": "", "session": "", "symbol": "",
                "classification": ""})")
            << answerWith([](IntelligenceResponse& r) {
                   r.session = QString();
                   r.symbol = QString();
                   r.classification = QString();
               });
        // Twelve keys are sent with the wrong kind but eleven are reported: a null at the top
        // level, here the session, is treated as a missing key and leaves no message. The answer
        // and the narrative are both unreadable, so neither can stand in for the other.
        QTest::newRow("wrong kinds read as absent")
            << QByteArray(R"({"answer": 5, "narrative": true, "symbol": 3, "session": null,
                "citations": {"title": "x"}, "limitations": "none", "inference_used": "yes",
                "suggested_followups": "Why?", "epistemic_breakdown": [], "visualization": [],
                "modeler_handoff": "later", "response_mode": ["a"]})")
            << answerWith([](IntelligenceResponse& r) {
                   // The messages follow neither the order of the reply nor the alphabet:
                   // narrative comes before citations, and response_mode before inference_used.
                   // Keep them in the order in which the reader reports them.
                   r.unreadableParts = {
                       QStringLiteral("\u201canswer\u201d is a number, not text."),
                       QStringLiteral("\u201cnarrative\u201d is true or false, not text."),
                       QStringLiteral("\u201csymbol\u201d is a number, not text."),
                       QStringLiteral("\u201ccitations\u201d is an object, not a list."),
                       QStringLiteral("\u201cepistemic_breakdown\u201d is a list, not an object."),
                       QStringLiteral("\u201climitations\u201d is text, not a list."),
                       QStringLiteral("\u201csuggested_followups\u201d is text, not a list."),
                       QStringLiteral("\u201cresponse_mode\u201d is a list, not text."),
                       QStringLiteral("\u201cinference_used\u201d is text, not true or false."),
                       QStringLiteral("\u201cmodeler_handoff\u201d is text, not an object."),
                       QStringLiteral("\u201cvisualization\u201d is a list, not an object.")};
               });
        // Observed and modeled facts come from inside epistemic_breakdown, limitations from the
        // top level. The same names in the other place, "inside" and "top", are ignored and leave
        // no message.
        QTest::newRow("epistemic lists come from their own places")
            << QByteArray(R"({"epistemic_breakdown": {"observed": ["o"], "modeled": ["m"],
                "limitations": ["inside"]}, "observed": ["top"], "limitations": ["outside"]})")
            << answerWith([](IntelligenceResponse& r) {
                   r.observedFacts = {QStringLiteral("o")};
                   r.modeledFacts = {QStringLiteral("m")};
                   r.limitations = {QStringLiteral("outside")};
               });
        // One bad element discards its whole list but not the neighbouring one: the 1 in observed
        // empties that list, while modeled keeps "m". Unlike a null at the top level, a null
        // inside a list is reported. The index in the message counts from 0.
        QTest::newRow("a list with one element of another kind is absent as a whole")
            << QByteArray(R"({"epistemic_breakdown": {"observed": ["o", 1], "modeled": ["m"]},
                "suggested_followups": ["Why?", null]})")
            << answerWith([](IntelligenceResponse& r) {
                   r.modeledFacts = {QStringLiteral("m")};
                   r.unreadableParts = {
                       QStringLiteral(
                           "\u201cepistemic_breakdown.observed[1]\u201d is a number, not "
                           "text, so none of \u201cepistemic_breakdown.observed\u201d "
                           "was read."),
                       QStringLiteral("\u201csuggested_followups[1]\u201d is null, not text, so "
                                      "none of \u201csuggested_followups\u201d was read.")};
               });
        // A bad field costs only itself: the title 7 in the third citation falls back to "Source",
        // is reported by its path citations[2].title, and the citation stays in the list.
        QTest::newRow("citations take their defaults key by key")
            << QByteArray(R"({"citations": [{}, {"kind": "filing", "title": "10-K", "source":
                "SEC", "date": "2024-02-21", "url": "https:\/\/sec.gov\/nvda"}, {"title": 7}]})")
            << answerWith([](IntelligenceResponse& r) {
                   // The braces fill the fields by position: kind, title, source, date, address.
                   // Reordering the struct's members would change the meaning of these rows
                   // without a compile error, since all five are given as text.
                   const IntelligenceCitation defaults{
                       QStringLiteral("citation"), QStringLiteral("Source"),
                       QStringLiteral("Public source"), QString(), QString()};
                   r.citations = {defaults,
                                  {QStringLiteral("filing"), QStringLiteral("10-K"),
                                   QStringLiteral("SEC"), QStringLiteral("2024-02-21"),
                                   QStringLiteral("https://sec.gov/nvda")},
                                  defaults};
                   r.unreadableParts = {
                       QStringLiteral("\u201ccitations[2].title\u201d is a number, not text.")};
               });
        // An element that is no object at all is treated more strictly than a bad field inside
        // one: the readable first citation is dropped along with the string.
        QTest::newRow("citations holding a string give none")
            << QByteArray(R"({"citations": [{"title": "kept?"}, "https:\/\/x.example"]})")
            << answerWith([](IntelligenceResponse& r) {
                   r.unreadableParts = {
                       QStringLiteral("\u201ccitations[1]\u201d is text, not an object, so none of "
                                      "\u201ccitations\u201d was read.")};
               });
        QTest::newRow("a scenario delta at the top level is not read")
            << QByteArray(R"({"scenario_diff": {"previous_summary": "A"}})") << answerWith();
    }

    void topLevelKeys()
    {
        QFETCH(QByteArray, reply);
        QFETCH(IntelligenceResponse, expected);
        // Compares the complete response, unreadableParts included, so a message or field that a
        // row does not name fails it as well.
        QCOMPARE(parse(reply.constData()), expected);
    }

    void citationIdentity_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("opens");
        // Without an address the id is made of kind and title, "citation" and "Source" joined by a
        // hyphen. A bare literal works in these rows because Qt Test stores a char string as
        // QString; the reply columns need an explicit QByteArray.
        QTest::newRow("no address: kind and title") << QString() << "citation-Source" << false;
        QTest::newRow("https address") << "https://sec.gov/a"
                                       << "https://sec.gov/a" << true;
        QTest::newRow("http address") << "http://sec.gov/a"
                                      << "http://sec.gov/a" << false;
        // QUrl turns the scheme into lower case when it parses, so a test of QUrl::scheme() alone
        // would accept this address. The row demands that capitals are refused.
        QTest::newRow("scheme in capitals") << "HTTPS://sec.gov/a"
                                            << "HTTPS://sec.gov/a" << false;
        QTest::newRow("script") << "javascript:alert(1)"
                                << "javascript:alert(1)" << false;
        // The scheme is right but there is no host, so looking at the scheme is not enough to
        // accept an address.
        QTest::newRow("https without host") << "https:relative"
                                            << "https:relative" << false;
    }

    void citationIdentity()
    {
        QFETCH(QString, url);
        QFETCH(QString, id);
        QFETCH(bool, opens);
        const IntelligenceCitation citation{QStringLiteral("citation"), QStringLiteral("Source"),
                                            QString(), QString(), url};
        // The id keeps the address exactly as sent, even when it may not be opened; only
        // secureReferenceURL() is selective.
        QCOMPARE(citation.id(), id);
        QCOMPARE(citation.secureReferenceURL().has_value(), opens);
    }

    void handoff_data()
    {
        QTest::addColumn<QByteArray>("handoff");
        QTest::addColumn<IntelligenceModelerHandoff>("expected");

        // Expects the defaults in all fields but the days, so these rows also show that a
        // corrected day count leaves the rest of the hand-off alone.
        const auto days = [](int value) {
            return handoffWith([value](IntelligenceModelerHandoff& h) { h.dteDays = value; });
        };
        QTest::newRow("empty object") << QByteArray("{}") << IntelligenceModelerHandoff();
        QTest::newRow("every key")
            << QByteArray(R"({"available": true, "symbol": "AAPL", "strategy": "cash_secured_put",
                "strikes": [180], "dte_days": 30, "expiration_date": "2026-07-17",
                "expiration_kind": "monthly", "implied_volatility_pct": 27.5, "needs_spot": false,
                "illustrative_prompt": "Model it."})")
            << handoffWith([](IntelligenceModelerHandoff& h) {
                   // The days are not set here although the reply sends them: 30 is also the
                   // default. Changing that default would break this row.
                   h.available = true;
                   h.symbol = QStringLiteral("AAPL");
                   h.strategy = QStringLiteral("cash_secured_put");
                   h.strikes = {180};
                   h.expirationDate = QStringLiteral("2026-07-17");
                   h.expirationKind = QStringLiteral("monthly");
                   h.impliedVolatilityPct = 27.5;
                   h.needsSpot = false;
                   h.illustrativePrompt = QStringLiteral("Model it.");
               });
        // Days are held within 1 to 1095, both ends included: 0 and -5 rise to 1, 5000 drops to
        // 1095.
        QTest::newRow("days 0 become 1") << QByteArray(R"({"dte_days": 0})") << days(1);
        QTest::newRow("days -5 become 1") << QByteArray(R"({"dte_days": -5})") << days(1);
        QTest::newRow("days 5000 become 1095") << QByteArray(R"({"dte_days": 5000})") << days(1095);
        // Converting a double that does not fit into an int is undefined in C++, so the limits
        // have to be applied to the double before the conversion, not after it.
        QTest::newRow("days 1e300 become 1095 without overflow")
            << QByteArray(R"({"dte_days": 1e300})") << days(1095);
        QTest::newRow("days -1e300 become 1") << QByteArray(R"({"dte_days": -1e300})") << days(1);
        // The fraction is cut off, not rounded: 44.9 gives 44, where rounding would give 45.
        QTest::newRow("a fraction of a day is dropped")
            << QByteArray(R"({"dte_days": 44.9})") << days(44);
        // Digits inside a text are not converted; the value counts as unusable and the default
        // stays.
        QTest::newRow("days as text keep 30") << QByteArray(R"({"dte_days": "45"})") << days(30);
        // Strikes are read element by element, in contrast to the text lists of the chat reply,
        // which are dropped whole. Here 100 and 110 survive, and "105" is skipped because it is
        // text.
        QTest::newRow("strikes skip what is not a number")
            << QByteArray(R"({"strikes": [100, "105", null, 110]})")
            << handoffWith([](IntelligenceModelerHandoff& h) {
                   h.strikes = {100, 110};
               });
        // Nothing is coerced to true or false: the text "false" does not switch needsSpot off, and
        // the number 1 does not switch available on.
        QTest::newRow("needs spot as text stays true, empty texts are absent")
            << QByteArray(R"({"needs_spot": "false", "symbol": "", "strategy": "",
                "illustrative_prompt": "", "available": 1})")
            << IntelligenceModelerHandoff();
    }

    void handoff()
    {
        QFETCH(QByteArray, handoff);
        QFETCH(IntelligenceModelerHandoff, expected);
        const QByteArray reply = "{\"modeler_handoff\": " + handoff + "}";
        const IntelligenceResponse response = parse(reply.constData());
        // An empty hand-off object must still give a hand-off. QVERIFY leaves the function when it
        // fails, so the dereference below is never reached without a value.
        QVERIFY(response.modelerHandoff.has_value());
        QCOMPARE(*response.modelerHandoff, expected);
    }

    void visualizationScenario_data()
    {
        QTest::addColumn<QByteArray>("visualization");
        QTest::addColumn<ModelerInputs>("inputs");
        QTest::addColumn<ModelerPerspective>("perspective");

        // The replies send only strategy, price, days and strike. The trailing 30, 4.5 and 0 are
        // what the reader fills in for inputs that were not sent.
        const ModelerInputs longCall{ModelerStrategy::longCall, 250, {260}, 45, 30, 4.5, 0};
        // The opening preset is whichever one stands first in ModelerPresets::all(), so reordering
        // that list moves the expectation along with it.
        const ModelerInputs preset = ModelerPresets::all().first().inputs;
        QTest::newRow("parameters inside the scenario")
            << QByteArray(R"({"scenario": {"parameters": {"strategy": "long_call",
                "underlying_price": 250, "dte_days": 45, "strike_k1": 260}}})")
            << longCall << ModelerPerspective::time;
        QTest::newRow("the scenario itself when it has no parameters")
            << QByteArray(R"({"scenario": {"strategy": "long_call", "underlying_price": 250,
                "dte_days": 45, "strike_k1": 260}})")
            << longCall << ModelerPerspective::time;
        // Without a strategy the sent price of 250 is not merged into the preset; the preset's
        // inputs are used unchanged.
        QTest::newRow("no strategy: the modeler's opening preset")
            << QByteArray(R"({"scenario": {"parameters": {"underlying_price": 250}}})") << preset
            << ModelerPerspective::time;
        QTest::newRow("empty object") << QByteArray("{}") << preset << ModelerPerspective::time;
        QTest::newRow("preferred payoff view") << QByteArray(R"({"preferred_view": "payoff"})")
                                               << preset << ModelerPerspective::payoff;
        // The match is case-sensitive: "Payoff" is not "payoff" and ends up as the time view.
        QTest::newRow("any other preferred view is the time view")
            << QByteArray(R"({"preferred_view": "Payoff"})") << preset << ModelerPerspective::time;
        // Two views are sent that disagree; the one in the scenario decides, and preferred_view
        // serves only as the fallback.
        QTest::newRow("the scenario's own perspective wins")
            << QByteArray(R"({"preferred_view": "payoff", "scenario": {"perspective":
                "volatility_view"}})")
            << preset << ModelerPerspective::volatility;
    }

    // Besides the expected values, the result is held against a direct call of the modeler's
    // reader. That call gets payoff or time as its perspective, the two views preferred_view can
    // lead to. In the volatility row it gets time, so the volatility view is left to come from the
    // scenario object.
    void visualizationScenario()
    {
        QFETCH(QByteArray, visualization);
        QFETCH(ModelerInputs, inputs);
        QFETCH(ModelerPerspective, perspective);
        const QByteArray reply = "{\"visualization\": " + visualization + "}";
        const IntelligenceResponse response = parse(reply.constData());
        QVERIFY(response.visualization.has_value());
        QCOMPARE(response.visualization->inputs, inputs);
        QCOMPARE(response.visualization->perspective, perspective);
        // A missing strategy is not an unknown one: the rows that fall back to the preset must not
        // be flagged.
        QVERIFY(!response.unknownStructure);
        QVERIFY(!response.scenarioDiff);
        // The same object read by the modeler itself gives the same output.
        QVERIFY(response.visualization->isIdenticalTo(
            NativeModelerReplyReaders::parseVisualizationResult(
                replyObject(visualization.constData()), inputs,
                perspective == ModelerPerspective::payoff ? perspective
                                                          : ModelerPerspective::time)));
    }

    void visualizationWithoutASpot_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("underlying");
        QTest::addColumn<std::optional<double>>("assumedSpot");
        // A key with its value but no outer braces, so that a row can put a hand-off in front of
        // it before closing the object.
        const QByteArray spread = R"("visualization": {"scenario": {"parameters": {"strategy":
            "bull_call_spread", "strike_k1": 500, "strike_k2": 510}}})";
        // The middle is (500 + 510) / 2 = 505. It has to be written 505.0, because a plain 505
        // would be stored as an int and not match the double column.
        QTest::newRow("no hand-off: at the middle of the strikes")
            << QByteArray("{" + spread + "}") << 505.0 << std::optional<double>(505);
        QTest::newRow("a hand-off that needs the spot: at the middle")
            << QByteArray(R"({"modeler_handoff": {"needs_spot": true}, )" + spread + "}") << 505.0
            << std::optional<double>(505);
        // What the hand-off says about needing a spot does not matter; the missing price alone
        // leads to the assumed one.
        QTest::newRow("a hand-off that says it needs none: at the middle all the same")
            << QByteArray(R"({"modeler_handoff": {"needs_spot": false}, )" + spread + "}") << 505.0
            << std::optional<double>(505);
        // The given 498.2 lies outside the strikes and is still kept. assumedSpot stays empty,
        // which is how a caller tells a sent price from an assumed one.
        QTest::newRow("a spot given: kept, nothing assumed")
            << QByteArray(R"({"visualization": {"scenario": {"parameters": {"strategy":
                "bull_call_spread", "underlying_price": 498.2, "strike_k1": 500,
                "strike_k2": 510}}}})")
            << 498.2 << std::optional<double>();
    }

    // A scenario without a usable spot would be priced at the modeler's $100, where a 500/510
    // spread is worth nothing: it stands at the middle of its strikes, said as assumed.
    void visualizationWithoutASpot()
    {
        QFETCH(QByteArray, reply);
        QFETCH(double, underlying);
        QFETCH(std::optional<double>, assumedSpot);
        const IntelligenceResponse response = parse(reply.constData());
        QVERIFY(response.visualization.has_value());
        QCOMPARE(response.visualization->inputs.underlying, underlying);
        QCOMPARE(response.assumedSpot, assumedSpot);
    }

    void scenarioDeltaOnlyInsideTheVisualization()
    {
        // An empty object still counts as a delta, with empty summaries, zero amounts and the text
        // "None" for both break-evens.
        const IntelligenceResponse empty = parse(R"({"visualization": {"scenario_diff": {}}})");
        QVERIFY(empty.scenarioDiff.has_value());
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE(*empty.scenarioDiff,
                 (IntelligenceScenarioDiff{QString(), QString(), 0, 0, QStringLiteral("None"),
                                           QStringLiteral("None")}));

        // The amount per contract is taken as sent, not worked out from the amount per share: 1.5
        // times 100 would give 150, but the reply says -150. The break-evens are texts, so "97.50"
        // is kept while the number 99 is not converted and leaves "None".
        const IntelligenceResponse full = parse(R"({"visualization": {"scenario_diff": {
            "previous_summary": "NVDA 30d", "current_summary": "NVDA 45d",
            "delta_option_premium_per_share": 1.5, "delta_option_premium_per_contract": -150,
            "previous_breakeven": "97.50", "current_breakeven": 99}}})");
        QCOMPARE(
            *full.scenarioDiff,
            (IntelligenceScenarioDiff{QStringLiteral("NVDA 30d"), QStringLiteral("NVDA 45d"), 1.5,
                                      -150, QStringLiteral("97.50"), QStringLiteral("None")}));

        // A delta of the wrong kind is absent, not an empty delta like the one above.
        QVERIFY(!parse(R"({"visualization": {"scenario_diff": "up"}})").scenarioDiff);
    }

    // A structure the modeler does not know keeps only what the service sent for it.
    void unknownStructureKeepsTheServiceOwnExhibit_data()
    {
        QTest::addColumn<QByteArray>("visualization");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("explanation");
        QTest::addColumn<bool>("hasSurface");
        QTest::addColumn<std::optional<double>>("spot");

        // With no title sent, the strategy's own name serves as the title.
        QTest::newRow("name only: no title, no surface")
            << QByteArray(R"({"scenario": {"parameters": {"strategy": "butterfly"}}})")
            << "butterfly" << std::optional<QString>() << false << std::optional<double>();
        // The parts come from different places: title from didactic, explanation from the
        // scenario, spot from its parameters, and surface from the plot's data.
        QTest::newRow("the service's texts and plotted surface")
            << QByteArray(R"({"scenario": {"parameters": {"strategy": "butterfly",
                "underlying_price": 180}, "explanation": "Pinned near 180."},
                "didactic": {"strategy_title": "Long Call Butterfly"},
                "interactive_plot": {"data": [{"type": "surface", "x": [170, 190],
                "y": [0, 30], "z": [[-1, 2], [0.5, 1]]}]}})")
            << "Long Call Butterfly" << std::optional<QString>(QStringLiteral("Pinned near 180."))
            << true << std::optional<double>(180);
        // Here the strategy stands directly in the scenario and the title comes from there as
        // well. A price of -3 cannot be a spot, so it stays empty and no middle of strikes is put
        // in its place.
        QTest::newRow("an unusable spot is left out")
            << QByteArray(R"({"scenario": {"strategy": "butterfly", "underlying_price": -3,
                "title": "Fly"}})")
            << "Fly" << std::optional<QString>() << false << std::optional<double>();
    }

    void unknownStructureKeepsTheServiceOwnExhibit()
    {
        QFETCH(QByteArray, visualization);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, explanation);
        QFETCH(bool, hasSurface);
        QFETCH(std::optional<double>, spot);

        const QByteArray reply = "{\"visualization\": " + visualization + "}";
        const IntelligenceResponse response = parse(reply.constData());
        QVERIFY(response.visualization.has_value()); // still read, on the preset's scenario
        // The inputs are the preset's even when the reply sends a price of 180. They do not
        // describe the butterfly, so code showing this result has to look at unknownStructure
        // first; the sent price is found in its spot.
        QCOMPARE(response.visualization->inputs, ModelerPresets::all().first().inputs);
        QVERIFY(response.unknownStructure.has_value());
        const IntelligenceUnknownStructure& unknown = *response.unknownStructure;
        QCOMPARE(unknown.strategy, QStringLiteral("butterfly"));
        QCOMPARE(unknown.title, title);
        QCOMPARE(unknown.explanation, explanation);
        QCOMPARE(unknown.surface.has_value(), hasSurface);
        // The comparison above has already confirmed that a surface exists when one is expected,
        // so it can be dereferenced here.
        if (hasSurface) {
            QCOMPARE(unknown.surface->xs, (QList<double>{170, 190}));
            // The rows of z are kept as sent. A reader that swapped the axes would give {-1, 0.5}
            // and {2, 1}.
            QCOMPARE(unknown.surface->z, (QList<QList<double>>{{-1, 2}, {0.5, 1}}));
        }
        QCOMPARE(unknown.spot, spot);
    }
};

// Creates a QCoreApplication only, so nothing in these tests may need a window system. The moc
// output is included below because the Q_OBJECT class is defined in a .cpp file, and it has to
// follow the class definition.
QTEST_GUILESS_MAIN(tst_IntelligenceReplyReader)
#include "tst_IntelligenceReplyReader.moc"
