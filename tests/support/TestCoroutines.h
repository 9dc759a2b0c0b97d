#pragma once

#include <QCoroTask>
#include <utility>

// Runs a coroutine to its end on a nested event loop, so a test reads like the code it drives.
template <typename T>
T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<>&& task)
{
    QCoro::waitFor(std::move(task));
}
