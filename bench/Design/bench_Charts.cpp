#include "DerivativesModeler/NativeSurface3DGeometry.h"
#include "Design/charts/Chart.h"
#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartPainter.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartView.h"

#include "WidgetBenchmarks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A payoff-like chart of `count` samples: a band, a line through its middle, a point on every
// sample, a zero rule and a dashed spot rule with a price tag.
Chart sampleChart(int count)
{
    Chart chart;
    AreaMark band;
    band.fill = QColor(47, 124, 246, 40);
    LineMark middle;
    middle.series = QStringLiteral("Today");
    middle.stroke = ChartStroke::solid(QColor(47, 124, 246), 1.8);
    for (int i = 0; i < count; ++i) {
        const double x = 100 + 80.0 * i / (count - 1);
        const double y = 400 * std::tanh((x - 140) / 12);
        band.points.append({x, y - 60, y + 60});
        middle.points.append({x, y});
    }
    chart.add(band).add(middle);
    for (const ChartPoint& point : std::as_const(middle.points)) {
        PointMark mark;
        mark.at = point;
        mark.color = QColor(31, 169, 113);
        mark.symbolSize = 16;
        chart.add(mark);
    }
    chart.add(RuleMark::horizontal(0.0, ChartStroke::dashed(Qt::gray, 1, 4, 4)));
    RuleMark spot = RuleMark::vertical(142.0, ChartStroke::dashed(QColor(34, 184, 207), 1.2, 3, 3));
    ChartAnnotation tag;
    tag.text = QStringLiteral("Spot $142.00");
    tag.alignment = ChartAnnotation::Alignment::Leading;
    tag.background = Qt::white;
    tag.cornerRadius = 4;
    tag.padding = QMarginsF(6, 2, 6, 2);
    spot.annotations.append(tag);
    chart.add(spot);
    chart.xAxis.title = QStringLiteral("Underlying Price ($)");
    chart.yAxis.title = QStringLiteral("Theoretical P&L ($/share)");
    return chart;
}

// The layout of the chart at the window's size: scales, ticks with their labels, titles.
void BM_LayoutChart(benchmark::State& state)
{
    const Chart chart = sampleChart(int(state.range(0)));
    const ChartStyle style = ChartStyle::fromPalette(QApplication::palette(), QApplication::font());
    for (auto _ : state) {
        ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(1440, 920), style);
        benchmark::DoNotOptimize(geometry);
        if (geometry.plot.isEmpty() || geometry.xTicks.isEmpty() || geometry.yTicks.isEmpty()) {
            state.SkipWithError("the chart was not laid out");
            break;
        }
    }
    state.counters["marks"] = double(chart.marks.size());
}
BENCHMARK(BM_LayoutChart)->Arg(300);

// Layout and paint of the whole chart, marks and chrome, on a cleared frame every iteration.
void BM_PaintChart1440x920(benchmark::State& state)
{
    const Chart chart = sampleChart(int(state.range(0)));
    const ChartStyle style = ChartStyle::fromPalette(QApplication::palette(), QApplication::font());
    PaintedFrames frames(QSize(1440, 920), PaintedFrames::Expect::painted);
    for (auto _ : state) {
        QPainter painter(&frames.current());
        const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(1440, 920), style);
        ChartPainter::paint(painter, chart, geometry, style);
        painter.end();
        if (!frames.endIteration(state))
            break;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["marks"] = double(chart.marks.size());
}
BENCHMARK(BM_PaintChart1440x920)->Arg(300)->Unit(benchmark::kMillisecond);

// A chart view under a moving pointer: each frame sets a new hover overlay and repaints the
// whole 1440 × 920 view, as the hover read-outs of the laboratories do. The view keeps its plot
// layer (grid and marks) between paints, so a hover frame draws that image, the text and the
// overlay; the layer is drawn once before the measured frames, as the first hover finds it.
void BM_ChartViewHoverFrame(benchmark::State& state)
{
    ChartView view;
    view.setChart(sampleChart(int(state.range(0))));
    view.resize(1440, 920);
    view.show();
    QImage first = blankFrame(view.size());
    view.render(&first); // the plot layer, kept from here on
    PaintedFrames frames(view.size(), PaintedFrames::Expect::changed);
    double x = 100;
    for (auto _ : state) {
        x = x < 179 ? x + 0.25 : 100;
        ChartHoverOverlay overlay;
        overlay.x = x;
        overlay.highlights.append({{x, 400 * std::tanh((x - 140) / 12)}, QColor(31, 169, 113)});
        overlay.lines = {QStringLiteral("Underlying $%1").arg(x), QStringLiteral("P&L")};
        view.setOverlay(overlay);
        view.render(&frames.current());
        if (!frames.endIteration(state))
            break;
    }
    state.SetLabel("kept plot layer, new overlay");
}
BENCHMARK(BM_ChartViewHoverFrame)->Arg(300)->Unit(benchmark::kMillisecond);

// The modeler's 28 × 20 surface: normalise, project, build and depth-sort the 513 cells, as one
// frame of a drag redraws them.
void BM_SurfaceProjectionAndDepthSort(benchmark::State& state)
{
    QList<double> xs;
    QList<double> ys;
    QList<QList<double>> z;
    for (int i = 0; i < 28; ++i)
        xs.append(117.85 + i * (172.15 - 117.85) / 27);
    for (int j = 0; j < 20; ++j) {
        ys.append(45.0 * j / 19);
        QList<double> row;
        for (double x : std::as_const(xs))
            row.append(5 * std::tanh((x - 145) / (3 + ys.last() / 5)) - 0.7);
        z.append(row);
    }
    NativeSurface3DGeometry::SceneOptions options;
    options.clampedColumn = 14;
    options.clampedRow = 10;
    double azimuth = -0.65;
    QPointF lastCorner;
    for (auto _ : state) {
        azimuth += 0.008; // every frame of a drag turns the camera
        const NativeSurface3DGeometry::Scene scene = NativeSurface3DGeometry::buildScene(
            xs, ys, z, QSizeF(1100, 440), {azimuth, 0.44, 1.0}, options);
        benchmark::DoNotOptimize(scene.quads.data());
        // Every cell, projected anew for the turned camera.
        if (scene.quads.size() != 27 * 19 || scene.quads.front().corners[0] == lastCorner) {
            state.SkipWithError("the cells were not all projected anew");
            break;
        }
        lastCorner = scene.quads.front().corners[0];
    }
    state.SetItemsProcessed(state.iterations() * 27 * 19);
    state.counters["cells"] = 27 * 19;
}
BENCHMARK(BM_SurfaceProjectionAndDepthSort);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
