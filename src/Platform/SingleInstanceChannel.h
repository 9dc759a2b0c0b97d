#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// Keeps the console to one running instance per user. A later launch (for example the browser
// opening a yarvo-mac:// sign-in callback) hands its URLs to the running console over a local
// socket that only this user can reach, and exits.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstanceChannel(QString serverName, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // The per-user name the console uses.
    static QString defaultServerName();

    // True when a running console answered and took the URLs (an empty list only asks it to
    // come to the front).
    bool forwardToRunningInstance(const QStringList& urls, int timeoutMilliseconds = 2000);

    // Starts answering later launches; false when the name cannot be taken.
    bool listen();

signals:
    void urlReceived(const QString& url);
    void activationRequested();

private:
    void acceptConnections();

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};
