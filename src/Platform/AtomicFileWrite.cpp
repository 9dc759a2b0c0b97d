#include "Platform/AtomicFileWrite.h"

#include "Platform/DescriptorWrite.h"

#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFileWrite {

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
        return file.errorString();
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
