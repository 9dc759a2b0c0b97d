/*
 * Serves one fixed reply per connection, over plain TCP or TLS, and then ends the connection in
 * the chosen way. start() picks the server type from the delivery, answerOnce() waits for a
 * request head and writes the reply, and end() carries out the close. An event loop must run on
 * the server's thread for any of this to happen.
 */
#include "RawReplyServer.h"

#include "TestCertificates.h"

#include <QHostAddress>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace {

bool isTls(RawReplyServer::Delivery delivery)
{
    using Delivery = RawReplyServer::Delivery;
    return delivery == Delivery::tlsKeptOpen || delivery == Delivery::tlsClosed ||
           delivery == Delivery::tlsClosedWithoutNotify;
}

} // namespace

RawReplyServer::RawReplyServer(QByteArray reply, Delivery delivery)
    : m_reply(std::move(reply)), m_delivery(delivery)
{
}

RawReplyServer::~RawReplyServer()
{
    // The pending sockets are children of the server and go with it. Deleting null is harmless if
    // start() was never called.
    delete m_server;
}

bool RawReplyServer::start()
{
    if (isTls(m_delivery)) {
        const std::optional<QSslConfiguration> serving =
            TestCertificates::serverConfiguration(TestCertificates::Kind::trusted);
        // Without a certificate no server is created, so url() may be used only after start() has
        // succeeded.
        if (!serving)
            return false;
        auto* server = new QSslServer;
        server->setSslConfiguration(*serving);
        m_server = server;
    } else {
        m_server = new QTcpServer;
    }
    // A TLS connection is pending only once its handshake is done.
    QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            answerOnce(socket);
    });
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString RawReplyServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2")
               .arg(isTls(m_delivery) ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(m_server->serverPort()) +
           path;
}

void RawReplyServer::answerOnce(QTcpSocket* socket)
{
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        const QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        socket->setProperty("received", received);
        // The head may arrive in pieces, so the gathered bytes are searched. A request body is not
        // waited for, and further requests on the same connection get no reply.
        if (socket->property("answered").toBool() || !received.contains("\r\n\r\n"))
            return;
        socket->setProperty("answered", true);
        socket->write(m_reply);
        end(socket);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void RawReplyServer::end(QTcpSocket* socket)
{
    switch (m_delivery) {
    case Delivery::plainKeptOpen:
    case Delivery::tlsKeptOpen:
        return;
    case Delivery::plainClosed:
    case Delivery::tlsClosed:
        // Over TLS the socket sends its close_notify first.
        socket->disconnectFromHost();
        return;
    case Delivery::plainReset: {
        // abort() discards whatever Qt still buffers, so the reply is first handed to the kernel.
        socket->flush();
        // Linger switched on with zero seconds makes the close send a reset instead of the normal
        // closing exchange.
        const linger immediately{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
                     sizeof(immediately));
        socket->abort();
        return;
    }
    case Delivery::tlsClosedWithoutNotify:
        // Everything written reaches the kernel, then the connection's write side ends below
        // TLS, where the socket would have sent its close_notify.
        socket->flush();
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        return;
    }
}
