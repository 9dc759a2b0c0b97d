/*
 * Loops over write(2) and returns errno at once, before a later call can overwrite it.
 */
#include "Platform/DescriptorWrite.h"

#include <cerrno>
#include <unistd.h>

namespace DescriptorWrite {

int writeAll(int descriptor, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(descriptor, bytes.data() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        // After a short write of 4 bytes out of 10, the next call starts at offset 4 with 6 left.
        written += count;
    }
    return 0;
}

int writeDurably(int descriptor, QByteArrayView bytes)
{
    if (const int error = writeAll(descriptor, bytes))
        return error;
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

} // namespace DescriptorWrite
