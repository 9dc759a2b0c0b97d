#pragma once

#include <QByteArrayView>
#include <QString>

namespace Sha256 {

// 64 lower-case hexadecimal digits of the SHA-256 digest of the bytes.
QString hexDigest(QByteArrayView bytes);

} // namespace Sha256
