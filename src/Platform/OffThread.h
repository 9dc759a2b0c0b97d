#pragma once

#include <QCoroFuture>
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

} // namespace OffThread
