#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/Views/ComparativeChartCanvas.h"
#include "ComparativeValuation/Views/ComparativeSurfaceHeatMap.h"
#include "ComparativeValuation/Views/SensitivityExplorerChartView.h"
#include "Design/charts/Chart.h"

#include "WidgetBenchmarks.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The heat map at its widest on a large screen (a maximised window 2560 points wide leaves the
// canvas about 2240 wide) and three times its minimum height, and at the default window.
const QSize largestHeatMap(2240, 780);
const QSize defaultHeatMap(1100, 260);
// The sensitivity chart at the same width and its usual height, and at the default window.
const QSize largestChart(2240, 620);
const QSize defaultChart(1100, 310);

const ComparativeValuationResultDTO& exhibitResult()
{
    static const ComparativeValuationResultDTO result =
        ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
            ComparativeValuationViewModel::compiledReferenceExhibit())
            .artifact.result;
    return result;
}

QSize sizeOf(const benchmark::State& state)
{
    return {int(state.range(0)), int(state.range(1))};
}

double cellCount()
{
    const ComparativeSurfaceDTO& surface = *exhibitResult().surface;
    return double(surface.underlyingPrices.size() * surface.daysToExpiration.size());
}

// One full paint of the heat map: 21 × 12 cells on the premium layer and the boundary curve.
// The map keeps its picture until its size, layer or appearance changes (a later expose is one
// copy of it), so every iteration paints a map made anew.
void BM_SurfaceHeatMapPaint(benchmark::State& state)
{
    const QSize size = sizeOf(state);
    paintFreshWidgetEveryIteration(state, [size] {
        auto map = std::make_unique<ComparativeSurfaceHeatMap>(*exhibitResult().surface);
        map->resize(size);
        return map;
    });
    state.SetItemsProcessed(int64_t(state.iterations() * cellCount()));
    state.counters["cells"] = cellCount();
}
BENCHMARK(BM_SurfaceHeatMapPaint)
    ->Args({largestHeatMap.width(), largestHeatMap.height()})
    ->Args({defaultHeatMap.width(), defaultHeatMap.height()})
    ->Unit(benchmark::kMillisecond);

// A full paint after a change of layer, so the cells are made again before they are painted.
void BM_SurfaceHeatMapLayerChangePaint(benchmark::State& state)
{
    ComparativeSurfaceHeatMap map(*exhibitResult().surface);
    map.resize(sizeOf(state));
    map.show();
    PaintedFrames frames(map.size(), PaintedFrames::Expect::changed);
    bool european = false;
    for (auto _ : state) {
        european = !european;
        const SurfaceLayerMode layer =
            european ? SurfaceLayerMode::european : SurfaceLayerMode::earlyExercisePremium;
        map.setLayerMode(layer);
        map.render(&frames.current());
        if (map.layerMode() != layer) {
            state.SkipWithError("the map did not take the new layer");
            break;
        }
        if (!frames.endIteration(state))
            break;
    }
    state.counters["cells"] = cellCount();
}
BENCHMARK(BM_SurfaceHeatMapLayerChangePaint)
    ->Args({largestHeatMap.width(), largestHeatMap.height()})
    ->Unit(benchmark::kMillisecond);

// The sensitivity chart of the spot sweep (model value: intrinsic, European and American lines
// over 21 points, five cross-check knots, the current-spot rule, legend), as its builder makes
// it.
Chart spotSweepChart()
{
    return SensitivityExplorerChartView::makeChart(exhibitResult().sensitivities->axes.first(),
                                                   SensitivityMetricSelection::modelValue);
}

// One full paint of the sensitivity chart: laid out, its plot layer and the chrome drawn. The
// view keeps its plot layer between paints, so every iteration paints a canvas made anew.
void BM_SensitivityChartPaint(benchmark::State& state)
{
    const QSize size = sizeOf(state);
    paintFreshWidgetEveryIteration(state, [size] {
        auto canvas = std::make_unique<ComparativeChartCanvas>();
        canvas->setChartBuilder(spotSweepChart);
        canvas->resize(size);
        return canvas;
    });
    state.counters["marks"] = double(spotSweepChart().marks.size());
}
BENCHMARK(BM_SensitivityChartPaint)
    ->Args({largestChart.width(), largestChart.height()})
    ->Args({defaultChart.width(), defaultChart.height()})
    ->Unit(benchmark::kMillisecond);

// The same chart built anew before the paint, as after a change of axis or metric: the new
// chart drops the kept plot layer, so it is laid out and drawn whole.
void BM_SensitivityChartRebuildAndPaint(benchmark::State& state)
{
    ComparativeChartCanvas canvas;
    canvas.resize(sizeOf(state));
    canvas.show();
    PaintedFrames frames(canvas.size(), PaintedFrames::Expect::painted);
    int builds = 0;
    for (auto _ : state) {
        const int before = builds;
        canvas.setChartBuilder([&builds] {
            ++builds;
            return spotSweepChart();
        });
        canvas.render(&frames.current());
        if (builds != before + 1) {
            state.SkipWithError("the chart was not built once for the paint");
            break;
        }
        if (!frames.endIteration(state))
            break;
    }
    state.counters["marks"] = double(canvas.chart().marks.size());
}
BENCHMARK(BM_SensitivityChartRebuildAndPaint)
    ->Args({largestChart.width(), largestChart.height()})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
