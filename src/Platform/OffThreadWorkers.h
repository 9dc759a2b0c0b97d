#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

// The threads that take work off the window's thread (OffThread.h puts results in futures).
//
// QThreadPool gives a job to a thread before it knows that the thread started: where the process
// may map no more stacks, QThread::start only warns ("Thread creation error"), the job never runs,
// whoever waits for it waits for ever, and the pool counts the thread as busy from then on, so it
// may end up starting nothing at all. Here a thread is started first and takes its jobs from a
// queue, so a job always runs: on a worker, or, when no worker could be started and none is left
// to take it, at once on the thread that posted it. A worker counts as busy only while it runs a
// job, and a job that has not begun can be taken back, and with it what it holds.
namespace OffThread {

class Workers
{
public:
    using Job = std::function<void()>;
    // Starts a thread that runs `body`; false when none could be started.
    using ThreadStarter = std::function<bool(std::function<void()> body)>;
    // Names a posted job, to take it back.
    using Ticket = quint64;

    struct Counts
    {
        int live = 0; // threads started and not ended
        int busy = 0; // of them, those running a job now
        qsizetype queued = 0;
    };

    // At most `maximumThreads` workers; one that waited `idleExpiry` without a job ends.
    explicit Workers(int maximumThreads, ThreadStarter startThread = startSystemThread,
                     std::chrono::milliseconds idleExpiry = std::chrono::seconds(30));
    // Waits for every job posted, then for the workers to end.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The console's workers, one per core; the application waits for their jobs as it closes.
    static Workers& shared();

    // Runs `job` on a worker, or here and now when no worker can take it. Nothing the job
    // throws leaves it: a job reports its own failures.
    Ticket post(Job job);
    // Takes back a job that has not begun: it never runs, and what it holds is released now.
    // False when it has begun (or ended).
    bool withdraw(Ticket ticket);
    Counts counts() const;
    int maximumThreads() const;
    // Blocks until no job is waiting or running.
    void waitUntilIdle() const;
    // The same, for at most `patience`; false when a job was still waiting or running then.
    bool waitUntilIdleFor(std::chrono::milliseconds patience) const;

    // A thread of the system's (std::thread), or false when the system would not start one.
    static bool startSystemThread(std::function<void()> body);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace OffThread
