#pragma once

#include <QString>

// How the console recognises and masks an account's recovery key. Every key the service
// issues begins with one fixed nine-character prefix (a build setting, fixed together with the
// service): the product's three-letter key prefix followed by "_pass_".
namespace RecoveryKeyFormat {

QString prefix();

// Keys that do not start with the prefix are not shown at all, not even masked.
bool isRecognised(const QString& key);

// The prefix followed by sixteen bullets, whatever the key's real length.
QString masked();

// "Restore via <prefix>… recovery key"
QString inputPlaceholder();

} // namespace RecoveryKeyFormat
