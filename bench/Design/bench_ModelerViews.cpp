#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "DerivativesModeler/Views/NativePayoffChart.h"
#include "DerivativesModeler/Views/NativePayoffChartView.h"
#include "DerivativesModeler/Views/NativeSurface3DCanvas.h"
#include "DerivativesModeler/Views/NativeSurface3DView.h"
#include "Design/charts/Chart.h"
#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartPainter.h"
#include "Design/charts/ChartStyle.h"

#include "WidgetBenchmarks.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QSize frameSize(1440, 920);

const ModelerInputs& openingInputs()
{
    return ModelerPresets::all().first().inputs;
}

// The modeler's default surface: the opening scenario over 28 columns and 20 day rows.
ModelerSurfaceGrid defaultGrid()
{
    return ModelerSurfaceGrid::preview(openingInputs(), false, 28, 20);
}

// The default surface on a 1440 × 920 canvas, inspected in its middle.
void showDefaultSurface(NativeSurface3DCanvas& canvas)
{
    const ModelerSurfaceGrid grid = defaultGrid();
    canvas.resize(frameSize);
    canvas.setSurface(grid.xs, grid.ys, grid.z);
    canvas.setInspectedCell(14, 10);
}

// Presses on the canvas and moves past the 6-point threshold: from here on it is dragged.
void startDrag(NativeSurface3DCanvas& canvas)
{
    const QPointF press(400, 300);
    const QPointF moved = press + QPointF(20, 0);
    QMouseEvent down(QEvent::MouseButtonPress, press, canvas.mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &down);
    QMouseEvent move(QEvent::MouseMove, moved, canvas.mapToGlobal(moved), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &move);
}

// Frames of a camera that turns a little every frame, at the zoom in percent of the argument,
// painted on a 1440 × 920 canvas.
void turnEveryFrame(benchmark::State& state, NativeSurface3DCanvas& canvas)
{
    QImage image = blankFrame(frameSize);
    NativeSurface3DGeometry::CameraPose pose;
    pose.zoom = double(state.range(0)) / 100;
    for (auto _ : state) {
        pose.azimuth += 0.008;
        canvas.setPose(pose);
        QPainter painter(&image);
        canvas.render(painter);
    }
    state.SetItemsProcessed(state.iterations() * 27 * 19);
}

// One frame of a drag: the camera turns, so the 513 cells are projected, sorted and painted
// again with the zero plane and both cross-sections, at the detail of a moving camera.
// Argument: zoom in percent; at 220 the surface spills over the canvas into its rounded corners.
void BM_SurfaceCanvasDragFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    showDefaultSurface(canvas);
    startDrag(canvas);
    if (!canvas.isCameraMoving())
        state.SkipWithError("the canvas did not take the presses for a drag");
    turnEveryFrame(state, canvas);
}
BENCHMARK(BM_SurfaceCanvasDragFrame)->Arg(100)->Arg(220)->Unit(benchmark::kMillisecond);

// The frame once the camera has settled at a new pose (after a drag, a zoom step or a preset
// move): the cells in full detail, their outlines included. One such frame ends each move.
void BM_SurfaceCanvasSettledFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    showDefaultSurface(canvas);
    turnEveryFrame(state, canvas);
}
BENCHMARK(BM_SurfaceCanvasSettledFrame)->Arg(100)->Arg(220)->Unit(benchmark::kMillisecond);

// A slider step of the read-out at 220 percent: the inspected cell moves, the settled mesh stays.
void BM_SurfaceCanvasInspectedCellFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    showDefaultSurface(canvas);
    NativeSurface3DGeometry::CameraPose pose;
    pose.zoom = 2.2;
    canvas.setPose(pose);
    QImage image = blankFrame(frameSize);
    int column = 0;
    for (auto _ : state) {
        canvas.setInspectedCell(column++ % 28, 10);
        QPainter painter(&image);
        canvas.render(painter);
    }
}
BENCHMARK(BM_SurfaceCanvasInspectedCellFrame)->Unit(benchmark::kMillisecond);

// A repaint with nothing changed (an expose, a palette change): the cached scene is painted.
void BM_SurfaceCanvasCachedFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    showDefaultSurface(canvas);
    QImage image = blankFrame(frameSize);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.render(painter);
    }
}
BENCHMARK(BM_SurfaceCanvasCachedFrame)->Unit(benchmark::kMillisecond);

// The whole surface view (controls, canvas at its 440-point maximum, read-out panel) in a
// 1440 × 920 frame, the camera turned every frame as during a drag.
void BM_SurfaceViewFullPaint(benchmark::State& state)
{
    const ModelerSurfaceGrid grid = defaultGrid();
    NativeSurface3DView view;
    view.setGrid(grid);
    view.setSpot(openingInputs().underlying);
    view.setInspectCol(grid.nearestCol(openingInputs().underlying));
    view.resize(frameSize);
    view.show();
    startDrag(*view.canvas());
    QImage image = blankFrame(frameSize);
    NativeSurface3DGeometry::CameraPose pose;
    for (auto _ : state) {
        pose.azimuth += 0.008;
        view.canvas()->setPose(pose);
        view.render(&image);
    }
}
BENCHMARK(BM_SurfaceViewFullPaint)->Unit(benchmark::kMillisecond);

// The payoff chart of the opening scenario (60 steps, three horizons, two breakevens) made,
// laid out and painted at 1440 × 920.
void BM_PayoffChartBuildAndPaint(benchmark::State& state)
{
    const ModelerPayoffCurveSet curves = ModelerPayoffCurveSet::preview(openingInputs(), 60);
    const QList<double> breakevens = NativeModelerMath::computeMetrics(openingInputs()).breakevens;
    const ChartStyle style = ChartStyle::fromPalette(QApplication::palette(), QApplication::font());
    QImage image = blankFrame(frameSize);
    for (auto _ : state) {
        const Chart chart =
            NativePayoffChart::make(curves, openingInputs().underlying, breakevens, 100);
        QPainter painter(&image);
        ChartPainter::paint(painter, chart, ChartLayout::resolve(chart, QSizeF(frameSize), style),
                            style);
    }
}
BENCHMARK(BM_PayoffChartBuildAndPaint)->Unit(benchmark::kMillisecond);

// The payoff chart view as a screen repaints it, 1440 wide at its 380-point maximum.
void BM_PayoffChartViewPaint(benchmark::State& state)
{
    NativePayoffChartView view(ModelerPayoffCurveSet::preview(openingInputs(), 60),
                               openingInputs().underlying,
                               NativeModelerMath::computeMetrics(openingInputs()).breakevens, 1);
    view.resize(frameSize.width(), NativePayoffChartView::maximumChartHeight);
    view.show();
    QImage image = blankFrame(view.size());
    for (auto _ : state)
        view.render(&image);
}
BENCHMARK(BM_PayoffChartViewPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
