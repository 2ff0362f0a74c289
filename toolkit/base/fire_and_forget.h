// Starts a task that nobody awaits. Its exception, if any, is caught and written to the debug log
// as "[<label>] Background task failed: <what>", so no exception crosses the event loop.
//
// Ownership: the task (or the job's function object and its captures) is kept alive until it
// ends. Threading: UI thread only.
#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <string>
#include <type_traits>

namespace vaylo {

namespace detail {

void logBackgroundFailure(const std::string& label, std::exception_ptr error);

template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, std::string label) {
    try {
        co_await task;
    } catch (...) {
        logBackgroundFailure(label, std::current_exception());
    }
}

template <typename T>
QCoro::Task<> runDetachedJob(std::function<QCoro::Task<T>()> job, std::string label) {
    try {
        co_await job();
    } catch (...) {
        logBackgroundFailure(label, std::current_exception());
    }
}

}  // namespace detail

template <typename T>
void fireAndForget(QCoro::Task<T> task, std::string label) {
    detail::runDetached(std::move(task), std::move(label));
}

// job: a callable returning QCoro::Task<T>; exceptions it throws before its first suspension are
// caught too.
template <typename Job>
requires std::is_invocable_v<Job>
void fireAndForget(Job job, std::string label) {
    using TaskType = std::invoke_result_t<Job>;
    detail::runDetachedJob(std::function<TaskType()>(std::move(job)), std::move(label));
}

}  // namespace vaylo
