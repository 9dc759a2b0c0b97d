#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleTheme.h"

#include "WidgetBenchmarks.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

namespace {

// A server's HTML error page of about `bytes` bytes, with a mark at its start that tells two
// failures apart.
QString errorPage(qsizetype bytes, char mark)
{
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><title>500 Internal Server Error "
                                  "%1</title></head><body>\n")
                       .arg(QLatin1Char(mark));
    const QString line =
        QStringLiteral("<div class=\"trace\">at research.valuation.engine.run (engine.py:142) "
                       "while valuing the lattice of the American put</div>\n");
    page.reserve(bytes + line.size());
    while (page.size() < bytes)
        page += line;
    return page;
}

// A failure's banner in a window 1100 points wide, as the laboratories show it.
struct FailureBanner
{
    FailureBanner()
        : banner(QStringLiteral("exclamationmark.triangle.fill"), ConsoleTheme::crimson(),
                 QStringLiteral("Research service error (HTTP 500)."))
    {
        banner.setDismissAction([] {});
        banner.resize(1100, 80);
        banner.show();
        QCoreApplication::sendPostedEvents();
    }

    bool detailsShown() const
    {
        const auto* view = banner.findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
        return view && view->isVisible() && !view->toPlainText().isEmpty();
    }

    ConsoleBannerBar banner;
};

// A new failure arrives with its body and the user opens "Show Details": the details box lays
// out what the banner hands it, whatever the size of the body.
void BM_OpenDetailsOfAFailure(benchmark::State& state)
{
    const qsizetype bytes = state.range(0);
    const QString bodies[] = {errorPage(bytes, 'a'), errorPage(bytes, 'b')};
    FailureBanner failure;
    int next = 0;
    for (auto _ : state) {
        failure.banner.setDetails(bodies[next]);
        next = 1 - next;
        failure.banner.setExpanded(true);
        QCoreApplication::sendPostedEvents();
        if (!failure.detailsShown()) {
            state.SkipWithError("the details were not shown");
            break;
        }
    }
    state.counters["body bytes"] = double(bytes);
}
BENCHMARK(BM_OpenDetailsOfAFailure)
    ->Arg(87 * 1024)
    ->Arg(2200 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Arg(32 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// The window is resized while the details are open: the box lays its text out again at every
// width.
void BM_ResizeOpenDetails(benchmark::State& state)
{
    const qsizetype bytes = state.range(0);
    FailureBanner failure;
    failure.banner.setDetails(errorPage(bytes, 'a'));
    failure.banner.setExpanded(true);
    QCoreApplication::sendPostedEvents();
    int width = 1100;
    for (auto _ : state) {
        width = width == 1100 ? 900 : 1100;
        failure.banner.resize(width, failure.banner.height());
        QCoreApplication::sendPostedEvents();
        if (!failure.detailsShown()) {
            state.SkipWithError("the details were not shown");
            break;
        }
    }
    state.counters["body bytes"] = double(bytes);
}
BENCHMARK(BM_ResizeOpenDetails)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
