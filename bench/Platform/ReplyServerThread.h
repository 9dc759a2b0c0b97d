#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

// A loopback server on a thread of its own that answers every request, whatever its path, with
// the same bytes, as fast as the connection takes them, and closes once they are sent: the
// benchmarks' thread reads the reply as the window's thread would.
class ReplyServerThread
{
public:
    explicit ReplyServerThread(QByteArray reply)
    {
        m_thread.start();
        m_server = new Server(std::move(reply));
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_server, [this] { m_port = m_server->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~ReplyServerThread()
    {
        QMetaObject::invokeMethod(
            m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ReplyServerThread(const ReplyServerThread&) = delete;
    ReplyServerThread& operator=(const ReplyServerThread&) = delete;

    // "http://127.0.0.1:<port>"
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

private:
    class Server : public QObject
    {
    public:
        explicit Server(QByteArray reply) : m_reply(std::move(reply))
        {
            connect(&m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                    connect(socket, &QTcpSocket::readyRead, socket,
                            [this, socket] { answer(socket); });
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
        }

        quint16 listen()
        {
            return m_server.listen(QHostAddress::LocalHost, 0) ? m_server.serverPort() : 0;
        }

    private:
        // The answer goes once the request's first bytes are in; what else of it comes (a
        // POST's body in a second piece) finds it sent.
        void answer(QTcpSocket* socket)
        {
            socket->readAll();
            if (socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write(m_reply);
            socket->disconnectFromHost();
        }

        QTcpServer m_server{this};
        QByteArray m_reply;
    };

    QThread m_thread;
    Server* m_server = nullptr;
    quint16 m_port = 0;
};
