/*
 * Checks the text that ConsoleFormatters produces for money and signed numbers, including
 * rounding, sign placement, very large values and the placeholder for values that have no number
 * to show. The table-driven tests pair a data slot, which fills rows of inputs and expected text,
 * with a slot of the same base name that Qt Test runs once per row. The last test has no table: it
 * changes the process-wide Qt and C locales to German, checks that the change took effect, and
 * then expects both ConsoleFormatters and NumberFormat to keep using a full stop. Because that
 * state is shared by the whole process, the test puts it back on every way out.
 */
#include "Platform/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The expected sign is U+2212, not the ASCII hyphen that printf writes, so output with a plain "-"
// fails the comparison.
const QString minus = QStringLiteral("\u2212");
const QString emDash = QStringLiteral("\u2014");

// C printf's own text for the same conversion, under whatever C locale is in force.
QString cPrintf(double value, int decimals)
{
    // Room for 63 characters and the terminator; snprintf cuts longer text short, so a value near
    // 1e308 would not fit with "%.*f".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return QString::fromLatin1(buffer);
}

} // namespace

// Expected texts are C printf's ("%.<decimals>f", checked with Python's "%" operator, which rounds
// the same way): the exact binary value of the double is rounded, ties to even. The sign comes
// from the value before rounding, as U+2212 for negatives.
class tst_ConsoleFormatters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: a slot ending in _data supplies the rows for the slot
    // without that suffix, so the two must be renamed together.
    void currency_data();
    void currency();
    void signedNumber_data();
    void signedNumber();
    void valuesThatCannotBeShown_data();
    void valuesThatCannotBeShown();
    void fullStopUnderACommaDecimalLocale();
};

void tst_ConsoleFormatters::currency_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("expected");

    // The isSigned flag only decides whether a positive amount gets a "+". A negative one carries
    // its minus either way, and the sign stands before the dollar sign.
    QTest::newRow("thousands without grouping")
        << 1234.5 << 2 << false << QStringLiteral("$1234.50");
    QTest::newRow("thousands signed") << 1234.5 << 2 << true << QStringLiteral("+$1234.50");
    QTest::newRow("negative unsigned") << -0.75 << 2 << false << minus + QStringLiteral("$0.75");
    QTest::newRow("negative signed") << -0.75 << 2 << true << minus + QStringLiteral("$0.75");
    // 0.125 and 0.375 are exact in binary, so they are true ties: 0.125 lies midway between 0.12
    // and 0.13 and goes to the even 2, while 0.375 goes up to the even 8.
    QTest::newRow("tie at two decimals goes to even")
        << 0.125 << 2 << false << QStringLiteral("$0.12");
    QTest::newRow("tie at two decimals goes up to even")
        << 0.375 << 2 << false << QStringLiteral("$0.38");
    // The nearest double to 2.675 is about 2.67499999999999982, so correct rounding gives 2.67;
    // scaling by 100 first could lose that difference and give 2.68.
    QTest::newRow("2.675 is below the tie in binary")
        << 2.675 << 2 << false << QStringLiteral("$2.67");
    QTest::newRow("1.005 is below the tie in binary")
        << 1.005 << 2 << false << QStringLiteral("$1.00");
    QTest::newRow("negative tie") << -0.125 << 2 << false << minus + QStringLiteral("$0.12");
    QTest::newRow("zero signed has no sign") << 0.0 << 2 << true << QStringLiteral("$0.00");
    QTest::newRow("negative zero has no sign") << -0.0 << 2 << true << QStringLiteral("$0.00");
    // A value that rounds to zero at the decimals shown reads as zero does, without a sign.
    QTest::newRow("tiny negative reads as zero") << -0.001 << 2 << false << QStringLiteral("$0.00");
    QTest::newRow("tiny negative signed reads as zero")
        << -0.004 << 2 << true << QStringLiteral("$0.00");
    QTest::newRow("tiny positive signed reads as zero")
        << 0.001 << 2 << true << QStringLiteral("$0.00");
    // Just past half a cent, so it rounds to 0.01 rather than to zero and keeps its minus, unlike
    // the -0.004 row.
    QTest::newRow("smallest negative cent")
        << -0.005001 << 2 << true << minus + QStringLiteral("$0.01");
    QTest::newRow("tiny positive unsigned") << 0.001 << 2 << false << QStringLiteral("$0.00");
    // The double nearest 0.0005 is slightly above it, so this is no tie and rounds up to 0.001;
    // 0.00005 at four decimals behaves the same way.
    QTest::newRow("three decimals") << 0.0005 << 3 << false << QStringLiteral("$0.001");
    QTest::newRow("four decimals") << 0.00005 << 4 << true << QStringLiteral("+$0.0001");
    // Fixed notation would give 22 digits before the point here and 309 for the largest double.
    // The expected text uses an exponent instead and ignores the requested two decimals.
    QTest::newRow("1e21 is written compactly") << 1e21 << 2 << false << QStringLiteral("$1e+21");
    QTest::newRow("a reply's largest double")
        << std::numeric_limits<double>::max() << 2 << true << QStringLiteral("+$1.79769e+308");
    QTest::newRow("its negative") << -std::numeric_limits<double>::max() << 2 << false
                                  << minus + QStringLiteral("$1.79769e+308");
}

void tst_ConsoleFormatters::currency()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, isSigned);
    QFETCH(QString, expected);
    QCOMPARE(ConsoleFormatters::currency(value, decimals, isSigned), expected);
}

void tst_ConsoleFormatters::signedNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("positive always signed") << 0.1234 << 3 << QStringLiteral("+0.123");
    QTest::newRow("negative one decimal") << -2.5 << 1 << minus + QStringLiteral("2.5");
    QTest::newRow("zero") << 0.0 << 2 << QStringLiteral("0.00");
    QTest::newRow("negative zero") << -0.0 << 2 << QStringLiteral("0.00");
    QTest::newRow("tiny negative reads as zero") << -0.001 << 2 << QStringLiteral("0.00");
    // At four decimals the smallest step is 0.0001, and 0.00004 is under half of it, so the digits
    // are all zero and the minus is dropped.
    QTest::newRow("theta below the fourth decimal reads as zero")
        << -0.00004 << 4 << QStringLiteral("0.0000");
    QTest::newRow("tiny positive reads as zero") << 0.004 << 2 << QStringLiteral("0.00");
    QTest::newRow("tie at two decimals") << 0.125 << 2 << QStringLiteral("+0.12");
    QTest::newRow("no grouping") << -1234567.891 << 2 << minus + QStringLiteral("1234567.89");
}

void tst_ConsoleFormatters::signedNumber()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(ConsoleFormatters::signedNumber(value, decimals), expected);
}

void tst_ConsoleFormatters::valuesThatCannotBeShown_data()
{
    // The column holds an optional so that one table covers both a missing value and a present one
    // that is not finite.
    QTest::addColumn<std::optional<double>>("value");

    QTest::newRow("absent") << std::optional<double>();
    QTest::newRow("not a number") << std::optional<double>(
        std::numeric_limits<double>::quiet_NaN());
    // Negating a NaN flips its sign bit, which printf may show as "-nan"; the row makes sure no
    // sign reaches the output.
    QTest::newRow("negative not a number")
        << std::optional<double>(-std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("positive infinity")
        << std::optional<double>(std::numeric_limits<double>::infinity());
    QTest::newRow("negative infinity")
        << std::optional<double>(-std::numeric_limits<double>::infinity());
}

void tst_ConsoleFormatters::valuesThatCannotBeShown()
{
    QFETCH(std::optional<double>, value);
    QCOMPARE(ConsoleFormatters::currency(value, 2, true), emDash);
    QCOMPARE(ConsoleFormatters::currency(value, 2, false), emDash);
    QCOMPARE(ConsoleFormatters::signedNumber(value, 3), emDash);
}

void tst_ConsoleFormatters::fullStopUnderACommaDecimalLocale()
{
    const QLocale savedQtLocale;
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a QByteArray before the locale changes.
    const QByteArray savedCLocale = std::setlocale(LC_ALL, nullptr);
    const QByteArray savedLocPath = qgetenv("LOCPATH");
    // QCOMPARE returns from the function when it fails, so restoring at the end of the body would
    // be skipped; the guard runs on that path too.
    auto restore = qScopeGuard([&] {
        QLocale::setDefault(savedQtLocale);
        std::setlocale(LC_ALL, savedCLocale.constData());
        qputenv("LOCPATH", savedLocPath);
    });

    // From here a default-constructed QLocale is German, so a formatter relying on it would write
    // "1234,50".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(QLocale().toString(1.5, 'f', 2), QStringLiteral("1,50")); // the trap is really set

    // A German C locale makes printf write "1,50". Machines without one get it generated into a
    // private folder, so the C half of the trap is set too wherever glibc's sources are.
    QTemporaryDir generated;
    // An installed locale is tried first; localedef runs only if that fails and the temporary
    // folder could be created.
    bool cLocaleSet = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!cLocaleSet && generated.isValid() &&
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"),
                           generated.filePath(QStringLiteral("de_DE.UTF-8"))}) == 0) {
        // glibc looks in LOCPATH when setlocale loads a locale, so the variable has to be set
        // before the second attempt.
        qputenv("LOCPATH", generated.path().toLocal8Bit());
        cLocaleSet = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Without a German C locale the test still goes on with the Qt half alone, rather than failing
    // or being skipped.
    if (cLocaleSet)
        QCOMPARE(cPrintf(1.5, 2), QStringLiteral("1,50"));
    else
        qInfo("No German C locale on this machine: only Qt's default locale is German here.");

    QCOMPARE(ConsoleFormatters::currency(1234.5, 2, false), QStringLiteral("$1234.50"));
    QCOMPARE(ConsoleFormatters::currency(-0.75, 2, true), minus + QStringLiteral("$0.75"));
    QCOMPARE(ConsoleFormatters::signedNumber(0.1234, 3), QStringLiteral("+0.123"));
    QCOMPARE(NumberFormat::fixed(1234.5, 1), QStringLiteral("1234.5"));
    // The "+" flag forces a sign, 12.34 rounds to 12.3 at one decimal, and "%%" yields a single
    // percent sign.
    QCOMPARE(NumberFormat::printfFormat(u"%+.1f%%", 12.34), QStringLiteral("+12.3%"));
    // Parsing must ignore the locale as well: "1.5" is read as 1.5, while "1,5" gives an empty
    // optional instead of 1.5 or a partial 1.
    QCOMPARE(NumberFormat::parseStrict(u"1.5"), std::optional<double>(1.5));
    QCOMPARE(NumberFormat::parseStrict(u"1,5"), std::optional<double>());
}

QTEST_GUILESS_MAIN(tst_ConsoleFormatters)
#include "tst_ConsoleFormatters.moc"
