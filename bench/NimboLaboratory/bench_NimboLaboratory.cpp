#include "Design/charts/ChartView.h"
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

// The largest fixture: the 242-origin panel, opened without a client (nothing is fetched), made
// for each benchmark so every one starts at the horizon and intervals the laboratory opens with.
std::unique_ptr<NimboLabViewModel> panelViewModel()
{
    return std::make_unique<NimboLabViewModel>(std::make_shared<MockNimboLabClient>(),
                                               NimboLabFixtures::benchmark242());
}

// The marks of every chart on the card: the work of its plot layers.
double marksOn(const QWidget& card)
{
    qsizetype marks = 0;
    for (const ChartView* chart : card.findChildren<ChartView*>())
        marks += chart->chart().marks.size();
    return double(marks);
}

// As the default window's stage lays a card out: the stage's width, the card's own height.
template <typename Card> std::unique_ptr<Card> cardOn(NimboLabViewModel& viewModel)
{
    auto card = std::make_unique<Card>(viewModel);
    card->resize(stageWidth, card->sizeHint().height());
    return card;
}

// The first paint of a card made anew every iteration: every chart laid out, its plot layer and
// costly lines drawn, then the header, chips and legend.
template <typename Card> void paintFull(benchmark::State& state)
{
    const auto viewModel = panelViewModel();
    paintFreshWidgetEveryIteration(state, [&] { return cardOn<Card>(*viewModel); });
    state.counters["marks"] = marksOn(*cardOn<Card>(*viewModel));
}

// What changes before each paint: the horizon (21 and 5 in turn) or the calibration switch.
enum class Change
{
    horizon,
    calibration,
};

// Makes the change; false when the view model did not take it.
bool apply(NimboLabViewModel& viewModel, Change change)
{
    if (change == Change::horizon) {
        const qint64 next = viewModel.selectedHorizon() == 21 ? 5 : 21;
        viewModel.setSelectedHorizon(next);
        return viewModel.selectedHorizon() == next;
    }
    const bool next = !viewModel.useCalibratedIntervals();
    viewModel.setUseCalibratedIntervals(next);
    return viewModel.useCalibratedIntervals() == next;
}

// A card on screen (painted once, as the screen shows it) repainted after each change: what
// the change makes again, then the paint.
template <typename Card> void changeAndPaint(benchmark::State& state, Change change)
{
    const auto viewModel = panelViewModel();
    const auto card = cardOn<Card>(*viewModel);
    card->show();
    QCoreApplication::processEvents();
    PaintedFrames frames(card->size(), PaintedFrames::Expect::changed);
    for (auto _ : state) {
        if (!apply(*viewModel, change)) {
            state.SkipWithError("the view model did not take the change");
            break;
        }
        card->render(&frames.current());
        if (!frames.endIteration(state))
            break;
    }
    state.counters["marks"] = marksOn(*card);
}

// The fan card as its first frame paints it: bands, paths, anchor, overlays, marker, chips and
// legend.
void BM_FanChartFullPaint(benchmark::State& state)
{
    paintFull<NimboTrajectoryFanChart>(state);
}
BENCHMARK(BM_FanChartFullPaint)->Unit(benchmark::kMillisecond);

// After a horizon change: the marks and chips are made again, then painted.
void BM_FanChartRebuildAndPaint(benchmark::State& state)
{
    changeAndPaint<NimboTrajectoryFanChart>(state, Change::horizon);
}
BENCHMARK(BM_FanChartRebuildAndPaint)->Unit(benchmark::kMillisecond);

// The accuracy card's first frame: coverage bars, 80 origins with their band and misses, the
// ranking table.
void BM_AccuracyViewFullPaint(benchmark::State& state)
{
    paintFull<NimboCalibrationReliabilityView>(state);
}
BENCHMARK(BM_AccuracyViewFullPaint)->Unit(benchmark::kMillisecond);

// After a horizon change: the chips, the coverage bars and the table are made again.
void BM_AccuracyViewRebuildAndPaint(benchmark::State& state)
{
    changeAndPaint<NimboCalibrationReliabilityView>(state, Change::horizon);
}
BENCHMARK(BM_AccuracyViewRebuildAndPaint)->Unit(benchmark::kMillisecond);

// After the calibration switch: the origin timeline's band and misses are made again (its
// realized line, the same in both, is composited from the stroke the view keeps).
void BM_AccuracyViewCalibrationSwitchAndPaint(benchmark::State& state)
{
    changeAndPaint<NimboCalibrationReliabilityView>(state, Change::calibration);
}
BENCHMARK(BM_AccuracyViewCalibrationSwitchAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
