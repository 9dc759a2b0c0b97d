/*
 * Puts a control bar in a real window, sets the window to chosen widths and compares the geometry
 * Qt then gives the controls with sums worked out by hand. Controls of fixed size show when the
 * trailing group must move to a row of its own; controls that can shrink show how width is given
 * up before that. A test sets up the bar, shows and lays out the window, and only then reads
 * positions, since geometry means nothing before the layout has run.
 */
#include "Design/ConsoleModuleControlBar.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

// Restated here rather than read from the bar, so a changed measure there fails these tests. This
// is the side inset; the one above and below is 10 and stands as a plain number in the expected
// heights.
constexpr int inset = 20;
constexpr int spacing = 14;

// A bar with one leading control 300 wide and two trailing controls 200 and 150 wide, on top
// of a window whose remaining height an expanding area takes, as a screen's content does.
// Both groups on one row need 20 + 300 + 40 (the smallest gap) + 364 + 20 = 744 points.
struct BarWindow
{
    BarWindow()
    {
        // Without margins the bar is exactly as wide as the window, so a test's width is the bar's
        // width.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new ConsoleModuleControlBar;
        leading = control(QStringLiteral("leading"), {300, 32});
        trailingFirst = control(QStringLiteral("trailingFirst"), {200, 24});
        trailingLast = control(QStringLiteral("trailingLast"), {150, 32});
        bar->addLeading(leading);
        bar->addTrailing(trailingFirst);
        bar->addTrailing(trailingLast);
        column->addWidget(bar);
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(content, 1);
    }

    static QWidget* control(const QString& name, QSize size)
    {
        auto* widget = new QWidget;
        widget->setObjectName(name);
        // A fixed size leaves the bar no way to save room but to wrap.
        widget->setFixedSize(size);
        return widget;
    }

    // Can be called again on the same window: later calls resize and lay out without showing it
    // anew. It returns void because QVERIFY leaves a failed function with a bare return.
    void showAt(int width)
    {
        window.resize(width, 400);
        if (!window.isVisible()) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Lays out now what a resize or a shown control only scheduled.
        window.layout()->activate();
    }

    // Empty until the window has been shown, as a child of a hidden window is not visible either.
    QList<QWidget*> controls() const
    {
        QList<QWidget*> shown;
        for (QWidget* widget : {leading, trailingFirst, trailingLast})
            if (widget->isVisible())
                shown.append(widget);
        return shown;
    }

    // Controls share a row when their vertical centres meet (each is centred in its row).
    int rowCount() const
    {
        // A control 32 high at y 10 and one 24 high at y 14 both have their centre at 25, so
        // differing heights still count as one row.
        QList<int> centres;
        for (const QWidget* widget : controls())
            if (!centres.contains(widget->geometry().center().y()))
                centres.append(widget->geometry().center().y());
        return int(centres.size());
    }

    QWidget window;
    ConsoleModuleControlBar* bar;
    QWidget* leading;
    QWidget* trailingFirst;
    QWidget* trailingLast;
};

// Text that elides: 200 points wide by choice, 60 at the least.
class ElidingControl : public QWidget
{
public:
    explicit ElidingControl(int natural) : m_natural(natural)
    {
        // Preferred lets a layout go below the size hint down to the minimum size hint; Fixed
        // keeps the height at 24.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_natural, 24}; }
    QSize minimumSizeHint() const override { return {60, 24}; }

private:
    int m_natural;
};

QString describe(const QWidget* widget)
{
    const QRect r = widget->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(widget->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace

class tst_ConsoleModuleControlBar : public QObject
{
    Q_OBJECT

private slots:
    void trailingGroupWrapsWhenBothDoNotFit_data();
    void trailingGroupWrapsWhenBothDoNotFit();
    void widenedBarReturnsToOneRow();
    void hiddenTrailingControlTakesNoRoom();
    void shrinkingControlsNarrowBeforeTheBarWraps_data();
    void shrinkingControlsNarrowBeforeTheBarWraps();
};

void tst_ConsoleModuleControlBar::trailingGroupWrapsWhenBothDoNotFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("barHeight");

    // Heights: 10-point insets; rows as tall as their tallest control, 14 apart.
    QTest::newRow("roomy bar: one row") << 1000 << 1 << 10 + 32 + 10;
    QTest::newRow("exactly both groups and the gap: one row") << 744 << 1 << 52;
    QTest::newRow("a point short: trailing group below") << 743 << 2 << 10 + 32 + 14 + 32 + 10;
    // The trailing group alone needs 20 + 364 + 20 = 404 points, so at 380 it splits as well.
    QTest::newRow("narrower than the trailing group: each trailing control on its own row")
        << 380 << 3 << 10 + 32 + 14 + 24 + 14 + 32 + 10;
}

void tst_ConsoleModuleControlBar::trailingGroupWrapsWhenBothDoNotFit()
{
    QFETCH(int, width);
    QFETCH(int, rows);
    QFETCH(int, barHeight);

    BarWindow bar;
    bar.showAt(width);

    // Fails if the bar's minimum width keeps the window from getting this narrow; the positions
    // below would then belong to another width.
    QCOMPARE(bar.bar->width(), width);
    QCOMPARE(bar.rowCount(), rows);
    QCOMPARE(bar.bar->height(), barHeight);
    QCOMPARE(bar.leading->geometry().topLeft(), QPoint(inset, 10));
    // QRect::right() is the last point inside the rectangle, one less than left plus width, hence
    // the 1 here and in the gaps below.
    QCOMPARE(bar.trailingLast->geometry().right(), width - inset - 1);
    // On three rows the trailing controls stand one above the other, so there is no gap between
    // them to measure.
    if (rows < 3)
        QCOMPARE(bar.trailingFirst->geometry().right() + 1 + spacing,
                 bar.trailingLast->geometry().left());
    const QList<QWidget*> controls = bar.controls();
    for (qsizetype first = 0; first < controls.size(); ++first) {
        const QWidget* one = controls.at(first);
        QVERIFY2(bar.bar->rect().contains(one->geometry()),
                 qPrintable(describe(one) + QStringLiteral(" leaves the bar")));
        for (qsizetype second = first + 1; second < controls.size(); ++second) {
            const QWidget* other = controls.at(second);
            QVERIFY2(!one->geometry().intersects(other->geometry()),
                     qPrintable(describe(one) + QStringLiteral(" overlaps ") + describe(other)));
        }
    }
}

void tst_ConsoleModuleControlBar::widenedBarReturnsToOneRow()
{
    BarWindow bar;
    // 600 lies between the 404 points of the trailing group and the 744 of both groups. Coming
    // back to it at the end shows that the row count follows the width, not the widths before.
    bar.showAt(600);
    QCOMPARE(bar.rowCount(), 2);
    bar.showAt(900);
    QCOMPARE(bar.rowCount(), 1);
    QCOMPARE(bar.bar->height(), 52);
    bar.showAt(600);
    QCOMPARE(bar.rowCount(), 2);
}

// A busy indicator that shows only while a request runs moves the others only when it shows.
void tst_ConsoleModuleControlBar::hiddenTrailingControlTakesNoRoom()
{
    BarWindow bar;
    // A control hidden explicitly stays hidden when its window is shown.
    bar.trailingFirst->hide();
    // 530 points, just what the rest needs: 20 + 300 + 40 + 150 + 20. Room kept for the hidden
    // control, or even for its spacing, would force a second row.
    bar.showAt(744 - 200 - spacing);
    QCOMPARE(bar.rowCount(), 1);
    QCOMPARE(bar.trailingLast->geometry().right(), bar.bar->width() - inset - 1);

    bar.trailingFirst->show();
    // The width is unchanged, so it is the layout pass in showAt that makes room for the control.
    bar.showAt(744 - 200 - spacing);
    QCOMPARE(bar.rowCount(), 2);
    QCOMPARE(bar.trailingFirst->geometry().right() + 1 + spacing,
             bar.trailingLast->geometry().left());
}

void tst_ConsoleModuleControlBar::shrinkingControlsNarrowBeforeTheBarWraps_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("firstWidth");
    QTest::addColumn<int>("lastWidth");
    // Leading 300, trailing elidable 200 (at least 60) and elidable 150 (at least 60): at their
    // natural widths both groups need 744 points, at their least 20 + 300 + 40 + 134 + 20 = 514.
    QTest::newRow("room for all: natural widths") << 744 << 1 << 200 << 150;
    QTest::newRow("a little short: both give up width evenly") << 704 << 1 << 180 << 130;
    QTest::newRow("further short: still evenly") << 664 << 1 << 160 << 110;
    // 190 points short: an even split of 95 each would leave the last 55, under its least of 60.
    // It stops at 60 after giving 90, and the first gives the other 100.
    QTest::newRow("one at its least: the other gives up the rest") << 554 << 1 << 100 << 60;
    QTest::newRow("both at their least: still one row") << 514 << 1 << 60 << 60;
    QTest::newRow("a point less: the trailing group wraps, at natural widths")
        << 513 << 2 << 200 << 150;
}

// Text that elides (a badge, a status) gives up its width before the bar takes a second row.
void tst_ConsoleModuleControlBar::shrinkingControlsNarrowBeforeTheBarWraps()
{
    QFETCH(int, width);
    QFETCH(int, rows);
    QFETCH(int, firstWidth);
    QFETCH(int, lastWidth);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ConsoleModuleControlBar;
    QWidget* leading = BarWindow::control(QStringLiteral("leading"), {300, 32});
    auto* first = new ElidingControl(200);
    auto* last = new ElidingControl(150);
    bar->addLeading(leading);
    bar->addShrinkingTrailing(first);
    bar->addShrinkingTrailing(last);
    column->addWidget(bar);
    column->addStretch(1);
    window.resize(width, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.layout()->activate();

    // Compares centres, not tops, because the leading control is 32 high and the eliding ones 24.
    const bool oneRow = first->geometry().center().y() == leading->geometry().center().y();
    QCOMPARE(oneRow ? 1 : 2, rows);
    QCOMPARE(first->width(), firstWidth);
    QCOMPARE(last->width(), lastWidth);
    QCOMPARE(last->geometry().right(), width - inset - 1);
    QCOMPARE(first->geometry().right() + 1 + spacing, last->geometry().left());
    // 12 + 2 * 14 is the smallest gap of 40 between the groups. At 514 points the leading control
    // ends at 320 and the trailing group starts at 360, so the gap is met exactly.
    if (oneRow)
        QVERIFY2(first->geometry().left() >= leading->geometry().right() + 1 + 12 + 2 * spacing,
                 qPrintable(describe(first)));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(tst_ConsoleModuleControlBar)
#include "tst_ConsoleModuleControlBar.moc"
