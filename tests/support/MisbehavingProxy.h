#pragma once

#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A proxy on 127.0.0.1 that takes the console's connection and then lets it down in one way,
// as a broken or half-configured office proxy does.
class MisbehavingProxy : public QObject
{
public:
    enum class Behaviour
    {
        // Reads the request (CONNECT, or a plain request to forward) and never answers.
        silent,
        // Answers CONNECT with 200, as if the tunnel were open, then answers what comes through
        // it (the console's TLS handshake) itself, in plain HTTP, and closes.
        plainHttpInTunnel,
    };

    explicit MisbehavingProxy(Behaviour behaviour, QObject* parent = nullptr);
    ~MisbehavingProxy() override;

    bool start();
    // "127.0.0.1:<port>", as the console names the proxy.
    QString displayName() const;

private:
    void onClientBytes(QTcpSocket* client);

    Behaviour m_behaviour;
    QTcpServer* m_server;
};
