#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "Platform/HttpHeaderList.h"

// Reads the head of an HTTP/1.1 reply (status line and header fields) from the bytes of its
// connection as they arrive. The head is bounded in bytes and in fields, so a server that sends
// header lines without end costs the console no more than the bound. Interim heads (100
// Continue) are passed over; their bytes count against the same bound.
class HttpHeadReader
{
public:
    enum class State
    {
        reading,
        complete,
        tooLarge,
        malformed,
    };

    // Real heads are a few hundred bytes and rarely more than a few kilobytes (a long
    // Content-Security-Policy, many cookies); the bounds leave them ample room.
    static constexpr qsizetype maximumBytes = 64 * 1024;
    // The field count web servers accept in a request by default.
    static constexpr int maximumFields = 100;

    // Takes what the head needs of `bytes`: all of them while it is still reading, up to the
    // end of the head once that arrives. Returns how many it took.
    qsizetype take(QByteArrayView bytes);

    State state() const { return m_state; }
    // Whether any byte of the reply has come.
    bool started() const { return m_bytes > 0; }
    int statusCode() const { return m_status; }
    const HttpHeaderList& headers() const { return m_headers; }

private:
    void endLine();
    void readStatusLine(QByteArrayView line);
    void readFieldLine(QByteArrayView line);
    void endHead();

    State m_state = State::reading;
    qsizetype m_bytes = 0;
    QByteArray m_line; // the line so far, without its line feed
    int m_status = 0;  // 0 until the status line is read
    HttpHeaderList m_headers;
};
