#include "Platform/HttpBodyReader.h"

#include <QList>
#include <algorithm>
#include <limits>
#include <new>

namespace {

// A chunk's size line: the size in hex and perhaps extensions, which are passed over.
constexpr qsizetype maximumChunkLineBytes = 4 * 1024;
// A trailer field after the last chunk, passed over; the trailer's bytes count against the cap.
constexpr qsizetype maximumTrailerLineBytes = 64 * 1024;
// The most a piece of a body holds: growing one moves no more than this.
constexpr qsizetype pieceBytes = 64 * 1024;

// The comma-separated items of every field with this name, trimmed and in lower case.
QList<QByteArray> listItems(const HttpHeaderList& headers, QByteArrayView name)
{
    QList<QByteArray> items;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& item : value.split(','))
            items.append(item.trimmed().toLower());
    }
    return items;
}

bool isDecimal(QByteArrayView text)
{
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

HttpBodyFraming HttpBodyFraming::of(QByteArrayView method, int status,
                                    const HttpHeaderList& headers)
{
    HttpBodyFraming framing;
    if (method == "HEAD" || status < 200 || status == 204 || status == 304) {
        framing.kind = Kind::none;
        return framing;
    }
    for (const QByteArray& coding : listItems(headers, "Content-Encoding"))
        if (!coding.isEmpty() && coding != "identity")
            framing.refusal = Refusal::compressed;
    QList<QByteArray> transferCodings = listItems(headers, "Transfer-Encoding");
    transferCodings.removeAll(QByteArrayLiteral("identity"));
    if (!transferCodings.isEmpty()) {
        // Chunked must come last and once; any other coding compresses the body.
        if (std::any_of(transferCodings.begin(), transferCodings.end(),
                        [](const QByteArray& coding) { return coding != "chunked"; }))
            framing.refusal = std::max(framing.refusal, Refusal::compressed);
        else if (transferCodings.size() > 1)
            framing.refusal = Refusal::malformed;
        // A transfer coding overrides any Content-Length.
        framing.kind = Kind::chunked;
        return framing;
    }
    const QList<QByteArray> lengths = listItems(headers, "Content-Length");
    if (lengths.isEmpty())
        return framing;
    const bool agree = std::all_of(lengths.begin(), lengths.end(), [&](const QByteArray& length) {
        return isDecimal(length) && length.toLongLong() == lengths.first().toLongLong();
    });
    if (!agree) {
        framing.refusal = std::max(framing.refusal, Refusal::malformed);
        return framing;
    }
    framing.kind = Kind::length;
    framing.length = lengths.first().toLongLong();
    return framing;
}

HttpBodyReader::HttpBodyReader(const HttpBodyFraming& framing, qint64 cap, qint64 kept)
    : m_kind(framing.kind), m_cap(cap), m_kept(std::min(kept, cap)),
      m_announcedLength(framing.length)
{
    if (m_kind == HttpBodyFraming::Kind::none) {
        m_state = State::complete;
    } else if (m_kind == HttpBodyFraming::Kind::length) {
        m_remaining = framing.length;
        if (m_remaining > m_cap && keepsStartOnly()) {
            // Too large as announced, but its start is all that is kept: that much is read.
            m_announcedOverCap = true;
            m_remaining = m_kept;
        } else if (m_remaining > m_cap) {
            fail(State::tooLarge);
        }
        if (m_state == State::reading && m_remaining == 0)
            endAnnounced();
    }
}

void HttpBodyReader::take(QByteArrayView bytes)
{
    if (m_state != State::reading)
        return;
    switch (m_kind) {
    case HttpBodyFraming::Kind::none:
        return;
    case HttpBodyFraming::Kind::length: {
        const qsizetype count = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
        keep(bytes.first(count));
        m_remaining -= count;
        if (m_state == State::reading && m_remaining == 0)
            endAnnounced();
        return;
    }
    case HttpBodyFraming::Kind::untilClose:
        keep(bytes);
        return;
    case HttpBodyFraming::Kind::chunked: {
        qsizetype taken = 0;
        while (m_state == State::reading && taken < bytes.size())
            taken += takeChunked(bytes.sliced(taken));
        return;
    }
    }
}

void HttpBodyReader::connectionClosed(ConnectionEnd end)
{
    if (m_state != State::reading)
        return;
    if (m_kind == HttpBodyFraming::Kind::untilClose && end == ConnectionEnd::orderly)
        m_state = State::complete;
    else
        fail(State::cutShort);
}

QByteArray HttpBodyReader::join(const QList<QByteArray>& pieces)
{
    if (pieces.size() == 1)
        return pieces.first();
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    QByteArray whole;
    whole.reserve(size);
    for (const QByteArray& piece : pieces)
        whole += piece;
    return whole;
}

void HttpBodyReader::keep(QByteArrayView bytes)
{
    if (m_counted + bytes.size() > m_cap) {
        fail(State::tooLarge);
        return;
    }
    m_counted += bytes.size();
    QByteArrayView kept =
        bytes.first(qsizetype(std::min<qint64>(m_kept - m_keptBytes, bytes.size())));
    m_leftOut += bytes.size() - kept.size();
    m_keptBytes += kept.size();
    try {
        while (!kept.isEmpty()) {
            if (m_pieces.isEmpty() || m_pieces.last().size() >= pieceBytes)
                m_pieces.append(QByteArray());
            QByteArray& piece = m_pieces.last();
            const QByteArrayView part =
                kept.first(std::min(pieceBytes - piece.size(), kept.size()));
            piece += part;
            kept = kept.sliced(part.size());
        }
    } catch (const std::bad_alloc&) {
        fail(State::outOfMemory);
    }
}

qsizetype HttpBodyReader::takeChunked(QByteArrayView bytes)
{
    if (m_chunkPart == ChunkPart::data) {
        const qsizetype count = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
        keep(bytes.first(count));
        m_remaining -= count;
        if (m_remaining == 0)
            m_chunkPart = ChunkPart::dataEnd;
        return count;
    }
    bool lineEnded = false;
    const qsizetype taken = takeLine(bytes, lineEnded);
    if (m_state == State::reading && lineEnded) {
        QByteArrayView line = m_line;
        if (line.endsWith('\r'))
            line.chop(1);
        endChunkLine(line);
        m_line.clear();
    }
    return taken;
}

qsizetype HttpBodyReader::takeLine(QByteArrayView bytes, bool& lineEnded)
{
    const qsizetype lineFeed = bytes.indexOf('\n');
    lineEnded = lineFeed >= 0;
    const qsizetype taken = lineEnded ? lineFeed + 1 : bytes.size();
    // Room for the rest of the line (with its CR LF), and, in the trailer, under the cap. The
    // limit that the bytes pass first is the one that ends the body, however they were split.
    // The CR LF that ends the trailer frames the body rather than adding to it: a body exactly
    // at the cap still ends.
    const bool trailer = m_chunkPart == ChunkPart::trailer;
    const qint64 lineRoom =
        (trailer ? maximumTrailerLineBytes : maximumChunkLineBytes) + 2 - m_line.size();
    const qint64 capRoom = trailer ? m_cap - m_counted + 2 : std::numeric_limits<qint64>::max();
    if (taken > std::min(lineRoom, capRoom)) {
        fail(capRoom <= lineRoom ? State::tooLarge : State::malformed);
        return taken;
    }
    if (trailer)
        m_counted += taken;
    m_line += bytes.first(lineEnded ? lineFeed : taken);
    return taken;
}

void HttpBodyReader::endChunkLine(QByteArrayView line)
{
    switch (m_chunkPart) {
    case ChunkPart::sizeLine: {
        qint64 size = 0;
        qsizetype digits = 0;
        for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
            if (size > m_cap) {
                fail(State::tooLarge);
                return;
            }
            size = size * 16 + hexValue(line[digits]);
        }
        const QByteArrayView rest = line.sliced(digits).trimmed();
        if (digits == 0 || !(rest.isEmpty() || rest.startsWith(';'))) {
            fail(State::malformed);
            return;
        }
        if (size > m_cap - m_counted) {
            fail(State::tooLarge);
            return;
        }
        m_remaining = size;
        m_chunkPart = size == 0 ? ChunkPart::trailer : ChunkPart::data;
        return;
    }
    case ChunkPart::dataEnd:
        if (!line.isEmpty())
            fail(State::malformed);
        m_chunkPart = ChunkPart::sizeLine;
        return;
    case ChunkPart::trailer:
        if (line.isEmpty())
            m_state = State::complete;
        return;
    case ChunkPart::data:
        return;
    }
}

void HttpBodyReader::endAnnounced()
{
    if (!m_announcedOverCap) {
        m_state = State::complete;
        return;
    }
    m_leftOut = m_announcedLength - m_keptBytes;
    fail(State::tooLarge);
}

void HttpBodyReader::fail(State state)
{
    m_state = state;
    // The start of a failure's body stays: it is all that will be shown of it. The room of a
    // success's body is given back at once.
    if (!keepsStartOnly())
        m_pieces.clear();
    m_line.clear();
}
