#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// What a file panel may hand an import or an export besides a plain file: the things an import
// must refuse at once, and a link planted where an export is saved.
namespace HostileFiles {

enum class Import
{
    namedPipe,    // a FIFO that no one writes to: a blocking open waits for ever
    linkToDevice, // a link to /dev/zero: endless bytes
    oversized,    // one byte over the import cap (sparse: no disk space taken)
    folder,
    linkToNamedPipe,
    socket,
    linkToFolder,
    missing,
};

// The rows of an import table: the hazard, and the sentence naming the file that refuses it.
inline void addImportRows()
{
    QTest::addColumn<int>("hazard");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("named pipe without a writer")
        << int(Import::namedPipe) << "\"pipe.json\" is a named pipe, not a regular file.";
    QTest::newRow("link to a device")
        << int(Import::linkToDevice) << "\"zero.json\" is a device, not a regular file.";
    QTest::newRow("file over 128 MB")
        << int(Import::oversized) << "\"huge.json\" is larger than 128 MB, too large to import.";
    QTest::newRow("folder") << int(Import::folder)
                            << "\"folder.json\" is a folder, not a regular file.";
}

// Further rows: the other kinds of file that are no regular file, and one that is not there.
inline void addOtherImportRows()
{
    QTest::newRow("link to a named pipe")
        << int(Import::linkToNamedPipe) << "\"link.json\" is a named pipe, not a regular file.";
    QTest::newRow("socket") << int(Import::socket)
                            << "\"socket.json\" is a socket, not a regular file.";
    QTest::newRow("link to a folder")
        << int(Import::linkToFolder) << "\"folder-link.json\" is a folder, not a regular file.";
    QTest::newRow("missing file")
        << int(Import::missing)
        << "\"missing.json\" could not be opened: No such file or directory";
}

// Makes the hazard in `folder`; its path, or empty when it could not be made.
inline QString plantImport(Import hazard, const QString& folder)
{
    const QDir dir(folder);
    switch (hazard) {
    case Import::namedPipe: {
        const QString path = dir.filePath(QStringLiteral("pipe.json"));
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    case Import::linkToDevice: {
        const QString path = dir.filePath(QStringLiteral("zero.json"));
        return QFile::link(QStringLiteral("/dev/zero"), path) ? path : QString();
    }
    case Import::oversized: {
        const QString path = dir.filePath(QStringLiteral("huge.json"));
        QFile huge(path);
        return huge.open(QIODevice::WriteOnly) && huge.resize(128LL * 1024 * 1024 + 1) ? path
                                                                                       : QString();
    }
    case Import::folder: {
        const QString path = dir.filePath(QStringLiteral("folder.json"));
        return QDir().mkpath(path) ? path : QString();
    }
    case Import::linkToNamedPipe: {
        const QString pipe = plantImport(Import::namedPipe, folder);
        const QString path = dir.filePath(QStringLiteral("link.json"));
        return !pipe.isEmpty() && QFile::link(pipe, path) ? path : QString();
    }
    case Import::socket: {
        const QString path = dir.filePath(QStringLiteral("socket.json"));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        if (size_t(native.size()) >= sizeof(address.sun_path))
            return QString();
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound =
            descriptor >= 0 &&
            ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (descriptor >= 0)
            ::close(descriptor); // the socket's file stays
        return bound ? path : QString();
    }
    case Import::linkToFolder: {
        const QString target = plantImport(Import::folder, folder);
        const QString path = dir.filePath(QStringLiteral("folder-link.json"));
        return !target.isEmpty() && QFile::link(target, path) ? path : QString();
    }
    case Import::missing:
        return dir.filePath(QStringLiteral("missing.json"));
    }
    return QString();
}

// Keeps a test that imports a named pipe from hanging when the import waits on it after all:
// after `patience` it opens the pipe's write end and closes it again, which ends any wait of a
// reader (its open returns, its read sees the end), so the test can fail instead. Whether it had
// to is the test's verdict.
class PipeWatchdog
{
public:
    explicit PipeWatchdog(QString pipePath,
                          std::chrono::milliseconds patience = std::chrono::seconds(3))
        : m_path(QFile::encodeName(pipePath)), m_thread([this, patience] { watch(patience); })
    {
    }
    ~PipeWatchdog() { stop(); }

    // Ends the watch; true when a reader had to be let go.
    bool stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_released;
    }

private:
    void watch(std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, patience, [this] { return m_stopped; }))
            return;
        // Opening the write end without blocking succeeds only while a reader has it open.
        while (
            !m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopped; })) {
            const int descriptor = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) {
                ::close(descriptor);
                m_released = true;
            }
        }
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::atomic<bool> m_released = false;
    std::thread m_thread;
};

// A link planted at the name an export is saved under, pointing to a file in another folder
// that must stay as it was.
struct PlantedLink
{
    QString linkPath;
    QString targetPath;
    QByteArray targetBytes = "another folder's file, not to be overwritten\n";

    // The target stands unchanged; empty when it does.
    QString targetDamage() const
    {
        QFile target(targetPath);
        if (!target.open(QIODevice::ReadOnly))
            return QStringLiteral("the link's target is gone");
        return target.readAll() == targetBytes ? QString()
                                               : QStringLiteral("the link's target was written");
    }
};

// Plants `name` in `folder` as a link to a file of its own in a sibling folder.
inline PlantedLink plantLink(const QString& folder, const QString& name)
{
    PlantedLink planted;
    const QString elsewhere = QDir(folder).filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    planted.targetPath = QDir(elsewhere).filePath(QStringLiteral("precious.txt"));
    planted.linkPath = QDir(folder).filePath(name);
    QFile target(planted.targetPath);
    if (target.open(QIODevice::WriteOnly))
        target.write(planted.targetBytes);
    target.close();
    QFile::remove(planted.linkPath);
    QFile::link(planted.targetPath, planted.linkPath);
    return planted;
}

// The bytes of a regular file standing at `path` itself (not through a link); empty otherwise.
inline QByteArray regularFileBytes(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands at `path` itself (a link is not followed): its kind, and a link's target. A
// refusal that writes nothing over it leaves the same.
inline QString standingAt(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("named pipe");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("socket");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("folder of %1 entries")
            .arg(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    if (S_ISREG(status.st_mode))
        return QStringLiteral("regular file");
    return QStringLiteral("something else");
}

} // namespace HostileFiles
