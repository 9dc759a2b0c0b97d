#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace AtomicFileWrite {

enum class Privacy
{
    Shared,    // the usual permissions of new files
    OwnerOnly, // readable and writable by its owner alone
};

// Writes the bytes to a temporary file beside the target that then replaces it, so a reader
// never sees half a file and an existing file is replaced only by a complete one. Gives the
// failure's description, or nothing on success. For the console's own files (the research
// library): a link at the path is followed, as the user may have placed the library elsewhere.
// What the user exports goes through FileExport, which never writes through a link.
std::optional<QString> write(const QString& path, const QByteArray& bytes,
                             Privacy privacy = Privacy::Shared);

// The same for a file made piece by piece, so one of hundreds of megabytes is never held whole:
// `pieces` hands each piece to the function it is given, in order. Should it throw, the file is
// left as it was and the exception goes on to the caller.
using Pieces = std::function<void(const std::function<void(const QByteArray&)>& append)>;
std::optional<QString> write(const QString& path, const Pieces& pieces,
                             Privacy privacy = Privacy::Shared);

} // namespace AtomicFileWrite
