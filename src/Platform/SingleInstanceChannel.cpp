#include "Platform/SingleInstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One URL per line, then an empty line; a line that is only "activate" brings the window
// forward. The console answers "ok" once it took the message.
const QByteArray activateLine = QByteArrayLiteral("activate");
const QByteArray endOfMessage = QByteArrayLiteral("\n\n");
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
const QString socketName = QStringLiteral("yarvo-console.socket");

const QString channelFolderName = QStringLiteral("yarvo-console");
// A socket address holds at most this many bytes of path (sun_path, less its closing zero).
constexpr qsizetype longestSocketPath = sizeof(sockaddr_un::sun_path) - 1;

bool lstatPath(const QString& path, struct stat& status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the folder with this status is not a real folder of this user's alone; empty when it is.
QString privacyProblem(const QString& folder, const struct stat& status, uid_t user)
{
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("the folder \"%1\" is a symbolic link").arg(folder);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("\"%1\" is no folder").arg(folder);
    if (status.st_uid != user)
        return QStringLiteral("the folder \"%1\" belongs to another user").arg(folder);
    if ((status.st_mode & 077) != 0)
        return QStringLiteral("the folder \"%1\" is open to other users (mode %2, not 0700)")
            .arg(folder)
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

QString privacyProblem(const QString& folder, uid_t user)
{
    struct stat status = {};
    if (!lstatPath(folder, status))
        return QStringLiteral("the folder \"%1\" cannot be read: %2").arg(folder, errorText());
    return privacyProblem(folder, status, user);
}

// The socket in a folder already found private. A path too long for a socket address names
// the folder through a descriptor of this process instead, which also pins the folder that
// was checked.
SingleInstanceChannel::Location locationIn(const QString& folder, uid_t user)
{
    const QString path = QDir(folder).filePath(socketName);
    if (QFile::encodeName(path).size() <= longestSocketPath)
        return {path, {}, {}};
    const int descriptor = ::open(QFile::encodeName(folder).constData(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return {{},
                QStringLiteral("the folder \"%1\" cannot be opened: %2").arg(folder, errorText()),
                {}};
    std::shared_ptr<const int> held(new int(descriptor), [](const int* open) {
        ::close(*open);
        delete open;
    });
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0)
        return {{},
                QStringLiteral("the folder \"%1\" cannot be read: %2").arg(folder, errorText()),
                {}};
    if (QString problem = privacyProblem(folder, status, user); !problem.isEmpty())
        return {{}, problem, {}};
    return {QStringLiteral("/proc/self/fd/%1/%2").arg(descriptor).arg(socketName), {}, held};
}

// Makes the folder for this user alone when it is missing; its parents as usual.
bool makePrivateFolder(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).path());
    return ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0 || errno == EEXIST;
}

// The uid of the process at the other end of a connected local socket.
std::optional<uid_t> peerUser(const QLocalSocket& socket)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

SingleInstanceChannel::Location SingleInstanceChannel::locationFor(const QString& runtimeFolder,
                                                                   const QString& cacheFolder,
                                                                   uid_t user)
{
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder) &&
        privacyProblem(runtimeFolder, user).isEmpty())
        return locationIn(runtimeFolder, user);

    if (cacheFolder.isEmpty() || !QDir::isAbsolutePath(cacheFolder))
        return {{}, QStringLiteral("there is no cache folder to hold it"), {}};
    // The cache folder is the user's own, so nobody else can take the channel's name there
    // first, as anyone can in the shared temporary folder.
    makePrivateFolder(cacheFolder);
    const QString folder = QDir(cacheFolder).filePath(channelFolderName);
    if (!makePrivateFolder(folder))
        return {{},
                QStringLiteral("the folder \"%1\" could not be made: %2").arg(folder, errorText()),
                {}};
    if (QString problem = privacyProblem(folder, user); !problem.isEmpty())
        return {{}, problem, {}};
    return locationIn(folder, user);
}

SingleInstanceChannel::Location SingleInstanceChannel::defaultLocation()
{
    return locationFor(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                       QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                       ::getuid());
}

SingleInstanceChannel::SingleInstanceChannel(QString socketPath, QObject* parent)
    : SingleInstanceChannel(Location{std::move(socketPath), {}, {}}, parent)
{
}

SingleInstanceChannel::SingleInstanceChannel(Location location, QObject* parent)
    : QObject(parent), m_socketPath(std::move(location.socketPath)),
      m_locationProblem(std::move(location.problem)),
      m_folderDescriptor(std::move(location.folderDescriptor))
{
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

SingleInstanceChannel::Launch SingleInstanceChannel::handOffOrListen(const QStringList& urls,
                                                                     int timeoutMilliseconds)
{
    if (forwardToRunningInstance(urls, timeoutMilliseconds))
        return Launch::handedOver;
    if (listen() || urls.isEmpty())
        return Launch::console;
    return Launch::callbacksUndelivered;
}

bool SingleInstanceChannel::forwardToRunningInstance(const QStringList& urls,
                                                     int timeoutMilliseconds)
{
    if (m_socketPath.isEmpty())
        return false;
    QByteArray message;
    for (const QString& url : urls)
        message += url.toUtf8().replace('\n', ' ').replace('\r', ' ') + '\n';
    if (urls.isEmpty())
        message = activateLine + '\n';
    message += '\n';

    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!deadline.hasExpired()) {
        // Only a socket of this user, and only a listener of this user, get the URLs: they may
        // carry a sign-in ticket.
        struct stat status = {};
        if (!lstatPath(m_socketPath, status) || !S_ISSOCK(status.st_mode) ||
            status.st_uid != ::getuid())
            return false;
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (!socket.waitForConnected(int(deadline.remainingTime())))
            return false;
        if (peerUser(socket) != ::getuid()) {
            socket.abort();
            return false;
        }
        socket.write(message);
        QByteArray answer;
        while (socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            answer += socket.readAll();
            if (answer.contains(acknowledgement))
                break;
        }
        if (answer.contains(acknowledgement)) {
            socket.disconnectFromServer();
            return true;
        }
        // Turned away (the console was answering others) or cut off: try again while time
        // remains.
        socket.abort();
        QThread::msleep(50);
    }
    return false;
}

bool SingleInstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstanceChannel::listen()
{
    m_listenError.clear();
    if (m_socketPath.isEmpty()) {
        m_listenError = m_locationProblem.isEmpty()
                            ? QStringLiteral("there is no private folder for its socket")
                            : m_locationProblem;
        return false;
    }
    struct stat status = {};
    if (lstatPath(m_socketPath, status)) {
        if (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) {
            m_listenError =
                QStringLiteral("\"%1\" is taken by something that is not this console's")
                    .arg(m_socketPath);
            return false;
        }
        // A console that crashed leaves its socket behind; one that answers still runs.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(200)) {
            probe.abort();
            m_listenError = QStringLiteral("another console answers on \"%1\"").arg(m_socketPath);
            return false;
        }
        QLocalServer::removeServer(m_socketPath);
    }
    delete m_server;
    m_server = new QLocalServer(this);
    // Only this user may hand URLs to the console.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maximumConnections);
    if (!m_server->listen(m_socketPath)) {
        m_listenError = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this,
            &SingleInstanceChannel::acceptConnections);
    return true;
}

void SingleInstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Past the limit a connection is closed at once: its descriptor is given back.
        if (m_connections.size() >= maximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstanceChannel::serve(QLocalSocket* socket)
{
    m_connections.insert(socket);
    QPointer<QLocalSocket> guarded(socket);
    const auto endIfOpen = [this, guarded] {
        if (guarded)
            finish(guarded);
    };
    // The idle timer starts again with every byte; the total one does not, so a connection that
    // sends a byte now and then still gives its place back.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(idleDeadlineMilliseconds);
    connect(idle, &QTimer::timeout, this, endIfOpen);
    QTimer::singleShot(totalDeadlineMilliseconds, socket, endIfOpen);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, guarded, buffer, idle] {
        if (!guarded)
            return;
        *buffer += guarded->read(maximumMessageBytes + 1 - buffer->size());
        if (buffer->size() > maximumMessageBytes) {
            finish(guarded);
            return;
        }
        if (!buffer->endsWith(endOfMessage)) {
            idle->start(idleDeadlineMilliseconds);
            return;
        }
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
        if (!guarded)
            return;
        guarded->write(acknowledgement);
        guarded->flush();
        guarded->disconnectFromServer();
        if (guarded && guarded->state() == QLocalSocket::UnconnectedState)
            finish(guarded);
    });
    connect(socket, &QLocalSocket::disconnected, this, endIfOpen);
}

void SingleInstanceChannel::finish(QLocalSocket* socket)
{
    if (!m_connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
