// The cancel flag a throw planner checks once per simulated step. Set from the waiting thread,
// read from the planner's; no other state is shared.
#pragma once

#include <atomic>
#include <stdexcept>

namespace vaylo {

class PlanCancelToken {
public:
    PlanCancelToken() = default;
    // Also cancelled whenever parent is (parent, when given, must outlive this token).
    explicit PlanCancelToken(const PlanCancelToken* parent) : m_parent(parent) {}

    bool cancelled() const {
        return m_cancelled.load(std::memory_order_relaxed) || (m_parent && m_parent->cancelled());
    }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
    const PlanCancelToken* m_parent = nullptr;
};

// Thrown by a planner that found its token cancelled; nobody waits for its result any more.
class PlanCancelledError : public std::runtime_error {
public:
    PlanCancelledError() : std::runtime_error("Throw planning cancelled") {}
};

// Throws PlanCancelledError when a token is given and cancelled.
inline void throwIfCancelled(const PlanCancelToken* token) {
    if (token && token->cancelled())
        throw PlanCancelledError();
}

}  // namespace vaylo
