// A reply body exactly at the transport's 32 MB cap, in each framing (announced length, chunked,
// until the connection closes), from a loopback server on a thread of its own, read by the
// transport on this thread as the window's thread reads it: the longest single turn of the loop
// while the body arrives (a frame's budget: the window must answer between any two), and the
// whole transfer. Every iteration sends anew and checks that the body came whole.
#include "Platform/HttpTransport.h"
#include "ReplyServerThread.h"
#include "support/TestCoroutines.h"

#include "ValuationBudget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

constexpr qint64 cap = 32LL * 1024 * 1024;

enum Framing
{
    announcedLength,
    chunked,
    untilClose,
};

// The whole reply, head and body, in one framing.
QByteArray replyOf(Framing framing)
{
    const QByteArray body =
        QByteArrayLiteral("[0.125,-3.5,42,1e-3]").repeated(cap / 20) + QByteArray(cap % 20, ' ');
    switch (framing) {
    case announcedLength:
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    case chunked: {
        QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        constexpr qsizetype piece = 64 * 1024;
        for (qsizetype at = 0; at < body.size(); at += piece) {
            const QByteArray data = body.mid(at, piece);
            reply += QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        }
        return reply + "0\r\n\r\n";
    }
    case untilClose:
        return "HTTP/1.1 200 OK\r\n\r\n" + body;
    }
    return {};
}

struct Transfer
{
    HttpResponse response;
    qint64 longestTurnNanoseconds = 0;
    // The same turn's time on this thread's processor clock: on a loaded machine the wall clock
    // also counts the time the thread waited for a processor.
    qint64 longestTurnCpuNanoseconds = 0;
    qint64 wholeNanoseconds = 0;
};

qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sends the request and turns this thread's loop until the answer is in, timing every turn.
Transfer transfer(HttpTransport& transport, const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::minutes(2);
    Transfer result;
    QElapsedTimer whole;
    whole.start();
    QCoro::Task<HttpResponse> sending = transport.send(request);
    QElapsedTimer turn;
    while (!sending.isReady()) {
        turn.start();
        const qint64 cpuBefore = threadCpuNanoseconds();
        QCoreApplication::processEvents();
        if (turn.nsecsElapsed() > result.longestTurnNanoseconds) {
            result.longestTurnNanoseconds = turn.nsecsElapsed();
            result.longestTurnCpuNanoseconds = threadCpuNanoseconds() - cpuBefore;
        }
    }
    result.wholeNanoseconds = whole.nsecsElapsed();
    result.response = await(std::move(sending));
    return result;
}

void nameFraming(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("framing")->Arg(announcedLength)->Arg(chunked)->Arg(untilClose);
}

bool cameWhole(benchmark::State& state, const Transfer& done)
{
    if (done.response.isSuccess() && done.response.body.size() == cap)
        return true;
    state.SkipWithError(
        qPrintable(done.response.transportError.value_or(QStringLiteral("the body came short"))));
    return false;
}

// The longest turn of the window's loop while a body at the cap arrives: the longest the window
// could not answer. The loop never waits for the next bytes, so every turn is the transport's
// own work (and the loop's). The time is the mean over the iterations of each one's longest
// turn; "worst turn ms" is the longest of all, and "its cpu ms" the processor time of that turn.
void BM_LongestTurnWhileABodyAtTheCapArrives(benchmark::State& state)
{
    ValuationBudget::setBudget(state, ValuationBudget::frame);
    const ReplyServerThread server(replyOf(Framing(state.range(0))));
    HttpTransport transport{HttpProxySettings()};
    qint64 worst = 0;
    qint64 worstCpu = 0;
    for (auto _ : state) {
        const Transfer done =
            transfer(transport, server.base().resolved(QUrl(QStringLiteral("/api/export"))));
        if (!cameWhole(state, done))
            break;
        state.SetIterationTime(double(done.longestTurnNanoseconds) / 1e9);
        if (done.longestTurnNanoseconds > worst) {
            worst = done.longestTurnNanoseconds;
            worstCpu = done.longestTurnCpuNanoseconds;
        }
    }
    state.counters["worst turn ms"] = double(worst) / 1e6;
    state.counters["its cpu ms"] = double(worstCpu) / 1e6;
}
BENCHMARK(BM_LongestTurnWhileABodyAtTheCapArrives)
    ->Apply(nameFraming)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The whole transfer of a body at the cap over loopback: no frame, reported in valuations only.
void BM_WholeBodyAtTheCap(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const ReplyServerThread server(replyOf(Framing(state.range(0))));
    HttpTransport transport{HttpProxySettings()};
    for (auto _ : state) {
        const Transfer done =
            transfer(transport, server.base().resolved(QUrl(QStringLiteral("/api/export"))));
        if (!cameWhole(state, done))
            break;
        state.SetIterationTime(double(done.wholeNanoseconds) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * cap);
}
BENCHMARK(BM_WholeBodyAtTheCap)
    ->Apply(nameFraming)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return ValuationBudget::runBenchmarks(argc, argv, std::nullopt);
}
