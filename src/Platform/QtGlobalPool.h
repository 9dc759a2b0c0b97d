#pragma once

// Qt's own pool of threads (QThreadPool::globalInstance()), which Qt uses for work of its own,
// such as scaling and transforming large images while the window paints. Left alone it grows to a
// thread per core as work comes and lets idle threads end, so it starts threads late in a long
// session: where the process may map no more thread stacks then (an address-space limit, many
// large replies held), QThread::start only warns, the work given to that thread never runs and
// whoever waits for it, the window among them, waits for ever.
namespace QtGlobalPool {

// Caps the pool at `threads`, starts every one of them now, while the process has room, and
// keeps them for its whole life. Returns how many were started. Called once at launch.
int startFixed(int threads);

} // namespace QtGlobalPool
