#include "Design/charts/ChartView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Chart waterfall()
{
    Chart chart;
    for (const QString& label : {u"Delta"_s, u"Gamma"_s, u"Modeled P/L"_s}) {
        BarMark bar;
        bar.category = label;
        bar.end = 100;
        chart.add(bar);
    }
    return chart;
}

} // namespace

// The chart widget reports the pointer in its own coordinates, so that a screen can ask the
// chart's geometry which category or value lies under it.
class tst_ChartView : public QObject
{
    Q_OBJECT

private slots:
    void pointerMovesReadBackAsCategories();
    void clickNeedsPressAndReleaseInside();
    void leavingReportsPointerLeft();
    void geometryFollowsSizeAndChart();
    void styleFollowsPaletteUnlessSet();
};

void tst_ChartView::pointerMovesReadBackAsCategories()
{
    ChartView view;
    view.setChart(waterfall());
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy moved(&view, &ChartView::pointerMoved);

    const ChartGeometry geometry = view.chartGeometry();
    const QPointF gamma = *geometry.pixel({u"Gamma"_s, 50.0});
    QTest::mouseMove(&view, gamma.toPoint());
    QTRY_VERIFY(!moved.isEmpty());
    const QPointF reported = moved.last().at(0).toPointF();
    QCOMPARE(reported, QPointF(gamma.toPoint()));
    QCOMPARE(view.chartGeometry().xCategoryAt(reported.x()), std::optional(u"Gamma"_s));
}

void tst_ChartView::clickNeedsPressAndReleaseInside()
{
    ChartView view;
    view.setChart(waterfall());
    view.resize(600, 300);
    QSignalSpy clicked(&view, &ChartView::clicked);

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(120, 150));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).toPointF(), QPointF(120, 150));

    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(120, 150));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(120, 150));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(900, 150)); // dragged out and let go
    QCOMPARE(clicked.size(), 1);
}

void tst_ChartView::leavingReportsPointerLeft()
{
    ChartView view;
    QSignalSpy left(&view, &ChartView::pointerLeft);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(left.size(), 1);
}

void tst_ChartView::geometryFollowsSizeAndChart()
{
    ChartView view;
    view.setChart(waterfall());
    view.resize(600, 300);
    const QRectF wide = view.chartGeometry().plot;
    view.resize(300, 300);
    const QRectF narrow = view.chartGeometry().plot;
    QVERIFY2(narrow.width() < wide.width(), "the layout is redone for the new size");

    Chart line;
    LineMark mark;
    mark.points = {{0.0, 0.0}, {10.0, 5.0}};
    line.add(mark);
    view.setChart(line);
    QVERIFY(!view.chartGeometry().x.isCategorical());
}

void tst_ChartView::styleFollowsPaletteUnlessSet()
{
    ChartView view;
    QPalette dark = view.palette();
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xEA, 0xF0));
    view.setPalette(dark);
    QCOMPARE(view.chartStyle().text, QColor(0xE8, 0xEA, 0xF0));

    ChartStyle custom = view.chartStyle();
    custom.text = Qt::red;
    view.setChartStyle(custom);
    dark.setColor(QPalette::WindowText, Qt::white);
    view.setPalette(dark);
    QCOMPARE(view.chartStyle().text, QColor(Qt::red));
    view.clearChartStyle();
    QCOMPARE(view.chartStyle().text, QColor(Qt::white));
}

QTEST_MAIN(tst_ChartView)
#include "tst_ChartView.moc"
