/*
 * Accepts connections and gathers each client's bytes on its socket, then either stays silent or
 * claims a tunnel and breaks it with a plain HTTP error. The request line is not examined, so any
 * complete head is treated as a tunnel request.
 */
#include "MisbehavingProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

MisbehavingProxy::MisbehavingProxy(Behaviour behaviour, QObject* parent)
    : QObject(parent), m_behaviour(behaviour), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QTcpSocket::readyRead, this,
                    [this, client] { onClientBytes(client); });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

MisbehavingProxy::~MisbehavingProxy() = default;

bool MisbehavingProxy::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString MisbehavingProxy::displayName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

void MisbehavingProxy::onClientBytes(QTcpSocket* client)
{
    const QByteArray received = client->property("received").toByteArray() + client->readAll();
    client->setProperty("received", received);
    // The bytes are still read, but nothing is written and the connection stays open, so the
    // client has to give up by itself.
    if (m_behaviour == Behaviour::silent)
        return;
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    if (!client->property("tunnelOpen").toBool()) {
        client->setProperty("tunnelOpen", true);
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        // The 4 is the length of the blank-line terminator. If the client already sent more than
        // the head, those bytes count as tunnel traffic and are answered at once.
        if (received.size() == headEnd + 4)
            return; // the handshake comes next
    }
    // The declared length matches the 11 bytes of "Bad request".
    client->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n"
                  "Connection: close\r\n\r\nBad request");
    client->disconnectFromHost();
}
