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
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral(
            "The server redirected the request to another origin, which is not followed.");
    default:
        return reply.errorString();
    }
}

// Failures of the connection itself (codes below the proxy range) and a broken HTTP stream. They
// can come after the status line, e.g. the connection closes or stalls inside the body: the
// answer is then incomplete and must not pass for what the server said. Errors that Qt derives
// from the HTTP status (4xx, 5xx) are not among them; those answers are values.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return (error != QNetworkReply::NoError &&
            error < QNetworkReply::ProxyConnectionRefusedError) ||
           error == QNetworkReply::ProtocolFailure;
}

// Why the transport itself stopped a reply, kept on the reply: "deadline", "size" or "closed".
constexpr const char* stoppedBecause = "yarvoStoppedBecause";

const QString timedOut = QStringLiteral("The request timed out.");

QString tooLarge(const HttpRequest& request)
{
    return QStringLiteral("The server's reply is larger than %1 MB, more than the console "
                          "accepts; the request was stopped.")
        .arg(request.maximumBodyBytes / (1024 * 1024));
}

void stop(QNetworkReply* reply, const QByteArray& reason)
{
    if (!reply->isRunning())
        return;
    reply->setProperty(stoppedBecause, reason);
    reply->abort();
}

// The transfer time-out of Qt restarts with every byte, so a reply that trickles forever would
// never end: a deadline for the whole request ends it. The body is counted as it arrives and
// the reply stopped as soon as it (or its announced length) passes the cap.
void watchLimits(QNetworkReply* reply, const HttpRequest& request)
{
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { stop(reply, "deadline"); });
    deadline->start(request.timeout);
    const qint64 cap = request.maximumBodyBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, cap](qint64 received, qint64 total) {
                         if (received > cap || total > cap)
                             stop(reply, "size");
                     });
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
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.body ? m_manager->sendCustomRequest(networkRequest, request.method, *request.body)
                     : m_manager->sendCustomRequest(networkRequest, request.method));
    QNetworkReply* const running = reply.get();
    watchLimits(running, request);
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
        response.transportError = stopped == "deadline" ? timedOut : tooLarge(request);
        co_return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply->error())) {
        response.transportError = describeFailure(*reply);
        co_return response;
    }
    response.statusCode = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    // A body that arrived whole before its progress was seen is still held to the cap.
    if (reply->bytesAvailable() > request.maximumBodyBytes) {
        response = HttpResponse();
        response.transportError = tooLarge(request);
        co_return response;
    }
    response.body = reply->readAll();
    co_return response;
}
