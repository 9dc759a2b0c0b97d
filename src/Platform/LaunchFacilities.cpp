#include "Platform/LaunchFacilities.h"

#include "Platform/ThreadRoom.h"

#include <QDBusConnection>

#include <atomic>
#include <dlfcn.h>

namespace {

// GLib's threads for the keyring's library: its D-Bus worker ("gdbus") and its worker context
// ("gmain"), and one more for the pool thread GLib may use on its way to the first connection.
constexpr int keyringLibraryThreads = 3;

std::atomic<bool> busLeftOut = false;
std::atomic<bool> keyringLeftOut = false;

// The keyring's library as QtKeychain loads it; absent where it is not installed (QtKeychain
// then asks the Secret Service over Qt's own bus connection, on Qt's thread).
void* keyringLibrary()
{
    static void* const library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_GLOBAL);
    return library;
}

// Starts GLib's threads for the keyring's library now, on this thread, while the room for them
// is known to be there: the session bus connection that every later keyring request reuses (its
// "gdbus" thread) and the worker context ("gmain"). Otherwise they would start with the first
// keyring request, on a thread of GLib's pool, at a moment nobody chooses.
void startKeyringLibraryThreads(void* library)
{
    using BusGetSync = void* (*)(int busType, void* cancellable, void** error);
    using WorkerContext = void* (*)();
    using FreeError = void (*)(void* error);
    constexpr int sessionBusType = 2; // G_BUS_TYPE_SESSION
    const auto busGetSync = reinterpret_cast<BusGetSync>(::dlsym(library, "g_bus_get_sync"));
    const auto workerContext =
        reinterpret_cast<WorkerContext>(::dlsym(library, "g_get_worker_context"));
    const auto freeError = reinterpret_cast<FreeError>(::dlsym(library, "g_error_free"));
    if (workerContext)
        workerContext();
    if (busGetSync && freeError && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        void* error = nullptr;
        // Kept for the life of the process: GLib's shared connection, and with it its thread.
        if (!busGetSync(sessionBusType, nullptr, &error) && error)
            freeError(error); // no bus: the keyring's requests fail and say so
    }
}

} // namespace

namespace LaunchFacilities {

QStringList start()
{
    QStringList leftOut;
    // Qt's connection thread, probed first: once asked for, the bus cannot be given up.
    if (ThreadRoom::hasRoomFor(1)) {
        QDBusConnection::sessionBus();
    } else {
        busLeftOut = true;
        leftOut.append(QStringLiteral(
            "The console started without the desktop's session bus: the system would not start "
            "another thread for it. The desktop's light or dark setting is not followed."));
    }
    // The Secret Service is reached over the session bus: without it there is no keyring.
    void* const library = busLeftOut ? nullptr : keyringLibrary();
    const bool keyringHasRoom = library && ThreadRoom::hasRoomFor(keyringLibraryThreads);
    if (keyringHasRoom)
        startKeyringLibraryThreads(library);
    if (busLeftOut || (library && !keyringHasRoom)) {
        keyringLeftOut = true;
        leftOut.append(QStringLiteral(
            "The console started without the keyring: the system would not start the threads "
            "it needs. Your session is kept in memory only and will not be kept after you "
            "quit."));
    }
    return leftOut;
}

QDBusConnection sessionBus()
{
    // A connection of no name is never connected, and asks nothing of Qt's connection thread.
    return busLeftOut ? QDBusConnection(QString()) : QDBusConnection::sessionBus();
}

bool sessionBusLeftOut()
{
    return busLeftOut;
}

bool keyringMayStart()
{
    return !keyringLeftOut;
}

} // namespace LaunchFacilities
