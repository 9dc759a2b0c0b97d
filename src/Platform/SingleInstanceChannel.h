#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// Keeps the console to one running instance per user. A later launch (for example the browser
// opening a yarvo-mac:// sign-in callback) hands its URLs to the running console over a local
// socket in a folder that only this user can enter, and exits. The running console answers a
// few connections at a time, each for a short while and a small message only, so that no flood
// of connections can use up its descriptors or close the channel, and no slow one can keep its
// place: a connection ends after a second of silence or two seconds in all, whichever is first.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximumConnections = 4;
    static constexpr int idleDeadlineMilliseconds = 1000;
    static constexpr int totalDeadlineMilliseconds = 2000;
    // How long a later launch keeps trying to hand over its URLs: long enough for every place
    // to come free once, as a connection holds one for at most the total deadline.
    static constexpr int forwardTimeoutMilliseconds = 2 * totalDeadlineMilliseconds + 1000;
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

    // Where the socket goes: a path, or why there is none.
    struct Location
    {
        QString socketPath;
        QString problem;
    };

    // "yarvo-console.socket" in the runtime folder when it is a real folder of this user's alone
    // (0700); otherwise in the folder "yarvo-console-<uid>" of the temporary folder, made 0700
    // for it (and narrowed to 0700 when this user made it before). A name there that belongs to
    // someone else, or is no folder, leaves no location.
    static Location locationFor(const QString& runtimeFolder, const QString& temporaryFolder,
                                uid_t user);
    // The location for this user and environment (XDG_RUNTIME_DIR, the temporary folder).
    static Location defaultLocation();

    explicit SingleInstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // True when a running console of this user answered and took the URLs (an empty list only
    // asks it to come to the front). A socket or a listener of another user is never written to.
    bool forwardToRunningInstance(const QStringList& urls,
                                  int timeoutMilliseconds = forwardTimeoutMilliseconds);

    // Starts answering later launches; false, with listenError() saying why, when it cannot.
    bool listen();
    const QString& listenError() const { return m_listenError; }
    bool isListening() const;
    int openConnectionCount() const { return int(m_connections.size()); }

signals:
    void urlReceived(const QString& url);
    void activationRequested();

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);
    void finish(QLocalSocket* socket);

    QString m_socketPath;
    QString m_listenError;
    QLocalServer* m_server = nullptr;
    QSet<QLocalSocket*> m_connections;
};
