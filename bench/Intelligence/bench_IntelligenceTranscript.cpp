// Long research answers in two shapes (the one-megabyte answer: 1,000 paragraphs and a 6,000-row
// table; a smaller one: 400 paragraphs and 3,000 rows; each with 60 follow-ups and 300
// citations): reading the reply and its Markdown, and the assistant screen from the answer to
// its first frame and to the frame that shows it whole, coming back to the screen, and one step
// of a resize. Every iteration asks anew, gets the whole answer and checks that it was shown
// whole.
#include "Intelligence/IntelligenceMarkdown.h"
#include "Intelligence/IntelligenceReplyReader.h"
#include "Intelligence/NativeIntelligenceServicing.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceMarkdownView.h"
#include "Intelligence/Views/IntelligenceWorkspaceView.h"
#include "Platform/JsonCodec.h"
#include "support/LargeIntelligenceReply.h"

#include "WidgetBenchmarks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

const QSize windowFrame(1180, 920);

LargeIntelligenceReply::Shape shapeOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? LargeIntelligenceReply::megabyte : LargeIntelligenceReply::medium;
}

void nameShape(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("shape")->Arg(0)->Arg(1);
}

// A service that answers every question at once with a copy of the same parsed answer.
class ScriptedService : public NativeIntelligenceServicing
{
public:
    explicit ScriptedService(IntelligenceResponse response) : m_response(std::move(response)) {}

    QCoro::Task<IntelligenceResponse> chat(QString, std::optional<QString>, AuthHeaders) override
    {
        // A copy: a stored reply given away would leave the next question an empty answer.
        IntelligenceResponse answer = m_response;
        co_return answer;
    }

private:
    IntelligenceResponse m_response;
};

// On a worker, as the client reads a reply: no frame of the window, so no frame's budget.
void BM_ReadLargeReply(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const QByteArray body = LargeIntelligenceReply::replyBody(shapeOf(state));
    for (auto _ : state) {
        IntelligenceResponse response =
            IntelligenceReplyReader::parseResponse(Json::Lenient::documentObject(body));
        benchmark::DoNotOptimize(response);
        if (response.citations.size() != LargeIntelligenceReply::citationCount) {
            state.SkipWithError("the reply was not read whole");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.counters["citations"] = LargeIntelligenceReply::citationCount;
}
BENCHMARK(BM_ReadLargeReply)->Apply(nameShape)->Unit(benchmark::kMillisecond);

// On a worker too, as the answer's view reads a long answer.
void BM_ReadLargeMarkdown(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const QString narrative = LargeIntelligenceReply::narrative(shapeOf(state));
    qsizetype blocks = 0;
    for (auto _ : state) {
        IntelligenceMarkdownReading reading = IntelligenceMarkdown::read(narrative);
        benchmark::DoNotOptimize(reading);
        blocks = reading.blocks.size();
        if (blocks < shapeOf(state).paragraphs) {
            state.SkipWithError("the Markdown was not read whole");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * narrative.size() * 2);
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_ReadLargeMarkdown)->Apply(nameShape)->Unit(benchmark::kMillisecond);

// The assistant screen at the window's size on a view model whose every question gets the long
// answer at once.
class AnsweringScreen
{
public:
    explicit AnsweringScreen(LargeIntelligenceReply::Shape shape)
        : m_shape(shape),
          m_viewModel(std::make_shared<ScriptedService>(IntelligenceReplyReader::parseResponse(
                          LargeIntelligenceReply::replyObject(shape))),
                      {}, {}),
          m_frame(blankFrame(windowFrame))
    {
        build();
        settleEvents();
    }

    // The window builds the screen anew, as it does on coming back to the assistant, and lays
    // it out for its first frame.
    void build()
    {
        m_screen =
            std::make_unique<IntelligenceWorkspaceView>(m_viewModel, IntelligenceOpenModeler());
        m_screen->resize(windowFrame);
        m_screen->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // The window's loop turns until nothing waits.
    void settleEvents() { QCoreApplication::processEvents(); }

    void leave() { m_screen.reset(); }

    // A fresh conversation, outside the measured time.
    void clear(benchmark::State& state)
    {
        state.PauseTiming();
        m_viewModel.newConversation();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }

    // The question is asked and its answer arrives; the window takes its next turn.
    void ask()
    {
        m_viewModel.setDraft(QStringLiteral("Model the SPY iron condor."));
        m_viewModel.send();
        QCoreApplication::processEvents();
    }

    // The answer on screen; none while the screen shows no answer or more than one (a view of
    // an earlier conversation left behind).
    IntelligenceMarkdownView* answer() const
    {
        const auto answers = m_screen->findChildren<IntelligenceMarkdownView*>();
        return answers.size() == 1 ? answers.first() : nullptr;
    }

    // Turns the window's loop until the answer is laid out whole; gives the longest turn, in
    // milliseconds: the longest the window could not answer.
    qint64 waitUntilComplete()
    {
        qint64 longest = 0;
        QElapsedTimer turn;
        while (!answer() || !answer()->isComplete()) {
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.elapsed());
        }
        return longest;
    }

    // The answer shown is the whole answer: every paragraph and every row.
    bool showsTheWholeAnswer() const
    {
        if (m_viewModel.turns().size() != 1 || !answer() || !answer()->isComplete())
            return false;
        int paragraphs = 0;
        int rows = 0;
        for (const IntelligenceMarkdownBlock& block : answer()->blocks()) {
            paragraphs += block.kind == IntelligenceMarkdownBlock::Kind::paragraph;
            rows += int(block.rows.size());
        }
        return paragraphs == m_shape.paragraphs && rows == m_shape.tableRows;
    }

    // The answer measured again at a new width, in slices; gives the longest slice.
    qint64 settle() { return waitUntilComplete(); }

    // The work of one answer: its paragraphs and table rows.
    void reportShape(benchmark::State& state) const
    {
        state.counters["paragraphs"] = m_shape.paragraphs;
        state.counters["rows"] = m_shape.tableRows;
    }

    void resize(QSize size)
    {
        m_screen->resize(size);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    void paint()
    {
        QPainter painter(&m_frame);
        m_screen->render(&painter);
    }

private:
    LargeIntelligenceReply::Shape m_shape;
    NativeIntelligenceViewModel m_viewModel;
    std::unique_ptr<IntelligenceWorkspaceView> m_screen;
    QImage m_frame;
};

void reportLongestTurn(benchmark::State& state, qint64 milliseconds)
{
    state.counters["longest turn ms"] =
        benchmark::Counter(std::max(state.counters["longest turn ms"].value, double(milliseconds)));
}

// From the parsed answer to the first painted frame of the assistant screen: the turn card is
// built and the answer's reading started on a worker, the transcript laid out and scrolled to
// it, the frame drawn. "answer blocks in first frame" counts what of the answer that frame could
// already show: none, unless the worker was done before it.
void BM_AnswerToFirstFrame(benchmark::State& state)
{
    ValuationBudget::setBudget(state, ValuationBudget::largeAnswer);
    AnsweringScreen screen(shapeOf(state));
    double blocksInFirstFrame = 0;
    for (auto _ : state) {
        screen.clear(state);
        screen.ask();
        screen.paint();
        state.PauseTiming();
        const IntelligenceMarkdownView* shown = screen.answer();
        blocksInFirstFrame += shown ? double(shown->blocks().size()) : 0;
        screen.waitUntilComplete();
        if (!shown || !screen.showsTheWholeAnswer()) {
            state.SkipWithError("the first frame did not show the new answer's turn, or the "
                                "answer was not shown whole after it");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["answer blocks in first frame"] =
        benchmark::Counter(blocksInFirstFrame, benchmark::Counter::kAvgIterations);
    screen.reportShape(state);
}
BENCHMARK(BM_AnswerToFirstFrame)->Apply(nameShape)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the answer to the frame that shows it whole: read on a worker, laid out in slices
// between the window's events. "longest turn ms" is the longest slice: the window's longest
// stall.
void BM_AnswerToCompleteTranscript(benchmark::State& state)
{
    ValuationBudget::setBudget(state, ValuationBudget::largeAnswer);
    AnsweringScreen screen(shapeOf(state));
    for (auto _ : state) {
        screen.clear(state);
        screen.ask();
        reportLongestTurn(state, screen.waitUntilComplete());
        screen.paint();
        if (!screen.showsTheWholeAnswer()) {
            state.SkipWithError("the answer was not shown whole");
            break;
        }
    }
    screen.reportShape(state);
}
BENCHMARK(BM_AnswerToCompleteTranscript)
    ->Apply(nameShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Leaving the assistant and coming back: the window builds the screen again, with the answer
// already laid out (the view model's transcript memory keeps it), and paints its first frame
// (a long row of follow-ups finishes at the next turn, outside the measured time). Every
// iteration builds the whole screen from the same kept answer.
void BM_ComingBack(benchmark::State& state)
{
    AnsweringScreen screen(shapeOf(state));
    screen.ask();
    screen.waitUntilComplete();
    for (auto _ : state) {
        state.PauseTiming();
        screen.leave();
        state.ResumeTiming();
        screen.build();
        screen.paint();
        state.PauseTiming();
        const IntelligenceMarkdownView* shown = screen.answer();
        const bool completeInFirstFrame = shown && shown->isComplete();
        screen.settleEvents();
        if (!completeInFirstFrame || !screen.showsTheWholeAnswer()) {
            state.SkipWithError("the screen built again did not show the whole answer");
            break;
        }
        state.ResumeTiming();
    }
    screen.reportShape(state);
}
BENCHMARK(BM_ComingBack)->Apply(nameShape)->Unit(benchmark::kMillisecond)->Iterations(10);

// One step of a resize of the finished transcript, 20 points at a time: laid out and painted.
// The answer is then measured again at the new width in slices; "longest turn ms" is the
// longest of them. Every iteration starts from the whole answer measured at the other width.
void BM_ResizeStep(benchmark::State& state)
{
    AnsweringScreen screen(shapeOf(state));
    screen.ask();
    screen.waitUntilComplete();
    bool narrower = true;
    for (auto _ : state) {
        const int widthBefore = screen.answer() ? screen.answer()->width() : 0;
        screen.resize(windowFrame - QSize(narrower ? 20 : 0, 0));
        screen.paint();
        narrower = !narrower;
        state.PauseTiming();
        const bool resized = screen.answer() && screen.answer()->width() != widthBefore;
        reportLongestTurn(state, screen.settle());
        if (!resized || !screen.showsTheWholeAnswer()) {
            state.SkipWithError("the answer was not laid out at the new width whole");
            break;
        }
        state.ResumeTiming();
    }
    screen.reportShape(state);
}
BENCHMARK(BM_ResizeStep)->Apply(nameShape)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
