// A one-shot event that coroutines can co_await: waiters suspend until set() and are resumed in
// the order they arrived; awaiting an event that is already set does not suspend. The building
// block of the shared pending result, the serial queue, the timeout race and the channel client.
//
// Ownership: hold it in a std::shared_ptr shared by the setter and the waiters, so that it
// outlives every suspended waiter. set() does not touch the event after it starts resuming (a
// resumed waiter may drop the last reference).
// Threading: one thread (the UI thread); set() resumes the waiters on the calling thread.
#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace vaylo {

class OneShotEvent {
public:
    OneShotEvent() = default;
    OneShotEvent(const OneShotEvent&) = delete;
    OneShotEvent& operator=(const OneShotEvent&) = delete;

    bool isSet() const { return m_set; }

    // Idempotent: only the first call resumes waiters.
    void set() {
        if (m_set)
            return;
        m_set = true;
        auto waiters = std::exchange(m_waiters, {});
        for (auto waiter : waiters)
            waiter.resume();
    }

    class Awaiter {
    public:
        explicit Awaiter(OneShotEvent& event) : m_event(event) {}
        bool await_ready() const noexcept { return m_event.m_set; }
        void await_suspend(std::coroutine_handle<> waiter) { m_event.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        OneShotEvent& m_event;
    };

    Awaiter operator co_await() { return Awaiter(*this); }

private:
    bool m_set = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace vaylo
