/*
 * Drives the 3D surface view from both of its sides: clicks, drags and key presses as a user would
 * make them, and setters as the owning code would call them. The fixture puts the view in a shown
 * window; the tests then read the camera's target, the pose on display, the canvas's scene and the
 * read-out labels. A preset changes the target at once but the displayed pose only over time, so
 * checks on the latter wait in the event loop. The canvas keeps a scene and a drawn mesh between
 * frames, and two tests compare its frames with those of a canvas built afresh for the same state.
 */
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeSurface3DReadout.h"
#include "DerivativesModeler/Views/NativeSurface3DCanvas.h"
#include "DerivativesModeler/Views/NativeSurface3DView.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <memory>

using namespace NativeSurface3DGeometry;

namespace {

// Poses are sums such as 0.44 + 0.6, which are not exact in binary, so they are compared within
// this distance.
constexpr double tolerance = 1e-9;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The modeler's opening surface: the first preset (spot 142) over 28 columns and 20 day rows.
ModelerSurfaceGrid openingGrid()
{
    // A cell needs a grid point at each of its corners, so 28 by 20 points make 27 × 19 = 513
    // cells, the count the toggle test expects.
    return ModelerSurfaceGrid::preview(ModelerPresets::all().first().inputs, false, 28, 20);
}

ModelerSurfaceGrid timeGrid(QList<double> xs, QList<double> ys, QList<QList<double>> z)
{
    ModelerSurfaceGrid grid;
    grid.xs = std::move(xs);
    grid.ys = std::move(ys);
    grid.z = std::move(z);
    grid.yTitle = QStringLiteral("Days to expiration");
    return grid;
}

// A view on the opening surface, in a shown window, as the modeler places it.
struct Fixture
{
    // The window must stay declared before the view: members are initialised in order, and the
    // view takes the window as its parent. The window then deletes the view, so the raw pointer is
    // not an owner.
    QWidget window;
    NativeSurface3DView* view = new NativeSurface3DView(&window);

    explicit Fixture(const ModelerSurfaceGrid& grid = openingGrid())
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        view->setGrid(grid);
        view->setSpot(142);
        view->setCanvasHeightRange(340, 440);
        // A fixed window size gives the canvas the same size from run to run, on which the drawn
        // scene depends.
        window.resize(1000, 700);
        window.show();
    }

    // Yields null if no child has both this name and this type, so the result needs a check before
    // use.
    template <typename T> T* find(const QString& objectName) const
    {
        return view->findChild<T*>(objectName);
    }
    void click(const QString& objectName) const
    {
        auto* button = find<QAbstractButton>(objectName);
        // A failed check leaves this helper only: the test is marked as failed, but its next line
        // still runs.
        QVERIFY2(button, qPrintable(objectName));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString text(const QString& objectName) const
    {
        auto* label = find<ConsoleTextLabel>(objectName);
        // A label that is not found yields a text with its name, so the comparison fails with a
        // clear message instead of following a null pointer.
        return label ? label->text() : QStringLiteral("<no %1>").arg(objectName);
    }
};

// Builds the event by hand and delivers it before returning, without moving the real cursor. The
// first button is the one that changed, the second the set still held: a move during a drag has no
// changed button but does have the left one held.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Plays a whole drag, from press to release at the last point. With no moves it is a plain click
// at the starting point.
void drag(QWidget* canvas, QPointF from, const QList<QPointF>& moves)
{
    sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (const QPointF& to : moves)
        sendMouse(canvas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last(),
              Qt::LeftButton, Qt::NoButton);
}

// Twelve significant digits are enough to show differences around the tolerance of 1e-9.
QString describe(const CameraPose& pose)
{
    return QStringLiteral("azimuth %1, elevation %2, zoom %3")
        .arg(pose.azimuth, 0, 'g', 12)
        .arg(pose.elevation, 0, 'g', 12)
        .arg(pose.zoom, 0, 'g', 12);
}

// Compares the three parts one by one. A NaN in either pose makes the result false, since
// comparisons with NaN are false.
bool near(const CameraPose& a, const CameraPose& b)
{
    return std::fabs(a.azimuth - b.azimuth) <= tolerance &&
           std::fabs(a.elevation - b.elevation) <= tolerance &&
           std::fabs(a.zoom - b.zoom) <= tolerance;
}

// Returns the names as a list, so a test notices two highlighted buttons as well as none.
QStringList highlightedPresets(const Fixture& fixture)
{
    QStringList active;
    for (auto* button : fixture.view->findChildren<ConsoleSegmentedTabButton*>())
        if (button->isSelected())
            active.append(button->objectName());
    return active;
}

// What the canvas paints now.
QImage frameOf(NativeSurface3DCanvas& canvas)
{
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Without the fill, pixels the canvas leaves alone could
    // differ between two equal frames.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // This is the canvas's own drawing function, which takes a QPainter by reference;
    // QWidget::render takes a pointer.
    canvas.render(painter);
    return image;
}

// The frame a canvas that has never moved paints for the view's surface, camera and slices:
// the full frame the surface's drawing pass describes.
QImage fullFrameOf(const NativeSurface3DView& view, const ModelerSurfaceGrid& grid)
{
    NativeSurface3DCanvas fresh;
    // The projection depends on the size, so the two frames can match only if the canvases are
    // equally large.
    fresh.resize(view.canvas()->size());
    fresh.setSurface(grid.xs, grid.ys, grid.z);
    // The displayed pose is used, not the camera's target: during a preset move the two differ,
    // and the frame shows the former.
    fresh.setPose(view.displayedPose());
    fresh.setShowZeroPlane(view.showsZeroPlane());
    fresh.setShowCrossSection(view.showsCrossSection());
    // The view keeps an index as it was given, even 99 for 28 columns, so it is brought into the
    // grid before it goes to the canvas.
    fresh.setInspectedCell(clampedIndex(view.inspectCol(), grid.xs.size()),
                           clampedIndex(view.inspectRow(), grid.ys.size()));
    return frameOf(fresh);
}

// Where two scenes differ; empty when they are the same.
QString sceneDifference(const Scene& cached, const Scene& fresh)
{
    // With the sizes known to be equal, the loop below can index both lists with the same i.
    if (cached.quads.size() != fresh.quads.size())
        return QStringLiteral("%1 cells against %2")
            .arg(cached.quads.size())
            .arg(fresh.quads.size());
    for (size_t i = 0; i < cached.quads.size(); ++i) {
        const Quad& a = cached.quads[i];
        const Quad& b = fresh.quads[i];
        // No tolerance is added here: a kept scene must give what the same inputs give when built
        // anew. Depth is part of the check, not just the corners.
        if (a.corners != b.corners || a.depth != b.depth || a.column != b.column || a.row != b.row)
            return QStringLiteral("cell %1 differs").arg(i);
    }
    if (cached.zeroPlane != fresh.zeroPlane)
        return QStringLiteral("zero plane differs");
    if (cached.rowLine != fresh.rowLine)
        return QStringLiteral("row line differs");
    if (cached.columnLine != fresh.columnLine)
        return QStringLiteral("column line differs");
    if (cached.marker != fresh.marker)
        return QStringLiteral("marker differs");
    return {};
}

} // namespace

// Except for the height range test, which needs just a bare view, each test builds its own Fixture
// and so starts from the opening camera.
class tst_NativeSurface3DView : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheIsometricPreset();
    void presetButtonsMoveTheCamera_data();
    void presetButtonsMoveTheCamera();
    void dragTurnsTheCameraAndClearsThePreset();
    void zoomButtonsStepTheZoomAndKeepThePreset();
    void resetRestoresTheCameraAndInspectsTheSpot();
    void cameraStaysWhenTheInputsChange();
    void slidersReportOnlyTheUsersMoves();
    void oneColumnSliderSnapsBackToTheOnlyColumn();
    void readoutScalesWithTheUnit_data();
    void readoutScalesWithTheUnit();
    void togglesHideTheirDrawingOnly();
    void movingFramesSettleIntoTheFullFrame_data();
    void movingFramesSettleIntoTheFullFrame();
    void cachedSceneMatchesAFreshBuild_data();
    void cachedSceneMatchesAFreshBuild();
    void gridsThatCannotBeDrawnWholePaintSafely_data();
    void gridsThatCannotBeDrawnWholePaintSafely();
    void canvasHeightRange_data();
    void canvasHeightRange();
};

void tst_NativeSurface3DView::opensOnTheIsometricPreset()
{
    Fixture fixture;
    QVERIFY(near(fixture.view->camera().pose(), CameraPose{-0.65, 0.44, 1.0}));
    // One name in the list means that exactly one button is highlighted.
    QCOMPARE(highlightedPresets(fixture), QStringList{"surfaceCameraPresetIsometric"});
    QVERIFY(fixture.view->showsCrossSection());
    QVERIFY(fixture.view->showsZeroPlane());
    // The preset titles, in case order.
    QStringList titles;
    for (auto* button : fixture.view->findChildren<ConsoleSegmentedTabButton*>())
        titles.append(button->title());
    QCOMPARE(titles,
             (QStringList{"Isometric 3D", "Expiration Edge", "Horizon Profile", "Top-Down Map"}));
}

void tst_NativeSurface3DView::presetButtonsMoveTheCamera_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<ModelerCameraPreset>("preset");
    QTest::addColumn<CameraPose>("target");

    // Angles of the preset table; every preset brings the zoom back to 1.
    QTest::newRow("expiration edge")
        << "surfaceCameraPresetExpiration" << ModelerCameraPreset::expiration
        << CameraPose{-1.52, 0.14, 1.0};
    QTest::newRow("horizon profile") << "surfaceCameraPresetHorizon" << ModelerCameraPreset::horizon
                                     << CameraPose{-0.08, 0.22, 1.0};
    QTest::newRow("top-down map") << "surfaceCameraPresetTopDown" << ModelerCameraPreset::topDown
                                  << CameraPose{-1.57, 1.28, 1.0};
    // The opening angles are already isometric, so in this row the zoom is the only part that has
    // to travel back.
    QTest::newRow("isometric again")
        << "surfaceCameraPresetIsometric" << ModelerCameraPreset::isometric
        << CameraPose{-0.65, 0.44, 1.0};
}

void tst_NativeSurface3DView::presetButtonsMoveTheCamera()
{
    QFETCH(QString, button);
    QFETCH(ModelerCameraPreset, preset);
    QFETCH(CameraPose, target);

    Fixture fixture;
    fixture.click(QStringLiteral("surfaceZoomInButton")); // so that every row moves the camera
    // Taken after the zoom step but before the preset click, as the pose the animation starts
    // from.
    const CameraPose before = fixture.view->displayedPose();
    fixture.click(button);

    // The camera holds the target at once; the drawing follows within the 0.2-second move.
    QVERIFY2(near(fixture.view->camera().pose(), target),
             qPrintable(describe(fixture.view->camera().pose())));
    QCOMPARE(fixture.view->camera().activePreset(), std::optional(preset));
    QCOMPARE(highlightedPresets(fixture), QStringList{button});
    // Right after the click the drawn pose must still be away from the target. The second
    // condition excuses only a row that had no distance to cover.
    QVERIFY2(!near(fixture.view->displayedPose(), target) || near(before, target),
             "the move is animated, not a jump");
    // The animation advances in the event loop, which this macro keeps running while it repeats
    // the check.
    QTRY_VERIFY2(near(fixture.view->displayedPose(), target),
                 qPrintable(describe(fixture.view->displayedPose())));
}

void tst_NativeSurface3DView::dragTurnsTheCameraAndClearsThePreset()
{
    Fixture fixture;
    NativeSurface3DCanvas* canvas = fixture.view->canvas();
    // The start point itself does not matter; the turns below depend on the distance from it.
    const QPointF press(300, 150);

    // Under 6 points the press is not yet a drag.
    sendMouse(canvas, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // The offset (4, 3) is 5 points long, just under the limit of 6, so neither the pose nor the
    // highlighted preset may change.
    sendMouse(canvas, QEvent::MouseMove, press + QPointF(4, 3), Qt::NoButton, Qt::LeftButton);
    // A default CameraPose is the isometric opening pose, -0.65, 0.44 and zoom 1.
    QVERIFY(near(fixture.view->camera().pose(), CameraPose{}));
    QCOMPARE(fixture.view->camera().activePreset(), std::optional(ModelerCameraPreset::isometric));

    // 100 points right turns the azimuth by 0.8; 100 down raises the elevation by 0.6.
    sendMouse(canvas, QEvent::MouseMove, press + QPointF(100, 0), Qt::NoButton, Qt::LeftButton);
    // The turn is measured from the press, not from the previous move, so the 4 points moved
    // before the drag began are not lost: the azimuth becomes -0.65 + 0.8 = 0.15.
    QVERIFY2(near(fixture.view->displayedPose(), CameraPose{-0.65 + 0.8, 0.44, 1.0}),
             qPrintable(describe(fixture.view->displayedPose())));
    sendMouse(canvas, QEvent::MouseMove, press + QPointF(100, 100), Qt::NoButton, Qt::LeftButton);
    // Again the whole offset counts: the azimuth is not turned a second time, and the elevation
    // goes to 0.44 + 0.6 = 1.04.
    QVERIFY2(near(fixture.view->displayedPose(), CameraPose{-0.65 + 0.8, 0.44 + 0.6, 1.0}),
             qPrintable(describe(fixture.view->displayedPose())));
    QCOMPARE(fixture.view->camera().activePreset(), std::nullopt);
    QVERIFY(highlightedPresets(fixture).isEmpty());
    // The angles at the start of the drag are held while the button is down, since each offset is
    // added to them. The release must clear them, or the next drag would begin from old angles.
    QVERIFY(fixture.view->camera().dragStartAngles().has_value());

    sendMouse(canvas, QEvent::MouseButtonRelease, press + QPointF(100, 100), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(fixture.view->camera().dragStartAngles(), std::nullopt);

    // A second drag starts from where the first one left the camera.
    drag(canvas, press, {press + QPointF(0, -1000)});
    // The azimuth stays at 0.15. At 0.006 a point, 1000 points up would take the elevation from
    // 1.04 to -4.96, so it stops at its lower limit of 0.08.
    QVERIFY2(near(fixture.view->displayedPose(), CameraPose{0.15, 0.08, 1.0}),
             qPrintable(describe(fixture.view->displayedPose())));
}

void tst_NativeSurface3DView::zoomButtonsStepTheZoomAndKeepThePreset()
{
    Fixture fixture;
    fixture.click(QStringLiteral("surfaceZoomOutButton"));
    // Zoom steps are not animated: the displayed pose has the new value right after the click.
    QVERIFY(std::fabs(fixture.view->displayedPose().zoom - 0.85) <= tolerance);
    for (int press = 0; press < 3; ++press)
        fixture.click(QStringLiteral("surfaceZoomOutButton"));
    // Four presses in all would go below 0.65, so the zoom rests on that limit. It is the limit
    // itself, hence a direct comparison instead of the tolerance.
    QCOMPARE(fixture.view->displayedPose().zoom, 0.65);
    // Twelve presses are more than enough to go from the lower limit to the upper one of 2.2.
    for (int press = 0; press < 12; ++press)
        fixture.click(QStringLiteral("surfaceZoomInButton"));
    QCOMPARE(fixture.view->displayedPose().zoom, 2.2);
    // The zoom is not part of what makes a preset active; turning the camera is.
    QCOMPARE(highlightedPresets(fixture), QStringList{"surfaceCameraPresetIsometric"});
}

void tst_NativeSurface3DView::resetRestoresTheCameraAndInspectsTheSpot()
{
    Fixture fixture;
    // Built from the same inputs as the fixture's grid, to work out independently which column the
    // reset should choose.
    const ModelerSurfaceGrid grid = openingGrid();
    // Moves the slices, the angles and the zoom away from their starting values, so that the reset
    // has something to undo in each.
    fixture.view->setInspectCol(3);
    fixture.view->setInspectRow(7);
    drag(fixture.view->canvas(), QPointF(300, 150), {QPointF(340, 200)});
    fixture.click(QStringLiteral("surfaceZoomInButton"));
    // The spies start after the set-up, so they count what the reset reports and nothing earlier.
    QSignalSpy columns(fixture.view, &NativeSurface3DView::inspectColEdited);
    QSignalSpy rows(fixture.view, &NativeSurface3DView::inspectRowEdited);

    fixture.click(QStringLiteral("surfaceResetButton"));
    QVERIFY(near(fixture.view->displayedPose(), CameraPose{-0.65, 0.44, 1.0}));
    QCOMPARE(highlightedPresets(fixture), QStringList{"surfaceCameraPresetIsometric"});
    const int nearest = grid.nearestCol(142);
    // One signal and no more: the reset also moves the slider, and that move must not be reported
    // a second time.
    QCOMPARE(columns.size(), 1);
    QCOMPARE(columns.first().first().toInt(), nearest);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first().toInt(), 0);
    QCOMPARE(fixture.view->inspectCol(), nearest);
    QCOMPARE(fixture.view->inspectRow(), 0);
    QCOMPARE(fixture.find<QSlider>(QStringLiteral("surfaceSpotSlider"))->value(), nearest);
}

void tst_NativeSurface3DView::cameraStaysWhenTheInputsChange()
{
    Fixture fixture;
    fixture.click(QStringLiteral("surfaceCameraPresetTopDown"));
    fixture.click(QStringLiteral("surfaceZoomInButton"));
    // A top-down camera with an extra zoom step differs from the opening pose, so a camera that
    // was reset by a setter would show up.
    const CameraPose pose = fixture.view->camera().pose();

    // The new grid comes from another preset and another kind of second axis, but keeps 28 by 20
    // points.
    fixture.view->setGrid(
        ModelerSurfaceGrid::preview(ModelerPresets::all().at(1).inputs, true, 28, 20));
    fixture.view->setUnitMultiplier(100);
    fixture.view->setSpot(215);
    QVERIFY(near(fixture.view->camera().pose(), pose));
    QCOMPARE(fixture.view->camera().activePreset(), std::optional(ModelerCameraPreset::topDown));
}

void tst_NativeSurface3DView::slidersReportOnlyTheUsersMoves()
{
    Fixture fixture;
    const ModelerSurfaceGrid grid = openingGrid();
    auto* spotSlider = fixture.find<QSlider>(QStringLiteral("surfaceSpotSlider"));
    auto* rowSlider = fixture.find<QSlider>(QStringLiteral("surfaceSecondAxisSlider"));
    QVERIFY(spotSlider && rowSlider);
    // Slider values are indexes, so the maximum is one less than the 28 columns and the 20 rows.
    QCOMPARE(spotSlider->maximum(), 27);
    QCOMPARE(rowSlider->maximum(), 19);
    QSignalSpy columns(fixture.view, &NativeSurface3DView::inspectColEdited);
    QSignalSpy rows(fixture.view, &NativeSurface3DView::inspectRowEdited);

    // The caller's side: clamped for the slider and read-out, kept as given, never reported.
    fixture.view->setInspectCol(99);
    fixture.view->setInspectRow(-3);
    QCOMPARE(spotSlider->value(), 27);
    QCOMPARE(rowSlider->value(), 0);
    // The view gives back the number it was handed, not the one on the slider. Code that uses
    // inspectCol() as an index has to clamp it first.
    QCOMPARE(fixture.view->inspectCol(), 99);
    QCOMPARE(fixture.view->inspectRow(), -3);
    QCOMPARE(fixture.text(QStringLiteral("surfaceSpotSliceValue")),
             QStringLiteral("$%1").arg(grid.xs[27], 0, 'f', 2));
    // A QSlider also signals when code changes its value, so the view has to keep its own updates
    // apart from the user's moves.
    QVERIFY(columns.isEmpty() && rows.isEmpty());

    // The user's side.
    spotSlider->setFocus();
    // The step starts from the shown value 27, not from the stored 99, so the report is 26.
    QTest::keyClick(spotSlider, Qt::Key_Left);
    QCOMPARE(columns.size(), 1);
    QCOMPARE(columns.last().first().toInt(), 26);
    // A user's move replaces the stored index, so the out-of-range 99 is gone.
    QCOMPARE(fixture.view->inspectCol(), 26);
    QCOMPARE(fixture.text(QStringLiteral("surfaceSpotSliceValue")),
             QStringLiteral("$%1").arg(grid.xs[26], 0, 'f', 2));

    rowSlider->setFocus();
    QTest::keyClick(rowSlider, Qt::Key_Right);
    QTest::keyClick(rowSlider, Qt::Key_Right);
    // Each key press is reported by itself: row 0 goes to 1 and then to 2.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().first().toInt(), 2);
    QCOMPARE(fixture.text(QStringLiteral("surfaceSecondAxisSliceValue")),
             QStringLiteral("%1d").arg(grid.ys[2], 0, 'f', 1));
    // Row 2 and column 26 are both inside the grid, so the scene has a marker at their crossing.
    QCOMPARE(fixture.view->canvas()->scene().marker.has_value(), true);
}

void tst_NativeSurface3DView::oneColumnSliderSnapsBackToTheOnlyColumn()
{
    Fixture fixture(timeGrid({120}, {0, 10}, {{3}, {4}}));
    auto* spotSlider = fixture.find<QSlider>(QStringLiteral("surfaceSpotSlider"));
    // A single column would give a range from 0 to 0; the slider gets 0 to 1 instead, so its upper
    // end has no column behind it.
    QCOMPARE(spotSlider->maximum(), 1);
    QSignalSpy columns(fixture.view, &NativeSurface3DView::inspectColEdited);

    spotSlider->setFocus();
    QTest::keyClick(spotSlider, Qt::Key_Right);
    QCOMPARE(columns.size(), 1);
    // The signal carries the raw slider value 1, so a receiver must clamp it just as the read-out
    // does.
    QCOMPARE(columns.first().first().toInt(), 1);
    // Column 1 does not exist: column 0 is shown, and the slider with it.
    QCOMPARE(spotSlider->value(), 0);
    QCOMPARE(fixture.text(QStringLiteral("surfaceSpotSliceValue")), QStringLiteral("$120.00"));
    // The second press asks for column 1 again, which has been reported already: the slider goes
    // back to 0 and the count stays at 1.
    QTest::keyClick(spotSlider, Qt::Key_Right);
    QCOMPARE(spotSlider->value(), 0);
    QCOMPARE(columns.size(), 1);
    // One column has no neighbour to form a cell with, so there is no mesh to draw.
    QVERIFY(fixture.view->canvas()->scene().quads.empty());
}

void tst_NativeSurface3DView::readoutScalesWithTheUnit_data()
{
    QTest::addColumn<double>("unitMultiplier");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("value");
    // The colours are resolved while the table is filled, so the rows need the same appearance
    // then as when they run.
    QTest::addColumn<QColor>("colour");

    QTest::newRow("per contract loss") << 100.0 << 1 << "Modeled P&L / Contract"
                                       << "\u2212$123.40" << ConsoleTheme::crimson().resolved();
    QTest::newRow("per share loss") << 1.0 << 1 << "Modeled P&L / Share"
                                    << "\u2212$1.23" << ConsoleTheme::crimson().resolved();
    QTest::newRow("zero is a gain") << 100.0 << 0 << "Modeled P&L / Contract"
                                    << "$0.00" << ConsoleTheme::emerald().resolved();
    // Row 2 of the grid holds NaN. It gets the neutral ink, as it is neither a gain nor a loss.
    QTest::newRow("not a number") << 100.0 << 2 << "Modeled P&L / Contract"
                                  << "\u2014" << ConsoleTheme::secondaryInk().resolved();
}

void tst_NativeSurface3DView::readoutScalesWithTheUnit()
{
    QFETCH(double, unitMultiplier);
    QFETCH(int, row);

    // Column 0 carries the cases, one per row: 0, then -1.234, then NaN. The second column only
    // makes the grid wide enough for cells.
    Fixture fixture(timeGrid({100, 150}, {0, 7, 14}, {{0, 1}, {-1.234, 1}, {notANumber, 1}}));
    fixture.view->setUnitMultiplier(unitMultiplier);
    fixture.view->setInspectCol(0);
    fixture.view->setInspectRow(row);
    QTEST(fixture.text(QStringLiteral("surfacePnlTitle")), "title");
    QTEST(fixture.text(QStringLiteral("surfacePnlValue")), "value");
    // The label is known to exist here: without it, the text comparison above would have failed
    // and left the test.
    QTEST(fixture.find<ConsoleTextLabel>(QStringLiteral("surfacePnlValue"))->color().resolved(),
          "colour");
}

void tst_NativeSurface3DView::togglesHideTheirDrawingOnly()
{
    Fixture fixture;
    NativeSurface3DCanvas* canvas = fixture.view->canvas();
    // Both drawings must be there at the start, or their absence after the clicks would prove
    // nothing.
    QVERIFY(canvas->scene().zeroPlane.has_value());
    QVERIFY(!canvas->scene().rowLine.isEmpty());

    fixture.click(QStringLiteral("surfaceCrossSectionToggle"));
    QVERIFY(!fixture.view->showsCrossSection());
    QVERIFY(canvas->scene().rowLine.isEmpty());
    QVERIFY(canvas->scene().columnLine.isEmpty());
    QVERIFY(!canvas->scene().marker.has_value());
    // The mesh keeps its 27 × 19 cells: the toggle takes away the two lines and the marker, not
    // the surface.
    QCOMPARE(canvas->scene().quads.size(), size_t(27 * 19));

    // The read-out and sliders keep working without the cross-sections.
    QSignalSpy columns(fixture.view, &NativeSurface3DView::inspectColEdited);
    // Setting the slider directly stands in for a user's move and is reported, unlike a call to
    // the view's own setInspectCol.
    fixture.find<QSlider>(QStringLiteral("surfaceSpotSlider"))->setValue(4);
    QCOMPARE(columns.size(), 1);

    fixture.click(QStringLiteral("surfaceZeroPlaneToggle"));
    QVERIFY(!fixture.view->showsZeroPlane());
    QVERIFY(!canvas->scene().zeroPlane.has_value());
    QCOMPARE(canvas->scene().quads.size(), size_t(27 * 19));
}

void tst_NativeSurface3DView::movingFramesSettleIntoTheFullFrame_data()
{
    QTest::addColumn<bool>("zoomedIn"); // the mesh spills into the rounded corners
    QTest::newRow("zoom 1") << false;
    QTest::newRow("zoom 2.2") << true;
}

// While the camera turns, frames leave out the cell outlines; the frame the drag (or a preset
// move) settles on is the full frame, exactly as a canvas that never moved draws that pose.
void tst_NativeSurface3DView::movingFramesSettleIntoTheFullFrame()
{
    QFETCH(bool, zoomedIn);
    Fixture fixture;
    // The canvas gets its final size from the layout once the window is on screen; the frames
    // below are compared at that size.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    NativeSurface3DCanvas* canvas = fixture.view->canvas();
    // Eight presses bring the zoom from 1 to its upper limit of 2.2; in the other row the loop
    // does not run.
    for (int i = 0; zoomedIn && i < 8; ++i)
        fixture.click(QStringLiteral("surfaceZoomInButton"));
    // Zoom steps take effect at once, so they do not count as a moving camera.
    QVERIFY(!canvas->isCameraMoving());
    // The frames must agree at rest first, so that a later difference can be put down to the
    // movement.
    QCOMPARE(frameOf(*canvas), fullFrameOf(*fixture.view, openingGrid()));

    const QPointF press(300, 150);
    sendMouse(canvas, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // An offset of (40, 12) is well beyond the 6 points a drag needs to start.
    sendMouse(canvas, QEvent::MouseMove, press + QPointF(40, 12), Qt::NoButton, Qt::LeftButton);
    QVERIFY(canvas->isCameraMoving());
    const QImage moving = frameOf(*canvas);
    // Taken while the button is still down. The release does not change the pose, so the same
    // image serves for the settled frame below.
    const QImage full = fullFrameOf(*fixture.view, openingGrid());
    QVERIFY2(moving != full, "a moving frame leaves the outlines out");

    sendMouse(canvas, QEvent::MouseButtonRelease, press + QPointF(40, 12), Qt::LeftButton,
              Qt::NoButton);
    // The button is up, so the camera counts as still even though no further move event came.
    QVERIFY(!canvas->isCameraMoving());
    QCOMPARE(frameOf(*canvas), full);

    // A preset move is a moving camera too, until it reaches the preset.
    fixture.click(QStringLiteral("surfaceCameraPresetTopDown"));
    QVERIFY(canvas->isCameraMoving());
    QTRY_VERIFY(!canvas->isCameraMoving());
    QVERIFY(near(fixture.view->displayedPose(), fixture.view->camera().pose()));
    // The pose has changed since the drag, so a new reference frame is drawn for it.
    QCOMPARE(frameOf(*canvas), fullFrameOf(*fixture.view, openingGrid()));
}

void tst_NativeSurface3DView::cachedSceneMatchesAFreshBuild_data()
{
    // The text selects a branch in the test, so a new row needs a branch with exactly the same
    // word.
    QTest::addColumn<QString>("change");
    QTest::newRow("inspected row") << "row";
    QTest::newRow("inspected column") << "column";
    QTest::newRow("cross-sections off and on") << "crossSection";
    QTest::newRow("zoom") << "zoom";
    QTest::newRow("drag") << "drag";
    QTest::newRow("resize") << "resize";
    QTest::newRow("new grid") << "grid";
    QTest::newRow("zero plane off") << "zeroPlane";
    QTest::newRow("dark appearance") << "appearance";
}

void tst_NativeSurface3DView::cachedSceneMatchesAFreshBuild()
{
    QFETCH(QString, change);
    Fixture fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    NativeSurface3DCanvas* canvas = fixture.view->canvas();
    // Not const, because the "grid" case replaces it: the expected scene and frame must be built
    // from the grid the view shows at the end.
    ModelerSurfaceGrid grid = openingGrid();
    (void)frameOf(*canvas); // the scene and the kept mesh the next change starts from

    if (change == u"row") {
        fixture.view->setInspectRow(9);
    } else if (change == u"column") {
        fixture.view->setInspectCol(20);
    } else if (change == u"crossSection") {
        fixture.click(QStringLiteral("surfaceCrossSectionToggle"));
        (void)canvas->scene();
        // The row moves while the cross-sections are hidden and after a scene without them was
        // asked for. Switching them on again must show row 5, not the line from before.
        fixture.view->setInspectRow(5);
        fixture.click(QStringLiteral("surfaceCrossSectionToggle"));
    } else if (change == u"zoom") {
        fixture.click(QStringLiteral("surfaceZoomInButton"));
    } else if (change == u"drag") {
        // The helper also releases the button, so the frame compared below is a settled one with
        // outlines.
        drag(canvas, QPointF(200, 100), {QPointF(260, 130)});
    } else if (change == u"resize") {
        fixture.window.resize(900, 800);
        // The window system may apply the new size later, so the test waits until the window
        // reports it.
        QTRY_COMPARE(fixture.window.size(), QSize(900, 800));
    } else if (change == u"grid") {
        // The new grid has the same 28 by 20 points, so a cache that looked at the size alone
        // would keep the old surface.
        grid = ModelerSurfaceGrid::preview(ModelerPresets::all().at(2).inputs, true, 28, 20);
        fixture.view->setGrid(grid);
    } else if (change == u"zeroPlane") {
        fixture.click(QStringLiteral("surfaceZeroPlaneToggle"));
    } else if (change == u"appearance") {
        // Colours change here but the geometry does not, so the scene comparison cannot reveal an
        // old mesh; the frame comparison at the end can.
        QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::dark));
    }
    // A failed check returns early. The guard runs on that path too, so the dark palette does not
    // reach later tests.
    const auto restore = qScopeGuard(
        [] { QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light)); });

    SceneOptions options;
    options.showCrossSection = fixture.view->showsCrossSection();
    options.showZeroPlane = fixture.view->showsZeroPlane();
    // buildScene takes indexes that are already inside the grid, so the view's raw ones are
    // clamped in the same way as for the reference frame.
    options.clampedColumn = clampedIndex(fixture.view->inspectCol(), grid.xs.size());
    options.clampedRow = clampedIndex(fixture.view->inspectRow(), grid.ys.size());
    // Builds the scene straight from the inputs, past anything the canvas has kept. The pose is
    // the displayed one, since that is what the canvas draws.
    const Scene fresh = buildScene(grid.xs, grid.ys, grid.z, QSizeF(canvas->size()),
                                   fixture.view->displayedPose(), options);
    const QString difference = sceneDifference(canvas->scene(), fresh);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The kept mesh is drawn again where it changed: the frame is a fresh canvas's.
    QCOMPARE(frameOf(*canvas), fullFrameOf(*fixture.view, grid));
}

void tst_NativeSurface3DView::gridsThatCannotBeDrawnWholePaintSafely_data()
{
    QTest::addColumn<ModelerSurfaceGrid>("grid");
    QTest::addColumn<int>("inspectCol");
    QTest::addColumn<int>("inspectRow");
    // The number of cells that can be drawn, which may be lower than the grid's size suggests.
    QTest::addColumn<int>("cells");
    QTest::addColumn<QString>("pnl");

    QTest::newRow("empty") << ModelerSurfaceGrid{} << 14 << 0 << 0 << "$0.00";
    // One row gives no cells, but the read-out needs only the value itself: row 0, column 2 holds
    // 3.
    QTest::newRow("one row") << timeGrid({100, 110, 120}, {0}, {{1, 2, 3}}) << 2 << 0 << 0
                             << "+$3.00";
    // Cells need all four corners: the short third row leaves the second row of cells out.
    QTest::newRow("short row") << timeGrid({100, 110, 120}, {0, 5, 10}, {{1, 2, 3}, {1, 2, 3}, {1}})
                               << 2 << 2 << 2 << "$0.00";
    // The value rows for days 5 and 10 do not exist, so no cell has its four corners and the
    // inspected value reads as 0.
    QTest::newRow("rows of values missing")
        << timeGrid({100, 110, 120}, {0, 5, 10}, {{1, 2, 3}}) << 1 << 1 << 0 << "$0.00";
    // The only cell has a NaN and an infinite corner, so it is left out. The inspected value is
    // the infinite one, which shows a dash just like NaN.
    QTest::newRow("values that are not numbers")
        << timeGrid({100, 110}, {0, 5},
                    {{notANumber, 1}, {std::numeric_limits<double>::infinity(), 2}})
        << 0 << 1 << 0 << "\u2014";
    // Spots that run downwards still form cells: three columns by two rows give 2, and index 0
    // means the first entry, 120.
    QTest::newRow("descending spots")
        << timeGrid({120, 110, 100}, {0, 5}, {{1, 2, 3}, {3, 2, 1}}) << 0 << 0 << 2 << "+$1.00";
    // The largest int clamps to column 1 and the smallest to row 0, where the value is 2. Any
    // arithmetic on the raw indexes could overflow.
    QTest::newRow("inspected far outside")
        << timeGrid({100, 110}, {0, 5}, {{1, 2}, {3, 4}}) << std::numeric_limits<int>::max()
        << std::numeric_limits<int>::min() << 1 << "+$2.00";
}

void tst_NativeSurface3DView::gridsThatCannotBeDrawnWholePaintSafely()
{
    QFETCH(ModelerSurfaceGrid, grid);
    QFETCH(int, inspectCol);
    QFETCH(int, inspectRow);

    Fixture fixture(grid);
    fixture.view->setInspectCol(inspectCol);
    fixture.view->setInspectRow(inspectRow);
    // Rendering to a pixmap runs the paint code of the view and its children right away, without
    // waiting for the window to be exposed.
    const QPixmap frame = fixture.view->grab(); // paints every part once
    QVERIFY(!frame.isNull());
    // The column holds an int while size() returns size_t; QTEST needs both sides to have the same
    // type.
    QTEST(int(fixture.view->canvas()->scene().quads.size()), "cells");
    QTEST(fixture.text(QStringLiteral("surfacePnlValue")), "pnl");
}

void tst_NativeSurface3DView::canvasHeightRange_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    QTest::newRow("modeler") << 340.0 << 440.0 << 340 << 440;
    QTest::newRow("assistant") << 230.0 << 265.0 << 230 << 265;
    // The minimum wins when the two conflict: with 300 and 200 both limits become 300.
    QTest::newRow("maximum below minimum is raised") << 300.0 << 200.0 << 300 << 300;
    // A minimum that is not a number, or is negative as in the next row, becomes 0, and the
    // maximum is kept as given.
    QTest::newRow("minimum not a number") << notANumber << 400.0 << 0 << 400;
    QTest::newRow("negative minimum") << -20.0 << 100.0 << 0 << 100;
}

void tst_NativeSurface3DView::canvasHeightRange()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    // Height limits are plain widget properties, so no window, grid or layout is needed to read
    // them back.
    NativeSurface3DView view;
    view.setCanvasHeightRange(minimum, maximum);
    QTEST(view.canvas()->minimumHeight(), "low");
    QTEST(view.canvas()->maximumHeight(), "high");
}

// Creates the QApplication that the widgets, the palette changes and the simulated input need.
QTEST_MAIN(tst_NativeSurface3DView)
#include "tst_NativeSurface3DView.moc"
