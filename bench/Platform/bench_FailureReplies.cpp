// A server's 31 MB HTML error page, as a proxy or a crashed service sends it, answered to a
// laboratory's request, from the reply to the failure's banner: the laboratory's client turns the
// reply into its error, and the banner takes the sentence and the details behind "Show Details",
// all on this thread as on the window's. The page comes from a loopback server on a thread of its
// own, as fast as the connection takes it. Measured: the longest single turn of the loop from the
// request to the banner (the longest the window could not answer; the banner's step counts with
// the turn that ended the request), and the time from the turn in which the reply ended to the
// banner laid out. Every iteration sends anew and checks that the banner says the failure.
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"

#include "ReplyServerThread.h"
#include "WidgetBenchmarks.h"
#include "support/ExhibitValuationPayload.h"
#include "support/HtmlErrorPage.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype pageBytes = 31 * 1024 * 1024;

QByteArray failureReply()
{
    return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\nContent-Length: " +
           QByteArray::number(pageBytes) + "\r\nConnection: close\r\n\r\n" +
           htmlErrorPage(pageBytes);
}

// The failure of a laboratory's request, as its view model takes it.
struct Failure
{
    QString text;
    QString details;
};

template <typename T> QCoro::Task<Failure> failureOf(QCoro::Task<T> request)
{
    try {
        co_await std::move(request);
    } catch (const std::exception& error) {
        co_return Failure{ConsoleError::describe(error), ConsoleError::detailsOf(error)};
    }
    co_return Failure{QStringLiteral("(no failure)"), QString()};
}

enum Laboratory
{
    comparativeRunValuation,
    positionExport,
    modelerRender,
    forecastAnalysis,
    assistantChat,
};

// What each laboratory's banner says of the page: the four that read a body as details keep its
// excerpt behind "Show Details"; the forecast reads the service's "error" alone.
struct ExpectedBanner
{
    QString text;
    bool details;
};

ExpectedBanner expectedBanner(Laboratory laboratory)
{
    switch (laboratory) {
    case forecastAnalysis:
        return {QStringLiteral("Internal Server Error"), false};
    default:
        return {QStringLiteral("Server returned HTTP 500: Internal Server Error"), true};
    }
}

// The three laboratories' clients on the server, and each one's request as its screen's button
// sends it.
struct LaboratoryClients
{
    LaboratoryClients(HttpTransport& transport, const QUrl& base)
        : comparative(transport, base), position(transport, base),
          modeler(transport, base.toString()),
          forecast(transport, base.toString(), /*allowEmbeddedFixtureFallback=*/false),
          assistant(transport, base.toString())
    {
    }

    QCoro::Task<Failure> request(Laboratory laboratory)
    {
        switch (laboratory) {
        case comparativeRunValuation:
            return failureOf(comparative.evaluate(exhibitValuationPayload()));
        case positionExport:
            return failureOf(
                position.exportRecord(PositionWorkspaceViewModel::builtInManualRequest(),
                                      std::nullopt, QStringLiteral("csv")));
        case modelerRender:
            return failureOf(modeler.generateSurface(QString(), ModelerPerspective::time,
                                                     ModelerPresets::all().first().inputs, {}));
        case forecastAnalysis:
            return failureOf(forecast.analyze(NimboLabAnalyzeRequest{}));
        case assistantChat:
            break;
        }
        return failureOf(
            assistant.chat(QStringLiteral("Price a 30-day SPY straddle."), std::nullopt, {}));
    }

    URLSessionComparativeValuationClient comparative;
    HTTPPositionAttributionClient position;
    LiveNativeModelerClient modeler;
    NimboLabHTTPClient forecast;
    LiveNativeIntelligenceClient assistant;
};

// The laboratory's error banner in a window 1100 points wide.
struct ErrorBanner
{
    ErrorBanner()
        : banner(QStringLiteral("exclamationmark.triangle.fill"), ConsoleTheme::crimson(),
                 QString())
    {
        banner.setDismissAction([] {});
        banner.resize(1100, 80);
        banner.show();
        QCoreApplication::sendPostedEvents();
    }

    // As a screen shows its view model's error.
    void show(const Failure& failure)
    {
        banner.setText(failure.text);
        banner.setDetails(failure.details);
        QCoreApplication::sendPostedEvents();
    }

    ConsoleBannerBar banner;
};

struct Arrival
{
    Failure failure;
    qint64 longestTurnNanoseconds = 0;
    qint64 replyToBannerNanoseconds = 0;
};

// Sends the request and turns this thread's loop until its failure is on the banner.
Arrival arrive(LaboratoryClients& clients, Laboratory laboratory, ErrorBanner& banner)
{
    Arrival arrival;
    QCoro::Task<Failure> sending = clients.request(laboratory);
    QElapsedTimer turn;
    for (;;) {
        turn.start();
        QCoreApplication::processEvents();
        const bool ended = sending.isReady();
        if (ended) {
            arrival.failure = QCoro::waitFor(std::move(sending));
            banner.show(arrival.failure);
            arrival.replyToBannerNanoseconds = turn.nsecsElapsed();
        }
        arrival.longestTurnNanoseconds =
            std::max(arrival.longestTurnNanoseconds, turn.nsecsElapsed());
        if (ended)
            return arrival;
    }
}

// The banner names the failure; where the laboratory keeps the page behind "Show Details", it keeps
// its excerpt, never the page.
bool bannerSaysTheFailure(benchmark::State& state, Laboratory laboratory, const Arrival& arrival,
                          ErrorBanner& banner)
{
    const ExpectedBanner expected = expectedBanner(laboratory);
    const qsizetype details = banner.banner.details().size();
    const bool detailsAsExpected =
        expected.details ? details > 0 && details <= 2 * ConsoleBannerBar::detailsCharacterLimit
                         : details == 0;
    if (arrival.failure.text == expected.text && banner.banner.text() == expected.text &&
        detailsAsExpected)
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("the banner says \"%1\" with %2 characters of "
                                                  "details")
                                       .arg(arrival.failure.text)
                                       .arg(details)));
    return false;
}

void nameLaboratories(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("laboratory")
        ->Arg(comparativeRunValuation)
        ->Arg(positionExport)
        ->Arg(modelerRender)
        ->Arg(forecastAnalysis)
        ->Arg(assistantChat);
}

// The longest the window could not answer, from the request to the failure's banner. The time is
// the mean over the iterations of each one's longest turn; "worst turn ms" is the longest of all.
void BM_LongestTurnFromAFailurePageToItsBanner(benchmark::State& state)
{
    const ReplyServerThread server(failureReply());
    HttpTransport transport{HttpProxySettings()};
    ErrorBanner banner;
    LaboratoryClients clients(transport, server.base());
    qint64 worst = 0;
    for (auto _ : state) {
        const Arrival arrival = arrive(clients, Laboratory(state.range(0)), banner);
        if (!bannerSaysTheFailure(state, Laboratory(state.range(0)), arrival, banner))
            break;
        state.SetIterationTime(double(arrival.longestTurnNanoseconds) / 1e9);
        worst = std::max(worst, arrival.longestTurnNanoseconds);
    }
    state.counters["worst turn ms"] = double(worst) / 1e6;
    state.counters["page bytes"] = double(pageBytes);
}
BENCHMARK(BM_LongestTurnFromAFailurePageToItsBanner)
    ->Apply(nameLaboratories)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The turn in which the reply's last bytes came, the client's failure path and the banner laid
// out: what the window does once the page is in.
void BM_FromTheReplyToTheBanner(benchmark::State& state)
{
    const ReplyServerThread server(failureReply());
    HttpTransport transport{HttpProxySettings()};
    ErrorBanner banner;
    LaboratoryClients clients(transport, server.base());
    for (auto _ : state) {
        const Arrival arrival = arrive(clients, Laboratory(state.range(0)), banner);
        if (!bannerSaysTheFailure(state, Laboratory(state.range(0)), arrival, banner))
            break;
        state.SetIterationTime(double(arrival.replyToBannerNanoseconds) / 1e9);
    }
    state.counters["page bytes"] = double(pageBytes);
}
BENCHMARK(BM_FromTheReplyToTheBanner)
    ->Apply(nameLaboratories)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
