#include "Platform/OffThread.h"
#include "Platform/OffThreadWorkers.h"
#include "Platform/QtGlobalPool.h"
#include "support/AddressSpaceLimit.h"
#include "support/TestCoroutines.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using OffThread::Workers;

// A thread starter that fails its first `failures` starts, as the system does once the process
// may map no more stacks, and starts real threads after that.
Workers::ThreadStarter failingFirst(int failures)
{
    auto left = std::make_shared<std::atomic<int>>(failures);
    return [left](std::function<void()> body) {
        if (left->fetch_sub(1) > 0)
            return false;
        return Workers::startSystemThread(std::move(body));
    };
}

// Holds whatever job waits on it until it is opened.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

template <typename T> QCoro::Task<T> resultOf(QFuture<T> future)
{
    co_return co_await future;
}

// Which thread ran each job, in the order they were posted.
struct Runs
{
    std::mutex mutex;
    std::vector<std::thread::id> threads;

    void record(int index)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        threads.at(size_t(index)) = std::this_thread::get_id();
    }
};

} // namespace

class tst_OffThreadWorkers : public QObject
{
    Q_OBJECT

private slots:
    void everyJobRunsWhateverThreadsCanBeStarted_data();
    void everyJobRunsWhateverThreadsCanBeStarted();
    void aJobThatThrowsEndsNoThread();
    void aWithdrawnJobNeverRunsAndLetsGoOfWhatItHolds();
    void failuresOfTheWorkReachTheOneWhoAwaitsIt_data();
    void failuresOfTheWorkReachTheOneWhoAwaitsIt();
    void workThatCannotBeginByTheDeadlineIsTakenBack();
    void workThatEndsInTimeGivesItsResult();
    void qtsPoolRunsWorkWhereNoThreadCanStart();
};

void tst_OffThreadWorkers::everyJobRunsWhateverThreadsCanBeStarted_data()
{
    QTest::addColumn<int>("failedStarts");
    QTest::addColumn<bool>("allOnTheCaller");

    // Twelve jobs for at most four workers.
    QTest::newRow("every thread starts") << 0 << false;
    QTest::newRow("no thread can be started") << 1000 << true;
    QTest::newRow("the first two starts fail, later ones succeed") << 2 << false;
}

// A job that no thread could take runs on the thread that posted it, at once, rather than never
// (QThreadPool leaves it with a thread that never started); and a thread counts as busy only while
// it runs a job.
void tst_OffThreadWorkers::everyJobRunsWhateverThreadsCanBeStarted()
{
    QFETCH(int, failedStarts);
    QFETCH(bool, allOnTheCaller);

    constexpr int jobs = 12;
    Runs runs;
    runs.threads.resize(jobs);
    {
        Workers workers(4, failingFirst(failedStarts));
        for (int i = 0; i < jobs; ++i)
            workers.post([&runs, i] { runs.record(i); });
        workers.waitUntilIdle();
        const Workers::Counts counts = workers.counts();
        QCOMPARE(counts.busy, 0);
        QCOMPARE(counts.queued, qsizetype(0));
        QVERIFY2(counts.live <= 4, qPrintable(QString::number(counts.live)));
    }
    const std::thread::id caller = std::this_thread::get_id();
    int onCaller = 0;
    for (const std::thread::id& thread : runs.threads) {
        QVERIFY2(thread != std::thread::id(), "a job never ran");
        onCaller += thread == caller ? 1 : 0;
    }
    if (allOnTheCaller)
        QCOMPARE(onCaller, jobs);
    else
        QVERIFY2(onCaller < jobs, "no job reached a worker although threads could be started");
}

void tst_OffThreadWorkers::aJobThatThrowsEndsNoThread()
{
    Workers workers(1);
    std::atomic<bool> ranAfter = false;
    workers.post([] { throw std::runtime_error("a job's own fault"); });
    workers.post([&ranAfter] { ranAfter = true; });
    workers.waitUntilIdle();
    QVERIFY(ranAfter);
    QCOMPARE(workers.counts().busy, 0);
}

// A job waiting behind a busy worker can be taken back: it never runs, and what it captured (the
// pieces of a reply, say) is let go at once rather than when the worker would have reached it.
void tst_OffThreadWorkers::aWithdrawnJobNeverRunsAndLetsGoOfWhatItHolds()
{
    Gate gate;
    Workers workers(1);
    workers.post([&gate] { gate.wait(); });
    gate.waitUntilEntered();

    auto held = std::make_shared<QByteArray>(1024 * 1024, 'x');
    const std::weak_ptr<QByteArray> watched = held;
    std::atomic<bool> ran = false;
    const Workers::Ticket ticket = workers.post([held, &ran] { ran = !held->isEmpty(); });
    held.reset();
    QVERIFY(!watched.expired());
    QVERIFY(workers.withdraw(ticket));
    QVERIFY2(watched.expired(), "the withdrawn job still holds what it captured");
    QVERIFY2(!workers.withdraw(ticket), "a job can be withdrawn only once");

    gate.open();
    workers.waitUntilIdle();
    QVERIFY(!ran);
}

void tst_OffThreadWorkers::failuresOfTheWorkReachTheOneWhoAwaitsIt_data()
{
    QTest::addColumn<bool>("threadsStart");
    QTest::newRow("on a worker") << true;
    QTest::newRow("on the caller, no thread being startable") << false;
}

// No room for the work's result, or any failure of its own, is rethrown where it is awaited; the
// thread that ran it is not ended.
void tst_OffThreadWorkers::failuresOfTheWorkReachTheOneWhoAwaitsIt()
{
    QFETCH(bool, threadsStart);
    Workers workers(2, failingFirst(threadsStart ? 0 : 1000));
    const QFuture<QByteArray> failing =
        OffThread::run([]() -> QByteArray { throw std::bad_alloc(); }, workers);
    try {
        await(resultOf(failing));
        QFAIL("the work's failure was not rethrown");
    } catch (const std::bad_alloc&) {
    }
    const QFuture<int> next = OffThread::run([] { return 42; }, workers);
    QCOMPARE(await(resultOf(next)), 42);
    workers.waitUntilIdle();
    QCOMPARE(workers.counts().busy, 0);
}

// Work that waits behind busy workers past its deadline ends with nothing, at the deadline, and
// is taken back, so it never runs and holds nothing after.
void tst_OffThreadWorkers::workThatCannotBeginByTheDeadlineIsTakenBack()
{
    Gate gate;
    Workers workers(1);
    workers.post([&gate] { gate.wait(); });
    gate.waitUntilEntered();

    std::atomic<bool> ran = false;
    const std::optional<int> result = await(OffThread::runWithin(
        [&ran] {
            ran = true;
            return 1;
        },
        QDeadlineTimer(std::chrono::milliseconds(50)), workers));
    QVERIFY(!result);
    QCOMPARE(workers.counts().queued, qsizetype(0));
    gate.open();
    workers.waitUntilIdle();
    QVERIFY2(!ran, "work taken back at its deadline ran after all");
}

void tst_OffThreadWorkers::workThatEndsInTimeGivesItsResult()
{
    Workers workers(2);
    const std::optional<QByteArray> result =
        await(OffThread::runWithin([] { return QByteArray(8 * 1024 * 1024, 'y'); },
                                   QDeadlineTimer(std::chrono::minutes(1)), workers));
    QVERIFY(result);
    QCOMPARE(result->size(), 8 * 1024 * 1024);
}

// Qt's own pool, fixed at launch, runs work given to all its threads at once after the process
// can map no more thread stacks: no thread needs starting then.
void tst_OffThreadWorkers::qtsPoolRunsWorkWhereNoThreadCanStart()
{
    constexpr int threads = 4;
    QCOMPARE(QtGlobalPool::startFixed(threads), threads);
    QThreadPool& pool = *QThreadPool::globalInstance();
    QCOMPARE(pool.maxThreadCount(), threads);
    QCOMPARE(pool.expiryTimeout(), -1);
    const auto cleanup = qScopeGuard([&pool] { pool.clear(); });

    struct Gate
    {
        QSemaphore begun;
        QSemaphore released;
    };
    const auto gate = std::make_shared<Gate>();
    bool allBegan = false;
    {
        // Room for small allocations, none for another thread's stack (8 MB).
        const AddressSpaceLimit limit(2 * 1024 * 1024);
        if (!limit.applied())
            QSKIP("no address-space limit can be set here");
        // Each job waits for the others: all four run only on four threads at once.
        for (int i = 0; i < threads; ++i)
            pool.start([gate] {
                gate->begun.release();
                gate->released.acquire();
            });
        allBegan = gate->begun.tryAcquire(threads, 10000);
        gate->released.release(threads);
    }
    QVERIFY2(allBegan,
             qPrintable(
                 QStringLiteral("%1 of %2 jobs began").arg(gate->begun.available()).arg(threads)));
}

QTEST_GUILESS_MAIN(tst_OffThreadWorkers)
#include "tst_OffThreadWorkers.moc"
