#include "Platform/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace NumberFormat {

namespace {

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

// True when the digits shown (before an exponent) are all zero: such a text stands for zero and
// carries no sign, so a value that rounds away to nothing never reads "-0.00" or "+0.00".
bool showsZero(QStringView digits)
{
    for (const QChar c : digits) {
        if (c == u'e' || c == u'E')
            break;
        if (c.unicode() >= u'1' && c.unicode() <= u'9')
            return false;
    }
    return true;
}

QString toCharsText(double value, std::chars_format format, int precision)
{
    // A sign, 309 integer digits, the point and every requested decimal: the widest text any
    // finite double can give, so the conversion never runs out of room.
    std::string buffer(size_t(precision) + 320, '\0');
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (result.ec != std::errc())
        return nonFiniteText(value);
    return QString::fromLatin1(buffer.data(), qsizetype(result.ptr - buffer.data()));
}

// A finite magnitude in fixed point, or compactly when it is too large for that.
QString fixedMagnitude(double magnitude, int decimals)
{
    if (magnitude >= compactFrom)
        return toCharsText(magnitude, std::chars_format::general, 6);
    return toCharsText(magnitude, std::chars_format::fixed, decimals);
}

struct Conversion
{
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
    QChar type;
};

// Widths and precisions past this are no conversion at all: the template stays as written. A
// double's exact expansion needs at most 1074 decimals; more would only spend memory on zeros
// or blanks (a width of nine digits asks for a gigabyte of them).
constexpr int largestCount = 1100;

// Reads the ASCII digits at `position` into `count` (0 when there are none); false when they
// make a number above largestCount.
bool readCount(QStringView format, qsizetype& position, int& count)
{
    count = 0;
    bool inRange = true;
    while (position < format.size() && format[position].unicode() >= u'0' &&
           format[position].unicode() <= u'9') {
        if (inRange)
            count = count * 10 + int(format[position].unicode() - u'0');
        inRange = inRange && count <= largestCount;
        ++position;
    }
    return inRange;
}

QString formatOne(const Conversion& conversion, double value)
{
    // printf's %d takes an integer; the nearest one stands in for the double here.
    const double shown =
        conversion.type == u'd' && std::isfinite(value) ? std::nearbyint(value) : value;
    const bool negative =
        std::signbit(shown) && !std::isnan(shown) && !(conversion.type == u'd' && shown == 0);
    const double magnitude = std::fabs(shown);
    QString body;
    if (!std::isfinite(magnitude))
        body = nonFiniteText(magnitude);
    else if (conversion.type == u'f')
        body = fixedMagnitude(magnitude, conversion.precision < 0 ? 6 : conversion.precision);
    else if (conversion.type == u'e')
        body = toCharsText(magnitude, std::chars_format::scientific,
                           conversion.precision < 0 ? 6 : conversion.precision);
    else if (conversion.type == u'd')
        body = fixedMagnitude(magnitude, 0);
    else // 'g': printf's general form, trailing zeros removed
        body = toCharsText(magnitude, std::chars_format::general,
                           conversion.precision < 0 ? 6 : std::max(conversion.precision, 1));

    // A value that rounds to zero is shown as zero is, without a sign: never "-0.00" or "+0.00".
    const bool roundsToZero = std::isfinite(magnitude) && showsZero(body);
    QString sign;
    if (negative && !roundsToZero)
        sign = QStringLiteral("-");
    else if (conversion.plus && !roundsToZero)
        sign = QStringLiteral("+");
    else if (conversion.space)
        sign = QStringLiteral(" ");
    const qsizetype padding = conversion.width - (sign.size() + body.size());
    if (padding > 0) {
        if (conversion.zeroPad &&
            std::isfinite(magnitude)) // printf pads "inf" and "nan" with blanks
            body.prepend(QString(padding, u'0'));
        else
            sign.prepend(QString(padding, u' '));
    }
    return sign + body;
}

} // namespace

QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const QString magnitude = fixedMagnitude(std::fabs(value), std::max(decimals, 0));
    return std::signbit(value) && !showsZero(magnitude) ? u'-' + magnitude : magnitude;
}

QString shortest(double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

QString printfFormat(QStringView format, double value)
{
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        Conversion conversion;
        qsizetype j = i + 1;
        for (; j < format.size(); ++j) {
            if (format[j] == u'+')
                conversion.plus = true;
            else if (format[j] == u' ')
                conversion.space = true;
            else if (format[j] == u'0')
                conversion.zeroPad = true;
            else
                break;
        }
        bool understood = readCount(format, j, conversion.width);
        if (j < format.size() && format[j] == u'.') {
            ++j;
            understood = readCount(format, j, conversion.precision) && understood;
        }
        if (understood && j < format.size() && QStringView(u"fegd").contains(format[j])) {
            conversion.type = format[j];
            out += formatOne(conversion, value);
            i = j + 1;
        } else { // not a conversion we know: keep the text as written
            out += format.mid(i, j - i);
            i = j;
        }
    }
    return out;
}

double decimalPointMoved(double value, int places)
{
    const double multiplied = value * std::pow(10.0, places);
    if (!std::isfinite(value) || value == 0)
        return multiplied;
    // The shortest text reads back as the value; it may carry an exponent already ("1e+21").
    const QString digits = shortest(value);
    const qsizetype e = digits.indexOf(u'e');
    const int exponent = places + (e < 0 ? 0 : digits.sliced(e + 1).toInt());
    const QString moved = (e < 0 ? digits : digits.first(e)) + u'e' + QString::number(exponent);
    return parseStrict(moved).value_or(multiplied);
}

std::optional<double> parseStrict(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    std::string ascii;
    ascii.reserve(size_t(trimmed.size()));
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' ||
                             u == u'e' || u == u'E';
        if (!allowed)
            return std::nullopt; // letters of "nan"/"inf", separators, junk
        ascii.push_back(char(u));
    }
    size_t start = 0;
    if (ascii[0] == '+') {
        start = 1;
        if (ascii.size() == 1 || ascii[1] == '-' || ascii[1] == '+')
            return std::nullopt;
    }
    double value = 0;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> toIntegerInRange(double value, long long minimum, long long maximum)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Beyond 2^63 the comparison with a rounded bound is not exact, so refuse those first.
    if (std::fabs(value) >= 9.2e18 || value < double(minimum) || value > double(maximum))
        return std::nullopt;
    return static_cast<long long>(value);
}

bool sameFigure(double a, double b)
{
    return a == b || std::abs(a - b) <= 1e-11 * std::fmax(std::abs(a), std::abs(b));
}

} // namespace NumberFormat
