#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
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
        // A folder whose socket path would be too long for a socket address is reached through
        // /proc/self/fd; this keeps that descriptor open for as long as the location is used.
        std::shared_ptr<const int> folderDescriptor;
    };

    // "yarvo-console.socket" in the runtime folder when it is a real folder of this user's alone
    // (0700); otherwise in the folder "yarvo-console" of the user's cache folder, made 0700 for
    // it. Never in a shared folder, where another user could take the name first. A channel
    // folder that is a link, no folder, another user's, or open to others is left as it is and
    // leaves no location, with the reason.
    static Location locationFor(const QString& runtimeFolder, const QString& cacheFolder,
                                uid_t user);
    // The location for this user and environment (XDG_RUNTIME_DIR, the cache folder).
    static Location defaultLocation();

    explicit SingleInstanceChannel(QString socketPath, QObject* parent = nullptr);
    explicit SingleInstanceChannel(Location location, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    enum class Launch
    {
        handedOver,          // a running console took the URLs: this launch ends
        console,             // this launch is the console (listening when isListening())
        callbacksUndelivered // it carries URLs that no running console could be given
    };
    // What a launch does about a console that may already run: hands over its URLs, or becomes
    // the console itself. A launch with URLs (a sign-in callback) never becomes a second
    // console when it can neither hand them over nor listen: its callback would be lost in a
    // window that waits for no sign-in. listenError() then says why.
    Launch handOffOrListen(const QStringList& urls,
                           int timeoutMilliseconds = forwardTimeoutMilliseconds);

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
    QString m_locationProblem;
    std::shared_ptr<const int> m_folderDescriptor;
    QString m_listenError;
    QLocalServer* m_server = nullptr;
    QSet<QLocalSocket*> m_connections;
};
