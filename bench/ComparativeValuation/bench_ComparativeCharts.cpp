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

// One full paint of the heat map: 21 × 12 cells on the premium layer and the boundary curve,
// as an expose or a move of the pointer repaints it.
void BM_SurfaceHeatMapPaint(benchmark::State& state)
{
    ComparativeSurfaceHeatMap map(*exhibitResult().surface);
    map.resize(sizeOf(state));
    map.show();
    QImage image = blankFrame(map.size());
    for (auto _ : state)
        map.render(&image);
    state.SetItemsProcessed(state.iterations() * 21 * 12);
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
    QImage image = blankFrame(map.size());
    bool european = false;
    for (auto _ : state) {
        european = !european;
        map.setLayerMode(european ? SurfaceLayerMode::european
                                  : SurfaceLayerMode::earlyExercisePremium);
        map.render(&image);
    }
}
BENCHMARK(BM_SurfaceHeatMapLayerChangePaint)
    ->Args({largestHeatMap.width(), largestHeatMap.height()})
    ->Unit(benchmark::kMillisecond);

// One full paint of the sensitivity chart of the spot sweep (model value: intrinsic, European
// and American lines over 21 points, five cross-check knots, the current-spot rule, legend).
void BM_SensitivityChartPaint(benchmark::State& state)
{
    const SensitivityAxisSeriesDTO& spot = exhibitResult().sensitivities->axes.first();
    ComparativeChartCanvas canvas;
    canvas.setChartBuilder([spot] {
        return SensitivityExplorerChartView::makeChart(spot,
                                                       SensitivityMetricSelection::modelValue);
    });
    canvas.resize(sizeOf(state));
    canvas.show();
    QImage image = blankFrame(canvas.size());
    for (auto _ : state)
        canvas.render(&image);
}
BENCHMARK(BM_SensitivityChartPaint)
    ->Args({largestChart.width(), largestChart.height()})
    ->Args({defaultChart.width(), defaultChart.height()})
    ->Unit(benchmark::kMillisecond);

// The same chart built anew before the paint, as after a change of axis or metric.
void BM_SensitivityChartRebuildAndPaint(benchmark::State& state)
{
    const SensitivityAxisSeriesDTO& spot = exhibitResult().sensitivities->axes.first();
    ComparativeChartCanvas canvas;
    canvas.resize(sizeOf(state));
    canvas.show();
    QImage image = blankFrame(canvas.size());
    for (auto _ : state) {
        canvas.setChartBuilder([spot] {
            return SensitivityExplorerChartView::makeChart(spot,
                                                           SensitivityMetricSelection::modelValue);
        });
        canvas.render(&image);
    }
}
BENCHMARK(BM_SensitivityChartRebuildAndPaint)
    ->Args({largestChart.width(), largestChart.height()})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
