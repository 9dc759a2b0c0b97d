#include "Platform/JsonRecord.h"

#include "Platform/Iso8601.h"
#include "Platform/NumberFormat.h"

#include <cmath>

namespace Json {

QDateTime WholeSecondDates::read(const Reader& reader)
{
    const QString text = reader.toString();
    if (const auto instant = Iso8601::parse(text, Iso8601::FractionalSeconds::Allowed))
        return *instant;
    reader.fail(QStringLiteral("Invalid ISO8601 date: ") + text);
}

QString WholeSecondDates::write(const QDateTime& instant)
{
    return Iso8601::format(instant);
}

QString MillisecondDates::write(const QDateTime& instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

namespace detail {

qint64 readInteger(const Reader& reader, qint64 minimum, qint64 maximum)
{
    const double number = reader.toDouble();
    // Doubles at or beyond 2^63 do not convert; compare in the double domain first.
    if (number != std::trunc(number) || number < double(minimum) || number >= double(maximum) + 1.0)
        reader.fail(QStringLiteral("Expected an integer between %1 and %2 but found %3")
                        .arg(minimum)
                        .arg(maximum)
                        .arg(NumberFormat::shortest(number)));
    // Read through Qt's own integer so that values above 2^53 keep their digits.
    return reader.value().toInteger(qint64(number));
}

} // namespace detail

} // namespace Json
