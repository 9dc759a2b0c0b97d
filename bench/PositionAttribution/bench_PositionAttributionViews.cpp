#include "Design/charts/AdaptiveChartView.h"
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

// The waterfall's first paint, on a view made anew every iteration: the view keeps its plot
// layer between paints, so a later expose would draw only the header and the axes' text.
std::unique_ptr<AttributionWaterfallChartView> spreadWaterfall()
{
    const PositionEvolutionReport& report = spread().report;
    auto view = std::make_unique<AttributionWaterfallChartView>();
    view->setInputs(*report.cumulativeWaterfall, report.cumulativeBreakdown->totalModeledPnlDollars,
                    report.observedPerformance->observedMidpointPnlNetDollars);
    view->resize(stageWidth, AttributionWaterfallChartView::chartHeight + 48);
    return view;
}

void BM_WaterfallViewPaint(benchmark::State& state)
{
    paintFreshWidgetEveryIteration(state, spreadWaterfall);
    state.counters["marks"] = double(spreadWaterfall()->chartView()->chart().marks.size());
}
BENCHMARK(BM_WaterfallViewPaint)->Unit(benchmark::kMillisecond);

// The matrix keeps nothing between paints: every paint measures and draws every cell.
void BM_ScenarioMatrixPaint(benchmark::State& state)
{
    ScenarioMatrixGrid grid;
    grid.setReport(*spread().scenarioReport);
    grid.resize(stageWidth, grid.heightForWidth(stageWidth));
    grid.show();
    PaintedFrames frames(grid.size(), PaintedFrames::Expect::painted);
    for (auto _ : state) {
        grid.render(&frames.current());
        if (!frames.endIteration(state))
            break;
    }
    const ScenarioAnalysisReport& report = *spread().scenarioReport;
    state.counters["cells"] = double(report.spotGridPrices.size() * report.volShiftGridPts.size());
}
BENCHMARK(BM_ScenarioMatrixPaint)->Unit(benchmark::kMillisecond);

// The preset resource as the laboratory reads it when it is first opened, on the main thread:
// part of that first arrival, no frame, so it has no frame budget. The file is read and decoded
// anew on every call.
void BM_LoadBundledPresets(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const BundledPresetAttributionClient bundled;
    const qsizetype expected = bundled.loadPresets().size();
    for (auto _ : state) {
        const QList<PresetExhibit> presets = bundled.loadPresets();
        benchmark::DoNotOptimize(presets);
        if (presets.isEmpty() || presets.size() != expected) {
            state.SkipWithError("the presets were not read whole");
            break;
        }
    }
    state.counters["presets"] = double(expected);
}
BENCHMARK(BM_LoadBundledPresets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
