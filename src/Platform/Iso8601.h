#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>

// Strict internet date-times (RFC 3339): "2025-03-14T09:26:53Z" or with an offset "+02:00".
// Qt's own ISO reader also takes bare dates, missing zones and other shapes, which stored
// files and replies must not be allowed to use.
namespace Iso8601 {

enum class FractionalSeconds
{
    Rejected,
    Allowed
};
enum class Zone
{
    UtcOnly,
    AnyOffset
};

// The instant in UTC; absent for any other shape, and for an instant whose UTC year is not
// between 1 and 9999.
std::optional<QDateTime> parse(QStringView text,
                               FractionalSeconds fractions = FractionalSeconds::Rejected,
                               Zone zone = Zone::AnyOffset);

// Whole seconds in UTC with the suffix "Z".
QString format(const QDateTime& instant);

} // namespace Iso8601
