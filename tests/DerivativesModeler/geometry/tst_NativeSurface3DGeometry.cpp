/*
 * Exercises the 3D surface geometry end to end: grid values are normalised into a box, projected
 * through a camera pose, cut into depth-sorted cells and assembled into a scene, after which
 * camera moves, the preset animation and the slice readouts are checked. Qt Test runs a slot once
 * per row built by the slot of the same name ending in _data, and QFETCH reads that row's columns
 * by name and type. Expected numbers are mostly worked out by hand or independently, so they do
 * not repeat the implementation's own arithmetic. Test slots share no state: they build their own
 * grids, projections and cameras, so rows and slots can run alone.
 */
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeSurface3DCamera.h"
#include "DerivativesModeler/NativeSurface3DGeometry.h"
#include "DerivativesModeler/NativeSurface3DReadout.h"

#include <QTest>
#include <climits>
#include <cmath>
#include <limits>

using namespace NativeSurface3DGeometry;
using namespace Qt::StringLiterals;

namespace {

// NaN compares unequal to everything, itself included, so it stands for a hole in a grid and can
// never pass a comparison by accident.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// An absolute bound, suited to values around one such as normalised coordinates, colours and
// angles. Checks on canvas points pass a wider bound of their own.
constexpr double tolerance = 1e-9;

// The bound is inclusive. A NaN on either side makes the comparison false, so a broken result
// fails the test instead of slipping through.
bool near(double a, double b, double eps = tolerance)
{
    return std::fabs(a - b) <= eps;
}

// Twelve significant digits keep a mismatch of about 1e-8 visible for coordinates in the hundreds;
// the default of six would print both points alike.
QString describe(QPointF point)
{
    return QStringLiteral("(%1, %2)").arg(point.x(), 0, 'g', 12).arg(point.y(), 0, 'g', 12);
}

// A 3 × 3 grid over spot 100..200 and days 0..40 whose values run from -2 to 3.
struct SmallGrid
{
    // Values are stored row by row: z[j][i] belongs to ys[j] and xs[i], so z[2][2] = 3 is the
    // value at spot 200 and day 40. The surface functions under test take the same layout.
    QList<double> xs{100, 150, 200};
    QList<double> ys{0, 20, 40};
    QList<QList<double>> z{{-2, -1, 0}, {-1, 0, 1}, {0, 1, 3}};
};

} // namespace

// Qt Test finds the tests through the meta-object and runs the private slots in the order
// declared. A new test needs its slot here, and a data slot is matched purely by the _data suffix.
class tst_NativeSurface3DGeometry : public QObject
{
    Q_OBJECT

private slots:
    void normalisation_data();
    void normalisation();
    void projection_data();
    void projection();
    void everyStrategyFitsTheCanvasInEveryPreset_data();
    void everyStrategyFitsTheCanvasInEveryPreset();
    void cellColour_data();
    void cellColour();
    void quadsAreBuiltForEveryDrawableCell_data();
    void quadsAreBuiltForEveryDrawableCell();
    void quadsAreSortedFarthestFirstAndStably();
    void quadCornersAndMeanFollowTheGrid();
    void zeroPlaneOnlyWhenBothSigns_data();
    void zeroPlaneOnlyWhenBothSigns();
    void crossSectionsAndMarker();
    void sceneHonoursToggles();
    void sceneIsEmptyBelowTwoValuesPerAxis_data();
    void sceneIsEmptyBelowTwoValuesPerAxis();
    void presets_data();
    void presets();
    void presetTitlesReadBack();
    void drag_data();
    void drag();
    void dragMeasuresFromThePressWithoutDrift();
    void dragRecognition_data();
    void dragRecognition();
    void zoom_data();
    void zoom();
    void zoomLeavesTheHighlightedPresetAlone();
    void resetAfterDrag();
    void easeInOut_data();
    void easeInOut();
    void animationRunsFromPoseToPreset();
    void clampedIndex_data();
    void clampedIndex();
    void sliderMaximum_data();
    void sliderMaximum();
    void secondAxisReadout_data();
    void secondAxisReadout();
    void pnlReadout_data();
    void pnlReadout();
};

// Names and types given to addColumn must match the QFETCH lines of the test exactly, and each row
// must stream its values in column order; a mismatch shows up at run time, not when compiling.
void tst_NativeSurface3DGeometry::normalisation_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<QList<QList<double>>>("z");
    QTest::addColumn<double>("zLow");
    QTest::addColumn<double>("zHigh");
    QTest::addColumn<double>("zSpan");

    // Expected values by hand from the box rules: z widened to hold 0, span at least 0.001.
    const SmallGrid grid;
    QTest::newRow("both signs") << grid.xs << grid.ys << grid.z << -2.0 << 3.0 << 5.0;
    QTest::newRow("gains only widen down to zero")
        << grid.xs << grid.ys << QList<QList<double>>{{1, 2}, {3, 4}} << 0.0 << 4.0 << 4.0;
    QTest::newRow("losses only widen up to zero")
        << grid.xs << grid.ys << QList<QList<double>>{{-1, -2}, {-3, -4}} << -4.0 << 0.0 << 4.0;
    // Here zLow and zHigh are both 0, so their difference would be a zero divisor. The floor of
    // 0.001 applies to the span alone and leaves the two ends as they are.
    QTest::newRow("all zeros keep the minimum span")
        << grid.xs << grid.ys << QList<QList<double>>{{0, 0}, {0, 0}} << 0.0 << 0.0 << 0.001;
    // Rows exist but hold nothing, so there is no minimum or maximum to start from; the fixed
    // range -1 to 1 gives a usable span of 2.
    QTest::newRow("no values at all read as -1 and +1")
        << grid.xs << grid.ys << QList<QList<double>>{{}, {}} << -1.0 << 1.0 << 2.0;
    // Only 2 and -1 remain once NaN and infinity are skipped, giving a span of 3. Letting the
    // infinity in would make the span infinite and flatten every finite value.
    QTest::newRow("non-finite values are passed over")
        << grid.xs << grid.ys
        << QList<QList<double>>{{notANumber, 2.0}, {std::numeric_limits<double>::infinity(), -1.0}}
        << -1.0 << 2.0 << 3.0;
}

void tst_NativeSurface3DGeometry::normalisation()
{
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    QFETCH(QList<QList<double>>, z);
    QFETCH(double, zLow);
    QFETCH(double, zHigh);
    QFETCH(double, zSpan);

    // The ends are compared with QCOMPARE, whose relative test for doubles lets nothing but zero
    // match zero; the span goes through the absolute bound instead.
    const Normalisation norm = Normalisation::of(xs, ys, z);
    QCOMPARE(norm.zLow, zLow);
    QCOMPARE(norm.zHigh, zHigh);
    QVERIFY2(near(norm.zSpan, zSpan), qPrintable(QString::number(norm.zSpan)));
    // The axis ends land on -1 and 1, their middle on 0.
    QVERIFY(near(norm.nx(100), -1) && near(norm.nx(150), 0) && near(norm.nx(200), 1));
    QVERIFY(near(norm.ny(0), -1) && near(norm.ny(20), 0) && near(norm.ny(40), 1));
    // z runs from -0.7 at its low end to 0.7 at its high end.
    QVERIFY(near(norm.nz(zLow), -0.7));
    // The top is taken as zLow + zSpan rather than zHigh because the two differ on the all-zero
    // row: zHigh is 0 there and maps to -0.7, while 0.001 is what reaches 0.7.
    QVERIFY(near(norm.nz(zLow + zSpan), 0.7));

    // An axis that runs downwards maps its first value to -1 and its last to 1 all the same; one
    // without extent keeps the minimum span.
    const Normalisation falling = Normalisation::of({200, 150, 100}, {40, 0}, z);
    // The span has to keep its sign here: 100 - 200 = -100. Raising it to a positive minimum would
    // throw 150 and 100 far outside the box instead of onto 0 and 1.
    QVERIFY(near(falling.nx(200), -1) && near(falling.nx(150), 0) && near(falling.nx(100), 1));
    QVERIFY(near(falling.ny(40), -1) && near(falling.ny(0), 1));
    // Two equal values and a single value both leave an axis without extent; the tiny floor keeps
    // the division in nx defined.
    QCOMPARE(Normalisation::of({5, 5}, {1}, z).xSpan, 0.000001);
}

// Rows give a point in box coordinates, a camera and a canvas, with the canvas position and depth
// expected. Greater depth means farther from the viewer, which is the order the cell sorting
// relies on.
void tst_NativeSurface3DGeometry::projection_data()
{
    QTest::addColumn<double>("nx");
    QTest::addColumn<double>("ny");
    QTest::addColumn<double>("nz");
    QTest::addColumn<CameraPose>("pose");
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<QPointF>("expected");
    QTest::addColumn<double>("depth");

    // The centre lands on (0.5 w, 0.55 h) at depth 0 whatever the camera, on a canvas that holds
    // the whole box there.
    QTest::newRow("centre of the box")
        << 0.0 << 0.0 << 0.0 << CameraPose{} << QSizeF(300, 400) << QPointF(150, 220) << 0.0;
    // Azimuth and elevation 0, by hand: s = 200·0.44 = 88, x = 100 + 88·0.5, y = 110, depth = ny.
    QTest::newRow("straight-on camera")
        << 0.5 << 0.5 << 0.0 << CameraPose{0, 0, 1} << QSizeF(200, 200) << QPointF(144, 110) << 0.5;
    // Same camera: height alone moves the point up by 0.85·s·nz = 0.85·88·0.7.
    QTest::newRow("straight-on camera, top of the box")
        << 0.0 << 0.0 << 0.7 << CameraPose{0, 0, 1} << QSizeF(200, 200)
        << QPointF(100, 110 - 0.85 * 88 * 0.7) << 0.0;
    // The three rows below: the projection formulas evaluated independently in double precision.
    // At (0.5 w, 0.55 h) the box's lowest corner would lie below the canvas, so the centre rises
    // until that corner is 6 points above the bottom edge: cy = 155.9735 on 600 x 300 (not 165),
    // 197.8877 on 640 x 360 (not 198); the scale stays min(w, h) x 0.44 x zoom.
    QTest::newRow("isometric, x end") << 1.0 << 0.0 << 0.0 << CameraPose{} << QSizeF(600, 300)
                                      << QPointF(405.0830614085, 184.8956348515) << -0.5475434071;
    // Traced: s = 300 x 0.44 = 132, and turning by -0.65 gives a sideways offset of -0.796 + 0.605
    // = -0.191, so x = 300 - 25.2 = 274.8. Depth is 1.401 x cos 0.44 - 0.7 x sin 0.44 = 1.268 -
    // 0.298 = 0.970: with a raised camera, height brings a point nearer.
    QTest::newRow("isometric, far top corner")
        << -1.0 << 1.0 << 0.7 << CameraPose{} << QSizeF(600, 300)
        << QPointF(274.8015441487, 17.9470592343) << 0.9696439224;
    // s = 360 x 0.44 x 2.2 = 348.48 and the point sits almost a full unit to the left, so x = 320
    // - 348.2 = -28.2. Zooming in may push the box past the canvas edges, and the projection
    // returns such points unclipped.
    QTest::newRow("top-down, zoomed in, short side is the height")
        << 1.0 << -1.0 << -0.7 << CameraPose{-1.57, 1.28, 2.2} << QSizeF(640, 360)
        << QPointF(-28.2023855759, 541.3347187270) << 0.3836676645;
    // A canvas too narrow for the box at 0.44 of its short side: the scale shrinks until the
    // box's width, 2 (|cos a| + |sin a|) at scale 1, fills the 288 points inside the margins.
    const double narrowScale = 288 / (2 * (std::cos(-0.65) - std::sin(-0.65)));
    // The width factor is 2 x 1.401 = 2.803, so the scale becomes 288 / 2.803 = 102.8 instead of
    // 132. This corner then lands at x = 150 + 144 = 294, exactly 6 points from the right edge. At
    // that smaller scale the lowest corner fits too, so the centre stays at 0.55 x 300 = 165.
    QTest::newRow("isometric on a square canvas shrinks to fit")
        << 1.0 << 1.0 << 0.0 << CameraPose{} << QSizeF(300, 300)
        << QPointF(150 + narrowScale * (std::cos(-0.65) - std::sin(-0.65)),
                   165 - 0.85 * narrowScale * (std::sin(-0.65) + std::cos(-0.65)) * std::sin(0.44))
        << (std::sin(-0.65) + std::cos(-0.65)) * std::cos(0.44);
}

void tst_NativeSurface3DGeometry::projection()
{
    QFETCH(double, nx);
    QFETCH(double, ny);
    QFETCH(double, nz);
    QFETCH(CameraPose, pose);
    QFETCH(QSizeF, canvas);
    QFETCH(QPointF, expected);
    QFETCH(double, depth);

    // The projection depends on the canvas and pose alone, not on grid values, so one object can
    // project any number of points.
    const ProjectedPoint point = Projection(canvas, pose).project(nx, ny, nz);
    QVERIFY2(
        near(point.canvas.x(), expected.x(), 1e-8) && near(point.canvas.y(), expected.y(), 1e-8),
        qPrintable(describe(point.canvas) + QStringLiteral(" expected ") + describe(expected)));
    // The bound is 1e-8 because the literals in the rows carry ten decimals and were rounded
    // there.
    QVERIFY2(near(point.depth, depth, 1e-8), qPrintable(QString::number(point.depth, 'g', 12)));
}

void tst_NativeSurface3DGeometry::everyStrategyFitsTheCanvasInEveryPreset_data()
{
    // Rows are the product of the two allCases lists, so a strategy or preset added to them is
    // covered without touching this test.
    QTest::addColumn<ModelerStrategy>("strategy");
    QTest::addColumn<ModelerCameraPreset>("preset");
    for (const ModelerStrategy strategy : ModelerStrategies::allCases)
        for (const ModelerCameraPreset preset : ModelerCameraPresets::allCases)
            QTest::addRow("%s, %s", qPrintable(ModelerStrategies::title(strategy)),
                          qPrintable(ModelerCameraPresets::rawValue(preset)))
                << strategy << preset;
}

// Every cell, the zero plane and the cross-sections land inside the canvas: the modeler's at
// the smallest and a wide window, and the assistant's small one; in both perspectives.
void tst_NativeSurface3DGeometry::everyStrategyFitsTheCanvasInEveryPreset()
{
    QFETCH(ModelerStrategy, strategy);
    QFETCH(ModelerCameraPreset, preset);
    ModelerInputs inputs;
    inputs.kind = strategy;
    inputs.underlying = 215;
    // The default strikes are derived from the strategy and the underlying, so both must be set
    // before this call.
    inputs.strikes = ModelerStrategies::defaultStrikes(strategy, inputs.underlying);
    inputs.dteDays = 45;
    inputs.ivPct = 32;
    inputs.ratePct = 4.5;
    SurfaceCamera camera;
    camera.selectPreset(preset);
    // False and true select the second axis of the preview grid, days or volatility; both surfaces
    // have different heights and so reach different parts of the box.
    for (const bool volatilityAxis : {false, true}) {
        // Asks for 28 columns and 20 rows. The inspected column 14 and row 10 set below are
        // therefore valid indexes near the middle, and the cross-sections are really drawn.
        const ModelerSurfaceGrid grid = ModelerSurfaceGrid::preview(inputs, volatilityAxis, 28, 20);
        for (const QSizeF canvas : {QSizeF(700, 340), QSizeF(1150, 440), QSizeF(420, 230)}) {
            SceneOptions options;
            options.clampedColumn = 14;
            options.clampedRow = 10;
            const Scene scene =
                buildScene(grid.xs, grid.ys, grid.z, canvas, camera.pose(), options);
            // Without this check an empty scene would pass, since there would be no points left to
            // test.
            QVERIFY(!scene.quads.empty());
            // Gathers everything drawn as lines or polygons into one list so a single loop can
            // test it. The zero plane is added only if present, because a surface with one sign
            // has none.
            QList<QPointF> points = scene.rowLine + scene.columnLine;
            for (const Quad& quad : scene.quads)
                points += QList<QPointF>(quad.corners.begin(), quad.corners.end());
            if (scene.zeroPlane)
                points += QList<QPointF>(scene.zeroPlane->begin(), scene.zeroPlane->end());
            // QRectF::contains accepts points on the edge, and the slack of 1e-9 absorbs rounding
            // for points meant to lie right on it.
            const QRectF inside = QRectF(QPointF(), canvas).adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
            for (const QPointF& point : std::as_const(points))
                QVERIFY2(inside.contains(point),
                         qPrintable(QStringLiteral("%1 leaves a %2 x %3 canvas%4")
                                        .arg(describe(point))
                                        .arg(canvas.width())
                                        .arg(canvas.height())
                                        .arg(volatilityAxis ? QStringLiteral(" (volatility)")
                                                            : QString())));
        }
    }
}

// The intensity t is the mean divided by the extreme of its own sign, limited to 1. The ramps do
// not meet at zero: gains start from (0.22, 0.34, 0.45), while the loss ramp runs back to (0.34,
// 0.24, 0.26) at t = 0.
void tst_NativeSurface3DGeometry::cellColour_data()
{
    QTest::addColumn<double>("meanZ");
    QTest::addColumn<double>("zLow");
    QTest::addColumn<double>("zHigh");
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");

    // The ends of each ramp as the colour rule states them.
    QTest::newRow("zero takes the gain side at t = 0")
        << 0.0 << -5.0 << 5.0 << 0.22 << 0.34 << 0.45;
    QTest::newRow("largest gain is full green") << 5.0 << -5.0 << 5.0 << 0.14 << 0.68 << 0.31;
    QTest::newRow("largest loss is full red") << -5.0 << -5.0 << 5.0 << 0.78 << 0.18 << 0.20;
    // t = 0.5 on the gain side: 0.14 + 0.04, 0.34 + 0.17, 0.31 + 0.07.
    QTest::newRow("half the gain") << 2.5 << -5.0 << 5.0 << 0.18 << 0.51 << 0.38;
    // t = 0.25 on the loss side: 0.34 + 0.11, 0.18 + 0.045, 0.20 + 0.045.
    QTest::newRow("quarter of the loss") << -1.0 << -4.0 << 8.0 << 0.45 << 0.225 << 0.245;
    // The gain of 1 is measured against zHigh = 1, so t = 1. Dividing by the larger extreme, 1000,
    // would give t = 0.001 and make the gain almost invisible.
    QTest::newRow("each side scales to its own extreme")
        << 1.0 << -1000.0 << 1.0 << 0.14 << 0.68 << 0.31;
    // Both extremes are 0, so a plain quotient would be 0 / 0 and the colour NaN; the expected
    // colour is that of t = 0.
    QTest::newRow("flat surface cannot divide by zero")
        << 0.0 << 0.0 << 0.0 << 0.22 << 0.34 << 0.45;
    // zLow is 0, so -0.01 / 0 has no usable value; without the cap the colour channels would leave
    // the range 0 to 1.
    QTest::newRow("tiny loss on a surface without losses is capped at t = 1")
        << -0.01 << 0.0 << 2.0 << 0.78 << 0.18 << 0.20;
}

void tst_NativeSurface3DGeometry::cellColour()
{
    QFETCH(double, meanZ);
    QFETCH(double, zLow);
    QFETCH(double, zHigh);
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);

    // The namespace must be written out: inside the class, the test slot of the same name hides
    // the function that the using directive brings in.
    const SurfaceRgba colour = NativeSurface3DGeometry::cellColour(meanZ, zLow, zHigh);
    QVERIFY2(
        near(colour.red, red) && near(colour.green, green) && near(colour.blue, blue),
        qPrintable(
            QStringLiteral("got %1 %2 %3").arg(colour.red).arg(colour.green).arg(colour.blue)));
    // Opacity is the same for every row, whatever the sign or size of the mean.
    QCOMPARE(colour.alpha, 0.88);
}

void tst_NativeSurface3DGeometry::quadsAreBuiltForEveryDrawableCell_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<QPoint>>("holes"); // (column, row) cells set to NaN
    QTest::addColumn<int>("shortRow");        // index of a row cut to one value, or -1
    QTest::addColumn<int>("expected");

    // Cells lie between grid values, so there is one fewer per axis: 27 x 19 = 513.
    QTest::newRow("modeler grid 28 × 20") << 28 << 20 << QList<QPoint>{} << -1 << 27 * 19;
    QTest::newRow("two by two is one cell") << 2 << 2 << QList<QPoint>{} << -1 << 1;
    // An inner point touches four cells, a corner point one.
    QTest::newRow("NaN inside drops its four cells")
        << 5 << 4 << QList<QPoint>{{2, 1}} << -1 << 12 - 4;
    // The corner value belongs to cell (0, 0) alone, so 11 of the 12 cells remain.
    QTest::newRow("NaN in a corner drops one cell")
        << 5 << 4 << QList<QPoint>{{0, 0}} << -1 << 12 - 1;
    // Every cell needs two values of row 1, which holds only one: nothing is drawn.
    QTest::newRow("short row is never read past") << 4 << 3 << QList<QPoint>{} << 1 << 0;
}

// Builds a wavy surface, damages it as the row asks, then counts the cells that survive.
void tst_NativeSurface3DGeometry::quadsAreBuiltForEveryDrawableCell()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QList<QPoint>, holes);
    QFETCH(int, shortRow);
    QFETCH(int, expected);

    QList<double> xs, ys;
    QList<QList<double>> z;
    for (int i = 0; i < columns; ++i)
        xs.append(100 + i);
    for (int j = 0; j < rows; ++j) {
        ys.append(j);
        QList<double> row;
        for (int i = 0; i < columns; ++i)
            row.append(std::sin(i * 0.3) + 0.1 * j);
        z.append(row);
    }
    // Holes are given as (column, row), while z is indexed row first, hence y before x.
    for (const QPoint& hole : holes)
        z[hole.y()][hole.x()] = notANumber;
    // Cutting comes after the row is filled, leaving z with rows of unequal length. With three
    // rows, row 1 borders both rows of cells, so all of them are lost.
    if (shortRow >= 0)
        z[shortRow].resize(1);

    // The normalisation is taken from the damaged grid on purpose: it must pass over the NaN, or
    // every corner would turn NaN, not just those around the hole.
    const Normalisation norm = Normalisation::of(xs, ys, z);
    const std::vector<Quad> quads =
        depthSortedQuads(xs, ys, z, norm, Projection(QSizeF(800, 400), CameraPose{}));
    // The count shows that the right number of cells was dropped; the loop after it shows that no
    // kept cell touches a hole, since a NaN value would give a corner that is not finite.
    QCOMPARE(int(quads.size()), expected);
    for (const Quad& quad : quads)
        for (const QPointF& corner : quad.corners)
            QVERIFY(std::isfinite(corner.x()) && std::isfinite(corner.y()));
}

void tst_NativeSurface3DGeometry::quadsAreSortedFarthestFirstAndStably()
{
    // With azimuth and elevation 0 a corner's depth is its ny, so each row of cells shares one
    // depth: the farthest row comes first and the cells of a row keep their column order.
    const QList<double> xs{0, 1, 2, 3};
    // These normalise to -1, 0 and 1, so the two rows of cells have mean depths -0.5 and 0.5 and
    // row 1 is the farther one. At elevation 0 the heights in z do not affect depth.
    const QList<double> ys{0, 1, 2};
    const QList<QList<double>> z{{1, 2, 3, 4}, {4, 3, 2, 1}, {0, 0, 0, 0}};
    const Normalisation norm = Normalisation::of(xs, ys, z);
    const std::vector<Quad> quads =
        depthSortedQuads(xs, ys, z, norm, Projection(QSizeF(300, 300), CameraPose{0, 0, 1}));

    QList<QPoint> order;
    for (const Quad& quad : quads)
        order.append(QPoint(quad.column, quad.row));
    // Entries are (column, row). Far cells come first because they are painted first and nearer
    // ones cover them. Keeping column order among equal depths needs a stable sort; otherwise the
    // painting order could change between builds.
    const QList<QPoint> expected{{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    QCOMPARE(order, expected);

    // Under the default camera depths strictly fall along the list.
    const std::vector<Quad> tilted =
        depthSortedQuads(xs, ys, z, norm, Projection(QSizeF(300, 300), CameraPose{}));
    // Starts at 1 because k - 1 would wrap around for an unsigned 0. Neighbours of equal depth are
    // accepted.
    for (size_t k = 1; k < tilted.size(); ++k)
        QVERIFY2(tilted[k - 1].depth >= tilted[k].depth, qPrintable(QString::number(k)));
}

void tst_NativeSurface3DGeometry::quadCornersAndMeanFollowTheGrid()
{
    const SmallGrid grid;
    const Normalisation norm = Normalisation::of(grid.xs, grid.ys, grid.z);
    const Projection projection(QSizeF(500, 320), CameraPose{});
    const std::vector<Quad> quads = depthSortedQuads(grid.xs, grid.ys, grid.z, norm, projection);
    // The cell is looked up by its column and row, as its position in the list depends on the
    // depth order and hence on the camera.
    const auto cell = std::find_if(quads.begin(), quads.end(),
                                   [](const Quad& q) { return q.column == 1 && q.row == 1; });
    QVERIFY(cell != quads.end());

    // Corners (1,1), (2,1), (2,2), (1,2): values 0, 1, 3, 1.
    const QList<QPoint> cornerCells{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    // The corners go round the cell's outline. Listing them row by row instead would make the
    // polygon cross itself when filled.
    double depthSum = 0;
    for (int k = 0; k < 4; ++k) {
        const QPoint c = cornerCells[k];
        const ProjectedPoint p = projection.project(
            norm.nx(grid.xs[c.x()]), norm.ny(grid.ys[c.y()]), norm.nz(grid.z[c.y()][c.x()]));
        QVERIFY2(cell->corners[k] == p.canvas, qPrintable(describe(cell->corners[k])));
        depthSum += p.depth;
    }
    // (0 + 1 + 3 + 1) / 4 = 1.25, the plain mean of the corner values before normalisation; the
    // colour is chosen from it.
    QCOMPARE(cell->meanZ, 1.25);
    QVERIFY(near(cell->depth, depthSum / 4));
    // The extremes -2 and 3 are those of the whole grid, not of the cell: t = 1.25 / 3 = 0.417, so
    // green is 0.34 + 0.34 x 0.417 = 0.482.
    const SurfaceRgba colour = NativeSurface3DGeometry::cellColour(1.25, -2, 3);
    QCOMPARE(cell->fill.green, colour.green);
}

void tst_NativeSurface3DGeometry::zeroPlaneOnlyWhenBothSigns_data()
{
    QTest::addColumn<QList<QList<double>>>("z");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("gains and losses") << QList<QList<double>>{{-1, 1}, {2, 3}} << true;
    // A smallest value of exactly 0 does not count as a loss. The plane would coincide with the
    // floor of the box, so both signs must be strictly present.
    QTest::newRow("gains only") << QList<QList<double>>{{0, 1}, {2, 3}} << false;
    QTest::newRow("losses only") << QList<QList<double>>{{-1, -1}, {-2, 0}} << false;
    QTest::newRow("all zero") << QList<QList<double>>{{0, 0}, {0, 0}} << false;
}

void tst_NativeSurface3DGeometry::zeroPlaneOnlyWhenBothSigns()
{
    QFETCH(QList<QList<double>>, z);
    QFETCH(bool, drawn);

    const QList<double> xs{10, 20};
    const QList<double> ys{0, 30};
    const Normalisation norm = Normalisation::of(xs, ys, z);
    const Projection projection(QSizeF(400, 300), CameraPose{});
    const auto plane = zeroPlane(norm, projection);
    // Presence is checked before the early return, so rows that expect no plane are still tested
    // and the optional is never read when empty.
    QCOMPARE(plane.has_value(), drawn);
    if (!plane)
        return;
    // With values from -1 to 3 the span is 4, so zero lies at -0.7 + 1.4 x 1 / 4 = -0.35. The
    // plane covers the full box at that height, its corners listed round the outline.
    const double height = norm.nz(0);
    const QList<QPointF> corners{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k)
        QCOMPARE((*plane)[k], projection.project(corners[k].x(), corners[k].y(), height).canvas);
}

void tst_NativeSurface3DGeometry::crossSectionsAndMarker()
{
    SmallGrid grid;
    grid.z[2][0] = notANumber; // left out of the row line at row 2 and the column line at column 0
    const Normalisation norm = Normalisation::of(grid.xs, grid.ys, grid.z);
    const Projection projection(QSizeF(400, 300), CameraPose{});

    const QList<QPointF> row = rowCrossSection(grid.xs, grid.ys, grid.z, 1, norm, projection);
    // Row 1 is complete and gives a point per column. Its last point is x = 200, y = 20 and value
    // 1, which normalise to 1, 0 and 0.14.
    QCOMPARE(row.size(), 3);
    QCOMPARE(row[2], projection.project(1, 0, norm.nz(1)).canvas);
    QCOMPARE(rowCrossSection(grid.xs, grid.ys, grid.z, 2, norm, projection).size(), 2);

    // Column 0 holds -2, -1 and the hole, so two points remain. The missing value is skipped
    // rather than drawn as zero, and the line starts at the first row.
    const QList<QPointF> column = columnCrossSection(grid.xs, grid.ys, grid.z, 0, norm, projection);
    QCOMPARE(column.size(), 2);
    QCOMPARE(column[0], projection.project(-1, -1, norm.nz(-2)).canvas);

    // Column comes before row in the arguments. The marker is a 10 x 10 rectangle centred on the
    // projected value, here the grid's highest, 3.
    const auto marker = inspectedMarker(grid.xs, grid.ys, grid.z, 2, 2, norm, projection);
    QVERIFY(marker);
    QCOMPARE(marker->size(), QSizeF(10, 10));
    QCOMPARE(marker->center(), projection.project(1, 1, norm.nz(3)).canvas);
    // No marker is given for the hole at column 0, row 2, nor, in the next check, for column 3 of
    // a three-column grid. The index is refused there rather than clamped, so callers that want
    // the nearest value clamp first.
    QVERIFY(!inspectedMarker(grid.xs, grid.ys, grid.z, 0, 2, norm, projection));
    QVERIFY(!inspectedMarker(grid.xs, grid.ys, grid.z, 3, 0, norm, projection));
}

void tst_NativeSurface3DGeometry::sceneHonoursToggles()
{
    const SmallGrid grid;
    SceneOptions options;
    options.clampedColumn = 1;
    options.clampedRow = 2;
    const Scene full =
        buildScene(grid.xs, grid.ys, grid.z, QSizeF(400, 300), CameraPose{}, options);
    // The options leave both toggles untouched, so this also checks that they are on by default.
    // Three values per axis give 2 x 2 = 4 cells.
    QVERIFY(full.zeroPlane);
    QCOMPARE(int(full.quads.size()), 4);
    QCOMPARE(full.rowLine.size(), 3);
    QCOMPARE(full.columnLine.size(), 3);
    QVERIFY(full.marker);

    // Both toggles go off together. The cross-section toggle controls the two lines and the
    // marker, while the cells are drawn regardless.
    options.showZeroPlane = false;
    options.showCrossSection = false;
    const Scene bare =
        buildScene(grid.xs, grid.ys, grid.z, QSizeF(400, 300), CameraPose{}, options);
    QVERIFY(!bare.zeroPlane);
    QCOMPARE(int(bare.quads.size()), 4);
    QVERIFY(bare.rowLine.isEmpty() && bare.columnLine.isEmpty() && !bare.marker);
}

void tst_NativeSurface3DGeometry::sceneIsEmptyBelowTwoValuesPerAxis_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");

    QTest::newRow("one column") << QList<double>{100} << QList<double>{0, 10, 20};
    QTest::newRow("one row") << QList<double>{100, 110} << QList<double>{5};
    QTest::newRow("no axes") << QList<double>{} << QList<double>{};
}

void tst_NativeSurface3DGeometry::sceneIsEmptyBelowTwoValuesPerAxis()
{
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);

    QList<QList<double>> z;
    // Values rise by row from -1, so three rows hold -1, 0 and 1. With one column that would be
    // enough signs for a zero plane, which shows that the scene is empty because of the axis
    // length and not the values.
    for (qsizetype j = 0; j < ys.size(); ++j)
        z.append(QList<double>(xs.size(), -1.0 + j));
    const Scene scene = buildScene(xs, ys, z, QSizeF(400, 300), CameraPose{}, SceneOptions{});
    QVERIFY(!scene.zeroPlane && scene.quads.empty() && scene.rowLine.isEmpty() &&
            scene.columnLine.isEmpty() && !scene.marker);
}

// Angles are in radians, azimuth first. The titles double as the raw values that are read back, so
// changing one changes what fromRawValue accepts.
void tst_NativeSurface3DGeometry::presets_data()
{
    QTest::addColumn<ModelerCameraPreset>("preset");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");

    QTest::newRow("isometric") << ModelerCameraPreset::isometric << u"Isometric 3D"_s << -0.65
                               << 0.44;
    QTest::newRow("expiration") << ModelerCameraPreset::expiration << u"Expiration Edge"_s << -1.52
                                << 0.14;
    QTest::newRow("horizon") << ModelerCameraPreset::horizon << u"Horizon Profile"_s << -0.08
                             << 0.22;
    QTest::newRow("top-down") << ModelerCameraPreset::topDown << u"Top-Down Map"_s << -1.57 << 1.28;
}

void tst_NativeSurface3DGeometry::presets()
{
    QFETCH(ModelerCameraPreset, preset);
    QFETCH(QString, title);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);

    QCOMPARE(ModelerCameraPresets::rawValue(preset), title);
    QCOMPARE(ModelerCameraPresets::fromRawValue(title), preset);

    // The camera is first zoomed to 1.15 and dragged, so the test shows that choosing a preset
    // replaces zoom and angles and sets the highlight that the drag had cleared.
    SurfaceCamera camera;
    camera.zoomIn();
    camera.dragChanged(QPointF(40, 40));
    camera.selectPreset(preset);
    // The extra parentheses are needed because the preprocessor does not group by braces: the
    // commas in CameraPose would be read as separate macro arguments.
    QCOMPARE(camera.pose(), (CameraPose{azimuth, elevation, 1.0}));
    QCOMPARE(camera.activePreset(), preset);
}

void tst_NativeSurface3DGeometry::presetTitlesReadBack()
{
    QCOMPARE(int(ModelerCameraPresets::allCases.size()), 4);
    QCOMPARE(ModelerCameraPresets::allCases.front(), ModelerCameraPreset::isometric);
    // Reading back needs the exact title: a different case, a shortened form and an empty text all
    // give no preset.
    QVERIFY(!ModelerCameraPresets::fromRawValue(u"isometric 3d"));
    QVERIFY(!ModelerCameraPresets::fromRawValue(u"isometric"));
    QVERIFY(!ModelerCameraPresets::fromRawValue(u""));

    // A new camera shows the isometric preset with its button highlighted.
    const SurfaceCamera camera;
    QCOMPARE(camera.pose(), (CameraPose{-0.65, 0.44, 1.0}));
    QCOMPARE(camera.activePreset(), ModelerCameraPreset::isometric);
    // No start angles are held until a drag begins; their presence is what marks a drag in
    // progress.
    QVERIFY(!camera.dragStartAngles());
}

void tst_NativeSurface3DGeometry::drag_data()
{
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");

    // From the isometric start (-0.65, 0.44): 0.008 rad and 0.006 rad per point.
    QTest::newRow("100 pt right") << QPointF(100, 0) << -0.65 + 0.8 << 0.44;
    QTest::newRow("100 pt left") << QPointF(-100, 0) << -0.65 - 0.8 << 0.44;
    QTest::newRow("100 pt down raises the camera") << QPointF(0, 100) << -0.65 << 0.44 + 0.6;
    // Unlimited, this would be 0.44 + 400 x 0.006 = 2.84 rad, past the vertical, and the view
    // would turn over.
    QTest::newRow("far down stops at 1.38") << QPointF(0, 400) << -0.65 << 1.38;
    // 0.44 - 0.6 = -0.16 would look from below the surface; the lower limit of 0.08 keeps the
    // camera just above it.
    QTest::newRow("up stops at 0.08") << QPointF(0, -100) << -0.65 << 0.08;
    // 10000 x 0.008 = 80 rad, many full turns. Sine and cosine make wrapping unnecessary, and
    // leaving it out avoids jumps in the value.
    QTest::newRow("azimuth is never wrapped") << QPointF(10000, 0) << -0.65 + 80.0 << 0.44;
}

void tst_NativeSurface3DGeometry::drag()
{
    QFETCH(QPointF, translation);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);

    SurfaceCamera camera;
    // There is no separate call for the press: the first change records the current angles as the
    // start and then applies the translation to them.
    camera.dragChanged(translation);
    QVERIFY2(near(camera.pose().azimuth, azimuth),
             qPrintable(QString::number(camera.pose().azimuth)));
    QVERIFY2(near(camera.pose().elevation, elevation),
             qPrintable(QString::number(camera.pose().elevation)));
    QCOMPARE(camera.pose().zoom, 1.0);
    // Once dragged, the view no longer matches a preset, so none stays highlighted. The recorded
    // start remains the pose before the drag, not the new one.
    QVERIFY(!camera.activePreset());
    QCOMPARE(camera.dragStartAngles(), std::make_optional(std::make_pair(-0.65, 0.44)));
}

void tst_NativeSurface3DGeometry::dragMeasuresFromThePressWithoutDrift()
{
    SurfaceCamera camera;
    // The pose is now (0.15, 0.74). The second call must give -0.65 + 0.4 = -0.25 and 0.44; adding
    // its translation to the current pose would give 0.55 and 0.74.
    camera.dragChanged(QPointF(100, 50));
    camera.dragChanged(QPointF(50, 0)); // still measured from the press, not from the last move
    QVERIFY(near(camera.pose().azimuth, -0.65 + 0.4));
    QVERIFY(near(camera.pose().elevation, 0.44));

    // Ending the drag drops the start angles, so the next change records new ones. Without this
    // call, the following 50 points would again be measured from -0.65 and end at -0.25.
    camera.dragEnded();
    QVERIFY(!camera.dragStartAngles());
    camera.dragChanged(QPointF(50, 0)); // the next drag starts from where the last one left off
    QVERIFY(near(camera.pose().azimuth, -0.65 + 0.8));
    QVERIFY(near(camera.dragStartAngles()->first, -0.65 + 0.4));
}

void tst_NativeSurface3DGeometry::dragRecognition_data()
{
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<bool>("recognised");

    QTest::newRow("5.9 pt") << QPointF(5.9, 0) << false;
    // The threshold is inclusive and direction does not matter.
    QTest::newRow("6 pt") << QPointF(0, -6) << true;
    QTest::newRow("3-4-5 triangle") << QPointF(3, 4) << false;
    // The straight-line distance counts: 4.3 x 1.414 = 6.08, although neither component reaches 6.
    QTest::newRow("diagonal past 6 pt") << QPointF(4.3, 4.3) << true;
}

void tst_NativeSurface3DGeometry::dragRecognition()
{
    QFETCH(QPointF, translation);
    QFETCH(bool, recognised);
    QCOMPARE(SurfaceCamera::isDragRecognised(translation), recognised);
}

void tst_NativeSurface3DGeometry::zoom_data()
{
    QTest::addColumn<int>("zoomIns");
    QTest::addColumn<int>("zoomOuts");
    QTest::addColumn<double>("expected");

    QTest::newRow("out once") << 0 << 1 << 0.85;
    QTest::newRow("out twice") << 0 << 2 << 0.7;
    // 1 - 3 x 0.15 = 0.55 lies below the minimum, so the last step is cut short at 0.65.
    QTest::newRow("out three times stops at 0.65") << 0 << 3 << 0.65;
    QTest::newRow("out ten times") << 0 << 10 << 0.65;
    QTest::newRow("in once") << 1 << 0 << 1.15;
    // 1 + 8 x 0.15 = 2.2 meets the limit exactly, apart from rounding; the row after it shows that
    // further steps change nothing.
    QTest::newRow("in eight times reaches 2.2") << 8 << 0 << 2.2;
    QTest::newRow("in twelve times stays at 2.2") << 12 << 0 << 2.2;
}

void tst_NativeSurface3DGeometry::zoom()
{
    QFETCH(int, zoomIns);
    QFETCH(int, zoomOuts);
    QFETCH(double, expected);

    SurfaceCamera camera;
    for (int i = 0; i < zoomIns; ++i)
        camera.zoomIn();
    for (int i = 0; i < zoomOuts; ++i)
        camera.zoomOut();
    // Steps of 0.15 accumulate rounding error in the last digits only.
    QVERIFY2(near(camera.pose().zoom, expected, 1e-12),
             qPrintable(QString::number(camera.pose().zoom, 'g', 17)));
    // No tolerance here: the limits themselves must hold exactly, even after rounding in the
    // repeated steps.
    QVERIFY(camera.pose().zoom <= 2.2 && camera.pose().zoom >= 0.65);
}

void tst_NativeSurface3DGeometry::zoomLeavesTheHighlightedPresetAlone()
{
    SurfaceCamera camera;
    // Zooming keeps the preset's angles, so its highlight stays. The drag then clears it, and
    // neither ending the drag nor zooming out brings it back.
    camera.selectPreset(ModelerCameraPreset::horizon);
    camera.zoomIn();
    QCOMPARE(camera.activePreset(), ModelerCameraPreset::horizon);
    camera.dragChanged(QPointF(10, 0));
    camera.dragEnded();
    camera.zoomOut();
    QVERIFY(!camera.activePreset());
}

void tst_NativeSurface3DGeometry::resetAfterDrag()
{
    SurfaceCamera camera;
    camera.dragChanged(QPointF(200, -60));
    camera.zoomIn();
    // Called while the drag is still open, with the pose at (0.95, 0.08) and zoom 1.15; all three
    // values and the highlight must return to the isometric preset.
    camera.reset();
    QCOMPARE(camera.pose(), (CameraPose{-0.65, 0.44, 1.0}));
    QCOMPARE(camera.activePreset(), ModelerCameraPreset::isometric);
}

void tst_NativeSurface3DGeometry::easeInOut_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("progress");

    // Values of the cubic Bézier (0.42, 0, 0.58, 1) solved independently to 1e-10.
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("slow start") << 0.1 << 0.0197224535;
    // The curve is symmetric about its middle: this value and the one at 0.75 add up to 1.
    QTest::newRow("quarter") << 0.25 << 0.1291619310;
    QTest::newRow("middle") << 0.5 << 0.5;
    QTest::newRow("three quarters") << 0.75 << 0.8708380690;
    QTest::newRow("end") << 1.0 << 1.0;
    QTest::newRow("before the start") << -0.3 << 0.0;
    QTest::newRow("after the end") << 1.7 << 1.0;
    // NaN passes through ordinary clamping comparisons unnoticed, so it needs its own outcome; 0
    // keeps the camera at the starting pose.
    QTest::newRow("not a number") << notANumber << 0.0;
}

void tst_NativeSurface3DGeometry::easeInOut()
{
    QFETCH(double, time);
    QFETCH(double, progress);
    // Qualified because the slot has the same name as the function under test.
    const double got = NativeSurface3DGeometry::easeInOut(time);
    QVERIFY2(near(got, progress, 1e-9), qPrintable(QString::number(got, 'g', 12)));
}

void tst_NativeSurface3DGeometry::animationRunsFromPoseToPreset()
{
    // Pose values differ in azimuth, elevation and zoom, so a component left out of the
    // interpolation would be noticed.
    const CameraAnimation animation{CameraPose{0.5, 1.0, 2.0}, CameraPose{-1.57, 1.28, 1.0}};
    QCOMPARE(CameraAnimation::durationSeconds, 0.2);
    QCOMPARE(animation.at(0), animation.from);
    QCOMPARE(animation.at(0.2), animation.to);
    // A late frame, well past the duration, holds the target pose instead of running beyond it.
    QCOMPARE(animation.at(5), animation.to);
    // 0.1 of 0.2 seconds is progress 0.5, where the easing also gives 0.5, so each component is
    // the plain average: azimuth -0.535, elevation 1.14, zoom 1.5.
    const CameraPose middle = animation.at(0.1);
    QVERIFY(near(middle.azimuth, (0.5 - 1.57) / 2));
    QVERIFY(near(middle.elevation, 1.14));
    QVERIFY(near(middle.zoom, 1.5));
    // The animation counts as finished at the duration itself, the same moment at which the pose
    // reaches its target.
    QVERIFY(!animation.isFinished(0.19));
    QVERIFY(animation.isFinished(0.2));
}

void tst_NativeSurface3DGeometry::clampedIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");

    QTest::newRow("inside") << 5 << 28 << 5;
    QTest::newRow("99 on 28 columns") << 99 << 28 << 27;
    QTest::newRow("negative row") << -3 << 20 << 0;
    QTest::newRow("one value") << 1 << 1 << 0;
    // An empty axis still yields 0, although no element has that index, so callers must check the
    // size before reading.
    QTest::newRow("empty axis") << 4 << 0 << 0;
    // The integer limits must come out as the last and first index; arithmetic on the index before
    // comparing could overflow.
    QTest::newRow("largest integer") << INT_MAX << 20 << 19;
    QTest::newRow("smallest integer") << INT_MIN << 20 << 0;
}

void tst_NativeSurface3DGeometry::clampedIndex()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, expected);
    QCOMPARE(NativeSurface3DGeometry::clampedIndex(index, count), expected);
}

void tst_NativeSurface3DGeometry::sliderMaximum_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");

    QTest::newRow("28 columns") << 28 << 27;
    QTest::newRow("two values") << 2 << 1;
    // The last index is 0, but a slider from 0 to 0 would have no range. The extra position is
    // harmless because clampedIndex turns 1 back into 0 on an axis of one value.
    QTest::newRow("single value still slides to 1") << 1 << 1;
    QTest::newRow("empty") << 0 << 1;
}

void tst_NativeSurface3DGeometry::sliderMaximum()
{
    QFETCH(int, count);
    QFETCH(int, expected);
    QCOMPARE(NativeSurface3DGeometry::sliderMaximum(count), expected);
}

void tst_NativeSurface3DGeometry::secondAxisReadout_data()
{
    QTest::addColumn<QString>("yTitle");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The kind of axis is recognised from its title text, so these strings choose both the slice
    // name and the unit.
    const QString days = QStringLiteral("Days to expiration");
    const QString vol = QStringLiteral("Implied volatility (%)");
    QTest::newRow("expiration at 0.05 days")
        << days << 0.05 << u"DTE Slice"_s << u"0d (Expiration)"_s;
    QTest::newRow("zero days") << days << 0.0 << u"DTE Slice"_s << u"0d (Expiration)"_s;
    // Just over the threshold of 0.05, which itself still counts as expiration, the normal format
    // applies and 0.06 rounds to 0.1.
    QTest::newRow("just above 0.05 days") << days << 0.06 << u"DTE Slice"_s << u"0.1d"_s;
    QTest::newRow("seven days") << days << 7.0 << u"DTE Slice"_s << u"7.0d"_s;
    // printf rounds the binary value of 2.25 half to even.
    QTest::newRow("printf rounding of days") << days << 2.25 << u"DTE Slice"_s << u"2.2d"_s;
    QTest::newRow("volatility 38") << vol << 38.0 << u"Implied Volatility Slice"_s << u"38.0%"_s;
    // The expiration wording depends on the axis as well as the value: a 0 on the volatility axis
    // is an ordinary reading.
    QTest::newRow("volatility near zero is not expiration")
        << vol << 0.0 << u"Implied Volatility Slice"_s << u"0.0%"_s;
    // Neither capitals nor the shortened wording prevent recognition as volatility.
    QTest::newRow("title in capitals")
        << u"IMPLIED VOL"_s << 17.1 << u"Implied Volatility Slice"_s << u"17.1%"_s;
}

void tst_NativeSurface3DGeometry::secondAxisReadout()
{
    QFETCH(QString, yTitle);
    QFETCH(double, y);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QCOMPARE(secondAxisTitle(yTitle), title);
    QCOMPARE(secondAxisText(yTitle, y), text);
}

void tst_NativeSurface3DGeometry::pnlReadout_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gain");

    // The value is multiplied before formatting: -1.234 x 100 = -123.40. The sign is the
    // typographic minus U+2212, not a hyphen, and stands before the dollar sign.
    QTest::newRow("per contract loss")
        << -1.234 << 100.0 << u"Modeled P&L / Contract"_s << u"\u2212$123.40"_s << false;
    // Zero is shown without a sign but still counts as a gain, in line with cellColour, which puts
    // it on the gain side.
    QTest::newRow("zero is a gain")
        << 0.0 << 100.0 << u"Modeled P&L / Contract"_s << u"$0.00"_s << true;
    // A multiplier of 1 switches the title to per share, and a positive amount carries an explicit
    // plus.
    QTest::newRow("per share gain")
        << 2.5 << 1.0 << u"Modeled P&L / Share"_s << u"+$2.50"_s << true;
}

void tst_NativeSurface3DGeometry::pnlReadout()
{
    QFETCH(double, z);
    QFETCH(double, multiplier);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, gain);
    QCOMPARE(pnlTitle(multiplier), title);
    QCOMPARE(pnlText(z, multiplier), text);
    QCOMPARE(pnlIsGain(z, multiplier), gain);
    // The spot readout takes nothing from the row. Being a price and not a result, it has no plus
    // sign.
    QCOMPARE(spotTitle(), u"Spot Slice"_s);
    QCOMPARE(spotText(142), u"$142.00"_s);
}

// Geometry and text formatting need no window system, so the test runs under a core application.
// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_GUILESS_MAIN(tst_NativeSurface3DGeometry)
#include "tst_NativeSurface3DGeometry.moc"
