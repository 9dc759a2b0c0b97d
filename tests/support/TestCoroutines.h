#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <utility>

// Runs a coroutine to its end on a nested event loop, so a test reads like the code it drives.
// QCoro::waitFor never returns when the awaited task throws (its helper coroutine skips the
// loop's quit), so the task runs inside a wrapper that catches the failure and rethrows it here.
namespace TestCoroutinesDetail {

template <typename T>
QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr& failure)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> capture(QCoro::Task<> task, std::exception_ptr& failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return true;
}

} // namespace TestCoroutinesDetail

template <typename T> T await(QCoro::Task<T>&& task)
{
    std::exception_ptr failure;
    std::optional<T> result =
        QCoro::waitFor(TestCoroutinesDetail::capture(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task)
{
    std::exception_ptr failure;
    QCoro::waitFor(TestCoroutinesDetail::capture(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
}
