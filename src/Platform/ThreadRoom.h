#pragma once

// How many more threads the process may start now. Some libraries start threads of their own
// and give up on the process when one cannot start (GLib aborts, under the keyring's library),
// or wait for ever for it (Qt's session-bus connection): they are started only where the room is
// there. Where a limit of processes or of address space is reached, that is known only by trying.
namespace ThreadRoom {

// Starts up to `threads` threads of the system's default size, each waiting for the others, and
// ends them again; returns how many could be started. Returns once the system has taken them
// back, so the room it found is there for the next thread started.
int probe(int threads);

inline bool hasRoomFor(int threads)
{
    return probe(threads) == threads;
}

} // namespace ThreadRoom
