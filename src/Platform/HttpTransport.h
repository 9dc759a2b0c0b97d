#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include <QCoroTask>

#include "Platform/ConsoleError.h"
#include "Platform/HttpHeaderList.h"
#include "Platform/HttpProxySettings.h"
#include "Platform/OffThreadWorkers.h"

class HttpExchange;

struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    HttpHeaderList headers;
    std::optional<QByteArray> body;
    // The whole request, answer included, ends by then: also a reply that keeps streaming.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // Once the reply's first byte has come, its head (status line and header fields) must be
    // complete within this time; where the timeout above ends sooner, it ends the request. A server
    // that has begun its answer sends its head at once: the head's 64 KiB, its most, pass even a
    // poor 64 kbit/s link in about 8 s. A head that drips line by line ends here long before the
    // deadline of a request that may wait minutes for a service that thinks first.
    std::chrono::milliseconds headTimeout{std::chrono::seconds(15)};
    // A reply body larger than this ends the request as a failure the moment it passes the cap,
    // whatever its framing (announced length, chunked, until the connection closes). Room for a
    // body grows with the bytes that arrive, whatever length the head announces.
    qint64 maximumBodyBytes = 32LL * 1024 * 1024;
    // Of a reply whose status is not a success, the first this many bytes of the body are kept
    // and the rest only counted (within the cap above): the console reads a failure's body for
    // its message and shows its start, and the service's JSON error bodies are far smaller.
    // 64 KiB are at least the 16 Ki characters of text that "Show Details" shows.
    qint64 maximumFailureBodyBytes = 64 * 1024;
};

// Either an HTTP answer (any status, with its headers and body) or a transport failure (no
// connection, time-out, refused redirect) described in the platform's words.
struct HttpResponse
{
    int statusCode = 0;
    HttpHeaderList headers;
    // The whole body of a success; of a failure, its start (HttpRequest::maximumFailureBodyBytes).
    QByteArray body;
    // The bytes of a failure's body after those in `body`; 0 when `body` is whole.
    qint64 bodyBytesLeftOut = 0;
    // Why a failure's body did not come whole (compressed, over the cap, still coming at the
    // deadline, cut off), as a sentence; the status and `body`, its start, stand all the same.
    std::optional<QString> bodyIncomplete;
    std::optional<QString> transportError;

    bool hasHttpStatus() const { return !transportError.has_value(); }
    bool isSuccess() const { return hasHttpStatus() && statusCode >= 200 && statusCode <= 299; }
    // Case-insensitive header lookup; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// A request that got no HTTP answer, in the platform's words ("The request timed out.").
class TransportError : public ConsoleError
{
public:
    using ConsoleError::ConsoleError;
};

// Every HTTP call of the console goes through this one class: HTTP/1.1 over a connection of its
// own per request (TLS with the system's certificate verification for https), never answered
// from a cache, redirects followed only within the same origin (so identity headers never reach
// a host the allow-check refused), a per-request deadline that closes the connection, a reply
// head bounded in size and in time, a body cap, and failures returned as values rather than
// thrown. A stalled server holds back only its own request. Replies come uncompressed, so the
// bytes counted against the cap are the bytes the console keeps. A server that answered with a
// failure status is heard whatever its body does next: the reply comes back with its status and
// what was kept of the body. Every request ends by its deadline, whatever the workers that join
// large bodies can do; requests still waiting when the transport goes away end with a failure.
// Every request takes the route the proxy variables give it (HttpProxySettings).
class HttpTransport
{
public:
    // With the proxy variables of the process's environment.
    HttpTransport();
    // `workers` join large bodies off the window's thread.
    explicit HttpTransport(HttpProxySettings proxies,
                           OffThread::Workers& workers = OffThread::Workers::shared());
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request);

    static inline const QString timedOutFailure = QStringLiteral("The request timed out.");
    static inline const QString closedFailure =
        QStringLiteral("The request was stopped because the console closed its connections.");
    static inline const QString outOfMemoryFailure = QStringLiteral(
        "The console ran out of memory for the server's reply; the request was stopped.");
    // Said of a request when the system refused it a connection: the process's open files and
    // connections are at the system's limit. (One the console holds back to keep its own reserve
    // says so: DescriptorRoom::reserveRefusal.)
    static inline const QString outOfDescriptorsFailure = QStringLiteral(
        "The console has as many files and connections open as this system allows, so it could "
        "not open a connection for the request; close some and try again.");

private:
    HttpProxySettings m_proxies;
    OffThread::Workers& m_workers;
    QList<QPointer<HttpExchange>> m_waiting;
    bool m_closing = false;
};
