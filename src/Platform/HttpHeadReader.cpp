#include "Platform/HttpHeadReader.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/1.x NNN reason", the reason optional.
int statusOf(QByteArrayView line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        return 0;
    if (line.size() > 12 && line[12] != ' ')
        return 0;
    int status = 0;
    for (char c : line.sliced(9, 3)) {
        if (!isDigit(c))
            return 0;
        status = status * 10 + (c - '0');
    }
    return status >= 100 ? status : 0;
}

// A CR inside a value ends the line for some readers and not for others, and a NUL ends it for
// C strings: such a value means one thing here and another to whatever reads it next.
bool isSafeValue(QByteArrayView value)
{
    return !value.contains('\r') && !value.contains('\0');
}

} // namespace

qsizetype HttpHeadReader::take(QByteArrayView bytes)
{
    qsizetype taken = 0;
    while (m_state == State::reading && taken < bytes.size()) {
        const QByteArrayView rest = bytes.sliced(taken);
        const qsizetype lineFeed = rest.indexOf('\n');
        const qsizetype length = lineFeed < 0 ? rest.size() : lineFeed + 1;
        if (m_bytes + length > maximumBytes) {
            m_state = State::tooLarge;
            m_line.clear();
            return taken;
        }
        m_bytes += length;
        taken += length;
        if (lineFeed < 0) {
            m_line += rest;
            break;
        }
        m_line += rest.first(lineFeed);
        endLine();
    }
    return taken;
}

void HttpHeadReader::endLine()
{
    QByteArrayView line = m_line;
    if (line.endsWith('\r'))
        line.chop(1);
    if (m_status == 0)
        readStatusLine(line);
    else if (line.isEmpty())
        endHead();
    else
        readFieldLine(line);
    m_line.clear();
}

void HttpHeadReader::readStatusLine(QByteArrayView line)
{
    // A stray blank line before the status line is harmless; it is passed over.
    if (line.isEmpty())
        return;
    m_status = statusOf(line);
    if (m_status == 0)
        m_state = State::malformed;
}

void HttpHeadReader::readFieldLine(QByteArrayView line)
{
    if (!isSafeValue(line)) {
        m_state = State::malformed;
        return;
    }
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // An obsolete folded line continues the value of the field before it.
        if (m_headers.isEmpty()) {
            m_state = State::malformed;
            return;
        }
        QByteArray& value = m_headers.last().second;
        value += ' ';
        value += line.trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !isHttpToken(line.first(colon))) {
        m_state = State::malformed;
        return;
    }
    if (m_headers.size() == maximumFields) {
        m_state = State::tooLarge;
        return;
    }
    m_headers.append(
        {line.first(colon).toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
}

void HttpHeadReader::endHead()
{
    if (m_status >= 200) {
        m_state = State::complete;
        return;
    }
    // 101 switches to another protocol, which the console never asks for.
    if (m_status == 101) {
        m_state = State::malformed;
        return;
    }
    // An interim reply: the real one follows.
    m_status = 0;
    m_headers.clear();
}
