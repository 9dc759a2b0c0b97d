#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class EndlessReplyWorker;

// A raw HTTP server on 127.0.0.1 that answers every request with a body that does not end, sent
// as fast as the connection takes it, from a thread of its own: a broken or hostile server that
// does not wait for the console. It stops only at `sendLimit` (sixteen times the console's cap,
// endless as far as the console is concerned, and a bound on what a console that never stops
// could take into memory) and then keeps the connection open without a byte more.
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
    };

    static constexpr qint64 sendLimit = 512LL * 1024 * 1024;

    explicit EndlessReplyServer(Framing framing);
    ~EndlessReplyServer();
    EndlessReplyServer(const EndlessReplyServer&) = delete;
    EndlessReplyServer& operator=(const EndlessReplyServer&) = delete;

    // Listens on 127.0.0.1 with a port of the system's choice; false when it cannot.
    bool start();
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // Body bytes written to connections so far.
    qint64 bytesSent() const { return m_sent->load(); }

private:
    Framing m_framing;
    QThread m_thread;
    EndlessReplyWorker* m_worker = nullptr;
    quint16 m_port = 0;
    std::shared_ptr<std::atomic<qint64>> m_sent = std::make_shared<std::atomic<qint64>>(0);
};
