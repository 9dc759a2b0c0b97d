// The assistant's replies and what is read out of them: any body reads (the reader never fails),
// its Markdown answer splits into blocks and inline runs, and the snapshot saved from the turn
// encodes and reads back equal. The same bytes as a saved snapshot's response text read or are
// refused with the codec's error.
// Inputs may also be edits of a bundled, valid record (FuzzSupport::JsonEdits), which reach
// the code behind the strict readers with edge values.
#include "FuzzSupport.h"
#include "Intelligence/IntelligenceInlineMarkdown.h"
#include "Intelligence/IntelligenceMarkdown.h"
#include "Intelligence/IntelligenceReplyReader.h"
#include "Intelligence/IntelligenceSnapshot.h"
#include "Platform/ConsoleError.h"
#include "Platform/JsonCodec.h"

namespace {

void readInline(const QString& text)
{
    const QList<IntelligenceInlineRun> runs = IntelligenceInlineMarkdown::parse(text);
    (void)IntelligenceInlineMarkdown::plainText(runs);
    // A link is only ever a web address with a host.
    for (const IntelligenceInlineRun& run : runs)
        if (run.link)
            FuzzSupport::require((run.link->scheme() == QLatin1String("http") ||
                                  run.link->scheme() == QLatin1String("https")) &&
                                 !run.link->host().isEmpty());
}

void readMarkdown(const QString& source)
{
    for (const IntelligenceMarkdownBlock& block : IntelligenceMarkdown::parse(source)) {
        readInline(block.text);
        for (const IntelligenceMarkdownListItem& item : block.items)
            readInline(item.text);
        for (const QString& header : block.headers)
            readInline(header);
        for (const QStringList& row : block.rows)
            for (const QString& cell : row)
                readInline(cell);
    }
}

// The base of edits: a reply with every part the reader knows.
const FuzzSupport::JsonEdits::Node& fullReply()
{
    static const FuzzSupport::JsonEdits::Node reply =
        FuzzSupport::JsonEdits::Node::of(QJsonDocument::fromJson(R"({
        "answer": "SPY skew is steep.",
        "narrative": "## Skew\n\nPut wing **rich**; see [CBOE](https://www.cboe.com/x).\n\n- one\n- `two`\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n---\n1. first",
        "symbol": "SPY", "session": "s-1", "classification": "research",
        "data_boundary": "delayed", "inference_used": true, "provenance_note": "n",
        "response_mode": "research", "deterministic_answer": "d",
        "epistemic_breakdown": {"observed": ["spot"], "modeled": ["iv"], "limitations": ["l"]},
        "citations": [{"kind": "source", "title": "CBOE", "source": "cboe", "date": "2026-11-26",
                       "url": "https://www.cboe.com/x"}],
        "suggested_followups": ["a", "b"],
        "scenario_diff": {"previous_summary": "a", "current_summary": "b",
                          "delta_option_premium_per_share": 0.42,
                          "delta_option_premium_per_contract": 42.0,
                          "previous_breakeven": 101.5, "current_breakeven": 102.0},
        "modeler_handoff": {"available": true, "symbol": "SPY", "strategy": "bull_call_spread",
                            "strikes": [515, 525], "dte_days": 30, "expiration_date": "2026-12-26",
                            "expiration_kind": "monthly", "implied_volatility_pct": 18.2,
                            "needs_spot": false, "illustrative_prompt": "p"},
        "visualization": {"strategy": "long_put", "perspective_name": "volatility",
                          "preferred_view": "surface", "title": "t", "subtitle": "s",
                          "explanation": "e", "strategy_title": "Long put",
                          "scenario": {"strategy": "long_put", "underlying_price": 250,
                                       "strike_k1": 240, "dte_days": 45,
                                       "implied_volatility_pct": 30},
                          "plot": {"data": [{"type": "surface", "name": "A", "x": [240, 260],
                                             "y": [0, 45], "z": [[1, 2], [3, 4]]}]},
                          "didactic": {"one": "two"}}
    })")
                                             .object());
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzSupport::JsonEdits::isEdit(data, size)
                                 ? FuzzSupport::JsonEdits::apply(fullReply(), data + 1, size - 1)
                                 : FuzzSupport::bytes(data, size);
    // As the client reads a successful reply: whatever cannot be read is said, never thrown.
    const IntelligenceResponse response = IntelligenceReplyReader::readReplyBody(bytes);
    readMarkdown(response.narrative);
    readMarkdown(QString::fromUtf8(bytes));

    IntelligenceTurn turn;
    turn.question = QStringLiteral("fuzz");
    turn.response = response;
    const IntelligenceSnapshot snapshot = IntelligenceSnapshot::of(turn);
    try {
        FuzzSupport::require(Json::decode<IntelligenceSnapshot>(Json::encodePretty(snapshot)) ==
                             snapshot);
    } catch (const ConsoleError&) {
        FuzzSupport::require(false); // texts alone always encode and read back
    }
    try {
        (void)Json::decode<IntelligenceSnapshot>(bytes).restoredTurn();
    } catch (const ConsoleError&) {
    }
    return 0;
}
