#pragma once

#include <QStringList>

class QDBusConnection;

// The desktop's facilities that run threads of their own, started at launch before anything else
// takes the room (Qt's pool, the console's workers, the research library's read):
// - the session bus: Qt connects to it on a thread of its own, and every user of the bus (the
//   desktop's appearance through its portal, the keyring's questions, Qt's own menus) waits for
//   that thread, for ever when it could not start;
// - the keyring's library: GLib starts threads of its own for it and ends the process when one
//   cannot start.
// Where a limit of processes or of address space leaves no room for one of them, the console
// leaves it alone for this run (secrets then live in memory) and says so, rather than abort or
// wait for a thread that never comes.
namespace LaunchFacilities {

// Starts the session bus where there is room for it and checks the room the keyring's library
// needs. Called once, right after the application object. Returns one sentence for each
// facility left out, naming it and why, for the window's notice; none when all could start.
QStringList start();

// The session bus, or a connection that is not connected when start() left the bus out (never
// waiting for a thread that did not start). Before start() is called: the session bus.
QDBusConnection sessionBus();
// Whether start() left the session bus out: nothing may ask Qt for it then, Qt's own menus
// included.
bool sessionBusLeftOut();
// Whether the keyring's library may be started: false only when start() left it out.
bool keyringMayStart();

} // namespace LaunchFacilities
