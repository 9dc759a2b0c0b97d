#include "Platform/AtomicFileWrite.h"

#include "Platform/DescriptorWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFileWrite {

namespace {

// Why the file cannot be replaced, in the system's words: QSaveFile words a file it may not
// write by the symptom ("Existing file … is not writable"), where the system says "Read-only
// file system" or "Permission denied". The temporary file goes into the folder and then takes the
// file's name, so both must be writable. None when both are (QSaveFile's own words stand then).
std::optional<QString> cannotReplace(const QString& path)
{
    const QFileInfo target(path);
    for (const QString& needed : {target.absolutePath(), target.absoluteFilePath()}) {
        const QByteArray native = QFile::encodeName(needed);
        if (needed == target.absoluteFilePath() && ::access(native.constData(), F_OK) != 0)
            continue; // no file there yet: only the folder matters
        if (::access(native.constData(), W_OK) != 0)
            return qt_error_string(errno);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> write(const QString& path, const QByteArray& bytes, Privacy privacy)
{
    return write(
        path, [&bytes](const auto& append) { append(bytes); }, privacy);
}

std::optional<QString> write(const QString& path, const Pieces& pieces, Privacy privacy)
{
    // The temporary file's name, its place beside the target and the final rename are
    // QSaveFile's; the bytes go to its descriptor directly, so a failure is the system's own
    // errno (QSaveFile reports a short write on a full disk as "Unknown error").
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotReplace(path).value_or(file.errorString());
    // Set on the temporary file before any byte is in it; an older file's looser permissions are
    // not carried over.
    if (privacy == Privacy::OwnerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return qt_error_string(errno);
    int error = 0;
    pieces([&](const QByteArray& piece) {
        if (error == 0)
            error = DescriptorWrite::writeAll(file.handle(), piece);
    });
    // A full disk may be told only as the bytes go down to it.
    if (error == 0 && ::fsync(file.handle()) != 0)
        error = errno;
    if (error != 0)
        return qt_error_string(error); // the temporary file goes with `file`; the old one stays
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace AtomicFileWrite
