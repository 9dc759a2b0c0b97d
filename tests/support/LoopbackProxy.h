#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// A real HTTP proxy on 127.0.0.1 (port chosen by the system), as an office network puts in
// front of the internet: it opens a tunnel for CONNECT and forwards a plain request that names a
// whole URL. A test may have it refuse every request with a status, or answer with bytes of its
// own, and reads back every request head and every byte the client sent it, tunnelled bytes
// included.
class LoopbackProxy : public QObject
{
public:
    struct Request
    {
        // "CONNECT 127.0.0.1:4433 HTTP/1.1", "GET http://127.0.0.1:8000/api HTTP/1.1"
        QByteArray line;
        QList<std::pair<QByteArray, QByteArray>> headers;

        // Case-insensitive; empty when absent.
        QByteArray header(QByteArrayView name) const;
    };

    explicit LoopbackProxy(QObject* parent = nullptr);
    ~LoopbackProxy() override;

    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port>", the value of a proxy variable.
    QString address() const;
    // "127.0.0.1:<port>", as the console names the proxy.
    QString displayName() const;

    // Every request from now on is refused with this status.
    void refuseWith(int status);
    // Every request from now on gets these bytes and then the connection's end.
    void answerWith(const QByteArray& reply);
    // The proxy reaches `name` at 127.0.0.1, as a proxy reaches names its clients cannot
    // resolve.
    void resolveToLoopback(const QString& name);

    const QList<Request>& requests() const { return m_requests; }
    const QByteArray& bytesFromClients() const { return m_fromClients; }

private:
    void onNewConnection();
    void onClientBytes(QTcpSocket* client);
    void handle(QTcpSocket* client, const Request& request, QByteArray rest);
    void relay(QTcpSocket* client, const QString& host, quint16 port, QByteArray first,
               bool tunnel);

    QTcpServer* m_server = nullptr;
    std::optional<int> m_refusal;
    std::optional<QByteArray> m_reply;
    QStringList m_loopbackNames;
    QList<Request> m_requests;
    QByteArray m_fromClients;
};
