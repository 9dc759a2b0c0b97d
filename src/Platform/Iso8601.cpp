/*
 * Turns strict date-time text into a UTC instant and back. Parsing reads the first nineteen
 * characters at fixed positions, then moves a cursor over an optional fraction and the required
 * zone, and accepts the text only if the cursor stops exactly at its end. The two helpers check
 * bounds themselves, so text that is too short is refused rather than read past its end.
 * Formatting writes no milliseconds, so a parsed fraction is lost on the way back.
 */
#include "Platform/Iso8601.h"

namespace Iso8601 {

namespace {

// Reads exactly `count` ASCII digits at `position`; -1 when any is not a digit.
int digits(QStringView text, qsizetype position, int count)
{
    if (position + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[position + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

bool isAt(QStringView text, qsizetype position, char16_t expected)
{
    return position < text.size() && text[position].unicode() == expected;
}

} // namespace

std::optional<QDateTime> parse(QStringView text, FractionalSeconds fractions, Zone zone)
{
    // YYYY-MM-DDTHH:MM:SS
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // A failed read is -1, which keeps it apart from a real zero such as hour 00.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (!isAt(text, 4, u'-') || !isAt(text, 7, u'-') || !isAt(text, 10, u'T') ||
        !isAt(text, 13, u':') || !isAt(text, 16, u':'))
        return std::nullopt;

    // QDate knows the month lengths and leap years and has no year 0; a leap second, written as
    // 60, is refused below.
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    qsizetype position = 19;
    int milliseconds = 0;
    if (isAt(text, position, u'.')) {
        if (fractions == FractionalSeconds::Rejected)
            return std::nullopt;
        ++position;
        int count = 0;
        // ASCII digits only: other scripts' digits are no part of the form.
        while (position < text.size() && text[position].unicode() >= u'0' &&
               text[position].unicode() <= u'9') {
            // Digits after the third are checked but dropped, so ".1239" gives 123 and a long
            // fraction cannot overflow the int.
            if (count < 3)
                milliseconds = milliseconds * 10 + int(text[position].unicode() - u'0');
            ++count;
            ++position;
        }
        if (count == 0)
            return std::nullopt;
        // Scales a short fraction to milliseconds: ".5" goes from 5 to 50 to 500.
        for (int i = count; i < 3; ++i)
            milliseconds *= 10;
    }

    int offsetSeconds = 0;
    if (isAt(text, position, u'Z')) {
        ++position;
    } else if (zone == Zone::AnyOffset &&
               (isAt(text, position, u'+') || isAt(text, position, u'-'))) {
        const int sign = text[position] == u'-' ? -1 : 1;
        const int offsetHours = digits(text, position + 1, 2);
        const int offsetMinutes = digits(text, position + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !isAt(text, position + 3, u':') ||
            offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        position += 6;
    } else {
        return std::nullopt;
    }
    if (position != text.size())
        return std::nullopt;

    QDateTime local(date, QTime(hour, minute, second, milliseconds), Qt::UTC);
    // The offset says how far local time is ahead of UTC, so it is subtracted: 09:26:53+02:00 has
    // 7200 seconds and becomes 07:26:53Z.
    const QDateTime utc = local.addSecs(-offsetSeconds);
    // An offset can carry the instant past year 9999 or before year 1, which the four-digit
    // form cannot write back.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

QString format(const QDateTime& instant)
{
    const QDateTime utc = instant.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(),
                             date.day(), time.hour(), time.minute(), time.second());
}

} // namespace Iso8601
