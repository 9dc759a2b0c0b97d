#pragma once

#include <QHash>
#include <QString>
#include <functional>

// Header names to values that every laboratory request carries (the account identity). The
// composition root hands every laboratory the same provider; it returns an empty set once the
// identity store is gone.
using AuthHeaders = QHash<QString, QString>;
using AuthHeaderProvider = std::function<AuthHeaders()>;
// A laboratory's confirmation of a save, shown as the console notice.
using NoticeCallback = std::function<void(const QString&)>;
