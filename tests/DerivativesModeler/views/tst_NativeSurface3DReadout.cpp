/*
 * Checks the texts, slider limits and tone that the surface read-out derives from a grid, an
 * inspected cell and a unit multiplier. A single table drives a single test: a row lists the
 * inputs first, then the values expected back. The rows move from ordinary cells to indexes
 * outside the grid, grids with too few values and values that are not numbers. The read-out is a
 * plain value made by one static call, so no widget is involved.
 */
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeSurface3DReadout.h"

#include <QTest>
#include <limits>

using Tone = NativeSurface3DReadout::Tone;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// The read-out writes the typographic minus sign U+2212, so an expectation with an ASCII hyphen
// would not match.
const QString minus = QStringLiteral("\u2212");
const QString emDash = QStringLiteral("\u2014");

// Values are indexed by row first: z holds one list per entry of ys, with one value per entry of
// xs. Nothing here checks those sizes, which lets the rows below build uneven grids.
ModelerSurfaceGrid timeGrid(QList<double> xs, QList<double> ys, QList<QList<double>> z)
{
    ModelerSurfaceGrid grid;
    grid.xs = std::move(xs);
    grid.ys = std::move(ys);
    grid.z = std::move(z);
    grid.xTitle = QStringLiteral("Underlying price ($)");
    // The volatility row below replaces this title along with the row values, and then expects
    // another slice title and a percent sign.
    grid.yTitle = QStringLiteral("Days to expiration");
    grid.zTitle = QStringLiteral("Theoretical P&L ($/share)");
    return grid;
}

// 3 columns (100, 150, 200) by 3 rows (0, 7, 14 days); z[row][col] = col - 1.234 × row.
ModelerSurfaceGrid smallGrid()
{
    return timeGrid({100, 150, 200}, {0, 7, 14},
                    {{0, 1, 2}, {-1.234, -0.234, 0.766}, {-2.468, -1.468, -0.468}});
}

// 28 columns from 100 to 127, 20 rows from 0 to 19 days, every value 0.5.
ModelerSurfaceGrid wideGrid()
{
    // The last indexes are 27 and 19, which come back as slider maxima; the last column is 100 +
    // 27 = 127.
    QList<double> xs;
    QList<double> ys;
    for (int i = 0; i < 28; ++i)
        xs.append(100 + i);
    for (int j = 0; j < 20; ++j)
        ys.append(j);
    return timeGrid(xs, ys, QList<QList<double>>(20, QList<double>(28, 0.5)));
}

} // namespace

class tst_NativeSurface3DReadout : public QObject
{
    Q_OBJECT

private slots:
    void readout_data();
    void readout();
};

void tst_NativeSurface3DReadout::readout_data()
{
    // Values are streamed in the order of these columns and must have their types, so 1.0 and 1
    // are not interchangeable. Plain string literals are stored as QString by Qt Test.
    QTest::addColumn<ModelerSurfaceGrid>("grid");
    QTest::addColumn<int>("inspectCol");
    QTest::addColumn<int>("inspectRow");
    QTest::addColumn<double>("unitMultiplier");
    QTest::addColumn<int>("clampedCol");
    QTest::addColumn<int>("clampedRow");
    QTest::addColumn<int>("spotSliderMaximum");
    QTest::addColumn<int>("secondSliderMaximum");
    QTest::addColumn<QString>("spotText");
    QTest::addColumn<QString>("secondAxisTitle");
    QTest::addColumn<QString>("secondAxisText");
    QTest::addColumn<QString>("pnlTitle");
    QTest::addColumn<QString>("pnlText");
    QTest::addColumn<Tone>("tone");

    const QString perShare = QStringLiteral("Modeled P&L / Share");
    const QString perContract = QStringLiteral("Modeled P&L / Contract");
    const QString dte = QStringLiteral("DTE Slice");

    // Row 1, column 2 holds 2 - 1.234 = 0.766, which rounds to 0.77. A profit gets a plus sign.
    QTest::newRow("inside the grid, per share")
        << smallGrid() << 2 << 1 << 1.0 << 2 << 1 << 2 << 2 << "$200.00" << dte << "7.0d"
        << perShare << "+$0.77" << Tone::gain;
    // The multiplier is applied before rounding: -1.234 × 100 is -123.40, whereas rounding to
    // cents first would give -123.00.
    QTest::newRow("per contract: a loss of 1.234 a share reads 123.40 a contract")
        << smallGrid() << 0 << 1 << 100.0 << 0 << 1 << 2 << 2 << "$100.00" << dte << "7.0d"
        << perContract << minus + "$123.40" << Tone::loss;
    // Zero takes the gain tone but no plus sign.
    QTest::newRow("zero P&L is shown as a gain")
        << smallGrid() << 0 << 0 << 100.0 << 0 << 0 << 2 << 2 << "$100.00" << dte
        << "0d (Expiration)" << perContract << "$0.00" << Tone::gain;
    QTest::newRow("column 99 of 28 shows the last column, row -3 the first")
        << wideGrid() << 99 << -3 << 1.0 << 27 << 0 << 27 << 19 << "$127.00" << dte
        << "0d (Expiration)" << perShare << "+$0.50" << Tone::gain;
    // The title says per share, yet the multiplier still counts: row 2, column 1 holds 1 - 2.468 =
    // -1.468, and half of that is -0.734.
    QTest::newRow("a multiplier of 1 or less is per share")
        << smallGrid() << 1 << 2 << 0.5 << 1 << 2 << 2 << 2 << "$150.00" << dte << "14.0d"
        << perShare << minus + "$0.73" << Tone::loss;

    ModelerSurfaceGrid volatility = smallGrid();
    volatility.ys = {17.1, 38, 66.5};
    volatility.yTitle = QStringLiteral("Implied volatility (%)");
    QTest::newRow("volatility rows") << volatility << 1 << 1 << 1.0 << 1 << 1 << 2 << 2 << "$150.00"
                                     << "Implied Volatility Slice"
                                     << "38.0%" << perShare << minus + "$0.23" << Tone::loss;

    // These rows pin the limit for the expiration wording: 0.05 days falls under it, 0.06 does not
    // and is rounded to one decimal, 0.1.
    ModelerSurfaceGrid nearExpiry = smallGrid();
    nearExpiry.ys = {0.05, 0.06, 1};
    QTest::newRow("0.05 days still read as expiration")
        << nearExpiry << 0 << 0 << 1.0 << 0 << 0 << 2 << 2 << "$100.00" << dte << "0d (Expiration)"
        << perShare << "$0.00" << Tone::gain;
    QTest::newRow("0.06 days are written out")
        << nearExpiry << 0 << 1 << 1.0 << 0 << 1 << 2 << 2 << "$100.00" << dte << "0.1d" << perShare
        << minus + "$1.23" << Tone::loss;

    // Below two values an axis still gets a slider from 0 to 1; both ends inspect index 0.
    QTest::newRow("one column: slider to 1 still inspects column 0")
        << timeGrid({120}, {0, 10}, {{3}, {4}}) << 1 << 1 << 1.0 << 0 << 1 << 1 << 1 << "$120.00"
        << dte << "10.0d" << perShare << "+$4.00" << Tone::gain;
    // Both indexes clamp to 0 although there is no element 0, so the spot, the day and the value
    // must each fall back to zero instead of being read from the lists.
    QTest::newRow("empty grid reads zeros")
        << ModelerSurfaceGrid{} << 5 << 5 << 100.0 << 0 << 0 << 1 << 1 << "$0.00" << dte
        << "0d (Expiration)" << perContract << "$0.00" << Tone::gain;

    // Grids from the service are not trusted to be rectangular: a missing value reads as 0.
    QTest::newRow("row shorter than the columns")
        << timeGrid({100, 150, 200}, {0, 7}, {{1, 2, 3}, {4}}) << 2 << 1 << 1.0 << 2 << 1 << 2 << 1
        << "$200.00" << dte << "7.0d" << perShare << "$0.00" << Tone::gain;
    // Row 2 has a day value but no list of values. The slice texts still come from xs and ys; just
    // the profit falls back to 0.
    QTest::newRow("fewer rows of values than row values")
        << timeGrid({100, 150}, {0, 7, 14}, {{1, 2}}) << 1 << 2 << 1.0 << 1 << 2 << 1 << 2
        << "$150.00" << dte << "14.0d" << perShare << "$0.00" << Tone::gain;
    // NaN times 100 is still NaN, and it is neither above nor below zero, hence a tone of its own.
    QTest::newRow("a value that is not a number shows a dash in neither colour")
        << timeGrid({100, 150}, {0, 7}, {{notANumber, 1}, {1, 1}}) << 0 << 0 << 100.0 << 0 << 0 << 1
        << 1 << "$100.00" << dte << "0d (Expiration)" << perContract << emDash << Tone::undefined;
    // The bad day value affects its own text only: the profit is still read from row 0, column 0.
    QTest::newRow("a row value that is not a number shows a dash")
        << timeGrid({100, 150}, {notANumber, 7}, {{1, 1}, {1, 1}}) << 0 << 0 << 1.0 << 0 << 0 << 1
        << 1 << "$100.00" << dte << emDash << perShare << "+$1.00" << Tone::gain;
}

void tst_NativeSurface3DReadout::readout()
{
    QFETCH(ModelerSurfaceGrid, grid);
    QFETCH(int, inspectCol);
    QFETCH(int, inspectRow);
    QFETCH(double, unitMultiplier);

    const NativeSurface3DReadout readout =
        NativeSurface3DReadout::of(grid, inspectCol, inspectRow, unitMultiplier);
    QTEST(readout.clampedCol, "clampedCol");
    QTEST(readout.clampedRow, "clampedRow");
    QTEST(readout.spotSliderMaximum, "spotSliderMaximum");
    QTEST(readout.secondSliderMaximum, "secondSliderMaximum");
    // This title is the same for every row of the table, so it has no column.
    QCOMPARE(readout.spotTitle, QStringLiteral("Spot Slice"));
    QTEST(readout.spotText, "spotText");
    QTEST(readout.secondAxisTitle, "secondAxisTitle");
    QTEST(readout.secondAxisText, "secondAxisText");
    QTEST(readout.pnlTitle, "pnlTitle");
    QTEST(readout.pnlText, "pnlText");
    QTEST(readout.pnlTone, "tone");
}

// The read-out needs no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_NativeSurface3DReadout)
#include "tst_NativeSurface3DReadout.moc"
