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

constexpr int cellCount = 27 * 19;

// Every cell of the canvas's scene projected anew since the last check: the camera turned.
class MeshCheck
{
public:
    bool projectedAnew(NativeSurface3DCanvas& canvas)
    {
        const std::vector<NativeSurface3DGeometry::Quad>& quads = canvas.scene().quads;
        if (quads.size() != cellCount || quads.front().corners[0] == m_lastCorner)
            return false;
        m_lastCorner = quads.front().corners[0];
        return true;
    }

private:
    QPointF m_lastCorner;
};

// Frames of a camera that turns a little every frame, at the zoom in percent of the argument,
// painted on a 1440 × 920 canvas: every frame projects, sorts and paints the 513 cells again.
void turnEveryFrame(benchmark::State& state, NativeSurface3DCanvas& canvas, bool dragging)
{
    PaintedFrames frames(frameSize, PaintedFrames::Expect::changed);
    NativeSurface3DGeometry::CameraPose pose;
    pose.zoom = double(state.range(0)) / 100;
    MeshCheck mesh;
    for (auto _ : state) {
        pose.azimuth += 0.008;
        canvas.setPose(pose);
        QPainter painter(&frames.current());
        canvas.render(painter);
        painter.end();
        if (canvas.isCameraMoving() != dragging || !mesh.projectedAnew(canvas)) {
            state.SkipWithError("the frame did not draw the turned mesh at its detail");
            break;
        }
        if (!frames.endIteration(state))
            break;
    }
    state.SetItemsProcessed(state.iterations() * cellCount);
    state.counters["cells"] = cellCount;
}

// One frame of a drag: the camera turns, so the 513 cells are projected, sorted and painted
// again with the zero plane and both cross-sections, at the detail of a moving camera.
// Argument: zoom in percent; at 220 the surface spills over the canvas into its rounded corners.
void BM_SurfaceCanvasDragFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    showDefaultSurface(canvas);
    startDrag(canvas);
    if (!canvas.isCameraMoving()) {
        state.SkipWithError("the canvas did not take the presses for a drag");
        return;
    }
    turnEveryFrame(state, canvas, true);
}
BENCHMARK(BM_SurfaceCanvasDragFrame)->Arg(100)->Arg(220)->Unit(benchmark::kMillisecond);

// The frame once the camera has settled at a new pose (after a drag, a zoom step or a preset
// move): the cells in full detail, their outlines included. One such frame ends each move.
void BM_SurfaceCanvasSettledFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    showDefaultSurface(canvas);
    turnEveryFrame(state, canvas, false);
}
BENCHMARK(BM_SurfaceCanvasSettledFrame)->Arg(100)->Arg(220)->Unit(benchmark::kMillisecond);

// The default surface at a zoom with its settled mesh already kept, as after the frame that
// ended the last move.
void settleAtZoom(NativeSurface3DCanvas& canvas, double zoom)
{
    showDefaultSurface(canvas);
    NativeSurface3DGeometry::CameraPose pose;
    pose.zoom = zoom;
    canvas.setPose(pose);
    QImage settled = blankFrame(frameSize);
    QPainter painter(&settled);
    canvas.render(painter);
}

// A slider step of the read-out at 220 percent: the inspected cell moves, the settled mesh stays
// (kept as an image), so the frame draws that image and the two cross-sections through the new
// cell.
void BM_SurfaceCanvasInspectedCellFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    settleAtZoom(canvas, 2.2);
    PaintedFrames frames(frameSize, PaintedFrames::Expect::changed);
    int column = 0;
    for (auto _ : state) {
        canvas.setInspectedCell(column++ % 28, 10);
        QPainter painter(&frames.current());
        canvas.render(painter);
        painter.end();
        if (canvas.scene().columnLine.isEmpty()) {
            state.SkipWithError("the cross-sections were not drawn");
            break;
        }
        if (!frames.endIteration(state))
            break;
    }
    state.SetLabel("kept mesh, new cross-sections");
}
BENCHMARK(BM_SurfaceCanvasInspectedCellFrame)->Unit(benchmark::kMillisecond);

// A repaint with nothing changed (an expose, a palette change): the kept mesh image and the
// cross-sections are painted.
void BM_SurfaceCanvasCachedFrame(benchmark::State& state)
{
    NativeSurface3DCanvas canvas;
    settleAtZoom(canvas, 1.0);
    PaintedFrames frames(frameSize, PaintedFrames::Expect::painted);
    for (auto _ : state) {
        QPainter painter(&frames.current());
        canvas.render(painter);
        painter.end();
        if (!frames.endIteration(state))
            break;
    }
    state.SetLabel("kept mesh");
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
    PaintedFrames frames(frameSize, PaintedFrames::Expect::changed);
    NativeSurface3DGeometry::CameraPose pose;
    MeshCheck mesh;
    for (auto _ : state) {
        pose.azimuth += 0.008;
        view.canvas()->setPose(pose);
        view.render(&frames.current());
        if (!view.canvas()->isCameraMoving() || !mesh.projectedAnew(*view.canvas())) {
            state.SkipWithError("the view did not draw the turned mesh of a drag");
            break;
        }
        if (!frames.endIteration(state))
            break;
    }
    state.counters["cells"] = cellCount;
}
BENCHMARK(BM_SurfaceViewFullPaint)->Unit(benchmark::kMillisecond);

// The payoff chart of the opening scenario (60 steps, three horizons, two breakevens) made,
// laid out and painted at 1440 × 920.
void BM_PayoffChartBuildAndPaint(benchmark::State& state)
{
    const ModelerPayoffCurveSet curves = ModelerPayoffCurveSet::preview(openingInputs(), 60);
    const QList<double> breakevens = NativeModelerMath::computeMetrics(openingInputs()).breakevens;
    const ChartStyle style = ChartStyle::fromPalette(QApplication::palette(), QApplication::font());
    PaintedFrames frames(frameSize, PaintedFrames::Expect::painted);
    qsizetype marks = 0;
    for (auto _ : state) {
        const Chart chart =
            NativePayoffChart::make(curves, openingInputs().underlying, breakevens, 100);
        QPainter painter(&frames.current());
        ChartPainter::paint(painter, chart, ChartLayout::resolve(chart, QSizeF(frameSize), style),
                            style);
        painter.end();
        marks = chart.marks.size();
        if (!frames.endIteration(state))
            break;
    }
    state.counters["marks"] = double(marks);
}
BENCHMARK(BM_PayoffChartBuildAndPaint)->Unit(benchmark::kMillisecond);

// The first paint of the payoff chart view, 1440 wide at its 380-point maximum, as a screen
// paints it after new curves: the chart laid out, its plot layer and lines drawn, the chrome.
void BM_PayoffChartViewPaint(benchmark::State& state)
{
    const ModelerPayoffCurveSet curves = ModelerPayoffCurveSet::preview(openingInputs(), 60);
    const QList<double> breakevens = NativeModelerMath::computeMetrics(openingInputs()).breakevens;
    paintFreshWidgetEveryIteration(state, [&] {
        auto view = std::make_unique<NativePayoffChartView>(curves, openingInputs().underlying,
                                                            breakevens, 1);
        view->resize(frameSize.width(), NativePayoffChartView::maximumChartHeight);
        return view;
    });
    state.counters["points"] = double(curves.points.size());
}
BENCHMARK(BM_PayoffChartViewPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
