#include "Platform/ThreadRoom.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <deque>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

// One probing thread: it says which thread of the system it is, then waits to be let go.
struct Probe
{
    sem_t* release = nullptr;
    std::atomic<pid_t> id = 0;
    pthread_t handle{};
};

void* waitToBeLetGo(void* shared)
{
    auto* probe = static_cast<Probe*>(shared);
    probe->id = ::gettid();
    while (::sem_wait(probe->release) != 0) {
    }
    return nullptr;
}

// A thread that has ended still counts against a limit of processes until the system has
// reaped it, a moment after its join returned; by then it has left /proc/self/task.
void waitUntilReaped(const std::deque<Probe>& probes)
{
    const QDeadlineTimer deadline(500);
    for (const Probe& probe : probes) {
        const QString entry = QStringLiteral("/proc/self/task/%1").arg(probe.id.load());
        while (probe.id != 0 && QFileInfo::exists(entry) && !deadline.hasExpired())
            QThread::usleep(200);
    }
}

} // namespace

namespace ThreadRoom {

int probe(int threads)
{
    sem_t release;
    ::sem_init(&release, 0, 0);
    std::deque<Probe> probes; // never moved: each thread holds its own
    for (int i = 0; i < threads; ++i) {
        Probe& probe = probes.emplace_back();
        probe.release = &release;
        // Default attributes: the stack size and guard that other libraries' threads get.
        if (::pthread_create(&probe.handle, nullptr, &waitToBeLetGo, &probe) != 0) {
            probes.pop_back();
            break;
        }
    }
    for (size_t i = 0; i < probes.size(); ++i)
        ::sem_post(&release);
    for (Probe& probe : probes)
        ::pthread_join(probe.handle, nullptr);
    ::sem_destroy(&release);
    waitUntilReaped(probes);
    return int(probes.size());
}

} // namespace ThreadRoom
