#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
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

// Reads the body of a reply in its framing as the bytes arrive, taking at most `cap` bytes: one
// byte more ends it as too large, whatever the framing. Of those it keeps the first `kept` and
// only counts the rest (a failure's body is read for its start alone). A body that keeps only its
// start keeps it whatever ends the body, and one announced larger than the cap is read as far as
// that start and then ends as too large, its announced rest counted as left out. Room for the body
// grows with what arrives, never with what the head announces: a length is a promise of the server,
// and room reserved for it would be taken from every other request. The bytes are kept in pieces
// of bounded size, so room is added without moving what came before (moving 16 MB to grow a
// block stalled the window's thread for tens of milliseconds); the pieces are joined once the
// body is whole. Where there is no more room to be had, the body ends as out of memory, and the
// request with it.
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
        outOfMemory,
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

    HttpBodyReader(const HttpBodyFraming& framing, qint64 cap, qint64 kept);

    // Bytes after the body's end are left unread: the connection closes with the reply.
    void take(QByteArrayView bytes);
    void connectionClosed(ConnectionEnd end);

    State state() const { return m_state; }
    // The bytes kept (the whole body, or its first `kept` bytes) in the pieces they were kept in;
    // of a body that keeps only its start, also after it failed.
    QList<QByteArray> takePieces() { return std::exchange(m_pieces, {}); }
    // The body's bytes after those kept.
    qint64 bytesLeftOut() const { return m_leftOut; }
    // Whether only the start of the body is kept (`kept` is less than `cap`).
    bool keepsStartOnly() const { return m_kept < m_cap; }

    // The pieces as one body. Throws std::bad_alloc when there is no room for it.
    static QByteArray join(const QList<QByteArray>& pieces);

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
    void endAnnounced();
    void fail(State state);

    HttpBodyFraming::Kind m_kind;
    qint64 m_remaining = 0; // of the announced length, or of the current chunk
    qint64 m_cap;
    qint64 m_kept;
    qint64 m_counted = 0; // body bytes taken and trailer bytes passed over
    qint64 m_leftOut = 0;
    State m_state = State::reading;
    ChunkPart m_chunkPart = ChunkPart::sizeLine;
    QByteArray m_line;
    QList<QByteArray> m_pieces;
    qint64 m_keptBytes = 0;
    qint64 m_announcedLength = 0;
    bool m_announcedOverCap = false;
};
