// Start-up of the console: from building the application object (composition root, research
// library load, window, rail and stage) to the first paint of the window, with an empty library
// and with a library of a thousand snapshots; and the first arrival at each laboratory whose
// bundled data are read then.
#include "ConsoleWorkspace.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "ValuationBudget.h"
#include "WorkspaceView.h"
#include "YarvoMacApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Stops the clock at the window's first paint.
class FirstPaintWatcher : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// A library file of `count` modeler-sized snapshots under a fresh data folder.
void writeLibrary(const QString& dataHome, int count)
{
    const QString folder = QDir(dataHome).filePath(QStringLiteral("YarvoConsole/SavedResearch"));
    QDir().mkpath(folder);
    const QString parameters =
        QStringLiteral("{\n    \"dividendPct\": 0,\n    \"dteDays\": 45,\n    \"ivPct\": 38,\n"
                       "    \"kind\": \"bull_call_spread\",\n    \"ratePct\": 4.5,\n"
                       "    \"strikes\": [\n        140,\n        150\n    ],\n"
                       "    \"underlying\": 142\n}\n");
    const QString response = QString(parameters).repeated(6);
    QList<ResearchArtifactEnvelope> library;
    for (int i = 0; i < count; ++i)
        library.append(ResearchArtifactEnvelope::make(
            QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
            QStringLiteral("Bull call spread %1").arg(i), QStringLiteral("Time view · 45 DTE"),
            parameters, response,
            {{QStringLiteral("Net"), QStringLiteral("$3.42")},
             {QStringLiteral("Delta"), QStringLiteral("+0.214")}}));
    QSaveFile file(QDir(folder).filePath(QStringLiteral("library.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(Json::encodePretty(library));
        file.commit();
    }
}

// Builds the console and shows its window, until the window's first paint.
std::unique_ptr<YarvoMacApp> startToFirstPaint()
{
    auto app = std::make_unique<YarvoMacApp>();
    FirstPaintWatcher watcher;
    app->window().installEventFilter(&watcher);
    app->show();
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    app->window().removeEventFilter(&watcher);
    return app;
}

void startUpToFirstPaint(benchmark::State& state)
{
    QTemporaryDir dataHome;
    writeLibrary(dataHome.path(), int(state.range(0)));
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto app = startToFirstPaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        app.reset();
        QCoreApplication::processEvents();
    }
}

// Stops the clock at the first paint of any widget inside `screen`'s window that is `screen` or
// lies within it.
class ScreenPaintWatcher : public QObject
{
public:
    QPointer<QWidget> screen;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && screen) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == screen || screen->isAncestorOf(widget)))
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A laboratory opened for the first time after start: its view model reads its bundled data
// (the position lab's preset bundle, the forecast lab's opening fixture) and its screen is built
// and painted. (The comparative lab shows its offline exhibit only once its catalogue request
// has ended, so its arrival is no measure of reading it.) Argument: the destination's place in
// the rail.
void firstArrivalAtLaboratory(benchmark::State& state)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const auto destination = ConsoleDestination(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto app = startToFirstPaint();
        auto* workspaceView = static_cast<WorkspaceView*>(app->window().centralWidget());
        ScreenPaintWatcher arrived;
        qApp->installEventFilter(&arrived);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        app->workspace().setActiveDestination(destination);
        arrived.screen = workspaceView->activeModuleScreen();
        while (!arrived.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        qApp->removeEventFilter(&arrived);
        app.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(startUpToFirstPaint)
    ->Arg(0)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(firstArrivalAtLaboratory)
    ->Arg(int(ConsoleDestination::nimboForecast))
    ->Arg(int(ConsoleDestination::positionAttribution))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

int main(int argc, char** argv)
{
    // No account request at launch, and no Secret Service prompt: start-up alone is measured.
    qputenv("XCTestConfigurationFilePath", "benchmark");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return ValuationBudget::runBenchmarks(argc, argv, ValuationBudget::firstPaint);
}
