#include "Platform/QtGlobalPool.h"

#include "Platform/ThreadRoom.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace QtGlobalPool {

int startFixed(int threads)
{
    // A thread the system will not start leaves the pool a thread that never runs its job: the
    // pool is fixed at the threads there is room for (one at least, as Qt always has one).
    threads = ThreadRoom::probe(threads);
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(std::max(1, threads));
    pool.setExpiryTimeout(-1); // an idle thread waits for work for ever
    // Each job holds its thread until every one has begun, so each begins on a thread of its
    // own. What they share outlives this call, should a thread not have started.
    struct Gate
    {
        QSemaphore begun;
        QSemaphore released;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < threads; ++i)
        pool.start([gate] {
            gate->begun.release();
            gate->released.acquire();
        });
    int started = 0;
    while (started < threads && gate->begun.tryAcquire(1, 5000))
        ++started;
    gate->released.release(threads);
    return started;
}

} // namespace QtGlobalPool
