#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>

class EndlessReplyWorker;

// A raw HTTP server on 127.0.0.1 that answers every request with a reply that does not end, from
// a thread of its own: a broken or hostile server that does not wait for the console. Most
// framings send a body or a head without end as fast as the connection takes it; they stop only
// at `sendLimit` (sixteen times the console's cap, endless as far as the console is concerned,
// and a bound on what a console that never stops could take into memory) and then keep the
// connection open without a byte more. A request for `wholeReplyPath` is the exception: it gets a
// short, whole answer, as a second request to the same origin would from a server that hangs on one
// route only.
class EndlessReplyServer
{
public:
    enum class Framing
    {
        // "Content-Length" of a terabyte.
        announcedLength,
        // "Transfer-Encoding: chunked", chunk after chunk.
        chunked,
        // No length at all: the body would end when the connection closes.
        untilClose,
        // A gzip body announced whole that inflates to 1 GiB of zeros.
        gzipWhole,
        // A chunked gzip body that inflates to zeros without end.
        gzipEndless,
        // Reads the request and never answers.
        silent,
        // The status line, then header lines without end.
        endlessHead,
        // The status line, then one short header line every `trickleInterval`, without end: the
        // connection is never idle and the head stays small for many seconds.
        tricklingHead,
    };

    static constexpr qint64 sendLimit = 512LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds trickleInterval{50};
    static inline const QString wholeReplyPath = QStringLiteral("/whole");
    // The body of the answer to `wholeReplyPath`.
    static inline const QByteArray wholeReplyBody = QByteArrayLiteral("{\"whole\":true}");

    explicit EndlessReplyServer(Framing framing);
    ~EndlessReplyServer();
    EndlessReplyServer(const EndlessReplyServer&) = delete;
    EndlessReplyServer& operator=(const EndlessReplyServer&) = delete;

    // Listens on 127.0.0.1 with a port of the system's choice; false when it cannot.
    bool start();
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // Bytes after the reply's head (for the endless heads: after the status line) written to
    // connections so far.
    qint64 bytesSent() const { return m_sent->load(); }
    // Connections that got an endless reply and that the console has not closed yet.
    int endlessRepliesOpen() const { return m_open->load(); }

private:
    Framing m_framing;
    QThread m_thread;
    EndlessReplyWorker* m_worker = nullptr;
    quint16 m_port = 0;
    std::shared_ptr<std::atomic<qint64>> m_sent = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<int>> m_open = std::make_shared<std::atomic<int>>(0);
};
