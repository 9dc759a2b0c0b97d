#pragma once

#include <QByteArrayView>

// Writing to a file descriptor with the system's own account of a failure: the errno it gives,
// which names the cause ("No space left on device", "Permission denied") where Qt's file classes
// report a short write as "Unknown error".
namespace DescriptorWrite {

// Writes every byte, again after a short write or an interrupted call; 0, or the errno of the
// failure.
int writeAll(int descriptor, QByteArrayView bytes);

// writeAll, then has the bytes reach the disk (a full disk may be told only then); 0, or the
// errno of the failure.
int writeDurably(int descriptor, QByteArrayView bytes);

} // namespace DescriptorWrite
