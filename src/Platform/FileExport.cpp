#include "Platform/FileExport.h"

#include "Platform/DescriptorWrite.h"
#include "Platform/FilePanelPresenter.h"
#include "Platform/OffThread.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int temporaryNameAttempts = 16;

QString couldNotWrite(const QString& name, int error)
{
    return QStringLiteral("\"%1\" could not be written: %2").arg(name, qt_error_string(error));
}

// A new, hidden file in `folder`, created here (O_EXCL: never an existing file or a link). Its
// name is short, so a long chosen name cannot make it too long.
int createTemporaryFile(const QString& folder, QByteArray& temporaryPath)
{
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        temporaryPath = QFile::encodeName(
            folder + QStringLiteral("/.yarvo-export-%1.part")
                         .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const int descriptor =
            ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// Blocking; runs on a worker thread.
std::optional<QString> writeNow(const QString& path, const QByteArray& bytes)
{
    const QFileInfo chosen(path);
    const QString name = chosen.fileName();
    const QByteArray target = QFile::encodeName(chosen.absoluteFilePath());

    QByteArray temporaryPath;
    const int descriptor = createTemporaryFile(chosen.absolutePath(), temporaryPath);
    if (descriptor < 0)
        return couldNotWrite(name, errno);
    // lstat: the permissions of a regular file standing there, never of what a link points to.
    struct stat replaced = {};
    if (::lstat(target.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        ::fchmod(descriptor, replaced.st_mode & 07777);
    int error = DescriptorWrite::writeDurably(descriptor, bytes);
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    // rename() replaces the directory entry itself, whatever it is, and follows no link.
    if (error == 0 && ::rename(temporaryPath.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporaryPath.constData());
        return couldNotWrite(name, error);
    }
    return std::nullopt;
}

} // namespace

namespace FileExport {

QCoro::Task<std::optional<QString>> write(QString path, QByteArray bytes)
{
    // The work is made outside the co_await: GCC 12 destroys a lambda made inside a co_await
    // expression twice.
    const QFuture<std::optional<QString>> writing =
        OffThread::run([path, bytes] { return writeNow(path, bytes); });
    co_return co_await writing;
}

QCoro::Task<std::optional<Saved>> writeWithSavePanel(FilePanelPresenter* panels,
                                                     QString suggestedFileName, QString nameFilter,
                                                     QByteArray bytes)
{
    if (panels == nullptr)
        co_return std::nullopt;
    std::optional<QString> path;
    try {
        path = panels->chooseSaveLocation(suggestedFileName, nameFilter);
    } catch (const FilePanelRefused& refused) {
        co_return Saved{QString(), refused.description()};
    }
    if (!path || path->isEmpty())
        co_return std::nullopt;
    std::optional<QString> failure = co_await write(*path, std::move(bytes));
    co_return Saved{QFileInfo(*path).fileName(), std::move(failure)};
}

} // namespace FileExport
