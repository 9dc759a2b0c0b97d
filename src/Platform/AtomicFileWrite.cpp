#include "Platform/AtomicFileWrite.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace AtomicFileWrite {

std::optional<QString> write(const QString& path, const QByteArray& bytes, Privacy privacy)
{
    return write(
        path, [&bytes](const auto& append) { append(bytes); }, privacy);
}

std::optional<QString> write(const QString& path, const Pieces& pieces, Privacy privacy)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Set on the temporary file before any byte is in it; an older file's looser permissions are
    // not carried over.
    if (privacy == Privacy::OwnerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    std::optional<QString> failure;
    pieces([&](const QByteArray& piece) {
        if (!failure && file.write(piece) != piece.size())
            failure = file.errorString();
    });
    if (failure)
        return failure; // the temporary file goes with `file`; what stood at the path stays
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace AtomicFileWrite
