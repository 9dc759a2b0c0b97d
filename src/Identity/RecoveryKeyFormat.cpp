/*
 * Builds the mask and the input hint of a recovery key around the one prefix that recognition
 * tests for, so the three cannot disagree about how a key begins.
 */
#include "Identity/RecoveryKeyFormat.h"

#include "Architecture/AuthHeaderProvider.h"

namespace {

constexpr int maskLength = 16;
constexpr char16_t bullet = u'\u2022';

} // namespace

namespace RecoveryKeyFormat {

QString prefix()
{
    return IdentityHeaders::recoveryKeyPrefix();
}

bool isRecognised(const QString& key)
{
    return key.startsWith(prefix());
}

QString masked()
{
    return prefix() + QString(maskLength, QChar(bullet));
}

QString inputPlaceholder()
{
    return QStringLiteral("Restore via ") + prefix() + QStringLiteral("\u2026 recovery key");
}

} // namespace RecoveryKeyFormat
