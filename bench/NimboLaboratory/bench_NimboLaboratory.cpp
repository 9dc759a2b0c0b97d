#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "NimboLaboratory/Views/NimboCalibrationReliabilityView.h"
#include "NimboLaboratory/Views/NimboTrajectoryFanChart.h"

#include "WidgetBenchmarks.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The 1440-point window's stage, less its rail and padding.
constexpr int stageWidth = 1440 - 258 - 2 * 22;

// The largest fixture: the 242-origin panel, opened without a client (nothing is fetched).
NimboLabViewModel& panelViewModel()
{
    static NimboLabViewModel viewModel(std::make_shared<MockNimboLabClient>(),
                                       NimboLabFixtures::benchmark242());
    return viewModel;
}

// What changes before each paint: nothing, the horizon (21 and 5 in turn) or the calibration
// switch.
enum class Change
{
    none,
    horizon,
    calibration,
};

void apply(Change change)
{
    NimboLabViewModel& viewModel = panelViewModel();
    if (change == Change::horizon)
        viewModel.setSelectedHorizon(viewModel.selectedHorizon() == 21 ? 5 : 21);
    else if (change == Change::calibration)
        viewModel.setUseCalibratedIntervals(!viewModel.useCalibratedIntervals());
}

template <typename Card> void paintFull(benchmark::State& state, Change change)
{
    // As the default window's stage lays it out: the stage's width, the card's own height.
    Card card(panelViewModel());
    card.resize(stageWidth, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        apply(change);
        image.fill(Qt::transparent);
        card.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// The fan card as a frame paints it: bands, paths, anchor, overlays, marker, chips and legend.
void BM_FanChartFullPaint(benchmark::State& state)
{
    paintFull<NimboTrajectoryFanChart>(state, Change::none);
}
BENCHMARK(BM_FanChartFullPaint)->Unit(benchmark::kMillisecond);

// The same after a horizon change: the marks and chips are made again, then painted.
void BM_FanChartRebuildAndPaint(benchmark::State& state)
{
    paintFull<NimboTrajectoryFanChart>(state, Change::horizon);
}
BENCHMARK(BM_FanChartRebuildAndPaint)->Unit(benchmark::kMillisecond);

// The accuracy card: coverage bars, 80 origins with their band and misses, the ranking table.
void BM_AccuracyViewFullPaint(benchmark::State& state)
{
    paintFull<NimboCalibrationReliabilityView>(state, Change::none);
}
BENCHMARK(BM_AccuracyViewFullPaint)->Unit(benchmark::kMillisecond);

// After a horizon change: the chips, the coverage bars and the table are made again.
void BM_AccuracyViewRebuildAndPaint(benchmark::State& state)
{
    paintFull<NimboCalibrationReliabilityView>(state, Change::horizon);
}
BENCHMARK(BM_AccuracyViewRebuildAndPaint)->Unit(benchmark::kMillisecond);

// After the calibration switch: the origin timeline's band, realized line and misses are made
// again.
void BM_AccuracyViewCalibrationSwitchAndPaint(benchmark::State& state)
{
    paintFull<NimboCalibrationReliabilityView>(state, Change::calibration);
}
BENCHMARK(BM_AccuracyViewCalibrationSwitchAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
