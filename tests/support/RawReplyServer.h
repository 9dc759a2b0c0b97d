#pragma once

#include <QByteArray>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A raw server on 127.0.0.1 and the test's thread that answers every request with the bytes it
// was given, as they stand, and then ends the connection as it was told: the replies and the
// connection ends that a well-behaved server (FakeResearchService) never sends.
class RawReplyServer
{
public:
    enum class Delivery
    {
        // Plain TCP, the connection kept open after the reply without a byte more.
        plainKeptOpen,
        // Plain TCP, then an orderly close.
        plainClosed,
        // Plain TCP, then a reset (SO_LINGER 0), as a crashed server or a middlebox ends it.
        plainReset,
        // TLS under the trusted test certificate, kept open.
        tlsKeptOpen,
        // TLS, then the TLS close_notify and an orderly TCP close.
        tlsClosed,
        // TLS, then a TCP close without close_notify, as anyone between the two can end it.
        tlsClosedWithoutNotify,
    };

    RawReplyServer(QByteArray reply, Delivery delivery);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    bool start();
    // "http://127.0.0.1:<port><path>", or https for the TLS deliveries.
    QString url(const QString& path) const;

private:
    void answerOnce(QTcpSocket* socket);
    void end(QTcpSocket* socket);

    QByteArray m_reply;
    Delivery m_delivery;
    QTcpServer* m_server = nullptr;
};
