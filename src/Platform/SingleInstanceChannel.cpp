#include "Platform/SingleInstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {

// One URL per line; a line that is only "activate" brings the window forward.
const QByteArray activateLine = QByteArrayLiteral("activate");
constexpr qsizetype maximumMessageBytes = 64 * 1024;

} // namespace

SingleInstanceChannel::SingleInstanceChannel(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultServerName()
{
    return QStringLiteral("yarvo-console-%1").arg(::getuid());
}

bool SingleInstanceChannel::forwardToRunningInstance(const QStringList& urls,
                                                     int timeoutMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    QByteArray message;
    for (const QString& url : urls)
        message += url.toUtf8().replace('\n', ' ') + '\n';
    if (urls.isEmpty())
        message = activateLine + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool SingleInstanceChannel::listen()
{
    m_server = new QLocalServer(this);
    // Only this user may hand URLs to the console.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // A console that crashed leaves its socket file behind; nobody answered on it, so it is
        // safe to take over.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this,
            &SingleInstanceChannel::acceptConnections);
    return true;
}

void SingleInstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guarded(socket);
        auto deliver = [this, buffer] {
            for (const QByteArray& line : buffer->split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.isEmpty())
                    continue;
                if (trimmed == activateLine)
                    emit activationRequested();
                else
                    emit urlReceived(QString::fromUtf8(trimmed));
            }
            buffer->clear();
        };
        connect(socket, &QLocalSocket::readyRead, this, [guarded, buffer] {
            if (!guarded)
                return;
            *buffer += guarded->readAll();
            if (buffer->size() > maximumMessageBytes)
                guarded->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [guarded, buffer, deliver] {
            if (guarded)
                *buffer += guarded->readAll();
            if (buffer->size() <= maximumMessageBytes)
                deliver();
            if (guarded)
                guarded->deleteLater();
        });
    }
}
