// QCoro::waitFor never returns when the awaited task throws; this one hands the exception back.
#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

namespace vaylo::test {

template <typename T>
QCoro::Task<> catchInto(QCoro::Task<T> task, std::exception_ptr* error) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

// Runs the task to its end on the event loop and rethrows its exception, if any.
template <typename T>
void finish(QCoro::Task<T> task) {
    std::exception_ptr error;
    QCoro::waitFor(catchInto(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

}  // namespace vaylo::test
