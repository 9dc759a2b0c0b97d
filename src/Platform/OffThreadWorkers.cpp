#include "Platform/OffThreadWorkers.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Every thread allocates from the process's one malloc arena. By default glibc gives threads
// arenas of their own, each reserving 64 MB of address space as it is made, and memory freed in
// one arena serves no other: under an address-space limit the workers' arenas take room the
// window's thread lacks, and the few bytes that hand a worker's result back (its entry in the
// future, the event that tells the awaiting thread) find no room while the request that failed
// for want of it has just freed megabytes elsewhere. Set before main(), before threads start.
[[maybe_unused]] const bool oneMallocArena = ::mallopt(M_ARENA_MAX, 1) == 1;

} // namespace

namespace OffThread {

// Shared with every worker thread, so that the last one to end may still touch it after the
// Workers object is gone.
struct Workers::State
{
    struct Queued
    {
        Ticket ticket;
        Job job;
    };

    int maximumThreads;
    ThreadStarter startThread;
    std::chrono::milliseconds idleExpiry;

    mutable std::mutex mutex;
    std::condition_variable jobWaiting;      // a worker may take a job, or end
    mutable std::condition_variable changed; // a job ended, or a worker did
    std::deque<Queued> queue;
    Ticket lastTicket = 0;
    int live = 0;
    int idle = 0;
    int busy = 0;
    bool closing = false;

    bool isIdle() const { return queue.empty() && busy == 0; }

    // A worker's life: jobs while there are any, then a wait for more that ends it after
    // `idleExpiry` without one.
    static void serve(const std::shared_ptr<State>& state)
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            if (state->queue.empty()) {
                ++state->idle;
                const bool woken = state->jobWaiting.wait_for(lock, state->idleExpiry, [&] {
                    return !state->queue.empty() || state->closing;
                });
                --state->idle;
                if (!woken || state->queue.empty()) {
                    --state->live;
                    state->changed.notify_all();
                    return;
                }
            }
            Job job = std::move(state->queue.front().job);
            state->queue.pop_front();
            ++state->busy;
            lock.unlock();
            runGuarded(job);
            job = nullptr; // what the job held goes before it counts as done
            lock.lock();
            --state->busy;
            state->changed.notify_all();
        }
    }

    static void runGuarded(Job& job)
    {
        try {
            job();
        } catch (...) {
            // An exception that left a thread would end the program; the job's own wrapper
            // reports its failures (OffThread::run keeps them for whoever awaits the result).
        }
    }
};

Workers::Workers(int maximumThreads, ThreadStarter startThread,
                 std::chrono::milliseconds idleExpiry)
    : m_state(std::make_shared<State>())
{
    m_state->maximumThreads = std::max(1, maximumThreads);
    m_state->startThread = std::move(startThread);
    m_state->idleExpiry = idleExpiry;
}

Workers::~Workers()
{
    waitUntilIdle();
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->closing = true;
    m_state->jobWaiting.notify_all();
    m_state->changed.wait(lock, [this] { return m_state->live == 0; });
}

Workers& Workers::shared()
{
    // Never destroyed: a worker may still be ending as the program exits.
    static Workers* const workers = [] {
        auto* made = new Workers(std::max(2, QThread::idealThreadCount()));
        // As QThreadPool's jobs are, the console's are done before the application is gone, but
        // a job that does not end (a read from a disk that stopped answering) does not keep the
        // process from ending: its thread ends with the process.
        qAddPostRoutine([] { Workers::shared().waitUntilIdleFor(std::chrono::seconds(3)); });
        return made;
    }();
    return *workers;
}

bool Workers::startSystemThread(std::function<void()> body)
{
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false; // no room for another stack, or the system's limit of threads
    } catch (const std::bad_alloc&) {
        return false;
    }
}

Workers::Ticket Workers::post(Job job)
{
    const std::shared_ptr<State>& state = m_state;
    std::unique_lock<std::mutex> lock(state->mutex);
    const Ticket ticket = ++state->lastTicket;
    state->queue.push_back({ticket, std::move(job)});
    if (qsizetype(state->queue.size()) <= state->idle) {
        state->jobWaiting.notify_one();
        return ticket;
    }
    if (state->live < state->maximumThreads) {
        ++state->live;
        lock.unlock();
        bool started = false;
        try {
            started = state->startThread([state] { State::serve(state); });
        } catch (...) {
            // A starter that throws started nothing either.
        }
        lock.lock();
        if (!started) {
            --state->live;
            state->changed.notify_all();
        }
    }
    if (state->live > 0)
        return ticket; // a worker takes it once it is free
    // No thread to run it, now or later: it runs here, rather than never.
    const auto queued =
        std::find_if(state->queue.begin(), state->queue.end(),
                     [ticket](const State::Queued& item) { return item.ticket == ticket; });
    if (queued == state->queue.end())
        return ticket;
    Job now = std::move(queued->job);
    state->queue.erase(queued);
    ++state->busy;
    lock.unlock();
    State::runGuarded(now);
    now = nullptr;
    lock.lock();
    --state->busy;
    state->changed.notify_all();
    return ticket;
}

bool Workers::withdraw(Ticket ticket)
{
    Job withdrawn;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        auto& queue = m_state->queue;
        const auto queued = std::find_if(queue.begin(), queue.end(), [ticket](const auto& item) {
            return item.ticket == ticket;
        });
        if (queued == queue.end())
            return false;
        withdrawn = std::move(queued->job);
        queue.erase(queued);
        m_state->changed.notify_all();
    }
    return true; // `withdrawn` and what it holds go outside the lock
}

Workers::Counts Workers::counts() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return {m_state->live, m_state->busy, qsizetype(m_state->queue.size())};
}

int Workers::maximumThreads() const
{
    return m_state->maximumThreads;
}

void Workers::waitUntilIdle() const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // A job left in the queue with no worker alive would wait for ever: post() runs such a job
    // itself, so the queue empties whenever a worker lives or none is needed.
    m_state->changed.wait(lock, [this] { return m_state->isIdle(); });
}

bool Workers::waitUntilIdleFor(std::chrono::milliseconds patience) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, patience, [this] { return m_state->isIdle(); });
}

} // namespace OffThread
