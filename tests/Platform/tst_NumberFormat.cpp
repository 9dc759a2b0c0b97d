/*
 * Checks number formatting and parsing against fixed tables: one group of tests compares
 * console-style figures with the C library's printf, the other checks the texts and readings of
 * entry fields under named locales. Each test slot is paired with a slot of the same name plus
 * "_data" that fills a table; Qt Test runs the test once per row, and QFETCH pulls the row's
 * values out by column name. The printf oracle depends on the C numeric locale, which is set once
 * before the first test. The locale tests build a QLocale from the row's name, so their results do
 * not follow the machine's settings.
 */
#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"

#include <QtTest>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Serves only as an input. The expected side is a text or an empty optional, so no comparison here
// relies on a NaN being equal to itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

QString cPrintf(double value, int decimals)
{
    // The longest "%f" text of a double has a sign, 309 integer digits, a point, the decimals and
    // the closing NUL, which is 312 characters plus the decimals. 512 leaves room to spare, so
    // snprintf does not cut the reference text. The count of decimals must not be negative.
    std::vector<char> buffer(512 + size_t(decimals));
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return QString::fromLatin1(buffer.data());
}

// printf's "%.6g": for magnitudes of 1e15 and more, the compact form.
QString cPrintfCompact(double value)
{
    // Six significant digits keep the text short whatever the magnitude: "-1.79769e+308" takes 13
    // characters, far below 64.
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.6g", value);
    return QString::fromLatin1(buffer.data());
}

} // namespace

class tst_NumberFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fixedAgreesWithCPrintf_data();
    void fixedAgreesWithCPrintf();
    void hugeMagnitudesAreCompact_data();
    void hugeMagnitudesAreCompact();
    void printfFormat_data();
    void printfFormat();
    void negativeZeroReadsAsZero_data();
    void negativeZeroReadsAsZero();
    void parseStrict_data();
    void parseStrict();
    void toIntegerInRange_data();
    void toIntegerInRange();
    void localeEntryReading_data();
    void localeEntryReading();
    void localeEntryText_data();
    void localeEntryText();
    void localeWholeNumberReading_data();
    void localeWholeNumberReading();
    void localeEntryRefusals_data();
    void localeEntryRefusals();
    void localeEntryDecimalsBeyondTheShown_data();
    void localeEntryDecimalsBeyondTheShown();
    void localeEntryDecimalsRefusal_data();
    void localeEntryDecimalsRefusal();
    void localeFixedText();
};

// Qt Test calls this once, before the first test and after the application object exists. The
// order matters because on Unix QCoreApplication adopts the environment's locale, under which
// snprintf might write a decimal comma.
void tst_NumberFormat::initTestCase()
{
    // The oracle is the C library's printf with its '.' separator.
    std::setlocale(LC_NUMERIC, "C");
}

// The C library's printf is the reference: both round the exact binary value, ties to even.
void tst_NumberFormat::fixedAgreesWithCPrintf_data()
{
    // The column names and types must match the QFETCH lines of the paired test; Qt Test finds a
    // mismatch only when it runs.
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");

    // 0.125 is exact in binary and lies halfway between 0.12 and 0.13, so ties to even gives
    // "0.12".
    QTest::newRow("tie 0.125 at two decimals") << 0.125 << 2;
    // The nearest double to 2.675 is slightly smaller, so the text is "2.67". Rounding the decimal
    // spelling instead would give "2.68".
    QTest::newRow("2.675 just below the tie") << 2.675 << 2;
    // Together with the next row this tells ties to even from ties away from zero: 2.5 gives "2"
    // and 3.5 gives "4".
    QTest::newRow("tie 2.5 at no decimals") << 2.5 << 0;
    QTest::newRow("tie 3.5 at no decimals") << 3.5 << 0;
    // Seventeen decimals reach into the digits of the stored binary value: the text ends in 31,
    // "0.33333333333333331", not in a run of threes.
    QTest::newRow("one third at seventeen decimals") << 1.0 / 3.0 << 17;
    QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << 20;
    // Doubles of this size are 1/64 apart. The stored fraction is .671875, so three decimals read
    // .672 and not the .678 written here.
    QTest::newRow("negative large") << -123456789012345.678 << 3;
    // Just below 1e15 doubles are 0.125 apart, so this is the last double before the limit. It
    // must still come out in fixed point, with "999999999999999.875" as its text.
    QTest::newRow("largest below the compact form") << 999999999999999.875 << 3;
}

void tst_NumberFormat::fixedAgreesWithCPrintf()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    // A row belongs here only if fixed() follows plain "%.*f" for it. Values of 1e15 and more, and
    // negatives that round to zero, are written differently and have their own tests below.
    QCOMPARE(NumberFormat::fixed(value, decimals), cPrintf(value, decimals));
}

// Past what a double holds exactly and a field can show, fixed point would write up to 309
// digits: fixed() and the "f" and "d" conversions give printf's "%.6g" instead, whatever the
// decimals asked for.
void tst_NumberFormat::hugeMagnitudesAreCompact_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("a reply's largest double") << largest << 2 << QStringLiteral("1.79769e+308");
    QTest::newRow("its negative") << -largest << 2 << QStringLiteral("-1.79769e+308");
    // The precision asked for must have no effect here: 120 decimals give the same text as 2.
    QTest::newRow("largest double with many decimals")
        << largest << 120 << QStringLiteral("1.79769e+308");
    // "%g" drops zeros at the end of the mantissa, hence "1e+308" and not "1.00000e+308".
    QTest::newRow("1e308 with a hundred decimals") << 1e308 << 100 << QStringLiteral("1e+308");
    // The limit itself already takes the compact form, while the double just below it, tested
    // above, does not.
    QTest::newRow("exactly 1e15") << 1e15 << 2 << QStringLiteral("1e+15");
    QTest::newRow("1e21, no decimals") << 1e21 << 0 << QStringLiteral("1e+21");
    QTest::newRow("six digits kept, rounded") << 1.2345678e20 << 4 << QStringLiteral("1.23457e+20");
}

void tst_NumberFormat::hugeMagnitudesAreCompact()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // Checking the table first separates the two causes of a failure: if this line fails, the
    // expected text is wrong, not NumberFormat.
    QCOMPARE(cPrintfCompact(value), expected); // the oracle agrees with the table
    QCOMPARE(NumberFormat::fixed(value, decimals), expected);
    // arg() replaces the "%1" inside "%.%1f", so 2 decimals make the template "%.2f" and 120 make
    // "%.120f".
    QCOMPARE(NumberFormat::printfFormat(QStringLiteral("%.%1f").arg(decimals), value), expected);
    QCOMPARE(NumberFormat::printfFormat(u"%d", value), expected);
    // Flags and surrounding text still apply around the compact form. 1e15 gives "$+1e+15%"; a
    // negative value brings its own minus inside the expected text, so no plus is added for it.
    QCOMPARE(NumberFormat::printfFormat(u"$%+.2f%%", value),
             QStringLiteral("$") + (value > 0 ? QStringLiteral("+") : QString()) + expected + u'%');
}

void tst_NumberFormat::printfFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Expected texts are C printf's for the same template (checked with Python's "%" operator).
    QTest::newRow("two decimals tie") << QStringLiteral("%.2f") << 0.125 << QStringLiteral("0.12");
    QTest::newRow("text around, no decimals")
        << QStringLiteral("$%.0f") << 2.5 << QStringLiteral("$2");
    QTest::newRow("plus flag and percent sign")
        << QStringLiteral("%+.1f%%") << 12.34 << QStringLiteral("+12.3%");
    // -0.06 rounds to -0.1, which is not zero, so the minus stays and the plus flag has no effect.
    QTest::newRow("plus flag on a small negative")
        << QStringLiteral("%+.1f%%") << -0.06 << QStringLiteral("-0.1%");
    QTest::newRow("width pads with blanks")
        << QStringLiteral("%5.1f") << 3.14159 << QStringLiteral("  3.1");
    // The width counts the sign: "-3.1" has four characters, so a width of 5 adds one zero, and it
    // goes between the sign and the digits.
    QTest::newRow("zero padding after the sign")
        << QStringLiteral("%05.1f") << -3.14159 << QStringLiteral("-03.1");
    QTest::newRow("space flag") << QStringLiteral("% .2f") << 1.0 << QStringLiteral(" 1.00");
    QTest::newRow("default precision") << QStringLiteral("%f") << 1.5 << QStringLiteral("1.500000");
    QTest::newRow("scientific") << QStringLiteral("%e") << 12345.678
                                << QStringLiteral("1.234568e+04");
    // 15000 is exactly 1.5e4, a tie between 1e+04 and 2e+04; the even digit wins.
    QTest::newRow("scientific no decimals")
        << QStringLiteral("%.0e") << 15000.0 << QStringLiteral("2e+04");
    // For "g" the precision counts significant digits, not decimals, so three digits give
    // 0.000123. A decimal exponent of -4 is the lowest that stays in plain notation; the next row,
    // at -5, switches to an exponent.
    QTest::newRow("general small")
        << QStringLiteral("%.3g") << 0.00012345 << QStringLiteral("0.000123");
    QTest::newRow("general exponent") << QStringLiteral("%g") << 1e-5 << QStringLiteral("1e-05");
    // "%g" has a default precision of 6 and changes to an exponent once the decimal exponent
    // reaches it: 1e6 has exponent 6 and changes, while 100000 in the next row has exponent 5 and
    // stays plain.
    QTest::newRow("general large") << QStringLiteral("%g") << 1e6 << QStringLiteral("1e+06");
    QTest::newRow("general plain") << QStringLiteral("%g") << 100000.0 << QStringLiteral("100000");
    // "%d" takes the double as it is and rounds it: 2.6 gives 3, where a conversion to an integer
    // first would give 2.
    QTest::newRow("integer rounds to nearest")
        << QStringLiteral("%d days") << 2.6 << QStringLiteral("3 days");
    QTest::newRow("not a number") << QStringLiteral("%.2f") << notANumber << QStringLiteral("nan");
    QTest::newRow("negative infinity")
        << QStringLiteral("%.2f") << -infinity << QStringLiteral("-inf");
    // Zeros in front of "inf" would look like digits, so the width of 6 is filled with two blanks
    // before the four characters of "-inf".
    QTest::newRow("zero flag does not pad infinity")
        << QStringLiteral("%06.1f") << -infinity << QStringLiteral("  -inf");
    // With no conversion in the template the value goes unused, and the doubled percent sign still
    // becomes a single one.
    QTest::newRow("only a percent sign")
        << QStringLiteral("100%%") << 1.0 << QStringLiteral("100%");
    QTest::newRow("unknown conversion kept")
        << QStringLiteral("%s!") << 1.0 << QStringLiteral("%s!");
    QTest::newRow("lone percent at the end kept")
        << QStringLiteral("5%") << 1.0 << QStringLiteral("5%");
    // Widths and precisions that would overflow or fill memory are no conversion.
    QTest::newRow("ten-digit width kept")
        << QStringLiteral("%9999999999f") << 1.0 << QStringLiteral("%9999999999f");
    // This width does fit an int, so an overflow check alone would accept it and pad the text to
    // nearly a billion characters.
    QTest::newRow("nine-digit width kept")
        << QStringLiteral("%999999999d") << 1.0 << QStringLiteral("%999999999d");
    // 4294967297 is 2^32 + 1. Wrapped to 32 bits it would become a precision of 1 and give "1.0",
    // so the template must come back unchanged.
    QTest::newRow("ten-digit precision kept")
        << QStringLiteral("%.4294967297f") << 1.0 << QStringLiteral("%.4294967297f");
    // The exact decimal expansion of a double needs at most 1074 decimals, so a precision of 1100
    // must still be honoured. The 5 and 1099 zeros make up the 1100 decimals.
    QTest::newRow("precision of an exact expansion")
        << QStringLiteral("%.1100f") << 0.5 << QStringLiteral("0.5") + QString(1099, u'0');
    // U+FF15 is a digit to Unicode-aware tests such as QChar::isDigit, but a width is made of
    // ASCII digits only.
    QTest::newRow("fullwidth digit is no width")
        << QStringLiteral("%\uFF15f") << 1.0 << QStringLiteral("%\uFF15f");
}

void tst_NumberFormat::printfFormat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat::printfFormat(format, value), expected);
}

// The one departure from printf: a value that rounds to zero where it is shown reads as an
// unsigned zero, so no figure of the console shows "-0.00" (printf's text) or "+0.00".
void tst_NumberFormat::negativeZeroReadsAsZero_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative zero") << QStringLiteral("%.2f") << -0.0 << QStringLiteral("0.00");
    QTest::newRow("tiny negative") << QStringLiteral("%.2f") << -0.001 << QStringLiteral("0.00");
    // The value is 0.4 of a unit in the fourth decimal, so it rounds to zero there. At five
    // decimals it would not.
    QTest::newRow("tiny negative at four decimals")
        << QStringLiteral("%.4f") << -0.00004 << QStringLiteral("0.0000");
    QTest::newRow("plus flag on zero")
        << QStringLiteral("%+.2f%%") << 0.0 << QStringLiteral("0.00%");
    QTest::newRow("plus flag on a small positive")
        << QStringLiteral("%+.1f pts") << 0.04 << QStringLiteral("0.0 pts");
    QTest::newRow("plus flag on a small negative")
        << QStringLiteral("%+.1f%%") << -0.04 << QStringLiteral("0.0%");
    // Only a plus or minus is dropped at zero. The blank of the space flag stays, so the figure
    // keeps the width of its neighbours.
    QTest::newRow("space flag keeps its blank")
        << QStringLiteral("% .1f") << -0.04 << QStringLiteral(" 0.0");
    // The sign has to go before the padding is worked out: "0.0" is filled to five characters with
    // two zeros. Padding the signed text first would leave "-00.0", one digit short once the minus
    // is removed.
    QTest::newRow("zero padding without a sign")
        << QStringLiteral("%05.1f") << -0.04 << QStringLiteral("000.0");
    QTest::newRow("integer of a small negative")
        << QStringLiteral("%+d") << -0.4 << QStringLiteral("0");
    QTest::newRow("scientific negative zero")
        << QStringLiteral("%.1e") << -0.0 << QStringLiteral("0.0e+00");
    QTest::newRow("general negative zero") << QStringLiteral("%g") << -0.0 << QStringLiteral("0");
    // What does not round to zero keeps its sign.
    QTest::newRow("half a unit of the last place")
        << QStringLiteral("%+.1f") << -0.06 << QStringLiteral("-0.1");
    // The scientific form keeps its significant digits however small the value is, so this does
    // not round to zero where it is shown and the minus stays.
    QTest::newRow("a tiny value in scientific form")
        << QStringLiteral("%.2e") << -1e-300 << QStringLiteral("-1.00e-300");
}

void tst_NumberFormat::negativeZeroReadsAsZero()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat::printfFormat(format, value), expected);
    // fixed() takes only a value and a count of decimals, so it can be held to the same text just
    // for the templates without flags, width or surrounding text.
    if (format == u"%.2f" || format == u"%.4f")
        QCOMPARE(NumberFormat::fixed(value, format == u"%.2f" ? 2 : 4), expected);
}

void tst_NumberFormat::parseStrict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    // An empty optional differs from one holding 0.0, so a refused text cannot pass for a parsed
    // zero.
    const std::optional<double> absent;
    QTest::newRow("plain decimal") << QStringLiteral("3.5") << std::optional<double>(3.5);
    QTest::newRow("surrounding blanks") << QStringLiteral(" 3.5 ") << std::optional<double>(3.5);
    QTest::newRow("tab and line break") << QStringLiteral("\t3.5\n") << std::optional<double>(3.5);
    QTest::newRow("leading plus") << QStringLiteral("+2") << std::optional<double>(2.0);
    QTest::newRow("leading minus") << QStringLiteral("-2.25") << std::optional<double>(-2.25);
    QTest::newRow("exponent") << QStringLiteral("1e3") << std::optional<double>(1000.0);
    QTest::newRow("negative exponent") << QStringLiteral("25E-2") << std::optional<double>(0.25);
    QTest::newRow("no integer digits") << QStringLiteral(".5") << std::optional<double>(0.5);
    QTest::newRow("nan") << QStringLiteral("nan") << absent;
    QTest::newRow("NaN") << QStringLiteral("NaN") << absent;
    QTest::newRow("inf") << QStringLiteral("inf") << absent;
    QTest::newRow("negative infinity word") << QStringLiteral("-infinity") << absent;
    // The comma is refused both as a decimal sign and, in the next row, as a grouping mark:
    // parseStrict takes no locale and knows the point alone.
    QTest::newRow("comma decimal") << QStringLiteral("1,5") << absent;
    QTest::newRow("grouping") << QStringLiteral("1,234.5") << absent;
    QTest::newRow("trailing junk") << QStringLiteral("12abc") << absent;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << absent;
    // strtod would read this as 16; here only decimal notation counts.
    QTest::newRow("hexadecimal") << QStringLiteral("0x10") << absent;
    QTest::newRow("dangling exponent") << QStringLiteral("1e") << absent;
    QTest::newRow("sign alone") << QStringLiteral("+") << absent;
    QTest::newRow("two signs") << QStringLiteral("+-2") << absent;
    QTest::newRow("double minus") << QStringLiteral("--2") << absent;
    QTest::newRow("blank inside") << QStringLiteral("1 000") << absent;
    QTest::newRow("empty") << QString() << absent;
    QTest::newRow("only blanks") << QStringLiteral("   ") << absent;
    // Well-formed, but beyond the largest double of about 1.8e308. It is refused rather than
    // returned as infinity.
    QTest::newRow("overflows a double") << QStringLiteral("1e400") << absent;
    QTest::newRow("negative overflow") << QStringLiteral("-1e400") << absent;
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0663") << absent;
    // The escape takes exactly four hexadecimal digits, so this text is U+2212 followed by the
    // digit 2. Only the ASCII hyphen counts as a minus.
    QTest::newRow("minus sign U+2212") << QStringLiteral("\u22122") << absent;
}

void tst_NumberFormat::parseStrict()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(NumberFormat::parseStrict(text), expected);
}

void tst_NumberFormat::toIntegerInRange_data()
{
    QTest::addColumn<double>("value");
    // The bounds in the rows carry the LL suffix because Qt Test checks each value against the
    // column's type at run time; a plain int would not match qlonglong.
    QTest::addColumn<qlonglong>("minimum");
    QTest::addColumn<qlonglong>("maximum");
    QTest::addColumn<std::optional<long long>>("expected");

    const std::optional<long long> absent;
    QTest::newRow("integral inside") << 30.0 << 0LL << 3650LL << std::optional<long long>(30);
    // The fraction is cut off, not rounded as in the "%d" conversion. The next row shows the
    // direction: -2.9 gives -2, where rounding down would give -3.
    QTest::newRow("fraction truncates toward zero")
        << 2.9 << 0LL << 10LL << std::optional<long long>(2);
    QTest::newRow("negative fraction") << -2.9 << -10LL << 10LL << std::optional<long long>(-2);
    QTest::newRow("on the bounds") << 10.0 << 0LL << 10LL << std::optional<long long>(10);
    QTest::newRow("above the range") << 11.0 << 0LL << 10LL << absent;
    QTest::newRow("below the range") << -1.0 << 0LL << 10LL << absent;
    // Each ordering comparison with a NaN is false, so a test of the form "below the minimum or
    // above the maximum" would let it through.
    QTest::newRow("not a number") << notANumber << 0LL << 10LL << absent;
    QTest::newRow("infinity") << infinity << 0LL << std::numeric_limits<long long>::max() << absent;
    // Converting a double that long long cannot hold is undefined behaviour in C++, so the range
    // must be settled before the conversion. Even the widest bounds must not let 1e30 reach it.
    QTest::newRow("1e30 with the widest range") << 1e30 << std::numeric_limits<long long>::min()
                                                << std::numeric_limits<long long>::max() << absent;
    QTest::newRow("-1e30 with the widest range") << -1e30 << std::numeric_limits<long long>::min()
                                                 << std::numeric_limits<long long>::max() << absent;
}

void tst_NumberFormat::toIntegerInRange()
{
    QFETCH(double, value);
    QFETCH(qlonglong, minimum);
    QFETCH(qlonglong, maximum);
    QFETCH(std::optional<long long>, expected);
    QCOMPARE(NumberFormat::toIntegerInRange(value, minimum, maximum), expected);
}

void tst_NumberFormat::localeEntryReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("read");
    const auto none = std::optional<double>();

    // Qt Test turns a plain literal into a QString for a QString column, and std::optional(5.5)
    // deduces the optional of double that the column needs.
    QTest::newRow("de_DE decimal comma") << "de_DE"
                                         << "5,5" << std::optional(5.5);
    QTest::newRow("en_US decimal point") << "en_US"
                                         << "5.5" << std::optional(5.5);
    QTest::newRow("en_US comma is no decimal") << "en_US"
                                               << "5,5" << none;
    // In German the point groups thousands. Skipping it would turn 5.5 into 55, so the text is
    // refused instead.
    QTest::newRow("de_DE point is no decimal") << "de_DE"
                                               << "5.5" << none;
    QTest::newRow("de_DE grouping refused") << "de_DE"
                                            << "1.234,5" << none;
    QTest::newRow("en_US grouping refused") << "en_US"
                                            << "1,234.5" << none;
    QTest::newRow("de_DE negative") << "de_DE"
                                    << "-3,25" << std::optional(-3.25);
    QTest::newRow("white space around") << "en_US"
                                        << "  142  " << std::optional(142.0);
    // A user writes digits, the separator and a sign: an exponent would show as a number the
    // user never typed.
    QTest::newRow("exponent refused") << "en_US"
                                      << "1e3" << none;
    QTest::newRow("exponent with a comma refused") << "de_DE"
                                                   << "1,5E3" << none;
    QTest::newRow("plus sign") << "en_US"
                               << "+2.5" << std::optional(2.5);
    QTest::newRow("sign after the digits refused") << "en_US"
                                                   << "2.5-" << none;
    // 400 nines are digits throughout, so a check of the characters passes them; the size of the
    // number is what refuses this text.
    QTest::newRow("beyond a double") << "en_US" << QString(400, u'9') << none;
    QTest::newRow("nan") << "en_US"
                         << "nan" << none;
    QTest::newRow("inf") << "de_DE"
                         << "inf" << none;
    QTest::newRow("trailing junk") << "en_US"
                                   << "12abc" << none;
    QTest::newRow("two separators") << "de_DE"
                                    << "1,2,3" << none;
    QTest::newRow("empty") << "de_DE"
                           << "" << none;
    QTest::newRow("fr_FR decimal comma") << "fr_FR"
                                         << "5,5" << std::optional(5.5);
    QTest::newRow("fr_FR narrow no-break space grouping refused") << "fr_FR"
                                                                  << "1\u202f234,5" << none;
}

void tst_NumberFormat::localeEntryReading()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, read);
    // QCOMPARE on the optionals checks both whether the text was accepted and which value was
    // read.
    QCOMPARE(LocaleNumberEntry::parse(typed, QLocale(locale)), read);
}

void tst_NumberFormat::localeEntryText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // The decimals are an upper limit: 4.5 in a field of three decimals shows "4,5", not "4,500".
    QTest::newRow("de_DE comma") << "de_DE" << 4.5 << 3 << "4,5";
    QTest::newRow("en_US point") << "en_US" << 147.68 << 3 << "147.68";
    QTest::newRow("three decimals at most") << "de_DE" << 4.12345 << 3 << "4,123";
    // 0.0625 is exact in binary and a tie at the third decimal, so it goes to the even 0.062.
    QTest::newRow("printf rounds the binary value") << "en_US" << 0.0625 << 3 << "0.062";
    QTest::newRow("whole number") << "de_DE" << 142.0 << 3 << "142";
    // Grouping marks are left out because parse() refuses them; a field showing "1.234.567,25"
    // could not read its own text.
    QTest::newRow("no grouping") << "de_DE" << 1234567.25 << 3 << "1234567,25";
    QTest::newRow("negative") << "de_DE" << -5.0 << 3 << "-5";
    // Rounding gives a zero with a minus; both the sign and the zeros after the point are dropped.
    QTest::newRow("tiny negative shows 0") << "en_US" << -0.0001 << 3 << "0";
    QTest::newRow("integer field") << "de_DE" << 30.6 << 0 << "31";
    QTest::newRow("not a number") << "en_US" << std::nan("") << 3 << "";
    // Digits a field reads back, never the compact "1e+20" of the console's figures.
    QTest::newRow("huge, in digits") << "en_US" << 1e20 << 3 << "100000000000000000000";
    // At this size doubles are 0.25 apart, so the fraction is held exactly. The value lies above
    // 1e15, where NumberFormat::fixed() would already give the compact form.
    QTest::newRow("huge, with its fraction")
        << "de_DE" << 1500000000000000.25 << 3 << "1500000000000000,25";
}

// A field shows what it can read back.
void tst_NumberFormat::localeEntryText()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    const QString shown = LocaleNumberEntry::text(value, decimals, QLocale(locale));
    QCOMPARE(shown, text);
    // Only the presence of a value is checked, not its equality: rounding may have changed it, as
    // when 4.12345 is shown as "4,123". The empty text of a NaN is left out because parse()
    // refuses an empty text.
    if (!shown.isEmpty())
        QCOMPARE(LocaleNumberEntry::parse(shown, QLocale(locale)).has_value(), true);
}

// A whole-number field reads a decimal without a fraction; anything else is refused.
void tst_NumberFormat::localeWholeNumberReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("read");
    const auto none = std::optional<double>();

    QTest::newRow("digits") << "de_DE"
                            << "45" << std::optional(45.0);
    // The fraction is judged by its value, not by the presence of a separator, so "45,0" reads as
    // 45 while "45,5" is refused.
    QTest::newRow("zero fraction") << "de_DE"
                                   << "45,0" << std::optional(45.0);
    QTest::newRow("fraction") << "de_DE"
                              << "45,5" << none;
    QTest::newRow("en_US fraction") << "en_US"
                                    << "0.5" << none;
    // Neither 1 nor 1000 is returned: the point is not the German decimal sign, and grouping is
    // not accepted.
    QTest::newRow("de_DE point grouping") << "de_DE"
                                          << "1.000" << none;
    QTest::newRow("negative") << "fr_FR"
                              << "-2" << std::optional(-2.0);
    QTest::newRow("exponent refused") << "en_US"
                                      << "1e3" << none;
}

void tst_NumberFormat::localeWholeNumberReading()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, read);
    QCOMPARE(LocaleNumberEntry::parseWhole(typed, QLocale(locale)), read);
}

// Every refusal gives the locale's own way to write the number, and a field that reads an
// empty text as a fallback says which.
void tst_NumberFormat::localeEntryRefusals_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("whole");
    // An empty optional selects the refusal without a fallback, whose message ends with "The value
    // stays."; a filled one selects the message that names the fallback instead.
    QTest::addColumn<std::optional<double>>("fallback");
    QTest::addColumn<QString>("message");

    QTest::newRow("en_US decimal") << "en_US" << false << std::optional<double>()
                                   << "Not a number (write it as 142.5). The value stays.";
    // Under a decimal comma "1.000" or "1 000" reads as a thousand to whoever types it.
    QTest::newRow("de_DE decimal")
        << "de_DE" << false << std::optional<double>()
        << "Not a number (write it as 142,5, without thousands separators). The value stays.";
    QTest::newRow("fr_FR decimal")
        << "fr_FR" << false << std::optional<double>()
        << "Not a number (write it as 142,5, without thousands separators). The value stays.";
    QTest::newRow("fr_FR whole")
        << "fr_FR" << true << std::optional<double>()
        << "Not a whole number (write it as 30, without thousands separators). The value stays.";
    // The fallback is written in the locale too: 0.5 appears as "0,5".
    QTest::newRow("de_DE decimal with a fallback")
        << "de_DE" << false << std::optional(0.5)
        << "Not a number (write it as 142,5, without thousands separators, or leave it empty for "
           "0,5).";
    QTest::newRow("en_US whole with a fallback")
        << "en_US" << true << std::optional(1.0)
        << "Not a whole number (write it as 30, or leave it empty for 1).";
}

void tst_NumberFormat::localeEntryRefusals()
{
    QFETCH(QString, locale);
    QFETCH(bool, whole);
    QFETCH(std::optional<double>, fallback);
    QFETCH(QString, message);
    const auto kind = whole ? LocaleNumberEntry::Kind::whole : LocaleNumberEntry::Kind::decimal;
    // The fallback is dereferenced only in the branch where it holds a value; the other branch
    // calls the overload without one.
    QCOMPARE(fallback ? LocaleNumberEntry::refusal(kind, *fallback, QLocale(locale))
                      : LocaleNumberEntry::refusal(kind, QLocale(locale)),
             message);
}

// A number typed with more decimals than its field shows would be held behind a rounded text:
// the decimals are counted as typed, in the locale's own digits, zeros at the end aside.
void tst_NumberFormat::localeEntryDecimalsBeyondTheShown_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("beyond");

    QTest::newRow("de_DE as many as shown") << "de_DE"
                                            << "142,555" << 3 << false;
    QTest::newRow("de_DE one more") << "de_DE"
                                    << "142,5555" << 3 << true;
    QTest::newRow("en_US one more, negative") << "en_US"
                                              << "-0.12345" << 4 << true;
    // Dropping the zeros at the end leaves "142,5", one decimal, so nothing typed would be hidden
    // by a field showing three.
    QTest::newRow("fr_FR zeros at the end") << "fr_FR"
                                            << "142,50000" << 3 << false;
    // Only zeros at the end are dropped. Those before the last 1 count, which makes four decimals
    // against three shown.
    QTest::newRow("en_US a last digit after zeros") << "en_US"
                                                    << "142.0001" << 3 << true;
    // Without a separator there are no decimals, however many digits follow one another.
    QTest::newRow("de_DE no separator") << "de_DE"
                                        << "1425555" << 3 << false;
    QTest::newRow("en_US a separator and nothing after") << "en_US"
                                                         << "142." << 3 << false;
    QTest::newRow("en_US white space around") << "en_US"
                                              << "  4.123  " << 3 << false;
    QTest::newRow("de_DE a whole field, a fraction of zeros") << "de_DE"
                                                              << "45,00" << 0 << false;
    // Arabic-Indic digits with the Arabic decimal separator: four decimals, the last a zero.
    QTest::newRow("ar_EG digits of the locale")
        << "ar_EG" << QStringLiteral("\u0661\u0664\u0662\u066b\u0665\u0665\u0665\u0660") << 3
        << false;
    // The last digit is now U+0665, a five, where the row above ends in U+0660, the locale's zero.
    // Looking for an ASCII '0' alone would count four decimals in both rows and miss the
    // difference.
    QTest::newRow("ar_EG one more in digits of the locale")
        << "ar_EG" << QStringLiteral("\u0661\u0664\u0662\u066b\u0665\u0665\u0665\u0665") << 3
        << true;
}

void tst_NumberFormat::localeEntryDecimalsBeyondTheShown()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(bool, beyond);
    // The count of decimals is tested only for texts the field would accept. QVERIFY2 leaves the
    // test when parsing fails and prints the typed text.
    QVERIFY2(LocaleNumberEntry::parse(typed, QLocale(locale)).has_value(), qPrintable(typed));
    QCOMPARE(LocaleNumberEntry::hasMoreDecimalsThan(typed, shown, QLocale(locale)), beyond);
}

void tst_NumberFormat::localeEntryDecimalsRefusal_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("de_DE three, the modeler's")
        << "de_DE" << 3 << "At most 3 decimals (write it as 142,125). The value stays.";
    // The sample number has three decimals of its own and is not padded to the four allowed.
    QTest::newRow("en_US four, the comparative form's")
        << "en_US" << 4 << "At most 4 decimals (write it as 142.125). The value stays.";
    // With one decimal allowed the sample shrinks to 142,1, so the message follows its own rule,
    // and "decimal" turns singular.
    QTest::newRow("fr_FR one") << "fr_FR" << 1
                               << "At most 1 decimal (write it as 142,1). The value stays.";
}

void tst_NumberFormat::localeEntryDecimalsRefusal()
{
    QFETCH(QString, locale);
    QFETCH(int, shown);
    QFETCH(QString, message);
    QCOMPARE(LocaleNumberEntry::decimalsRefusal(shown, QLocale(locale)), message);
}

void tst_NumberFormat::localeFixedText()
{
    // Unlike text(), which would show "100", fixedText() keeps the zeros up to the requested
    // count.
    QCOMPARE(LocaleNumberEntry::fixedText(100, 2, QLocale(QStringLiteral("de_DE"))),
             QStringLiteral("100,00"));
    QCOMPARE(LocaleNumberEntry::fixedText(30, 1, QLocale(QStringLiteral("fr_FR"))),
             QStringLiteral("30,0"));
    // -0.001 rounds to zero at two decimals, so the minus is dropped here as well.
    QCOMPARE(LocaleNumberEntry::fixedText(-0.001, 2, QLocale(QStringLiteral("en_US"))),
             QStringLiteral("0.00"));
    // No locale is passed, which does no harm to the comparison: the expected text is empty and
    // holds no separator that could vary.
    QCOMPARE(LocaleNumberEntry::fixedText(std::nan(""), 2), QString());
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_NumberFormat)
#include "tst_NumberFormat.moc"
