#pragma once

#include "Platform/OffThreadWorkers.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

// Pure work (reading a large reply, say) taken off the window's thread: it runs on the console's
// workers (OffThreadWorkers.h), and a coroutine that awaits the future resumes on its own thread
// with the result. An exception thrown by the work, std::bad_alloc among them, is rethrown where
// the result is awaited. The work must own everything it touches (copies, no QObject of the
// caller).
namespace OffThread {

namespace detail {

// What handing a result over takes (its entry in the future, the event that tells the awaiting
// thread): a handover that finds no room is lost, and its awaiter waits for ever or to its
// deadline.
inline constexpr std::size_t handoverRoom = 64 * 1024;

// Runs the work into the promise. Nothing leaves it: a result that finds no room becomes the
// exception that says so.
template <typename Result, typename Work>
void fulfil(QPromise<Result>& promise, Work& work) noexcept
{
    // Room set aside on this thread before the work and given back just before the handover, so
    // that the handover finds it even where the work took all there was.
    std::unique_ptr<char[]> room(new (std::nothrow) char[handoverRoom]);
    try {
        std::optional<Result> result(work());
        room.reset();
        promise.addResult(std::move(*result));
    } catch (...) {
        room.reset();
        try {
            promise.setException(std::current_exception());
        } catch (...) {
        }
    }
    try {
        promise.finish();
    } catch (...) {
    }
}

template <typename Work> struct Posted
{
    QFuture<std::invoke_result_t<Work>> future;
    Workers::Ticket ticket = 0;
};

template <typename Work> Posted<Work> post(Work work, Workers& workers)
{
    using Result = std::invoke_result_t<Work>;
    static_assert(!std::is_void_v<Result>, "off-thread work gives a result");
    // A job is a copyable function; the promise is move-only, so it is shared.
    auto promise = std::make_shared<QPromise<Result>>();
    Posted<Work> posted{promise->future(), 0};
    promise->start();
    posted.ticket =
        workers.post([promise, work = std::move(work)]() mutable { fulfil(*promise, work); });
    return posted;
}

// Resumes the coroutine that awaits it once the future has finished or the deadline has passed,
// whichever comes first; true when the future finished.
template <typename Result> class FinishedOrExpired
{
public:
    FinishedOrExpired(QFuture<Result> future, QDeadlineTimer deadline)
        : m_future(std::move(future)), m_deadline(deadline)
    {
    }
    // The coroutine may end this awaiter from inside one of the signals that resumed it.
    ~FinishedOrExpired()
    {
        if (m_signals)
            m_signals->deleteLater();
    }
    FinishedOrExpired(const FinishedOrExpired&) = delete;
    FinishedOrExpired& operator=(const FinishedOrExpired&) = delete;

    // Awaited by reference (a temporary of trivial destruction): the signals' owner stays with
    // this object, which the coroutine keeps.
    auto operator co_await() &
    {
        struct Awaiter
        {
            FinishedOrExpired& waiting;
            bool await_ready() const { return waiting.ready(); }
            void await_suspend(std::coroutine_handle<> waiter) { waiting.suspend(waiter); }
            bool await_resume() const { return waiting.m_future.isFinished(); }
        };
        return Awaiter{*this};
    }

private:
    bool ready() const { return m_future.isFinished() || m_deadline.hasExpired(); }
    void suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        m_signals = new QObject;
        auto* watcher = new QFutureWatcher<Result>(m_signals);
        auto* timer = new QTimer(m_signals);
        timer->setSingleShot(true);
        QObject::connect(watcher, &QFutureWatcherBase::finished, m_signals, [this] { resume(); });
        QObject::connect(timer, &QTimer::timeout, m_signals, [this] { resume(); });
        if (const qint64 left = m_deadline.remainingTime(); left >= 0)
            timer->start(std::chrono::milliseconds(left));
        watcher->setFuture(m_future);
    }

    void resume()
    {
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        if (!waiter)
            return;
        for (QObject* child : m_signals->children())
            child->disconnect(m_signals);
        waiter.resume();
    }

    QFuture<Result> m_future;
    QDeadlineTimer m_deadline;
    QObject* m_signals = nullptr;
    std::coroutine_handle<> m_waiter;
};

} // namespace detail

template <typename Work>
QFuture<std::invoke_result_t<Work>> run(Work work, Workers& workers = Workers::shared())
{
    return detail::post(std::move(work), workers).future;
}

// The result of `work` done off the window's thread, or none when `deadline` passes first,
// however long the work waits for a worker: work that has not begun by then is taken back, and
// with it what it holds; work under way has its result dropped when it ends. An exception the
// work throws is rethrown here.
template <typename Work>
QCoro::Task<std::optional<std::invoke_result_t<Work>>>
runWithin(Work work, QDeadlineTimer deadline, Workers& workers = Workers::shared())
{
    using Result = std::invoke_result_t<Work>;
    const detail::Posted<Work> posted = detail::post(std::move(work), workers);
    // Named: GCC 12 frees a temporary with a destructor inside an awaited expression too early.
    detail::FinishedOrExpired<Result> ending(posted.future, deadline);
    if (!co_await ending) {
        workers.withdraw(posted.ticket);
        co_return std::nullopt;
    }
    co_return posted.future.result();
}

// `work` of one argument (a reply's body, say) done off the window's thread, for a coroutine
// to await: `co_return co_await OffThread::awaited(&decodeReply<Report>, body);`. A plain
// function, so it can touch nothing of the caller; the argument is copied to the worker.
template <typename Result, typename Argument>
QCoro::Task<Result> awaited(Result (*work)(const Argument&), Argument argument)
{
    // Made before the co_await: GCC 12 frees a temporary with a destructor inside an awaited
    // expression too early.
    const QFuture<Result> future = run([work, argument] { return work(argument); });
    co_return co_await future;
}

} // namespace OffThread
