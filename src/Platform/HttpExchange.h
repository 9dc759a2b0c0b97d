#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

#include "Platform/HttpBodyReader.h"
#include "Platform/HttpHeadReader.h"
#include "Platform/HttpHeaderList.h"
#include "Platform/HttpProxySettings.h"
#include "Platform/TcpResetWitness.h"

// One request and its reply over a connection of its own, read on the thread that made it.
//
// Qt's network access manager reads every connection of a manager on one thread of its own, and
// reads a reply's head byte by byte until the socket runs dry: a server that sends header lines
// faster than that never lets the thread return to its event loop, so every other request of the
// manager, to any origin, waits, and the abort of a request that reached its deadline never
// reaches its socket. Here each request has its own socket, read in bounded pieces from the
// event loop, so a stalled or flooding server holds back nothing but its own request, and ending
// a request closes its connection at once.
//
// The connection is not kept for a later request ("Connection: close"): the console sends a
// request now and then, not a stream of them, and a connection that serves one request can
// never carry a late reply into the next.
//
// Through a proxy, https goes through a tunnel the proxy opens with CONNECT, and TLS runs end to
// end inside it, verified against the server's own name: the proxy sees where the request goes,
// never what it carries. Plain http goes to the proxy as a whole URL, as HTTP asks of proxies.
class HttpExchange : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QUrl url;
        HttpHeaderList headers;
        std::optional<QByteArray> body;
    };

    struct Limits
    {
        QDeadlineTimer deadline;
        // From the reply's first byte to the end of its head.
        std::chrono::milliseconds headTimeout;
        qint64 maximumBodyBytes;
        // Of a reply whose status is not a success, the bytes of its body that are kept.
        qint64 maximumFailureBodyBytes;
    };

    enum class Failure
    {
        none,
        connection, // see socketError()
        timedOut,
        headTooLarge,
        headTooSlow,
        notHttp,
        bodyTooLarge,
        compressed,
        cutShort,
        closed,
        proxyRefused, // see proxyStatus()
        outOfMemory,
        lookupNotStarted, // the system would start no thread to look the host's name up
    };

    HttpExchange(Request request, Limits limits, std::optional<HttpProxy> proxy = std::nullopt);
    ~HttpExchange() override;

    void start();
    // Ends the exchange as `closed` at once: the transport is going away.
    void close();

    // co_await exchange.finished(): resumes once the exchange has ended, its connection closed.
    auto finished()
    {
        struct Awaiter
        {
            HttpExchange& exchange;
            bool await_ready() const noexcept { return exchange.m_finished; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept
            {
                exchange.m_waiter = waiter;
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

    const QUrl& url() const { return m_request.url; }
    const std::optional<HttpProxy>& proxy() const { return m_proxy; }
    Failure failure() const { return m_failure; }
    QAbstractSocket::SocketError socketError() const { return m_socketError; }
    QString socketErrorText() const { return m_socketErrorText; }
    // Whether the exchange ended before the proxy let it through to the server: while connecting
    // to the proxy or waiting for its answer to CONNECT.
    bool failedAtProxy() const { return m_proxy && !m_throughProxy; }
    // Whether the exchange ended while the name of the host it connects to (the server's or the
    // proxy's) was still being looked up.
    bool endedInLookup() const { return m_endedInLookup; }
    // The host the exchange connects to: the proxy's, or the server's.
    QString connectHost() const { return m_proxy ? m_proxy->host : m_request.url.host(); }
    // Whether the first byte of the server's reply (not the proxy's answer to CONNECT) came.
    bool replyStarted() const { return m_head.started(); }
    // The status of the proxy's answer when it refused the request: to CONNECT, or its 407 to a
    // plain request it was to forward.
    int proxyStatus() const { return m_tls ? m_proxyHead.statusCode() : m_head.statusCode(); }
    // What the server's certificate failed, as the TLS handshake found it.
    const QList<QSslError>& certificateErrors() const { return m_certificateErrors; }
    // A redirect ends the exchange at its head: its body is of no use.
    bool redirected() const { return m_redirected; }
    // Whether the server's head came whole: its status and headers stand, whatever its body did.
    bool headComplete() const { return m_head.state() == HttpHeadReader::State::complete; }
    int statusCode() const { return m_head.statusCode(); }
    const HttpHeaderList& headers() const { return m_head.headers(); }
    // The body in the pieces it was kept in (HttpBodyReader::join makes it one).
    QList<QByteArray> takeBodyPieces()
    {
        return m_body ? m_body->takePieces() : QList<QByteArray>();
    }
    // Of a failure's body, the bytes after those kept.
    qint64 bodyBytesLeftOut() const { return m_body ? m_body->bytesLeftOut() : 0; }

    // The URL's port, or its scheme's.
    static quint16 portOf(const QUrl& url);
    // "host:port" of the URL's server, its port always written ("[::1]:443").
    static QString serverAuthority(const QUrl& url);
    // Whether a reply with this status and headers sends the request elsewhere.
    static bool isRedirect(int status, const HttpHeaderList& headers);

private:
    friend struct HttpExchangeDeleter;

    // Ends the exchange without resuming anyone: its owner is done with it.
    void abandon();
    void onConnected();
    void sendRequest();
    void readAvailable();
    void take(QByteArrayView bytes);
    void takeProxyHead(QByteArrayView bytes);
    void startHeadClock(const HttpHeadReader& head, QByteArrayView bytes);
    void takeHead(QByteArrayView& bytes);
    void startBody();
    void checkBody();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void readingEnded();
    HttpBodyReader::ConnectionEnd connectionEnd() const;
    void finish(Failure failure);

    Request m_request;
    Limits m_limits;
    std::optional<HttpProxy> m_proxy;
    bool m_tls = false;
    QAbstractSocket* m_socket = nullptr;
    QTimer m_deadlineTimer;
    QTimer m_headTimer;
    // Set once the proxy has let the exchange through: the tunnel is open, or the plain request
    // has been handed to it.
    bool m_throughProxy = false;
    HttpHeadReader m_proxyHead;
    TcpResetWitness m_resetWitness;
    bool m_closeNotifyReceived = false;
    QList<QSslError> m_certificateErrors;
    HttpHeadReader m_head;
    std::optional<HttpBodyReader> m_body;
    QByteArray m_readPiece;
    bool m_connectionEnded = false;
    Failure m_failure = Failure::none;
    QAbstractSocket::SocketError m_socketError = QAbstractSocket::UnknownSocketError;
    QString m_socketErrorText;
    bool m_redirected = false;
    bool m_finished = false;
    bool m_endedInLookup = false;
    std::coroutine_handle<> m_waiter;
};

// Owns an exchange for the coroutine that awaits it. The exchange may end inside one of its own
// socket's signals, so it is deleted from the event loop, never in the middle of one.
struct HttpExchangeDeleter
{
    void operator()(HttpExchange* exchange) const;
};
using HttpExchangePtr = std::unique_ptr<HttpExchange, HttpExchangeDeleter>;
