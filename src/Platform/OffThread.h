#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

// Pure work (reading a large reply, say) taken off the window's thread: it runs on the
// application's shared thread pool, and a coroutine that awaits the future resumes on its own
// thread with the result. An exception thrown by the work is rethrown where the result is
// awaited. The work must own everything it touches (copies, no QObject of the caller).
namespace OffThread {

template <typename Work> QFuture<std::invoke_result_t<Work>> run(Work work)
{
    using Result = std::invoke_result_t<Work>;
    // QThreadPool takes a copyable function; the promise is move-only, so it is shared.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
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
