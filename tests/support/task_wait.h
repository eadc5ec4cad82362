#pragma once

#include <QCoreApplication>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo::test {

// QCoro::waitFor never returns when the task it waits for throws: the failure stays inside its runner.
// These wait for a task and rethrow its failure here.
namespace detail {
inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr* error)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

template <typename T>
QCoro::Task<> catchingValue(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error)
{
    try {
        *result = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}
} // namespace detail

inline void waitOrThrow(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::catching(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

template <typename T>
T waitOrThrow(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::catchingValue(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace mesavo::test
