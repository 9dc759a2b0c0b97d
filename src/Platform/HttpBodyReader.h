#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <utility>

#include "Platform/HttpHeaderList.h"

// How the body after a reply's head is framed, and whether the console reads it at all.
struct HttpBodyFraming
{
    enum class Kind
    {
        none,       // no body: a HEAD request, 1xx, 204 and 304
        length,     // Content-Length bytes
        chunked,    // Transfer-Encoding: chunked
        untilClose, // everything up to the connection's end
    };
    enum class Refusal
    {
        none,
        // A content or transfer coding the console did not ask for: it asks for none, so a
        // compressed body could hide any size.
        compressed,
        // Lengths that disagree, or a transfer coding list that is no list.
        malformed,
    };

    Kind kind = Kind::untilClose;
    qint64 length = 0;
    Refusal refusal = Refusal::none;

    // What the head of a reply to `method` says of its body (RFC 9112, section 6.3).
    static HttpBodyFraming of(QByteArrayView method, int status, const HttpHeaderList& headers);
};

// Reads the body of a reply in its framing as the bytes arrive, keeping at most `cap` bytes: one
// byte more ends it as too large, whatever the framing. The body grows in place, never copied
// as it grows: a body of announced length gets its whole room at once, any other the cap's
// (address space only, until bytes fill it), given back once the body is taken.
class HttpBodyReader
{
public:
    enum class State
    {
        reading,
        complete,
        tooLarge,
        malformed,
        cutShort,
    };

    // How the connection ended: in order (a TCP close, or over TLS the peer's close_notify) or
    // broken (a reset, or a TLS connection that ended without close_notify, as a truncating
    // attacker or a crashed server ends it). Only an orderly end completes a body that runs
    // until the connection's end.
    enum class ConnectionEnd
    {
        orderly,
        broken,
    };

    HttpBodyReader(const HttpBodyFraming& framing, qint64 cap);

    // Bytes after the body's end are left unread: the connection closes with the reply.
    void take(QByteArrayView bytes);
    void connectionClosed(ConnectionEnd end);

    State state() const { return m_state; }
    QByteArray takeBody();

private:
    enum class ChunkPart
    {
        sizeLine,
        data,
        dataEnd,
        trailer,
    };

    void keep(QByteArrayView bytes);
    qsizetype takeChunked(QByteArrayView bytes);
    qsizetype takeLine(QByteArrayView bytes, bool& lineEnded);
    void endChunkLine(QByteArrayView line);
    void fail(State state);

    HttpBodyFraming::Kind m_kind;
    qint64 m_remaining = 0; // of the announced length, or of the current chunk
    qint64 m_cap;
    qint64 m_counted = 0; // body bytes kept and trailer bytes passed over
    State m_state = State::reading;
    ChunkPart m_chunkPart = ChunkPart::sizeLine;
    QByteArray m_line;
    QByteArray m_body;
};
