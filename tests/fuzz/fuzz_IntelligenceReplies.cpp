// The assistant's replies and what is read out of them: any body reads (the reader never fails),
// its Markdown answer splits into blocks and inline runs, and the snapshot saved from the turn
// encodes and reads back equal. The same bytes as a saved snapshot's response text read or are
// refused with the codec's error.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const IntelligenceResponse response =
        IntelligenceReplyReader::parseResponse(Json::Lenient::documentObject(bytes));
    readMarkdown(response.narrative);
    readMarkdown(FuzzSupport::text(data, size));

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
