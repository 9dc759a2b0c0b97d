// A one-megabyte research answer (400 paragraphs, a 3,000-row table, 60 follow-ups, 300
// citations): reading the reply, reading its Markdown blocks, and from the answer to the first
// painted frame of the assistant screen.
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
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QSize windowFrame(1180, 920);

// A service that answers every question at once with the same parsed answer.
class ScriptedService : public NativeIntelligenceServicing
{
public:
    explicit ScriptedService(IntelligenceResponse response) : m_response(std::move(response)) {}

    QCoro::Task<IntelligenceResponse> chat(QString, std::optional<QString>, AuthHeaders) override
    {
        co_return m_response;
    }

private:
    IntelligenceResponse m_response;
};

void BM_ReadLargeReply(benchmark::State& state)
{
    const QByteArray body = LargeIntelligenceReply::replyBody();
    for (auto _ : state) {
        IntelligenceResponse response =
            IntelligenceReplyReader::parseResponse(Json::Lenient::documentObject(body));
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_ReadLargeReply)->Unit(benchmark::kMillisecond);

void BM_ReadLargeMarkdown(benchmark::State& state)
{
    const QString narrative = LargeIntelligenceReply::narrative();
    for (auto _ : state) {
        QList<IntelligenceMarkdownBlock> blocks = IntelligenceMarkdown::parse(narrative);
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_ReadLargeMarkdown)->Unit(benchmark::kMillisecond);

// The assistant screen at the window's size on a view model whose every question gets the
// large answer at once.
class AnsweringScreen
{
public:
    AnsweringScreen()
        : m_viewModel(std::make_shared<ScriptedService>(IntelligenceReplyReader::parseResponse(
                          LargeIntelligenceReply::replyObject())),
                      {}, {}),
          m_screen(m_viewModel, {}, {}), m_frame(blankFrame(windowFrame))
    {
        m_screen.resize(windowFrame);
        m_screen.show();
        QCoreApplication::processEvents();
    }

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

    void waitUntilComplete()
    {
        auto* answer = m_screen.findChild<IntelligenceMarkdownView*>();
        while (answer && !answer->isComplete())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void paint()
    {
        QPainter painter(&m_frame);
        m_screen.render(&painter);
    }

private:
    NativeIntelligenceViewModel m_viewModel;
    IntelligenceWorkspaceView m_screen;
    QImage m_frame;
};

// From the parsed answer to the first painted frame of the assistant screen: the turn card is
// built with the answer's first screens, the transcript laid out and scrolled to it, the frame
// drawn.
void BM_AnswerToFirstFrame(benchmark::State& state)
{
    ValuationBudget::setBudget(state, ValuationBudget::largeAnswer);
    AnsweringScreen screen;
    for (auto _ : state) {
        screen.clear(state);
        screen.ask();
        screen.paint();
    }
}
BENCHMARK(BM_AnswerToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the answer to the frame that shows it whole: every paragraph, the table and the
// follow-ups, built in slices between the window's events.
void BM_AnswerToCompleteTranscript(benchmark::State& state)
{
    ValuationBudget::setBudget(state, ValuationBudget::largeAnswer);
    AnsweringScreen screen;
    for (auto _ : state) {
        screen.clear(state);
        screen.ask();
        screen.waitUntilComplete();
        screen.paint();
    }
}
BENCHMARK(BM_AnswerToCompleteTranscript)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
