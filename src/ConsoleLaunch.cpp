#include "ConsoleLaunch.h"

#include "Design/ConsoleLook.h"
#include "Platform/LaunchFacilities.h"
#include "Platform/OffThreadWorkers.h"
#include "Platform/QtGlobalPool.h"
#include "Platform/SettingsFiles.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> qtThreadFailedToStart = false;
QtMessageHandler nextMessageHandler = nullptr;

// Qt tells of a thread it could not start only in this warning.
void noteThreadsQtCouldNotStart(QtMsgType type, const QMessageLogContext& context,
                                const QString& message)
{
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error")))
        qtThreadFailedToStart = true;
    if (nextMessageHandler)
        nextMessageHandler(type, context, message);
}

} // namespace

namespace ConsoleLaunch {

Facilities startFacilities()
{
    Facilities facilities;
    nextMessageHandler = qInstallMessageHandler(noteThreadsQtCouldNotStart);
    facilities.leftOut = LaunchFacilities::start();
    // The workspace keeps its settings for this session only where its file cannot be used.
    if (std::optional<QString> settings = SettingsFiles::consoleSettingsLeftOut())
        facilities.leftOut.append(*settings);
    // Qt's platform menus ask the session bus whether the desktop shows menus of its own.
    if (LaunchFacilities::sessionBusLeftOut())
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Qt's painting threads, all started while there is room for their stacks.
    if (QtGlobalPool::startFixed(4) == 0) {
        facilities.cannotRun = QStringLiteral(
            "Yarvo Console cannot start: the system would not start a thread to draw its window "
            "(a limit of processes or of memory is reached). Close other programs or raise the "
            "limit, then start the console again.");
        return facilities;
    }
    facilities.leftOut.append(ConsoleLook::install());
    return facilities;
}

int finish(int exitCode)
{
    if (!qtThreadFailedToStart)
        return exitCode;
    OffThread::Workers::shared().waitUntilIdleFor(std::chrono::seconds(3));
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace ConsoleLaunch
