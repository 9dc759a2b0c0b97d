/*
 * Serves scripted HTTP replies over loopback sockets, driven by Qt signals on the event loop
 * rather than by a thread of its own. Bytes from each socket gather in a buffer until one whole
 * request is there; it is then recorded, announced by signal and matched to a route by method and
 * path. The chosen reply goes out at once, after a delay, or when its gate is released, and all
 * three ways end in the same writer. Scripting a route again starts its sequence of replies over.
 */
#include "FakeResearchService.h"
#include "ReplyGate.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

// The method is upper-cased, so a route scripted as "get" meets a request sent as "GET"; the path
// must match exactly, case included.
QString routeKey(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method.toUpper()) + u' ' + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

FakeResearchService::Reply FakeResearchService::Reply::json(int status, const QJsonObject& object)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    reply.headers.append(
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return reply;
}

FakeResearchService::Reply FakeResearchService::Reply::text(int status, const QByteArray& body,
                                                            const QByteArray& contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return reply;
}

// The first match wins. An empty result can also mean a header sent without a value; hasHeader()
// tells the two apart, and headerCount() shows repeats.
QByteArray FakeResearchService::Request::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool FakeResearchService::Request::hasHeader(QByteArrayView name) const
{
    return headerCount(name) > 0;
}

int FakeResearchService::Request::headerCount(QByteArrayView name) const
{
    int count = 0;
    for (const auto& pair : headers)
        count += pair.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

FakeResearchService::FakeResearchService(QObject* parent) : QObject(parent) {}

FakeResearchService::~FakeResearchService() = default;

bool FakeResearchService::start()
{
    return listen(new QTcpServer(this));
}

bool FakeResearchService::startTls()
{
    return startTls(TestCertificates::Kind::trusted);
}

bool FakeResearchService::startUntrustedTls()
{
    return startTls(TestCertificates::Kind::selfSigned);
}

// The configuration is checked before listen() is called, so a failure here leaves a server that
// was already running in place.
bool FakeResearchService::startTls(TestCertificates::Kind certificate)
{
    const std::optional<QSslConfiguration> serving =
        TestCertificates::serverConfiguration(certificate);
    if (!serving)
        return false;
    auto* server = new QSslServer(this);
    server->setSslConfiguration(*serving);
    return listen(server);
}

// A second start replaces the first server, while scripted routes and recorded requests stay. Port
// 0 lets the system choose, so port() and baseUrl() are useful only after this succeeds.
bool FakeResearchService::listen(QTcpServer* server)
{
    delete m_server;
    m_server = server;
    // A TLS connection is pending only once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this,
            &FakeResearchService::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeResearchService::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString FakeResearchService::baseUrl() const
{
    const bool tls = qobject_cast<const QSslServer*>(m_server) != nullptr;
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

void FakeResearchService::route(const QByteArray& method, const QString& path, const Reply& reply)
{
    routeSequence(method, path, {reply});
}

void FakeResearchService::routeSequence(const QByteArray& method, const QString& path,
                                        const QList<Reply>& replies)
{
    // Fixed replies are wrapped as handlers that ignore the request, so answer() has one kind of
    // entry to call. An empty list leaves the route answering 404.
    QList<Handler> handlers;
    for (const Reply& reply : replies)
        handlers.append([reply](const Request&) { return reply; });
    m_routes.insert(routeKey(method, path), handlers);
    m_routeHits.remove(routeKey(method, path));
}

void FakeResearchService::routeHandler(const QByteArray& method, const QString& path,
                                       Handler handler)
{
    m_routes.insert(routeKey(method, path), {std::move(handler)});
    m_routeHits.remove(routeKey(method, path));
}

void FakeResearchService::clearRoutes()
{
    m_routes.clear();
    m_routeHits.clear();
}

QList<FakeResearchService::Request> FakeResearchService::requests(const QString& path) const
{
    QList<Request> matching;
    for (const Request& request : m_requests)
        if (request.path == path)
            matching.append(request);
    return matching;
}

void FakeResearchService::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The buffer goes with its socket: the key is a pointer, and a later socket at the same
        // address would otherwise begin with old bytes. deleteLater() is needed because the socket
        // is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeResearchService::onReadyRead(QTcpSocket* socket)
{
    // A request may arrive in several pieces, so this runs again for each and parses from the
    // start of the buffer until head and body are complete.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() gives an empty item where a malformed request line has too few parts.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    request.path = target.path();
    // The query is passed on still encoded, so that an escaped "&" inside a value isn't taken for
    // a separator.
    request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with the head ending at 100 and a length of 20, 124
    // bytes are needed.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return; // the body is still arriving
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // Emptied before answer(), because a dropped connection emits disconnected at once, which
    // removes this entry from m_buffers and leaves the reference dangling.
    buffer.clear();

    // Recorded before the signal, so a directly connected slot already finds the request in
    // requests().
    m_requests.append(request);
    emit requestReceived(request.path);
    answer(socket, request);
}

void FakeResearchService::answer(QTcpSocket* socket, const Request& request)
{
    const QString key = routeKey(request.method, request.path);
    Reply reply = Reply::json(
        404, QJsonObject{{QStringLiteral("error"), QStringLiteral("No route for ") + key}});
    const auto handlers = m_routes.constFind(key);
    if (handlers != m_routes.constEnd() && !handlers->isEmpty()) {
        const int hit = m_routeHits.value(key);
        m_routeHits[key] = hit + 1;
        // The index stops at the last handler: with two replies, hits 0, 1, 2 and 3 use entries 0,
        // 1, 1 and 1.
        reply = handlers->at(std::min<qsizetype>(hit, handlers->size() - 1))(request);
    }
    // The exchange empties heldUntil before the closure copies the reply, so that copy holds no
    // gate either. A held reply ignores its delay.
    if (const std::shared_ptr<ReplyGate> gate = std::exchange(reply.heldUntil, nullptr)) {
        QPointer<QTcpSocket> guarded(socket);
        gate->whenReleased([guarded, reply] { // not the gate itself: it holds this closure
            if (guarded)
                writeReply(guarded, reply);
        });
        return;
    }
    if (reply.delay.count() <= 0) {
        writeReply(socket, reply);
        return;
    }
    // The client may hang up during the delay; the guarded pointer is then null and nothing is
    // written.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(reply.delay, this, [guarded, reply] {
        if (guarded)
            writeReply(guarded, reply);
    });
}

void FakeResearchService::writeReply(QTcpSocket* socket, const Reply& reply)
{
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // A trickled body repeats without end, so no length could be true for it.
    if (reply.announceLength && reply.trickleInterval.count() <= 0)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (reply.trickleInterval.count() > 0) {
        socket->write(head);
        // As the socket's child, the timer ends with it. The body is copied into the closure
        // because `reply` is gone when the timer fires; the first piece follows one interval after
        // the head.
        auto* trickle = new QTimer(socket);
        QObject::connect(trickle, &QTimer::timeout, socket,
                         [socket, piece = reply.body] { socket->write(piece); });
        trickle->start(reply.trickleInterval);
        return;
    }
    socket->write(head + reply.body);
    // Closes only after the pending bytes are written, unlike abort(); the close also marks the
    // body's end when no length was announced.
    socket->disconnectFromHost();
}
