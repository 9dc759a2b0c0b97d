#pragma once

#include <QByteArray>
#include <QString>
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

} // namespace AtomicFileWrite
