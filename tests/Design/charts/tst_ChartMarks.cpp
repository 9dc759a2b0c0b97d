/*
 * Checks the chart code at two levels: first the plain numbers that marks, annotations, strokes,
 * legends and axis labels resolve to, then the pixels that painting puts down. Table-driven tests
 * take their rows from the slot of the same name ending in _data, and most expected values follow
 * from the one fixed plot that plotGeometry builds. The painting tests render a scene twice, once
 * through the chart code and once by a plain QPainter reference or under another condition, and
 * compare the images through difference or inkCentre. Both renders must start from the same
 * background, or the comparison would measure the background as well.
 */
#include "Design/charts/Chart.h"
#include "Design/charts/ChartAnnotation.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartMarkGeometry.h"
#include "Design/charts/ChartPainter.h"
#include "Design/charts/ChartPolyline.h"
#include "Design/charts/ChartStroke.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartSymbols.h"
#include "Design/charts/ChartText.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a missing or unusable value in the rule, line and area tests. NaN compares unequal
// even to itself, so code that handles it has to test for it explicitly.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A 400 × 200 plot at the origin. Numbers: x 0..100 over the width, y 0..100 upwards.
// Categories: x bands of 200 for "A", "B"; y bands of 100 for "r1", "r2" from the top down.
ChartGeometry plotGeometry(bool categoricalX, bool categoricalY)
{
    // With numeric axes a value maps to x = 4v and y = 200 - 2v, because the y scale is given its
    // pixel range from 200 down to 0. So y(80) is 40 and y(0) is the bottom edge. The expected
    // numbers of the geometry tests are worked out from these two formulas, so changing the size
    // or a domain here changes them all.
    ChartGeometry geometry;
    geometry.bounds = QRectF(0, 0, 400, 200);
    geometry.plot = geometry.bounds;
    if (categoricalX)
        geometry.x = CategoricalScale({u"A"_s, u"B"_s}, 0, 400);
    else
        geometry.x = ContinuousScale(ContinuousScale::Kind::Linear, 0, 100, 0, 400);
    if (categoricalY)
        geometry.y = CategoricalScale({u"r1"_s, u"r2"_s}, 0, 200);
    else
        geometry.y = ContinuousScale(ContinuousScale::Kind::Linear, 0, 100, 200, 0);
    return geometry;
}

BarMark bar(const QString& category, double start, double end, double ratio)
{
    // Fields not set here keep the defaults of BarMark. The callers rely on that: a bar stands
    // upright and is not dodged unless the test says so afterwards.
    BarMark mark;
    mark.category = category;
    mark.start = start;
    mark.end = end;
    mark.widthRatio = ratio;
    return mark;
}

ChartStyle style()
{
    // The series palette is replaced with three plain colours so that tests can name the colour a
    // series must get: the first unassigned series red, the next green.
    ChartStyle s = ChartStyle::fromPalette(QPalette(), QFont());
    s.seriesPalette = {Qt::red, Qt::green, Qt::blue};
    return s;
}

QImage blank(QSize size)
{
    // A new QImage holds uninitialised pixels, so the fill has to come before any painting or
    // comparing. The fill is opaque, which means normal painting over it leaves alpha at 255.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF6, 0xF1, 0xE7));
    return image;
}

// How far two renders differ: the largest difference of a channel, and how many pixels differ.
struct Difference
{
    int largest = 0;
    int pixels = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    // Walks the pixels of the first image only, so both images must have the same size. A pixel
    // counts once however many channels moved: (10, 20, 30) against (12, 20, 25) gives a channel
    // difference of 5 and adds one to the pixel count.
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int channel =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.largest = std::max(d.largest, channel);
            d.pixels += channel > 0;
        }
    return d;
}

// The centre of the ink a render puts on the background, weighted by how far each pixel moved.
QPointF inkCentre(const QImage& image, const QImage& background)
{
    // Half a pixel is added to each coordinate because pixel (x, y) covers the square from x to x
    // + 1, so a single changed pixel at (3, 4) has its centre at (3.5, 4.5). Images without any
    // difference give a total of zero, and the null point is returned instead of dividing by it.
    double total = 0;
    QPointF sum;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const QRgb q = background.pixel(x, y);
            // Partly covered edge pixels move less from the background and so weigh less, which is
            // what lets the centre resolve shifts smaller than a pixel.
            const double ink = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                               std::abs(qBlue(p) - qBlue(q));
            total += ink;
            sum += ink * QPointF(x + 0.5, y + 0.5);
        }
    return total > 0 ? sum / total : QPointF();
}

} // namespace

// Qt Test calls the private slots as tests, in the order they are declared. A slot whose name ends
// in _data is not a test of its own: it runs before the test it is named after and fills its
// table. A new test must be declared here as a slot, and its table only connects when the names
// match exactly.
class tst_ChartMarks : public QObject
{
    Q_OBJECT

private slots:
    void barRects_data();
    void barRects();
    void dodgedBarsShareTheBand();
    void rectangles_data();
    void rectangles();
    void rules_data();
    void rules();
    void lineSkipsWhatCannotBePlaced();
    void areaOutlineRunsUpperThenLower();
    void pointBoxFromSymbolArea();
    void annotationAnchors();
    void annotationPlacement_data();
    void annotationPlacement();
    void strokePen_data();
    void strokePen();
    void seriesColoursAndLegend();
    void legendFollowsExplicitColours();
    void symbolsBySeries();
    void axisLabels_data();
    void axisLabels();
    void gridLinesCoverTheirPixels_data();
    void gridLinesCoverTheirPixels();
    void symbolsLandWhereTheyAreFilled_data();
    void symbolsLandWhereTheyAreFilled();
    void symbolsKeepTheirOwnColours();
    void chartTextDrawsLikeDrawText_data();
    void chartTextDrawsLikeDrawText();
    void chartTextWidthFollowsTheFont();
    void chartTextShowsOutsideTextAsPlainText_data();
    void chartTextShowsOutsideTextAsPlainText();
    void marksStayInsideTheirClip_data();
    void marksStayInsideTheirClip();
    void stripedLineIsTheWholeLine_data();
    void stripedLineIsTheWholeLine();
};

void tst_ChartMarks::barRects_data()
{
    // The values streamed into a row must match the columns in order and in exact type. That is
    // why the rectangles are wrapped in std::optional even when they exist; an empty optional
    // means the mark has no place in the plot.
    QTest::addColumn<BarMark>("mark");
    QTest::addColumn<bool>("categoricalX");
    QTest::addColumn<std::optional<QRectF>>("rect");

    // Band of "A" is x 0..200; a ratio of 0.5 leaves a 100-wide bar centred on 100.
    // y(20) = 160 and y(80) = 40.
    QTest::newRow("bar from zero")
        << bar(u"A"_s, 0, 80, 0.5) << true << std::optional(QRectF(50, 40, 100, 160));
    QTest::newRow("floating bar") << bar(u"B"_s, 20, 80, 0.5) << true
                                  << std::optional(QRectF(250, 40, 100, 120));
    // The bar is 0.56 × 200 = 112 wide, which leaves 44 on either side of the band starting at
    // 200, so its left edge is 244. Going down from 80 to 20 must still give a positive height:
    // top y(80) = 40, height 160 - 40 = 120.
    QTest::newRow("falling bar is normalised")
        << bar(u"B"_s, 80, 20, 0.56) << true << std::optional(QRectF(244, 40, 112, 120));
    // Start and end both map to y(30) = 140. The result must be a rectangle of height 0 and not an
    // empty optional, so that equal ends stay distinct from a bar that cannot be placed.
    QTest::newRow("zero-height bar keeps its place")
        << bar(u"A"_s, 30, 30, 1.0) << true << std::optional(QRectF(0, 140, 200, 0));
    QTest::newRow("unknown category") << bar(u"Z"_s, 0, 10, 0.5) << true << std::optional<QRectF>();
    QTest::newRow("no categorical axis to stand on")
        << bar(u"A"_s, 0, 10, 0.5) << false << std::optional<QRectF>();

    // Horizontal bars stand on y bands of 100 from the top: "r2" is y 100..200.
    BarMark horizontal = bar(u"r2"_s, 0, 50, 0.6);
    // The band of "r2" is 100 high and the bar takes 0.6 of it, so 60 centred on 150 runs from 120
    // to 180. Its length follows the x scale: 0..50 becomes 0..200.
    horizontal.orientation = Qt::Horizontal;
    QTest::newRow("horizontal bar")
        << horizontal << false << std::optional(QRectF(0, 120, 200, 60));
    // The row above already holds its own copy of the mark, so changing it here affects the new
    // row alone. x(-10) is -40, which lies left of the plot: the geometry does not cut bars off at
    // the plot's edge.
    horizontal.end = -10;
    QTest::newRow("horizontal bar left of zero")
        << horizontal << false << std::optional(QRectF(-40, 120, 40, 60));
}

void tst_ChartMarks::barRects()
{
    QFETCH(BarMark, mark);
    QFETCH(bool, categoricalX);
    QFETCH(std::optional<QRectF>, rect);

    // Horizontal bars stand on the y categories.
    const ChartGeometry geometry = plotGeometry(categoricalX, mark.orientation == Qt::Horizontal);
    // barRect gets the whole chart and not just the mark, since the slot of a dodged bar depends
    // on the series of the other bars.
    Chart chart;
    chart.add(mark);
    // QRectF compares with a small tolerance, so products such as 0.56 × 200 need not come out
    // exact to the last bit.
    QCOMPARE(ChartMarkGeometry::barRect(mark, chart, geometry), rect);
}

void tst_ChartMarks::dodgedBarsShareTheBand()
{
    // Three series split the 200-wide band into slots of 66.67, whether or not each band has a
    // bar of every series.
    Chart chart;
    const QStringList series{u"Nominal Target"_s, u"Uncalibrated"_s, u"OOS Causal Log-CQR"_s};
    for (const QString& name : series) {
        // A ratio of 1.0 makes a bar fill its slot completely, so the edges checked below are the
        // edges of the slot itself.
        BarMark mark = bar(u"A"_s, 0, 50, 1.0);
        mark.series = name;
        mark.dodgeBySeries = true;
        chart.add(mark);
    }
    // Band "B" holds a bar of the third series alone. It must still stand in the third slot, from
    // 200 + 2 × 66.67 = 333.33 to 400, and not spread over the band, so that a series keeps its
    // position from band to band.
    BarMark lone = bar(u"B"_s, 0, 90, 1.0);
    lone.series = series[2];
    lone.dodgeBySeries = true;
    chart.add(lone);

    // Slots follow the order in which the series were first added; the second bar of the third
    // series adds no slot.
    QCOMPARE(chart.dodgeSlots(), series);
    const ChartGeometry geometry = plotGeometry(true, false);
    // Mark 1 is the bar of the second series, whose slot runs from 66.67 to 133.33. std::get
    // throws if the mark at that index is of another type, so the order of the add calls above
    // matters here.
    const auto middle =
        ChartMarkGeometry::barRect(std::get<BarMark>(chart.marks[1]), chart, geometry);
    QVERIFY(middle);
    // Thirds of 200 have no exact binary value, hence the explicit tolerance.
    QVERIFY(std::fabs(middle->left() - 200.0 / 3) < 1e-9 &&
            std::fabs(middle->width() - 200.0 / 3) < 1e-9);
    const auto last = ChartMarkGeometry::barRect(lone, chart, geometry);
    QVERIFY(std::fabs(last->left() - (200 + 400.0 / 3)) < 1e-9);
    QVERIFY(std::fabs(last->right() - 400) < 1e-9);
}

void tst_ChartMarks::rectangles_data()
{
    QTest::addColumn<RectangleMark>("mark");
    QTest::addColumn<bool>("categoricalX");
    QTest::addColumn<std::optional<QRectF>>("rect");

    // Bounds that are not set reach to the edge of the plot: x 25..50 becomes 100..200, and
    // without y bounds the band covers the full 0..200.
    RectangleMark band;
    band.xStart = 25.0;
    band.xEnd = 50.0;
    QTest::newRow("band over the whole height")
        << band << false << std::optional(QRectF(100, 0, 100, 200));
    // The higher value gives the upper edge: y(60) = 80 is the top and y(10) = 180 the bottom, so
    // the height is 100.
    RectangleMark cell = band;
    cell.yStart = 10.0;
    cell.yEnd = 60.0;
    QTest::newRow("cell between values")
        << cell << false << std::optional(QRectF(100, 80, 100, 100));
    // A category stands for its whole band and not for the middle of it. Starting and ending on
    // "B" therefore covers 200..400 and does not collapse to zero width.
    RectangleMark column;
    column.xStart = u"B"_s;
    column.xEnd = u"B"_s;
    QTest::newRow("category covers its band")
        << column << true << std::optional(QRectF(200, 0, 200, 200));
    // A category has no position on a numeric scale. The result is an empty optional, not a
    // rectangle that falls back to the plot's edge as an unset bound would.
    RectangleMark mismatched;
    mismatched.xStart = u"B"_s;
    QTest::newRow("category on a numeric axis") << mismatched << false << std::optional<QRectF>();
    RectangleMark reversed;
    reversed.xStart = 50.0;
    reversed.xEnd = 25.0;
    QTest::newRow("bounds in either order")
        << reversed << false << std::optional(QRectF(100, 0, 100, 200));
}

void tst_ChartMarks::rectangles()
{
    QFETCH(RectangleMark, mark);
    QFETCH(bool, categoricalX);
    QFETCH(std::optional<QRectF>, rect);
    QCOMPARE(ChartMarkGeometry::rectangleRect(mark, plotGeometry(categoricalX, false)), rect);
}

void tst_ChartMarks::rules_data()
{
    QTest::addColumn<RuleMark>("mark");
    QTest::addColumn<bool>("categoricalY");
    QTest::addColumn<std::optional<QLineF>>("line");

    // A rule without from and to spans the plot. The direction is part of the expected result:
    // QLineF compares its two ends in order, and a vertical rule runs from the low end of the y
    // scale at 200 up to 0.
    const ChartStroke stroke = ChartStroke::solid(Qt::black, 1);
    QTest::newRow("zero rule across the width")
        << RuleMark::horizontal(0.0, stroke) << false << std::optional(QLineF(0, 200, 400, 200));
    QTest::newRow("spot rule over the height")
        << RuleMark::vertical(25.0, stroke) << false << std::optional(QLineF(100, 200, 100, 0));
    // The rule sits in the middle of its row: "r1" covers y 0..100, so the line is at 50. Its ends
    // use the x scale, 10 to 40 and 30 to 120.
    RuleMark whisker = RuleMark::horizontal(u"r1"_s, stroke);
    whisker.from = 10.0;
    whisker.to = 30.0;
    QTest::newRow("whisker on a category row")
        << whisker << true << std::optional(QLineF(40, 50, 120, 50));
    QTest::newRow("unknown category row")
        << RuleMark::horizontal(u"r9"_s, stroke) << true << std::optional<QLineF>();
    QTest::newRow("non-finite position")
        << RuleMark::vertical(notANumber, stroke) << false << std::optional<QLineF>();
}

void tst_ChartMarks::rules()
{
    QFETCH(RuleMark, mark);
    QFETCH(bool, categoricalY);
    QFETCH(std::optional<QLineF>, line);
    QCOMPARE(ChartMarkGeometry::ruleLine(mark, plotGeometry(false, categoricalY)), line);
}

void tst_ChartMarks::lineSkipsWhatCannotBePlaced()
{
    // A missing value joins its neighbours: the line runs straight from the first to the third.
    LineMark line;
    // Two points cannot be placed for different reasons: the second has a NaN value and the last
    // names a category on a numeric axis. Both are dropped without ending the line, which leaves
    // (0, 0) and (100, 100) at the pixels (0, 200) and (400, 0).
    line.points = {{0.0, 0.0}, {50.0, notANumber}, {100.0, 100.0}, {u"A"_s, 10.0}};
    const QList<QPointF> points = ChartMarkGeometry::polyline(line, plotGeometry(false, false));
    QCOMPARE(points, (QList<QPointF>{{0, 200}, {400, 0}}));
}

void tst_ChartMarks::areaOutlineRunsUpperThenLower()
{
    AreaMark area;
    // A point gives x, then the low and the high value. The outline follows the high values left
    // to right, y(20) = 160 and y(60) = 80, then returns along the low values right to left, y(30)
    // = 140 and y(10) = 180. Running both edges in the same direction would make the closed
    // polygon cross itself.
    area.points = {{0.0, 10.0, 20.0}, {50.0, 30.0, 60.0}, {100.0, notANumber, 90.0}};
    const QList<QPointF> outline = ChartMarkGeometry::areaOutline(area, plotGeometry(false, false));
    // The third point lacks its low end and is left out of both edges.
    QCOMPARE(outline, (QList<QPointF>{{0, 160}, {200, 80}, {200, 140}, {0, 180}}));
}

void tst_ChartMarks::pointBoxFromSymbolArea()
{
    PointMark point;
    // The value (50, 50) lands on (200, 100), and half of the 8-point side is taken off on both
    // axes, which puts the box's corner at (196, 96).
    point.at = {50.0, 50.0};
    point.symbolSize = 64; // square points: an 8-point symbol
    QCOMPARE(ChartMarkGeometry::pointBox(point, plotGeometry(false, false)),
             std::optional(QRectF(196, 96, 8, 8)));
    QCOMPARE(ChartMarkGeometry::symbolSide(95), std::sqrt(95.0));
    // A negative area gives a side of zero, where a bare square root would give NaN and spoil
    // every rectangle computed from it.
    QCOMPARE(ChartMarkGeometry::symbolSide(-1), 0.0);
}

void tst_ChartMarks::annotationAnchors()
{
    const ChartGeometry geometry = plotGeometry(false, false);
    Chart chart;
    // The anchor of a vertical rule is a rectangle of no width at x(25) = 100. Its height is
    // positive and starts at the top, although the rule's own line runs from the bottom up.
    RuleMark spot = RuleMark::vertical(25.0, ChartStroke::solid(Qt::cyan, 1));
    QCOMPARE(ChartMarkGeometry::annotationAnchor(spot, chart, geometry),
             std::optional(QRectF(100, 0, 0, 200)));
    QVERIFY(!ChartMarkGeometry::annotationAnchor(LineMark{}, chart, geometry));
}

void tst_ChartMarks::annotationPlacement_data()
{
    using Position = ChartAnnotation::Position;
    using Alignment = ChartAnnotation::Alignment;
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<Position>("position");
    QTest::addColumn<Alignment>("alignment");
    QTest::addColumn<QPointF>("topLeft");

    // A 30 × 10 box 4 points from an anchor at (100, 50) sized 40 × 20.
    const QRectF anchor(100, 50, 40, 20);
    // Centred on the anchor's middle at 120, the 30-wide box starts at 105. Its top is the
    // anchor's top less the gap and the box height: 50 - 4 - 10 = 36. The leading and trailing
    // rows change x alone, to 100 and to 140 - 30 = 110.
    QTest::newRow("above, centred")
        << anchor << Position::Top << Alignment::Center << QPointF(105, 36);
    QTest::newRow("above, leading")
        << anchor << Position::Top << Alignment::Leading << QPointF(100, 36);
    QTest::newRow("above, trailing")
        << anchor << Position::Top << Alignment::Trailing << QPointF(110, 36);
    QTest::newRow("below a falling bar")
        << anchor << Position::Bottom << Alignment::Center << QPointF(105, 74);
    // For a box beside the anchor the alignment acts vertically: centred gives 60 - 5 = 55, and
    // leading in the next row means the tops line up at 50. The gap goes to x, 140 + 4 = 144 after
    // the anchor and 100 - 4 - 30 = 66 before it.
    QTest::newRow("after a bar's end")
        << anchor << Position::Trailing << Alignment::Center << QPointF(144, 55);
    QTest::newRow("before, top-aligned")
        << anchor << Position::Leading << Alignment::Leading << QPointF(66, 50);
    // An overlay is centred on the anchor in both directions, and the gap plays no part in it.
    QTest::newRow("on the mark") << anchor << Position::Overlay << Alignment::Center
                                 << QPointF(105, 55);
    // A vertical rule has no width: the tag starts at the rule and sits above the plot.
    QTest::newRow("price tag on a rule")
        << QRectF(200, 10, 0, 200) << Position::Top << Alignment::Leading << QPointF(200, -4);
}

void tst_ChartMarks::annotationPlacement()
{
    QFETCH(QRectF, anchor);
    QFETCH(ChartAnnotation::Position, position);
    QFETCH(ChartAnnotation::Alignment, alignment);
    QFETCH(QPointF, topLeft);

    // The box size and the gap of 4 are fixed here, and every expected corner in the table depends
    // on them.
    const QRectF placed = placeAnnotation(anchor, QSizeF(30, 10), position, alignment, 4);
    QCOMPARE(placed.topLeft(), topLeft);
    QCOMPARE(placed.size(), QSizeF(30, 10));
}

void tst_ChartMarks::strokePen_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<double>>("dash");
    QTest::addColumn<QList<qreal>>("pattern");

    // QPen counts dashes in pen widths: points divided by the width.
    QTest::newRow("4 on 4 at width 1") << 1.0 << QList<double>{4, 4} << QList<qreal>{4, 4};
    // 3 points divided by the width of 1.2 is 2.5 pen widths. Without the division the dashes
    // would grow and shrink with the thickness of the line.
    QTest::newRow("3 on 3 at width 1.2") << 1.2 << QList<double>{3, 3} << QList<qreal>{2.5, 2.5};
    QTest::newRow("4 on 3 at width 1.6") << 1.6 << QList<double>{4, 3} << QList<qreal>{2.5, 1.875};
    QTest::newRow("thin pen stretches the units")
        << 0.5 << QList<double>{2, 3} << QList<qreal>{4, 6};
    // A width of zero cannot be divided by, so the lengths pass through unchanged.
    QTest::newRow("hairline counts in points") << 0.0 << QList<double>{2, 3} << QList<qreal>{2, 3};
    // QPen wants dashes and gaps in pairs. A list of odd length is used twice over, so {4} becomes
    // 4 on and 4 off, or {2, 2} in units of the width 2.
    QTest::newRow("odd list repeats") << 2.0 << QList<double>{4} << QList<qreal>{2, 2};
}

void tst_ChartMarks::strokePen()
{
    QFETCH(double, width);
    QFETCH(QList<double>, dash);
    QFETCH(QList<qreal>, pattern);

    ChartStroke stroke = ChartStroke::solid(Qt::blue, width);
    stroke.dash = dash;
    const QPen pen = stroke.pen();
    QCOMPARE(pen.style(), Qt::CustomDashLine);
    // The sizes are compared first, so the loop below cannot read past the end of the pen's
    // pattern.
    QCOMPARE(pen.dashPattern().size(), pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i)
        QVERIFY2(std::fabs(pen.dashPattern()[i] - pattern[i]) < 1e-9,
                 qPrintable(QString::number(pen.dashPattern()[i])));
    // Flat caps keep the dash lengths true, since other caps would lengthen each dash into its
    // gaps. The miter limit of 10 is well above QPen's default of 2, so sharp peaks stay pointed.
    QCOMPARE(pen.capStyle(), Qt::FlatCap);
    QCOMPARE(pen.joinStyle(), Qt::MiterJoin);
    QCOMPARE(pen.miterLimit(), 10.0);
    QCOMPARE(pen.widthF(), width);

    QCOMPARE(ChartStroke::solid(Qt::blue, 2).pen().style(), Qt::SolidLine);
    // A stroke without a colour takes the series colour it is given.
    QCOMPARE(ChartStroke{}.pen(Qt::green).color(), QColor(Qt::green));
}

void tst_ChartMarks::seriesColoursAndLegend()
{
    Chart chart;
    // The series named here come first in the order, in the order given, and keep their place even
    // without a mark, as "Today (30d)" does. Series known from marks alone follow as they appear.
    chart.seriesColors = {{u"Today (30d)"_s, Qt::cyan}, {u"Expiration (0d)"_s, Qt::magenta}};
    LineMark expiration;
    expiration.series = u"Expiration (0d)"_s;
    LineMark mid;
    mid.series = u"Mid (15d)"_s;
    mid.stroke.dash = {5, 3};
    LineMark spare;
    spare.series = u"Spare"_s;
    // The zero rule has no series, so it must not turn up in the series order or the legend.
    chart.add(RuleMark::horizontal(0.0, ChartStroke::solid(Qt::gray, 1)));
    chart.add(expiration).add(mid).add(spare);

    const ChartStyle s = style();
    QCOMPARE(chart.seriesOrder(),
             (QStringList{u"Today (30d)"_s, u"Expiration (0d)"_s, u"Mid (15d)"_s, u"Spare"_s}));
    QCOMPARE(chart.seriesColor(u"Expiration (0d)"_s, s), QColor(Qt::magenta));
    // The palette goes to the series the scale leaves out, in their order.
    QCOMPARE(chart.seriesColor(u"Mid (15d)"_s, s), QColor(Qt::red));
    // "Spare" is fourth in the order but gets the second palette colour: the two series with a set
    // colour use up no palette entries.
    QCOMPARE(chart.seriesColor(u"Spare"_s, s), QColor(Qt::green));

    const QList<ChartLegendEntry> entries = chart.legendEntries(s);
    QStringList labels;
    for (const ChartLegendEntry& entry : entries)
        labels.append(entry.label);
    QCOMPARE(labels, chart.seriesOrder());
    // Entry 2 is "Mid (15d)". Its swatch and dashes come from the line that draws the series, so
    // the legend shows the same pattern as the plot.
    QCOMPARE(entries[2].swatch, ChartLegendEntry::Swatch::Line);
    QCOMPARE(entries[2].dash, (QList<double>{5, 3}));
    QVERIFY(chart.showsLegend(s));
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    QVERIFY(!chart.showsLegend(s));
}

void tst_ChartMarks::legendFollowsExplicitColours()
{
    // Marks with a colour of their own stay out of the automatic legend; a chart of only such
    // marks shows none.
    Chart chart;
    LineMark active;
    active.series = u"Active Expected"_s;
    active.stroke = ChartStroke::solid(Qt::blue, 2.5);
    chart.add(active);
    const ChartStyle s = style();
    QVERIFY(chart.legendEntries(s).isEmpty());
    QVERIFY(!chart.showsLegend(s));

    // Entries set by hand replace the automatic ones. They also bring the legend back for a chart
    // whose marks would give it none.
    chart.legend.entries = {
        {u"Expected Cumulative"_s, Qt::blue, ChartLegendEntry::Swatch::Square, {}}};
    QCOMPARE(chart.legendEntries(s).size(), 1);
    QVERIFY(chart.showsLegend(s));

    BarMark coverage = bar(u"Nominal 50%"_s, 0, 50, 0.6);
    coverage.series = u"Uncalibrated"_s;
    Chart bars;
    bars.add(coverage);
    QCOMPARE(bars.legendEntries(s).value(0).swatch, ChartLegendEntry::Swatch::Square);
}

void tst_ChartMarks::symbolsBySeries()
{
    Chart chart;
    for (const QString& name :
         {u"Modeled Value"_s, u"Observed Midpoint"_s, u"Observed Natural"_s}) {
        PointMark point;
        point.series = name;
        chart.add(point);
    }
    // While symbolsBySeries is off, a series gets the circle whatever its place in the order. Once
    // it is on, the place decides: first circle, second square, third triangle.
    QCOMPARE(chart.seriesSymbol(u"Observed Natural"_s), PointSymbol::Circle);
    chart.symbolsBySeries = true;
    QCOMPARE(chart.seriesSymbol(u"Modeled Value"_s), PointSymbol::Circle);
    QCOMPARE(chart.seriesSymbol(u"Observed Midpoint"_s), PointSymbol::Square);
    QCOMPARE(chart.seriesSymbol(u"Observed Natural"_s), PointSymbol::Triangle);
    // The legend must pick the same symbol as the plot, or readers could not match the two.
    QCOMPARE(chart.legendEntries(style()).value(2).swatch, ChartLegendEntry::Swatch::Triangle);
}

void tst_ChartMarks::axisLabels_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("useFormatter");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("label");

    QTest::newRow("percent template") << u"%.0f%%"_s << false << 18.0 << u"18%"_s;
    QTest::newRow("session template") << u"%.0fd"_s << false << 21.0 << u"21d"_s;
    // printf rounds the binary value of 0.125 half to even; Qt's own formatting gives 0.13.
    QTest::newRow("printf rounding") << u"%.2f"_s << false << 0.125 << u"0.12"_s;
    // An empty format falls back to the template that the caller hands to labelFor, here "%.2f",
    // so 2.5 reads "2.50".
    QTest::newRow("automatic template") << QString() << false << 2.5 << u"2.50"_s;
    // printf keeps the sign of a negative zero and would write "-0.0", so the label code has to
    // remove it.
    QTest::newRow("negative zero reads as zero") << u"%.1f"_s << false << -0.0 << u"0.0"_s;
    QTest::newRow("formatter wins") << u"%.1f"_s << true << 7.0 << u"<7>"_s;
}

void tst_ChartMarks::axisLabels()
{
    QFETCH(QString, format);
    QFETCH(bool, useFormatter);
    QFETCH(double, value);
    QFETCH(QString, label);

    ChartAxis axis;
    axis.labelFormat = format;
    if (useFormatter)
        axis.labelFormatter = [](double v) { return u"<"_s + QString::number(int(v)) + u">"_s; };
    // The order of precedence is the formatter, then the axis's own format, then the template
    // passed in here.
    QCOMPARE(axis.labelFor(value, u"%.2f"_s), label);
}

void tst_ChartMarks::gridLinesCoverTheirPixels_data()
{
    QTest::addColumn<QTransform>("transform");

    QTest::newRow("image") << QTransform();
    QTest::newRow("shifted, as a widget inside its window") << QTransform::fromTranslate(3, 7);
    QTest::newRow("scaled, as on a high-density screen") << QTransform::fromScale(2, 2);
    QTest::newRow("shifted by a fraction") << QTransform::fromTranslate(0.25, 0.5);
}

// The grid is filled as pixel rectangles and blitted columns, not stroked; it must cover
// exactly the pixels that aliased 1-point lines with flat caps cover.
void tst_ChartMarks::gridLinesCoverTheirPixels()
{
    QFETCH(QTransform, transform);

    // The chart has no marks, so the grid is all that paintPlot has to put down, and it can be
    // compared pixel by pixel with the lines stroked below.
    Chart chart;
    chart.xAxis.domain = std::make_pair(0.0, 95.0);
    chart.yAxis.domain = std::make_pair(-3.0, 7.0);
    const ChartStyle s = style();
    const QSize size(533, 317);
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(size), s);
    // Without ticks both images would stay blank and match, and the test would pass without having
    // checked any line.
    QVERIFY(geometry.xTicks.size() > 2 && geometry.yTicks.size() > 2);

    // Twice the size leaves room for the row that scales by 2, where the 533 × 317 chart covers
    // 1066 × 634 pixels.
    QImage drawn = blank(size * 2);
    {
        // The inner scope ends the painter before the image is read. The same pattern is used by
        // the other painting tests.
        QPainter painter(&drawn);
        painter.setTransform(transform);
        ChartPainter::paintPlot(painter, chart, geometry, s);
    }
    QImage stroked = blank(size * 2);
    {
        QPainter painter(&stroked);
        painter.setTransform(transform);
        QPen pen(s.grid, 1);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const QRectF& plot = geometry.plot;
        for (const AxisTick& tick : geometry.xTicks) {
            const double x = std::floor(tick.pixel) + 0.5;
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        for (const AxisTick& tick : geometry.yTicks) {
            const double y = std::floor(tick.pixel) + 0.5;
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    const Difference d = difference(drawn, stroked);
    QVERIFY2(d.pixels == 0,
             qPrintable(u"%1 pixels differ, by up to %2"_s.arg(d.pixels).arg(d.largest)));
}

void tst_ChartMarks::symbolsLandWhereTheyAreFilled_data()
{
    QTest::addColumn<PointSymbol>("symbol");
    QTest::addColumn<double>("symbolSize");
    QTest::addColumn<QPointF>("at");

    // The rows vary the fraction of the position as well as the symbol, since the fraction decides
    // which prepared image is used. At 40.33, for instance, the nearest quarter is 40.25.
    QTest::newRow("circle on a pixel corner") << PointSymbol::Circle << 16.0 << QPointF(40, 60);
    QTest::newRow("circle a third into a pixel")
        << PointSymbol::Circle << 16.0 << QPointF(40.33, 60.33);
    QTest::newRow("square, 8-point") << PointSymbol::Square << 64.0 << QPointF(51.6, 22.9);
    QTest::newRow("triangle") << PointSymbol::Triangle << 30.0 << QPointF(77.1, 41.45);
    QTest::newRow("diamond") << PointSymbol::Diamond << 49.0 << QPointF(12.875, 88.6);
}

// Point symbols are stamped from small images made once per look and quarter-pixel offset; each
// must land within an eighth of a pixel of the symbol filled in place, and look the same.
void tst_ChartMarks::symbolsLandWhereTheyAreFilled()
{
    QFETCH(PointSymbol, symbol);
    QFETCH(double, symbolSize);
    QFETCH(QPointF, at);

    // A plot of 100 × 100 points from the origin: data values are pixels (y upwards).
    Chart chart;
    chart.xAxis.domain = std::make_pair(0.0, 100.0);
    chart.yAxis.domain = std::make_pair(0.0, 100.0);
    // Hidden axes take no room, so the plot fills the whole image and a data unit is one pixel.
    // The check on geometry.plot below guards this, because the positions in the table depend on
    // it.
    for (ChartAxis* axis : {&chart.xAxis, &chart.yAxis})
        axis->hidden = true;
    PointMark point;
    // Data values run upwards and pixels downwards, so y is flipped: a symbol wanted at pixel row
    // 60 gets the value 40.
    point.at = {at.x(), 100 - at.y()};
    point.symbol = symbol;
    point.symbolSize = symbolSize;
    point.color = QColor(31, 169, 113);
    chart.add(point);
    const ChartStyle s = style();
    const QSize size(100, 100);
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(size), s);
    QCOMPARE(geometry.plot, QRectF(0, 0, 100, 100));

    const QImage background = blank(size);
    QImage stamped = background;
    {
        QPainter painter(&stamped);
        ChartPainter::paintPlot(painter, chart, geometry, s);
    }
    QImage filled = background;
    {
        QPainter painter(&filled);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::sqrt(symbolSize);
        painter.fillPath(
            symbolPath(symbol, QRectF(at - QPointF(side, side) / 2, QSizeF(side, side))),
            point.color);
    }
    const QPointF offset = inkCentre(stamped, background) - inkCentre(filled, background);
    // Rounding to quarter pixels moves a symbol by up to 0.125 on each axis. Along the diagonal
    // that is 0.125 × √2, about 0.177, which the limit of 0.18 just admits.
    QVERIFY2(std::hypot(offset.x(), offset.y()) <= 0.18,
             qPrintable(u"the symbol moved by (%1, %2)"_s.arg(offset.x()).arg(offset.y())));
    const Difference d = difference(stamped, filled);
    // Shifting a symbol by a fraction of a pixel changes how much of its edge pixels is covered,
    // so the two renders cannot be equal. The limit of 64 is about a quarter of the channel range.
    QVERIFY2(d.largest <= 64, qPrintable(u"an edge pixel differs by %1"_s.arg(d.largest)));
}

void tst_ChartMarks::symbolsKeepTheirOwnColours()
{
    // Two looks at the same sub-pixel offset share nothing: each point keeps its colour.
    Chart chart;
    chart.xAxis.domain = std::make_pair(0.0, 100.0);
    chart.yAxis.domain = std::make_pair(0.0, 100.0);
    chart.xAxis.hidden = chart.yAxis.hidden = true;
    // All three positions have the same fraction of a pixel, so the colour alone tells the looks
    // apart. Red comes back after blue to show that an image made earlier is still found under its
    // own colour.
    const QList<std::pair<QPointF, QColor>> points{
        {{20.5, 50.5}, Qt::red}, {{40.5, 50.5}, Qt::blue}, {{60.5, 50.5}, Qt::red}};
    for (const auto& [at, colour] : points) {
        PointMark mark;
        mark.at = {at.x(), 100 - at.y()};
        mark.color = colour;
        mark.symbolSize = 64;
        chart.add(mark);
    }
    const ChartStyle s = style();
    QImage image = blank(QSize(100, 100));
    QPainter painter(&image);
    ChartPainter::paintPlot(painter, chart, ChartLayout::resolve(chart, QSizeF(100, 100), s), s);
    // This painter is not in a scope of its own, so it is ended by hand before the image's pixels
    // are read.
    painter.end();
    // toPoint rounds (20.5, 50.5) to pixel (21, 51), which lies well inside the 8-point symbol and
    // away from its blended edge. The colour can therefore be compared exactly.
    for (const auto& [at, colour] : points)
        QCOMPARE(image.pixelColor(at.toPoint()), colour);
}

void tst_ChartMarks::chartTextDrawsLikeDrawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<int>("flags");

    // A box of size zero tells the test to size it from the text's own metrics, which are not
    // known until the font is.
    QTest::newRow("tick label") << u"-250"_s << QRectF(10, 10, 0, 0) << int(Qt::AlignCenter);
    QTest::newRow("markup stays text")
        << u"<b>Spot</b> $142.00"_s << QRectF(10, 10, 0, 0) << int(Qt::AlignCenter);
    QTest::newRow("centred in a wider box")
        << u"Underlying Price ($)"_s << QRectF(4, 30, 190, 40) << int(Qt::AlignCenter);
    QTest::newRow("right-aligned")
        << u"1,250"_s << QRectF(20, 6, 120, 20) << int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("left and top") << u"Horizon"_s << QRectF(3, 2, 150, 50)
                                  << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("two lines") << u"first\nsecond"_s << QRectF(8, 8, 120, 60)
                               << int(Qt::AlignCenter);
}

// Chart texts are laid out once and drawn from the layout; they must land where
// QPainter::drawText puts them, and markup in a service's text must stay text.
void tst_ChartMarks::chartTextDrawsLikeDrawText()
{
    QFETCH(QString, text);
    QFETCH(QRectF, box);
    QFETCH(int, flags);

    QFont font = style().labelFont;
    const QFontMetricsF metrics(font);
    if (box.isEmpty()) // a box of the text's own size
        box.setSize(QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    QImage laidOut = blank(QSize(200, 80));
    QImage direct = laidOut;
    for (int run = 0; run < 2; ++run) { // drawn once to lay it out, then from the layout
        // Each run starts from a clean background. Painting the second text over the first would
        // darken its smooth edges, and the image compared below has to hold the second run alone.
        laidOut = blank(QSize(200, 80));
        QPainter painter(&laidOut);
        painter.setPen(Qt::black);
        ChartText::draw(painter, font, box, flags, text);
    }
    {
        QPainter painter(&direct);
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(box, flags, text);
    }
    const Difference d = difference(laidOut, direct);
    QVERIFY2(d.pixels == 0,
             qPrintable(u"%1 pixels differ, by up to %2"_s.arg(d.pixels).arg(d.largest)));
}

void tst_ChartMarks::chartTextWidthFollowsTheFont()
{
    const QString text = u"Theoretical P&L ($/share)"_s;
    QFont regular = style().labelFont;
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    QFont larger = regular;
    larger.setPointSizeF(regular.pointSizeF() * 2);
    // The regular font is measured again after the bold and the larger one. A width remembered for
    // the text without regard to the font would come out wrong for at least one of these.
    for (const QFont& font : {regular, bold, larger, regular})
        QCOMPARE(ChartText::width(font, text), QFontMetricsF(font).horizontalAdvance(text));
    QVERIFY(ChartText::width(larger, text) > ChartText::width(regular, text));
}

void tst_ChartMarks::chartTextShowsOutsideTextAsPlainText_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    // The _s suffix passes the literal's length along, so the NUL in the middle is part of the
    // string and does not end it.
    QTest::newRow("NUL and bell dropped") << u"Spot\u0000 $142\u0007"_s << u"Spot $142"_s;
    // A carriage return with a line feed becomes one line break, and a tab becomes a single space,
    // so the words stay apart.
    QTest::newRow("a line break and a tab of a series name")
        << u"SABR\r\nfit\tβ"_s << u"SABR\nfit β"_s;
}

// A chart's labels come from services: what is measured and drawn is the label as plain text.
void tst_ChartMarks::chartTextShowsOutsideTextAsPlainText()
{
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    const QFont font = style().labelFont;
    // The width must be that of the text as shown. Measuring the text as sent could reserve room
    // for characters that are never drawn.
    QCOMPARE(ChartText::width(font, sent), QFontMetricsF(font).horizontalAdvance(shown));
    const QRectF box(4, 4, 190, 70);
    QImage drawn = blank(QSize(200, 80));
    QImage expected = drawn;
    {
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        ChartText::draw(painter, font, box, Qt::AlignCenter, sent);
    }
    {
        QPainter painter(&expected);
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, shown);
    }
    const Difference d = difference(drawn, expected);
    QVERIFY2(d.pixels == 0, qPrintable(u"%1 pixels differ"_s.arg(d.pixels)));
}

void tst_ChartMarks::marksStayInsideTheirClip_data()
{
    QTest::addColumn<Chart>("chart");

    const auto lineThrough = [](const QList<ChartPoint>& points, double width) {
        LineMark line;
        line.points = points;
        line.stroke = ChartStroke::solid(Qt::darkBlue, width);
        return line;
    };
    Chart beyond;
    // With the domain 0..100 that the test sets, the first and last points lie outside in x and
    // the middle one in y, so the line leaves the plot on three sides.
    beyond.add(lineThrough({{-20.0, 50.0}, {50.0, 130.0}, {120.0, 10.0}}, 2));
    QTest::newRow("line beyond a fixed domain") << beyond;

    Chart spike;
    // The peak at 99.5 is inside the domain, but the joint of a 6-point line sticks out beyond its
    // points. Testing the points alone would wrongly judge this line to stay inside.
    spike.add(lineThrough({{40.0, 10.0}, {50.0, 99.5}, {60.0, 10.0}}, 6));
    QTest::newRow("thick line whose miter passes the top") << spike;

    Chart inside;
    inside.add(lineThrough({{0.0, 20.0}, {50.0, 80.0}, {100.0, 30.0}}, 1.8));
    PointMark corner;
    // Half of this 6-point symbol hangs over the plot's corner. It reaches 3 points out, within
    // the 5-point margin of the clip, and so must be painted in full.
    corner.at = {100.0, 100.0};
    corner.color = Qt::red;
    corner.symbolSize = 36;
    inside.add(corner);
    QTest::newRow("line and a point on the domain's edge") << inside;

    Chart bars;
    BarMark tall = bar(u"A"_s, 0, 160, 0.6);
    tall.cornerRadius = 3;
    bars.add(tall).add(bar(u"B"_s, 0, 40, 0.6));
    // Setting the y domain here also tells the test to leave both axes alone, so the x axis keeps
    // its categories. A numeric x domain would leave the bars no band to stand on.
    bars.yAxis.domain = std::make_pair(0.0, 100.0);
    QTest::newRow("bar taller than the domain") << bars;
}

// Marks that stay inside the plot's clip are painted without it; that must paint exactly what
// the clip would have let through, and nothing may show beyond the clip either way.
void tst_ChartMarks::marksStayInsideTheirClip()
{
    QFETCH(Chart, chart);
    if (!chart.yAxis.domain) {
        chart.xAxis.domain = std::make_pair(0.0, 100.0);
        chart.yAxis.domain = std::make_pair(0.0, 100.0);
    }
    chart.xAxis.showsGrid = chart.yAxis.showsGrid = false;
    const ChartStyle s = style();
    const QSize size(300, 200);
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(size), s);
    // The clip reaches 5 points beyond the plot on each side. The second render sets it from
    // outside, so any ink the painter lets past this margin shows up as a difference.
    const QRectF clip = geometry.plot.adjusted(-5, -5, 5, 5);

    const QImage background = blank(size);
    QImage painted = background;
    {
        QPainter painter(&painted);
        ChartPainter::paintPlot(painter, chart, geometry, s);
    }
    QImage clipped = background;
    {
        QPainter painter(&clipped);
        painter.setClipRect(clip);
        ChartPainter::paintPlot(painter, chart, geometry, s);
    }
    const Difference d = difference(painted, clipped);
    QVERIFY2(d.pixels == 0, qPrintable(u"%1 pixels beyond the clip"_s.arg(d.pixels)));
    // toAlignedRect rounds outwards to whole pixels, so a pixel that the clip covers in part still
    // counts as allowed.
    const QRect allowed = clip.toAlignedRect();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (!allowed.contains(x, y) && painted.pixel(x, y) != background.pixel(x, y))
                QFAIL(qPrintable(u"ink at %1, %2 outside the plot's clip"_s.arg(x).arg(y)));
}

// A realized volatility over many origins: every point far above or below the one before.
QList<QPointF> zigzag(int count, double step, double low, double high)
{
    // The heights look irregular but are the same on every run: the fraction of i × 0.618034 is
    // used as it is for odd i and taken from 1 for even i. With low 10 and high 210 the first
    // three heights are 210, 133.6 and 162.8. x grows by a fixed step from 6, so it never goes
    // back.
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double swing = std::fmod(i * 0.618034, 1.0);
        points.append(QPointF(6 + i * step, low + (high - low) * (i % 2 ? swing : 1 - swing)));
    }
    return points;
}

void tst_ChartMarks::stripedLineIsTheWholeLine_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<ChartStroke>("stroke");
    QTest::addColumn<double>("pixelRatio");
    QTest::addColumn<QPointF>("shift");

    ChartStroke miter = ChartStroke::solid(QColor(20, 24, 36, 217), 1.4); // flat caps, miter 10
    ChartStroke round = ChartStroke::solid(QColor(40, 90, 200), 2.5);
    round.join = Qt::RoundJoin;
    round.cap = Qt::RoundCap;
    ChartStroke square = ChartStroke::solid(QColor(200, 40, 40, 128), 1.1);
    square.cap = Qt::SquareCap;
    // Rows named "drawn whole" cover lines for which the whole polyline is the expected way of
    // drawing. The test holds them to the same pixels as the others and does not look at which way
    // was taken.
    const ChartStroke hairline = ChartStroke::solid(QColor(200, 40, 40, 128), 0.8);
    ChartStroke dashed = ChartStroke::dashed(QColor(0, 0, 0, 200), 1.2, 4, 3);

    QTest::newRow("80 origins, sharp miters")
        << zigzag(80, 7.5, 10, 210) << miter << 1.0 << QPointF();
    QTest::newRow("242 origins, three to a pixel and a half")
        << zigzag(242, 2.4, 10, 210) << miter << 1.0 << QPointF();
    QTest::newRow("round joins and caps") << zigzag(60, 9.0, 30, 190) << round << 1.0 << QPointF();
    QTest::newRow("translucent square caps")
        << zigzag(100, 5.5, 20, 200) << square << 1.0 << QPointF();
    QTest::newRow("a pixel wide: drawn whole")
        << zigzag(100, 5.5, 20, 200) << hairline << 1.0 << QPointF();
    QTest::newRow("on a layer of twice the pixels")
        << zigzag(80, 7.5, 10, 210) << miter << 2.0 << QPointF();
    QTest::newRow("shifted by whole points")
        << zigzag(80, 7.5, 10, 210) << miter << 1.0 << QPointF(13, -4);
    QTest::newRow("shifted by a fraction: drawn whole")
        << zigzag(80, 7.5, 10, 210) << miter << 1.0 << QPointF(0.3, 0.5);
    QTest::newRow("dashed: drawn whole") << zigzag(80, 7.5, 10, 210) << dashed << 1.0 << QPointF();

    QList<QPointF> repeats = zigzag(60, 10, 20, 200);
    // The indexes refer to the list as it grows. Inserting at 24 doubles that point, and 25 and 26
    // then copy the copy, which leaves four equal points in a row; 8 and 9 leave three, 17 and 40
    // two. Such segments have no length and no direction to form a joint from.
    for (int i : {8, 9, 17, 24, 25, 26, 40})
        repeats.insert(i, repeats[i]);
    QTest::newRow("points repeated at strip edges") << repeats << miter << 1.0 << QPointF();
    QList<QPointF> crowded = zigzag(90, 7, 20, 200);
    // Points 30 to 49 are squeezed to steps of 0.05, so they span 19 × 0.05 = 0.95 and stay within
    // the pixel column at 216. The loop after it moves the remaining points to follow point 49 at
    // steps of 7, which keeps x from ever going back.
    for (int i = 30; i < 50; ++i)
        crowded[i].setX(crowded[30].x() + (i - 30) * 0.05);
    for (int i = 50; i < 90; ++i)
        crowded[i].setX(crowded[49].x() + (i - 49) * 7);
    QTest::newRow("twenty points in one pixel column") << crowded << miter << 1.0 << QPointF();
    QList<QPointF> backwards = zigzag(80, 7.5, 10, 210);
    // The swap gives the x values 148.5, 163.5, 156, 171, a single step back in a line that
    // otherwise runs to the right.
    std::swap(backwards[20], backwards[21]);
    QTest::newRow("going back in x: drawn whole") << backwards << miter << 1.0 << QPointF();
}

// Drawn strip by strip, a line puts down exactly the pixels that drawing it whole puts down.
void tst_ChartMarks::stripedLineIsTheWholeLine()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(ChartStroke, stroke);
    QFETCH(double, pixelRatio);
    QFETCH(QPointF, shift);

    // The image grows with the pixel ratio, and the ratio is then set on it, so the painter's
    // coordinates stay in points. The same list of points fits a layer of 640 × 230 or of 1280 ×
    // 460 pixels.
    const QSize size = (QSizeF(640, 230) * pixelRatio).toSize();
    QImage background = blank(size);
    background.setDevicePixelRatio(pixelRatio);
    // Hint, shift and pen are the same for both renders, and the call that draws the line is the
    // one thing that differs. A difference between the images can thus come from nothing but
    // ChartPolyline::stroke.
    const auto render = [&](bool whole) {
        QImage image = background;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(shift);
        painter.setPen(stroke.pen());
        if (whole)
            painter.drawPolyline(QPolygonF(points));
        else
            ChartPolyline::stroke(painter, points);
        return image;
    };
    const QImage whole = render(true);
    // Two empty images would be equal as well, so the reference is first checked to hold any ink
    // at all.
    QVERIFY2(difference(whole, background).pixels > 0, "the line is drawn");
    const Difference d = difference(whole, render(false));
    QVERIFY2(d.pixels == 0,
             qPrintable(u"%1 pixels differ, by up to %2"_s.arg(d.pixels).arg(d.largest)));
}

// Supplies main() and runs the slots of the class. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header; without it the class's
// meta-object would be undefined at link time.
QTEST_MAIN(tst_ChartMarks)
#include "tst_ChartMarks.moc"
