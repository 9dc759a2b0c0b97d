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

template <typename Card> void paintFull(benchmark::State& state, bool rebuild)
{
    // As the default window's stage lays it out: the stage's width, the card's own height.
    Card card(panelViewModel());
    card.resize(stageWidth, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (rebuild)
            panelViewModel().setSelectedHorizon(panelViewModel().selectedHorizon() == 21 ? 5 : 21);
        image.fill(Qt::transparent);
        card.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// The fan card as a frame paints it: bands, paths, anchor, overlays, marker, chips and legend.
void BM_FanChartFullPaint(benchmark::State& state)
{
    paintFull<NimboTrajectoryFanChart>(state, false);
}
BENCHMARK(BM_FanChartFullPaint)->Unit(benchmark::kMillisecond);

// The same after a horizon change: the marks and chips are made again, then painted.
void BM_FanChartRebuildAndPaint(benchmark::State& state)
{
    paintFull<NimboTrajectoryFanChart>(state, true);
}
BENCHMARK(BM_FanChartRebuildAndPaint)->Unit(benchmark::kMillisecond);

// The accuracy card: coverage bars, 80 origins with their band and misses, the ranking table.
void BM_AccuracyViewFullPaint(benchmark::State& state)
{
    paintFull<NimboCalibrationReliabilityView>(state, false);
}
BENCHMARK(BM_AccuracyViewFullPaint)->Unit(benchmark::kMillisecond);

void BM_AccuracyViewRebuildAndPaint(benchmark::State& state)
{
    paintFull<NimboCalibrationReliabilityView>(state, true);
}
BENCHMARK(BM_AccuracyViewRebuildAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
