#include "Platform/HttpTransport.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// The sentences users know from other desktop programs, rather than Qt's technical texts.
QString describeFailure(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // a transfer time-out cancels the reply
        return QStringLiteral("The request timed out.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral(
            "The server redirected the request to another origin, which is not followed.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral(
            "The server redirected the request in a loop; it was stopped after too many "
            "redirects.");
    default:
        return reply.errorString();
    }
}

// Failures of the connection itself (codes below the proxy range) and a broken HTTP stream. They
// can come after the status line, e.g. the connection closes or stalls inside the body: the
// answer is then incomplete and must not pass for what the server said. Qt derives errors of its
// own from an HTTP status of 400 and above; those answers are values. Any error on a lesser
// status is a failure of the transfer.
bool isTransportFailure(const QNetworkReply& reply, int status)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    return status < 400 || error < QNetworkReply::ProxyConnectionRefusedError ||
           error == QNetworkReply::ProtocolFailure;
}

// Why the transport itself stopped a reply, kept on the reply: "deadline", "size", "encoded" or
// "closed".
constexpr const char* stoppedBecause = "yarvoStoppedBecause";

const QString timedOut = QStringLiteral("The request timed out.");
const QString encodedReply = QStringLiteral(
    "The server sent its reply compressed, which the console does not accept; the request was "
    "stopped.");

QString tooLarge(const HttpRequest& request)
{
    return QStringLiteral("The server's reply is larger than %1 MB, more than the console "
                          "accepts; the request was stopped.")
        .arg(request.maximumBodyBytes / (1024 * 1024));
}

// How much of a reply Qt may hold unread. Past it, Qt's network thread stops reading the socket
// until the console has taken what waits, so a server that sends faster than the window's thread
// reads cannot pile data up in between.
constexpr qint64 readAheadBytes = 1024 * 1024;

void stop(QNetworkReply* reply, const QByteArray& reason)
{
    if (!reply->isRunning())
        return;
    reply->setProperty(stoppedBecause, reason);
    reply->abort();
}

// The body as it arrives, counted against the cap whatever the framing. Past the cap the reply
// is stopped at once and what was kept is given back.
class BodyCollector
{
public:
    explicit BodyCollector(qint64 cap) : m_cap(cap) {}

    void take(QNetworkReply* reply)
    {
        if (m_overCap)
            return;
        // One byte past the cap is enough to know the body is too large.
        m_body += reply->read(m_cap + 1 - m_body.size());
        if (m_body.size() <= m_cap)
            return;
        m_overCap = true;
        m_body = QByteArray();
        stop(reply, "size");
    }

    bool overCap() const { return m_overCap; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    qint64 m_cap;
    QByteArray m_body;
    bool m_overCap = false;
};

// What the reply's head already tells: an announced length over the cap, or a body in an encoding
// the console did not ask for (it asks for none, so a compressed body could hide any size).
void checkHead(QNetworkReply* reply, qint64 cap)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > cap) {
        stop(reply, "size");
        return;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        stop(reply, "encoded");
}

// The transfer time-out of Qt restarts with every byte, so a reply that trickles forever would
// never end: a deadline for the whole request ends it. The body is read as it arrives into the
// collector, which stops the reply as soon as the body passes the cap.
void watchLimits(QNetworkReply* reply, const HttpRequest& request,
                 const std::shared_ptr<BodyCollector>& collector)
{
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { stop(reply, "deadline"); });
    deadline->start(request.timeout);
    reply->setReadBufferSize(readAheadBytes);
    // Qt's HTTP thread learns the limit only once the request has started there, and Qt starts a
    // request with a body one turn of the event loop after it was made: a limit set before then
    // never reaches the thread, and the reply is read without one. Giving it again on the next
    // turn, after that start, holds the server back for posts too.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(readAheadBytes); }, Qt::QueuedConnection);
    const qint64 cap = request.maximumBodyBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, cap] { checkHead(reply, cap); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, collector] { collector->take(reply); });
}

QString stoppedText(const QByteArray& reason, const HttpRequest& request)
{
    if (reason == "deadline")
        return timedOut;
    if (reason == "encoded")
        return encodedReply;
    return tooLarge(request);
}

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpTransport::HttpTransport() : m_manager(new QNetworkAccessManager) {}

HttpTransport::~HttpTransport()
{
    // Aborting finishes each waiting reply at once, so its request resumes with a failure
    // instead of staying suspended on a reply that the manager would delete unanswered.
    m_closing = true;
    const QList<QPointer<QNetworkReply>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QNetworkReply>& reply : waiting)
        if (reply && reply->isRunning()) {
            reply->setProperty(stoppedBecause, QByteArrayLiteral("closed"));
            reply->abort();
        }
    delete m_manager;
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    if (m_closing) {
        HttpResponse closed;
        closed.transportError = closedFailure;
        co_return closed;
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    // Qt's HTTP/2 grants the server more window as soon as data arrives, read or not, so only
    // HTTP/1.1 lets the unread-data limit hold the server back.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Qt would inflate a gzip body itself, beyond anything counted here, and read a stream cut
    // short as a whole one: the reply is asked for as it stands.
    networkRequest.setRawHeader(QByteArrayLiteral("Accept-Encoding"),
                                QByteArrayLiteral("identity"));

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.body ? m_manager->sendCustomRequest(networkRequest, request.method, *request.body)
                     : m_manager->sendCustomRequest(networkRequest, request.method));
    QNetworkReply* const running = reply.get();
    const auto collector = std::make_shared<BodyCollector>(request.maximumBodyBytes);
    watchLimits(running, request, collector);
    m_waiting.append(running);
    co_await running;

    HttpResponse response;
    const QByteArray stopped = running->property(stoppedBecause).toByteArray();
    if (stopped == "closed") {
        // The transport is gone: touch nothing of it.
        response.transportError = closedFailure;
        co_return response;
    }
    m_waiting.removeAll(running);
    if (!stopped.isEmpty()) {
        response.transportError = stoppedText(stopped, request);
        co_return response;
    }
    // What arrived after the last readyRead.
    collector->take(running);
    if (collector->overCap()) {
        response.transportError = tooLarge(request);
        co_return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(*reply, status.toInt())) {
        response.transportError = describeFailure(*reply);
        co_return response;
    }
    response.statusCode = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = collector->takeBody();
    co_return response;
}
