#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/Views/AttributionWaterfallChartView.h"
#include "PositionAttribution/Views/ScenarioMatrixGrid.h"

#include "WidgetBenchmarks.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

// Full paints of the position laboratory's two busiest drawings, as a screen repaints them at
// the default window's stage width: the attribution waterfall (header, eight floating bars with
// their amounts, axes) and the spot x volatility matrix (seven columns by five rows); and the
// start-up read of the preset resource.
namespace {

constexpr int stageWidth = 1100;

const PresetExhibit& spread()
{
    static const PresetExhibit preset = BundledPresetAttributionClient().loadPresets().first();
    return preset;
}

void BM_WaterfallViewPaint(benchmark::State& state)
{
    const PositionEvolutionReport& report = spread().report;
    AttributionWaterfallChartView view;
    view.setInputs(*report.cumulativeWaterfall, report.cumulativeBreakdown->totalModeledPnlDollars,
                   report.observedPerformance->observedMidpointPnlNetDollars);
    view.resize(stageWidth, AttributionWaterfallChartView::chartHeight + 48);
    view.show();
    QImage image = blankFrame(view.size());
    for (auto _ : state)
        view.render(&image);
}
BENCHMARK(BM_WaterfallViewPaint)->Unit(benchmark::kMillisecond);

void BM_ScenarioMatrixPaint(benchmark::State& state)
{
    ScenarioMatrixGrid grid;
    grid.setReport(*spread().scenarioReport);
    grid.resize(stageWidth, grid.heightForWidth(stageWidth));
    grid.show();
    QImage image = blankFrame(grid.size());
    for (auto _ : state)
        grid.render(&image);
}
BENCHMARK(BM_ScenarioMatrixPaint)->Unit(benchmark::kMillisecond);

// The preset resource as the laboratory reads it when it is first opened, on the main thread:
// part of that first arrival, no frame, so it has no frame budget.
void BM_LoadBundledPresets(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const BundledPresetAttributionClient bundled;
    for (auto _ : state)
        benchmark::DoNotOptimize(bundled.loadPresets());
}
BENCHMARK(BM_LoadBundledPresets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
