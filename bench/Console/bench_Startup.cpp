// Start-up of the console: from building the application object (composition root, research
// library load, window, rail and stage) to the first paint of the window, with an empty library
// and with a library of a thousand snapshots; and the first arrival at each laboratory whose
// bundled data are read then.
//
// Every iteration runs in a process of its own (this program started again with
// --measure-in-child), set up as the console's main sets itself up: a start-up or first arrival
// in a process that had already made the window once would find Qt's fonts, glyphs, icons and
// style already loaded, and measure a fraction of what the user waits for. The child measures,
// checks that the work was done and prints the result; this process reports it.
#include "ConsoleWorkspace.h"
#include "Design/ConsoleLook.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/JsonRecord.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "SavedResearch/SavedResearchStore.h"
#include "ValuationBudget.h"
#include "WorkspaceView.h"
#include "YarvoMacApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

const char* const childFlag = "--measure-in-child";
const QString startScenario = QStringLiteral("start");
const QString arrivalScenario = QStringLiteral("arrive");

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

// What one child process measured, or why it could not.
struct Measurement
{
    double seconds = 0;
    // From the child's main to the same paint: the application, the console's look, then the
    // measured span.
    double secondsFromMain = 0;
    // For a start: whether the library's read on its worker had ended by the first paint.
    double work = 0;
    std::optional<QString> failure;
};

void print(const Measurement& measurement)
{
    if (measurement.failure)
        std::printf("failed %s\n", qPrintable(*measurement.failure));
    else
        std::printf("measured %.9f %.9f %.0f\n", measurement.seconds, measurement.secondsFromMain,
                    measurement.work);
}

// The library read on its worker holds every snapshot written; `work` says whether the read had
// ended by the first paint.
Measurement measureStart(const QElapsedTimer& sinceMain, int snapshots)
{
    QElapsedTimer clock;
    clock.start();
    const auto app = startToFirstPaint();
    Measurement measurement{double(clock.nsecsElapsed()) / 1e9,
                            double(sinceMain.nsecsElapsed()) / 1e9, 0, std::nullopt};
    const SavedResearchStore& store = app->workspace().savedResearchStore();
    measurement.work = store.isLoaded();
    if (store.artifacts().size() != snapshots || store.lastError())
        measurement.failure =
            QStringLiteral("the library did not hold the %1 snapshots written").arg(snapshots);
    return measurement;
}

// Whether the laboratory's bundled data are in memory: they must be read on arrival, not before.
std::optional<bool> openingDataLoaded(const ConsoleWorkspace& workspace,
                                      ConsoleDestination destination)
{
    if (destination == ConsoleDestination::nimboForecast)
        if (const auto* lab = workspace.laboratory<NimboForecastLaboratory>())
            return lab->viewModel().isAnalysisLoaded();
    if (destination == ConsoleDestination::positionAttribution)
        if (const auto* lab = workspace.laboratory<PositionAttributionLaboratory>())
            return lab->viewModel().isOpeningStateLoaded();
    return std::nullopt;
}

Measurement measureArrival(const QElapsedTimer& sinceMain, ConsoleDestination destination)
{
    const auto app = startToFirstPaint();
    auto* workspaceView = static_cast<WorkspaceView*>(app->window().centralWidget());
    if (openingDataLoaded(app->workspace(), destination) != false)
        return {0, 0, 0, QStringLiteral("the laboratory's data were read before its arrival")};
    ScreenPaintWatcher arrived;
    qApp->installEventFilter(&arrived);

    QElapsedTimer clock;
    clock.start();
    app->workspace().setActiveDestination(destination);
    arrived.screen = workspaceView->activeModuleScreen();
    while (!arrived.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Measurement measurement{double(clock.nsecsElapsed()) / 1e9,
                            double(sinceMain.nsecsElapsed()) / 1e9, 0, std::nullopt};
    qApp->removeEventFilter(&arrived);
    if (openingDataLoaded(app->workspace(), destination) != true)
        measurement.failure = QStringLiteral("the laboratory's data were not read on arrival");
    return measurement;
}

// The child: the console's main up to the console itself, then one measurement, printed.
int measureInThisProcess(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc < 4)
        return 2;
    const QString scenario = QString::fromLocal8Bit(argv[2]);
    const int argument = QString::fromLocal8Bit(argv[3]).toInt();
    QApplication application(argc, argv);
    ConsoleLook::install();
    if (scenario == startScenario)
        print(measureStart(sinceMain, argument));
    else if (scenario == arrivalScenario)
        print(measureArrival(sinceMain, ConsoleDestination(argument)));
    else
        return 2;
    return 0;
}

// Runs one child and reads its measurement.
Measurement measureInChild(const QString& scenario, int argument, const QString& dataHome)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childFlag), scenario, QString::number(argument)});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return {0, 0, 0, QStringLiteral("the measuring process did not finish")};
    }
    const QStringList words = QString::fromLocal8Bit(child.readAllStandardOutput())
                                  .trimmed()
                                  .split(u' ', Qt::SkipEmptyParts);
    if (child.exitCode() != 0 || words.isEmpty())
        return {0, 0, 0,
                QStringLiteral("the measuring process failed: ") +
                    QString::fromLocal8Bit(child.readAllStandardError()).right(400)};
    if (words.first() == QStringLiteral("failed"))
        return {0, 0, 0, words.mid(1).join(u' ')};
    if (words.size() != 4 || words.first() != QStringLiteral("measured"))
        return {0, 0, 0, QStringLiteral("the measuring process printed no measurement")};
    return {words[1].toDouble(), words[2].toDouble(), words[3].toDouble(), std::nullopt};
}

// Every iteration one child; the times are the child's. Reports the mean work under
// `workCounter` when one is named.
void measureEveryIterationInAChild(benchmark::State& state, const QString& scenario,
                                   const QString& dataHome, const char* workCounter = nullptr)
{
    double fromMain = 0;
    double work = 0;
    for (auto _ : state) {
        const Measurement measurement = measureInChild(scenario, int(state.range(0)), dataHome);
        if (measurement.failure) {
            state.SkipWithError(qPrintable(*measurement.failure));
            break;
        }
        state.SetIterationTime(measurement.seconds);
        fromMain += measurement.secondsFromMain * 1e3;
        work += measurement.work;
    }
    state.counters["from main ms"] =
        benchmark::Counter(fromMain, benchmark::Counter::kAvgIterations);
    if (workCounter)
        state.counters[workCounter] = benchmark::Counter(work, benchmark::Counter::kAvgIterations);
}

void startUpToFirstPaint(benchmark::State& state)
{
    QTemporaryDir dataHome;
    writeLibrary(dataHome.path(), int(state.range(0)));
    measureEveryIterationInAChild(state, startScenario, dataHome.path(),
                                  "library read by first paint");
    state.counters["snapshots"] = double(state.range(0));
}

// A laboratory opened for the first time after start: its view model reads its bundled data
// (the position lab's preset bundle, the forecast lab's opening fixture) and its screen is built
// and painted. (The comparative lab shows its offline exhibit only once its catalogue request
// has ended, so its arrival is no measure of reading it.) Argument: the destination's place in
// the rail.
void firstArrivalAtLaboratory(benchmark::State& state)
{
    QTemporaryDir dataHome;
    measureEveryIterationInAChild(state, arrivalScenario, dataHome.path());
    state.SetLabel("bundled data read on arrival");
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
    if (argc > 1 && qstrcmp(argv[1], childFlag) == 0)
        return measureInThisProcess(argc, argv);
    QCoreApplication application(argc, argv);
    return ValuationBudget::runBenchmarks(argc, argv, ValuationBudget::firstPaint);
}
