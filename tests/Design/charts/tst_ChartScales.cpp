/*
 * Checks the chart axis maths with fixed inputs: tick choice, tick labels, and the mapping between
 * values or categories and pixels. Each check is a pair of slots, where the one ending in _data
 * fills a table and its partner runs once per row, fetching columns by name. The tick checks
 * compare a chosen domain and tick list with hand-worked results, and the label check feeds such
 * ticks to the automatic format. The scale checks map forwards and back again. Much of the table
 * probes the limits of double: NaN, infinities, subnormals, and spans that overflow.
 */
#include "Design/charts/CategoricalScale.h"
#include "Design/charts/ContinuousScale.h"
#include "Design/charts/NiceTicks.h"
#include "Platform/NumberFormat.h"

#include <QTest>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Renders a list as bracketed text for failure messages, since a failed QVERIFY2 shows only the
// string it is given. An empty list gives "[]".
QString describe(const QList<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts.append(NumberFormat::shortest(value));
    return u"["_s + texts.join(u", ") + u"]"_s;
}

} // namespace

// Qt Test runs the private slots in declaration order and treats a slot ending in _data as the
// table for the slot of the same name. Renaming one of a pair without the other therefore cuts the
// test off from its rows.
class tst_ChartScales : public QObject
{
    Q_OBJECT

private slots:
    void linearTicks_data();
    void linearTicks();
    void linearTicksStayFiniteAndOrdered_data();
    void linearTicksStayFiniteAndOrdered();
    void logarithmicTicks_data();
    void logarithmicTicks();
    void automaticLabels_data();
    void automaticLabels();
    void continuousMapping_data();
    void continuousMapping();
    void continuousRoundTrip_data();
    void continuousRoundTrip();
    void categoricalBands_data();
    void categoricalBands();
    void categoryAtPixel_data();
    void categoryAtPixel();
};

void tst_ChartScales::linearTicks_data()
{
    // Column names and types must match the QFETCH lines in the partner slot. The values streamed
    // into a row must have the exact column type and order, which is why doubles are written 0.0
    // and not 0.
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("domainLow");
    QTest::addColumn<double>("domainHigh");
    QTest::addColumn<QList<double>>("values");

    // Expected by hand: the step is 1, 2 or 5 × 10^k nearest span / count, the domain is
    // widened to whole steps.
    QTest::newRow("unit range") << 0.0 << 1.0 << 5 << 0.0 << 1.0
                                << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0};
    // 15.9 / 5 = 3.18, and the nearest step is judged by ratio: 5 / 3.18 = 1.57 beats 3.18 / 2 =
    // 1.59, although 2 is closer by plain difference. Whole steps of 5 then widen -3.7 to -5 and
    // 12.2 to 15.
    QTest::newRow("-3.7 to 12.2 widens to -5 and 15")
        << -3.7 << 12.2 << 5 << -5.0 << 15.0 << QList<double>{-5, 0, 5, 10, 15};
    QTest::newRow("bounds in falling order")
        << 12.2 << -3.7 << 5 << -5.0 << 15.0 << QList<double>{-5, 0, 5, 10, 15};
    // Zero has no size to take half of, so the range becomes -1 to 1. Then 2 / 5 = 0.4 gives a
    // step of 0.5.
    QTest::newRow("zero-width range at zero")
        << 0.0 << 0.0 << 5 << -1.0 << 1.0 << QList<double>{-1, -0.5, 0, 0.5, 1};
    // Half of 5 on each side gives 2.5 to 7.5, so the step is 5 / 5 = 1 and the domain widens to 2
    // and 8.
    QTest::newRow("zero-width range at 5 widens by half its value")
        << 5.0 << 5.0 << 5 << 2.0 << 8.0 << QList<double>{2, 3, 4, 5, 6, 7, 8};
    // The ticks are the doubles nearest the decimals: 0.3, not 3 × 0.1.
    QTest::newRow("decimal steps land on the decimals")
        << 0.1 << 0.3 << 2 << 0.1 << 0.3 << QList<double>{0.1, 0.2, 0.3};
    QTest::newRow("huge magnitude")
        << 0.0 << 1e300 << 5 << 0.0 << 1e300 << QList<double>{0, 2e299, 4e299, 6e299, 8e299, 1e300};
    // The difference of the bounds, 2e308, is beyond the largest double (about 1.8e308), so
    // subtracting before dividing by the count would give infinity instead of a step of 5e307.
    QTest::newRow("span wider than the largest double")
        << -1e308 << 1e308 << 4 << -1e308 << 1e308
        << QList<double>{-1e308, -5e307, 0, 5e307, 1e308};
    QTest::newRow("tiny magnitude") << 1e-12 << 5e-12 << 4 << 1e-12 << 5e-12
                                    << QList<double>{1e-12, 2e-12, 3e-12, 4e-12, 5e-12};
    // The range becomes 10 to 10, which widens by half its value to 5 to 15. The step is 10 / 5 =
    // 2, so the domain ends on 4 and 16.
    QTest::newRow("NaN low bound takes the high one")
        << notANumber << 10.0 << 5 << 4.0 << 16.0 << QList<double>{4, 6, 8, 10, 12, 14, 16};
    QTest::newRow("both bounds infinite fall back to 0 to 1")
        << infinity << -infinity << 5 << 0.0 << 1.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0};
    QTest::newRow("negative range never shows -0")
        << -1.0 << 0.0 << 2 << -1.0 << 0.0 << QList<double>{-1, -0.5, 0};
}

void tst_ChartScales::linearTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, count);
    QFETCH(double, domainLow);
    QFETCH(double, domainHigh);
    QFETCH(QList<double>, values);

    const NiceTicks::TickChoice ticks = NiceTicks::linear(low, high, count);
    // QCOMPARE on doubles allows a small relative error, while the list comparison below is exact,
    // so the ticks themselves must match to the last bit.
    QCOMPARE(ticks.low, domainLow);
    QCOMPARE(ticks.high, domainHigh);
    QVERIFY2(ticks.values == values, qPrintable(describe(ticks.values)));
    // -0 == 0 holds, so the list comparison cannot see a negative zero. Only the sign bit tells
    // them apart.
    for (double value : ticks.values)
        QVERIFY2(!(value == 0 && std::signbit(value)), "a tick at -0");
}

// These rows carry no expected values. They sit where rounding or overflow makes exact ticks
// impractical, and the partner slot checks general properties instead.
void tst_ChartScales::linearTicksStayFiniteAndOrdered_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    QTest::newRow("whole double range") << -DBL_MAX << DBL_MAX;
    // Widening by half the value would overflow here, as 1.5 × DBL_MAX is infinite.
    QTest::newRow("largest double alone") << DBL_MAX << DBL_MAX;
    // Doubles near 1e20 lie 16384 apart, so the two bounds are neighbours. A step near 16384 / 5 =
    // 3277 is finer than that spacing, and successive ticks would round to the same double.
    QTest::newRow("step below the bounds' rounding") << 1e20 << 1e20 + 16384;
    // The span is 1e-323, and dividing it by 5 rounds to zero, which cannot serve as a step.
    QTest::newRow("smallest subnormals") << -5e-324 << 5e-324;
    // Half of the smallest subnormal rounds to zero, so widening by half the value would leave the
    // width at zero.
    QTest::newRow("zero width at a subnormal") << 5e-324 << 5e-324;
    QTest::newRow("one subnormal wide") << 0.0 << 5e-324;
    QTest::newRow("zero width at the smallest normal") << DBL_MIN << DBL_MIN;
    QTest::newRow("one rounding step wide") << 1.0 << 1.0 + DBL_EPSILON;
}

void tst_ChartScales::linearTicksStayFiniteAndOrdered()
{
    QFETCH(double, low);
    QFETCH(double, high);

    const NiceTicks::TickChoice ticks = NiceTicks::linear(low, high, 5);
    QVERIFY2(std::isfinite(ticks.low) && std::isfinite(ticks.high) && ticks.low < ticks.high,
             qPrintable(describe({ticks.low, ticks.high})));
    // Bounds the list so that a step far too small for the span fails here. An empty list is
    // accepted, and the loop below then checks nothing.
    QVERIFY(ticks.values.size() <= 1000);
    QVERIFY2(std::isfinite(ticks.step) && ticks.step > 0, qPrintable(describe({ticks.step})));
    for (qsizetype i = 0; i < ticks.values.size(); ++i) {
        QVERIFY(std::isfinite(ticks.values[i]));
        // Ticks must lie inside the reported domain, ends included, and the check below makes them
        // strictly rising, so duplicates fail too.
        QVERIFY(ticks.values[i] >= ticks.low && ticks.values[i] <= ticks.high);
        if (i > 0)
            QVERIFY2(ticks.values[i - 1] < ticks.values[i], qPrintable(describe(ticks.values)));
    }
}

void tst_ChartScales::logarithmicTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("domainLow");
    QTest::addColumn<double>("domainHigh");
    QTest::addColumn<QList<double>>("values");

    // Logarithmic ticks use 1, 2 and 5 times each power of ten. 50 is already one of them, while
    // 1600 widens up to 2000.
    QTest::newRow("lattice steps 50 to 1600")
        << 50.0 << 1600.0 << 50.0 << 2000.0 << QList<double>{50, 100, 200, 500, 1000, 2000};
    // 1 to 1e6 holds seven powers of ten, too many for the requested five, so every second one
    // stays and four ticks remain.
    QTest::newRow("six decades keep every second power of ten")
        << 1.0 << 1e6 << 1.0 << 1e6 << QList<double>{1, 100, 1e4, 1e6};
    // A decade each side of 3 is 0.3 to 30, which widens to the neighbouring ticks 0.2 and 50.
    QTest::newRow("single value spans a decade each side")
        << 3.0 << 3.0 << 0.2 << 50.0 << QList<double>{0.2, 0.5, 1, 2, 5, 10, 20, 50};
    QTest::newRow("non-positive bound falls back to 1 to 10")
        << -1.0 << 10.0 << 1.0 << 10.0 << QList<double>{1, 2, 5, 10};
}

void tst_ChartScales::logarithmicTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, domainLow);
    QFETCH(double, domainHigh);
    QFETCH(QList<double>, values);

    const NiceTicks::TickChoice ticks = NiceTicks::logarithmic(low, high, 5);
    QCOMPARE(ticks.low, domainLow);
    QCOMPARE(ticks.high, domainHigh);
    QVERIFY2(ticks.values == values, qPrintable(describe(ticks.values)));
}

void tst_ChartScales::automaticLabels_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("steps of 0.2") << 0.0 << 1.0 << 5 << u"%.1f"_s
                                  << QStringList{u"0.0"_s, u"0.2"_s, u"0.4"_s,
                                                 u"0.6"_s, u"0.8"_s, u"1.0"_s};
    QTest::newRow("steps of 5") << -3.7 << 12.2 << 5 << u"%.0f"_s
                                << QStringList{u"-5"_s, u"0"_s, u"5"_s, u"10"_s, u"15"_s};
    // 0.022 / 5 = 0.0044 gives a step of 0.005, which needs three decimals. With two, neighbouring
    // labels such as 10.430 and 10.435 could not both be shown correctly.
    QTest::newRow("steps of 0.005")
        << 10.43 << 10.452 << 5 << u"%.3f"_s << QStringList{u"10.430"_s, u"10.435"_s, u"10.440"_s,
                                                            u"10.445"_s, u"10.450"_s, u"10.455"_s};
    // The largest tick, 1e12, is one power of ten above the step of 2e11, hence two significant
    // digits. The g form drops trailing zeros, so 2e+11 appears without a decimal part.
    QTest::newRow("huge values in exponent form")
        << 0.0 << 1e12 << 5 << u"%.2g"_s
        << QStringList{u"0"_s, u"2e+11"_s, u"4e+11"_s, u"6e+11"_s, u"8e+11"_s, u"1e+12"_s};
    QTest::newRow("tiny values in exponent form")
        << 1e-12 << 3e-12 << 2 << u"%.1g"_s << QStringList{u"1e-12"_s, u"2e-12"_s, u"3e-12"_s};
}

void tst_ChartScales::automaticLabels()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, count);
    QFETCH(QString, format);
    QFETCH(QStringList, labels);

    const NiceTicks::TickChoice ticks = NiceTicks::linear(low, high, count);
    QCOMPARE(NiceTicks::automaticFormat(ticks), format);
    QStringList shown;
    // The expected format can stand in for the computed one, because the comparison above has
    // already ended the slot if they differ.
    for (double value : ticks.values)
        shown.append(NumberFormat::printfFormat(format, value));
    QCOMPARE(shown, labels);
}

void tst_ChartScales::continuousMapping_data()
{
    QTest::addColumn<ContinuousScale>("scale");
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<double>>("pixel");

    const ContinuousScale horizontal(ContinuousScale::Kind::Linear, 0, 10, 100, 300);
    const ContinuousScale vertical(ContinuousScale::Kind::Linear, 0, 100, 400, 0);
    const ContinuousScale logarithmic(ContinuousScale::Kind::Logarithmic, 10, 1000, 0, 200);
    const ContinuousScale single(ContinuousScale::Kind::Linear, 5, 5, 0, 300);

    QTest::newRow("linear quarter") << horizontal << 2.5 << std::optional(150.0);
    // Values outside the domain are extrapolated, not clamped: 100 + 12 / 10 × 200 = 340, past the
    // range end of 300.
    QTest::newRow("linear beyond the domain") << horizontal << 12.0 << std::optional(340.0);
    // The range runs from 400 down to 0 because pixel rows grow downwards: 400 - 0.25 × 400 = 300.
    QTest::newRow("vertical runs upwards") << vertical << 25.0 << std::optional(300.0);
    QTest::newRow("log middle decade") << logarithmic << 100.0 << std::optional(100.0);
    QTest::newRow("log of zero is absent") << logarithmic << 0.0 << std::optional<double>();
    QTest::newRow("log of a negative is absent") << logarithmic << -5.0 << std::optional<double>();
    QTest::newRow("NaN is absent") << horizontal << notANumber << std::optional<double>();
    QTest::newRow("infinity is absent") << horizontal << infinity << std::optional<double>();
    // The domain has zero width, so the usual division would be 0 / 0. The middle of 0 to 300 is
    // expected instead.
    QTest::newRow("single-value domain sits mid-range") << single << 5.0 << std::optional(150.0);
    const ContinuousScale widest(ContinuousScale::Kind::Linear, -DBL_MAX, DBL_MAX, 0, 400);
    QTest::newRow("domain wider than the doubles, its middle")
        << widest << 0.0 << std::optional(200.0);
    QTest::newRow("domain wider than the doubles, its top")
        << widest << DBL_MAX << std::optional(400.0);
    // The distance from -DBL_MAX to DBL_MAX is infinite as a double, yet -DBL_MAX / 2 must still
    // land a quarter of the way along, at pixel 100.
    QTest::newRow("domain wider than the doubles, a quarter")
        << widest << -DBL_MAX / 2 << std::optional(100.0);
}

void tst_ChartScales::continuousMapping()
{
    QFETCH(ContinuousScale, scale);
    QFETCH(double, value);
    QFETCH(std::optional<double>, pixel);

    const std::optional<double> mapped = scale.map(value);
    // A mismatch ends the slot here, so below a present expected pixel guarantees that the mapped
    // one can be dereferenced.
    QCOMPARE(mapped.has_value(), pixel.has_value());
    if (pixel)
        QVERIFY2(std::fabs(*mapped - *pixel) < 1e-9, qPrintable(QString::number(*mapped)));
}

void tst_ChartScales::continuousRoundTrip_data()
{
    QTest::addColumn<ContinuousScale>("scale");
    QTest::addColumn<double>("value");

    const ContinuousScale payoff(ContinuousScale::Kind::Linear, 110, 180, 40.5, 665.25);
    const ContinuousScale pnl(ContinuousScale::Kind::Linear, -600, 600, 297, 41);
    const ContinuousScale steps(ContinuousScale::Kind::Logarithmic, 50, 2000, 12, 650);
    const ContinuousScale tiny(ContinuousScale::Kind::Linear, 1e-12, 5e-12, 0, 500);

    QTest::newRow("spot inside") << payoff << 142.37;
    // 95 lies below the domain's 110 and maps to 40.5 - 15 / 70 × 624.75 = -93.375. Inverting must
    // accept such a pixel outside the range.
    QTest::newRow("spot outside") << payoff << 95.0;
    QTest::newRow("negative pnl on a downward range") << pnl << -123.4;
    QTest::newRow("lattice steps") << steps << 800.0;
    QTest::newRow("tiny magnitudes") << tiny << 3.3e-12;
    const ContinuousScale widest(ContinuousScale::Kind::Linear, -DBL_MAX, DBL_MAX, 0, 400);
    QTest::newRow("domain wider than the doubles") << widest << 1.5e308;
}

void tst_ChartScales::continuousRoundTrip()
{
    QFETCH(ContinuousScale, scale);
    QFETCH(double, value);

    const std::optional<double> pixel = scale.map(value);
    QVERIFY(pixel);
    const std::optional<double> back = scale.invert(*pixel);
    QVERIFY(back);
    // Relative tolerance: a pixel carries about 16 significant digits of the value.
    QVERIFY2(std::fabs(*back - value) <= 1e-12 * std::fabs(value),
             qPrintable(NumberFormat::shortest(*back)));
    QVERIFY(!scale.invert(notANumber));
}

void tst_ChartScales::categoricalBands_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("category");
    QTest::addColumn<std::optional<double>>("start");
    QTest::addColumn<std::optional<double>>("centre");
    QTest::addColumn<double>("bandWidth");

    const QStringList abc{u"A"_s, u"B"_s, u"C"_s};
    QTest::newRow("first band") << abc << u"A"_s << std::optional(0.0) << std::optional(50.0)
                                << 100.0;
    QTest::newRow("last band") << abc << u"C"_s << std::optional(200.0) << std::optional(250.0)
                               << 100.0;
    QTest::newRow("unknown category")
        << abc << u"D"_s << std::optional<double>() << std::optional<double>() << 100.0;
    // Two checkpoints with one label share one band.
    QTest::newRow("repeated names share a band")
        << QStringList{u"A"_s, u"B"_s, u"A"_s} << u"B"_s << std::optional(150.0)
        << std::optional(225.0) << 150.0;
    // The band width must be 0 here, where dividing the range by the number of categories would
    // give infinity.
    QTest::newRow("no categories")
        << QStringList{} << u"A"_s << std::optional<double>() << std::optional<double>() << 0.0;
}

void tst_ChartScales::categoricalBands()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, category);
    QFETCH(std::optional<double>, start);
    QFETCH(std::optional<double>, centre);
    QFETCH(double, bandWidth);

    const CategoricalScale scale(categories, 0, 300);
    // Optionals are compared exactly, without the tolerance QCOMPARE gives plain doubles. The rows
    // use band edges and centres that doubles hold exactly.
    QCOMPARE(scale.bandStart(category), start);
    QCOMPARE(scale.centre(category), centre);
    QCOMPARE(scale.bandWidth(), bandWidth);
}

void tst_ChartScales::categoryAtPixel_data()
{
    QTest::addColumn<double>("rangeStart");
    QTest::addColumn<double>("rangeEnd");
    QTest::addColumn<double>("pixel");
    QTest::addColumn<std::optional<QString>>("category");

    QTest::newRow("start edge") << 0.0 << 300.0 << 0.0 << std::optional(u"A"_s);
    QTest::newRow("just before a boundary") << 0.0 << 300.0 << 99.9 << std::optional(u"A"_s);
    // A band includes its start and excludes its end, so 100 belongs to B. The far end at 300 is
    // the exception, as no band follows to claim it.
    QTest::newRow("on a boundary") << 0.0 << 300.0 << 100.0 << std::optional(u"B"_s);
    QTest::newRow("far end belongs to the last band")
        << 0.0 << 300.0 << 300.0 << std::optional(u"C"_s);
    QTest::newRow("past the far end") << 0.0 << 300.0 << 300.5 << std::optional<QString>();
    QTest::newRow("before the start") << 0.0 << 300.0 << -0.5 << std::optional<QString>();
    QTest::newRow("NaN pixel") << 0.0 << 300.0 << notANumber << std::optional<QString>();
    // With the range running from 300 down to 0, A covers 300 to 200, and 250 is its centre.
    QTest::newRow("range running backwards") << 300.0 << 0.0 << 250.0 << std::optional(u"A"_s);
}

void tst_ChartScales::categoryAtPixel()
{
    QFETCH(double, rangeStart);
    QFETCH(double, rangeEnd);
    QFETCH(double, pixel);
    QFETCH(std::optional<QString>, category);

    const CategoricalScale scale({u"A"_s, u"B"_s, u"C"_s}, rangeStart, rangeEnd);
    QCOMPARE(scale.categoryAt(pixel), category);
    // Every band's centre reads back as its own category.
    for (const QString& name : scale.categories())
        QCOMPARE(scale.categoryAt(*scale.centre(name)), std::optional(name));
}

// Supplies the main function that runs the class. Q_OBJECT is used in a .cpp file, so the moc
// output has to be included here, after the class definition it refers to.
QTEST_MAIN(tst_ChartScales)
#include "tst_ChartScales.moc"
