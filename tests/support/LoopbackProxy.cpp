/*
 * Bytes from each accepted client gather until one request head is complete, then the head is
 * parsed, recorded and either answered locally or relayed to the server it names. Relaying pairs
 * the client socket with an upstream socket that is its child, and copies bytes both ways until
 * one side closes. Progress for a connection lives in dynamic properties on the client socket,
 * while settings and recordings are shared by all connections. The work runs on signals, so an
 * event loop must be running.
 */
#include "LoopbackProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

const QByteArray headEnd = QByteArrayLiteral("\r\n\r\n");

QByteArray statusLine(int status)
{
    // The zero length and the close tell the client that the answer is complete without a body.
    return "HTTP/1.1 " + QByteArray::number(status) +
           " Proxy Says So\r\nContent-Length: 0\r\n"
           "Connection: close\r\n\r\n";
}

LoopbackProxy::Request parseHead(const QByteArray& head)
{
    LoopbackProxy::Request request;
    // Splitting at '\n' leaves a '\r' on each line, which the later trimming removes.
    const QList<QByteArray> lines = head.trimmed().split('\n');
    request.line = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

} // namespace

QByteArray LoopbackProxy::Request::header(QByteArrayView name) const
{
    // When a name is repeated, the first value wins.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

LoopbackProxy::LoopbackProxy(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackProxy::onNewConnection);
}

LoopbackProxy::~LoopbackProxy() = default;

bool LoopbackProxy::start()
{
    // Port 0 lets the system choose, so the port and the addresses built from it are meaningful
    // only after this succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackProxy::port() const
{
    return m_server->serverPort();
}

QString LoopbackProxy::address() const
{
    return QStringLiteral("http://") + displayName();
}

QString LoopbackProxy::displayName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void LoopbackProxy::refuseWith(int status)
{
    m_refusal = status;
}

void LoopbackProxy::answerWith(const QByteArray& reply)
{
    m_reply = reply;
}

void LoopbackProxy::resolveToLoopback(const QString& name)
{
    m_loopbackNames.append(name);
}

void LoopbackProxy::onNewConnection()
{
    // Several connections may be waiting, so the queue is drained.
    while (QTcpSocket* client = m_server->nextPendingConnection()) {
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onClientBytes(client); });
        // Deleting the client also deletes its upstream socket, which is its child.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

// Until a head is whole the bytes gather on the client's socket; after it, they belong to the
// server the request goes to.
void LoopbackProxy::onClientBytes(QTcpSocket* client)
{
    const QByteArray bytes = client->readAll();
    // Recorded before any parsing, so refused requests and incomplete heads count too.
    m_fromClients += bytes;
    if (client->property("headRead").toBool()) {
        // Until the upstream socket is connected, later bytes wait in "pending"; the connected
        // handler in relay() sends them in order.
        auto* upstream = client->findChild<QTcpSocket*>();
        if (upstream && upstream->state() == QAbstractSocket::ConnectedState)
            upstream->write(bytes);
        else
            client->setProperty("pending", client->property("pending").toByteArray() + bytes);
        return;
    }
    const QByteArray received = client->property("pending").toByteArray() + bytes;
    // The search covers everything gathered, so a terminator split between two reads is still
    // found.
    const qsizetype end = received.indexOf(headEnd);
    if (end < 0) {
        client->setProperty("pending", received);
        return;
    }
    client->setProperty("headRead", true);
    // Bytes after the head travel on as `rest`. Were "pending" not emptied, relay() would send the
    // gathered part of the head to the server as well.
    client->setProperty("pending", QByteArray());
    const QByteArray head = received.left(end + headEnd.size());
    const Request request = parseHead(head);
    m_requests.append(request);
    handle(client, request, received.mid(end + headEnd.size()));
}

void LoopbackProxy::handle(QTcpSocket* client, const Request& request, QByteArray rest)
{
    // A refusal takes precedence over a set reply, and either one ends the request before any
    // upstream connection is made.
    if (m_refusal || m_reply) {
        client->write(m_refusal ? statusLine(*m_refusal) : *m_reply);
        client->disconnectFromHost();
        return;
    }
    const QList<QByteArray> parts = request.line.split(' ');
    if (parts.value(0) == "CONNECT") {
        const QUrl server(QStringLiteral("//") + QString::fromLatin1(parts.value(1)));
        relay(client, server.host(), quint16(server.port()), rest, true);
        return;
    }
    // A forwarded request names its path alone, as the server expects it.
    const QUrl target(QString::fromLatin1(parts.value(1)));
    QByteArray forwarded = parts.value(0) + ' ' +
                           target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + ' ' +
                           parts.value(2) + "\r\n";
    // Proxy credentials are meant for this hop and are not passed on; they remain readable in the
    // recorded request.
    for (const auto& [name, value] : request.headers)
        if (name.compare("Proxy-Authorization", Qt::CaseInsensitive) != 0)
            forwarded += name + ": " + value + "\r\n";
    relay(client, target.host(), quint16(target.port(80)), forwarded + "\r\n" + rest, false);
}

void LoopbackProxy::relay(QTcpSocket* client, const QString& host, quint16 port, QByteArray first,
                          bool tunnel)
{
    auto* upstream = new QTcpSocket(client);
    // QUrl gives hosts in lower case and this lookup is case-sensitive, so names must be
    // registered in lower case to match.
    const QString address = m_loopbackNames.contains(host) ? QStringLiteral("127.0.0.1") : host;
    connect(upstream, &QTcpSocket::connected, client, [client, upstream, first, tunnel] {
        if (tunnel)
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        // `first` goes ahead of the bytes that arrived while connecting, which keeps the client's
        // order.
        upstream->write(first + client->property("pending").toByteArray());
        client->setProperty("pending", QByteArray());
    });
    connect(upstream, &QTcpSocket::readyRead, client,
            [client, upstream] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    // A 502 is sent only if the connection was never made. Later errors, including the server's
    // ordinary close, must not add a status line to relayed bytes.
    connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
        if (upstream->state() != QAbstractSocket::ConnectedState &&
            !client->property("answered").toBool()) {
            client->write(statusLine(502));
            client->disconnectFromHost();
        }
    });
    connect(upstream, &QTcpSocket::connected, client,
            [client] { client->setProperty("answered", true); });
    connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
    upstream->connectToHost(address, port);
}
