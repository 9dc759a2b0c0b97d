#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The launch's steps between the application object and the console, in their order, shared by
// main() and by the tests that launch the console under limits of threads and memory.
namespace ConsoleLaunch {

struct Facilities
{
    // One sentence for each facility left out (the settings file among them, where what stands
    // at its path is no regular file), for the window's notice.
    QStringList leftOut;
    // Why the console cannot run at all: Qt paints the window on threads of its pool, and where
    // not one of them could start, the first paint would wait for ever.
    std::optional<QString> cannotRun;
};

// What needs threads of its own starts first, while the room is there, and long before the
// research library is read (after the window's first paint): the session bus and the keyring's
// library (LaunchFacilities), then Qt's painting threads, then the console's look, which asks
// the desktop's portal for its appearance.
Facilities startFacilities();

// The exit code, once the console itself is gone (its library written): where Qt could not start
// a thread of its own during the run (it only warns, and the thread's work never runs), Qt's
// teardown would wait for that thread for ever, so the process ends here instead, once the
// console's workers are done or a moment has passed.
int finish(int exitCode);

} // namespace ConsoleLaunch
