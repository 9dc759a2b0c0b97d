// The readers of a reply's head and body: any bytes read, whole or in pieces of any size, to the
// same head and body, and never past their bounds.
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

    bool operator==(const Outcome&) const = default;
};

Outcome read(const QByteArray& reply, qsizetype pieceSize)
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
            body.emplace(HttpBodyFraming::of("GET", head.statusCode(), head.headers()), cap);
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
        outcome.bodyBytes = body->takeBody();
        FuzzSupport::require(outcome.bodyBytes.size() <= cap);
        FuzzSupport::require(outcome.bodyBytes.isEmpty() ||
                             outcome.body == HttpBodyReader::State::complete);
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the size of the pieces the rest arrives in.
    const qsizetype pieceSize = 1 + data[0] % 16;
    const QByteArray reply = FuzzSupport::bytes(data + 1, size - 1);
    if (reply.isEmpty())
        return 0;
    FuzzSupport::require(read(reply, reply.size()) == read(reply, pieceSize));
    return 0;
}
