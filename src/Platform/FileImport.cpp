#include "Platform/FileImport.h"

#include "Platform/FilePanelPresenter.h"

#include "Platform/OffThread.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 chunkBytes = 1024 * 1024;

QString couldNotOpen(const QString& name, int error)
{
    return QStringLiteral("\"%1\" could not be opened: %2").arg(name, qt_error_string(error));
}

QString couldNotRead(const QString& name, int error)
{
    return QStringLiteral("\"%1\" could not be read: %2").arg(name, qt_error_string(error));
}

QString tooLarge(const QString& name, qint64 largestBytes)
{
    return QStringLiteral("\"%1\" is larger than %2 MB, too large to import.")
        .arg(name)
        .arg(largestBytes / (1024 * 1024));
}

QString notRegular(const QString& name, mode_t mode)
{
    const auto is = [&name](const QString& kind) {
        return QStringLiteral("\"%1\" is %2, not a regular file.").arg(name, kind);
    };
    if (S_ISDIR(mode))
        return is(QStringLiteral("a folder"));
    if (S_ISFIFO(mode))
        return is(QStringLiteral("a named pipe"));
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return is(QStringLiteral("a device"));
    if (S_ISSOCK(mode))
        return is(QStringLiteral("a socket"));
    return QStringLiteral("\"%1\" is not a regular file.").arg(name);
}

// The refusal of a file of this kind or size, or none when it may be read.
std::optional<QString> refusal(const QString& name, const struct stat& status, qint64 largestBytes)
{
    if (!S_ISREG(status.st_mode))
        return notRegular(name, status.st_mode);
    if (status.st_size > largestBytes)
        return tooLarge(name, largestBytes);
    return std::nullopt;
}

// Reads at most one byte more than allowed, so a file that grows while it is read is refused
// as well.
std::optional<QString> readAll(int descriptor, const QString& name, qint64 largestBytes,
                               QByteArray& bytes)
{
    qint64 total = 0;
    for (;;) {
        if (total > largestBytes)
            return tooLarge(name, largestBytes);
        const qint64 room = std::min(chunkBytes, largestBytes + 1 - total);
        bytes.resize(total + room);
        const ssize_t got = ::read(descriptor, bytes.data() + total, size_t(room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return couldNotRead(name, errno);
        if (got == 0)
            break;
        total += got;
    }
    bytes.resize(total);
    return std::nullopt;
}

FileImport::Result readWhole(const QString& path, qint64 largestBytes)
{
    FileImport::Result result{QFileInfo(path).fileName(), {}, {}};
    const QString& name = result.fileName;
    const QByteArray nativePath = QFile::encodeName(path);

    // Looked at before it is opened: merely opening a device can act on it.
    struct stat status = {};
    if (::stat(nativePath.constData(), &status) != 0)
        result.failure = couldNotOpen(name, errno);
    else
        result.failure = refusal(name, status, largestBytes);
    if (result.failure)
        return result;

    // Something else may stand at the path by now: the open never waits for a writer of a
    // named pipe, and what was opened is checked again.
    const int descriptor =
        ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        result.failure = couldNotOpen(name, errno);
        return result;
    }
    const auto closeDescriptor = qScopeGuard([descriptor] { ::close(descriptor); });
    if (::fstat(descriptor, &status) != 0)
        result.failure = couldNotRead(name, errno);
    else
        result.failure = refusal(name, status, largestBytes);
    if (!result.failure)
        result.failure = readAll(descriptor, name, largestBytes, result.bytes);
    if (result.failure)
        result.bytes.clear();
    return result;
}

// Blocking; runs on a worker thread. Nothing is thrown: a file that finds no room in memory
// fails its own import.
FileImport::Result readNow(const QString& path, qint64 largestBytes)
{
    const QString name = QFileInfo(path).fileName();
    try {
        return readWhole(path, largestBytes);
    } catch (const std::bad_alloc&) {
        return {name, {}, FileImport::outOfMemory(name)};
    }
}

} // namespace

namespace FileImport {

Result readHere(const QString& path, qint64 largestBytes)
{
    return readWhole(path, largestBytes);
}

std::optional<QString> notARegularFile(const QString& path)
{
    struct stat status = {};
    const QByteArray nativePath = QFile::encodeName(path);
    // A link is judged by what it leads to; a link that leads nowhere is replaced like a file.
    if (::stat(nativePath.constData(), &status) != 0 &&
        ::lstat(nativePath.constData(), &status) != 0)
        return std::nullopt;
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
        return std::nullopt;
    return notRegular(QFileInfo(path).fileName(), status.st_mode);
}

QString outOfMemory(const QString& fileName)
{
    return QStringLiteral("The console ran out of memory reading \"%1\"; nothing was changed.")
        .arg(fileName);
}

QCoro::Task<Result> read(QString path, qint64 largestBytes)
{
    // Named: GCC 12 frees a temporary with a destructor inside an awaited expression too early.
    const QFuture<Result> reading =
        OffThread::run([path, largestBytes] { return readNow(path, largestBytes); });
    try {
        co_return co_await reading;
    } catch (const std::bad_alloc&) {
        // No room even for the result's way back.
        co_return Result{QFileInfo(path).fileName(), {}, outOfMemory(QFileInfo(path).fileName())};
    }
}

QCoro::Task<std::optional<Result>> readWithOpenPanel(std::shared_ptr<FilePanelPresenter> panels,
                                                     QString nameFilter)
{
    if (!panels)
        co_return std::nullopt;
    std::optional<QString> path;
    try {
        path = panels->chooseFileToOpen(nameFilter);
    } catch (const FilePanelRefused& refused) {
        co_return Result{QString(), {}, refused.description()};
    }
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return co_await read(*path);
}

} // namespace FileImport
