// The readers of a reply's head and body: any bytes read, whole or in pieces of any size, to the
// same head and body, and never past their bounds; a body that keeps only its start keeps no
// more than that, and counts what it leaves out.
#include "FuzzSupport.h"
#include "Platform/HttpBodyReader.h"
#include "Platform/HttpHeadReader.h"

#include <optional>

namespace {

// Small, so that inputs of a few kilobytes reach it.
constexpr qint64 cap = 4096;

struct Outcome
{
    HttpHeadReader::State head = HttpHeadReader::State::reading;
    int status = 0;
    HttpHeaderList headers;
    std::optional<HttpBodyReader::State> body;
    QByteArray bodyBytes;
    qint64 bytesLeftOut = 0;

    bool operator==(const Outcome&) const = default;
};

// `kept`: the bytes of the body kept, the rest only counted (all of them, or a failure's start).
Outcome read(const QByteArray& reply, qsizetype pieceSize, qint64 kept)
{
    HttpHeadReader head;
    std::optional<HttpBodyReader> body;
    qsizetype headBytes = 0;
    for (qsizetype at = 0; at < reply.size(); at += pieceSize) {
        QByteArrayView piece =
            QByteArrayView(reply).sliced(at, std::min(pieceSize, reply.size() - at));
        if (!body) {
            const qsizetype taken = head.take(piece);
            FuzzSupport::require(taken >= 0 && taken <= piece.size());
            headBytes += taken;
            FuzzSupport::require(headBytes <= HttpHeadReader::maximumBytes);
            if (head.state() != HttpHeadReader::State::complete) {
                if (head.state() != HttpHeadReader::State::reading)
                    break;
                continue;
            }
            piece = piece.sliced(taken);
            body.emplace(HttpBodyFraming::of("GET", head.statusCode(), head.headers()), cap, kept);
        }
        body->take(piece);
        if (body->state() != HttpBodyReader::State::reading)
            break;
    }
    if (body)
        body->connectionClosed(HttpBodyReader::ConnectionEnd::orderly);

    Outcome outcome{head.state(), head.statusCode(), head.headers(), std::nullopt, {}};
    FuzzSupport::require(outcome.headers.size() <= HttpHeadReader::maximumFields);
    if (body) {
        FuzzSupport::require(outcome.status >= 200);
        outcome.body = body->state();
        outcome.bytesLeftOut = body->bytesLeftOut();
        outcome.bodyBytes = HttpBodyReader::join(body->takePieces());
        FuzzSupport::require(outcome.bodyBytes.size() <= kept);
        FuzzSupport::require(outcome.bytesLeftOut >= 0);
        // A whole body is kept whole; only a body that keeps its start keeps it after a failure.
        FuzzSupport::require(outcome.bodyBytes.isEmpty() ||
                             outcome.body == HttpBodyReader::State::complete || kept < cap);
        FuzzSupport::require(kept < cap || outcome.bytesLeftOut == 0);
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the size of the pieces the rest arrives in, and whether the body is
    // kept whole or only its start.
    const qsizetype pieceSize = 1 + data[0] % 16;
    const qint64 kept = (data[0] & 0x80) ? cap / 4 : cap;
    const QByteArray reply = FuzzSupport::bytes(data + 1, size - 1);
    if (reply.isEmpty())
        return 0;
    FuzzSupport::require(read(reply, reply.size(), kept) == read(reply, pieceSize, kept));
    return 0;
}
