/*
 * Hashes a buffer in one call.
 */
#include "Platform/Sha256.h"

#include <QCryptographicHash>

namespace Sha256 {

QString hexDigest(QByteArrayView bytes)
{
    // Hex digits are ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace Sha256
