// One in-flight run of an operation shared by every caller that arrives while it runs; each
// waiter receives its own copy of the value (or the exception). drop() forgets the run, so the
// next call starts a new one while the old run finishes for its own waiters.
//
// Kept here rather than SharedPendingResult because every waiter must get a copy: QCoro's
// co_return of an lvalue moves from it, which would leave later waiters a moved-from value.
// Threading: UI thread only. The flight holds its operation until the run ends.
#pragma once

#include "toolkit/base/one_shot_event.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vaylo {

template <typename T>
class SharedFlight {
public:
    using Operation = std::function<QCoro::Task<T>()>;

    bool isPending() const { return m_flight != nullptr; }
    void drop() { m_flight.reset(); }

    QCoro::Task<T> run(Operation operation) {
        std::shared_ptr<Flight> flight = m_flight;
        if (!flight) {
            flight = std::make_shared<Flight>();
            m_flight = flight;
            drive(std::move(operation), flight, m_self);
        }
        co_await flight->done;
        if (flight->error)
            std::rethrow_exception(flight->error);
        T copy = *flight->value;
        co_return copy;
    }

private:
    struct Flight {
        OneShotEvent done;
        std::optional<T> value;
        std::exception_ptr error;
    };
    // The owner's slot, reached through a weak handle so that the run may outlive the owner.
    struct Slot {
        SharedFlight* owner;
    };

    static QCoro::Task<> drive(Operation operation, std::shared_ptr<Flight> flight,
                               std::shared_ptr<Slot> self) {
        try {
            flight->value.emplace(co_await operation());
        } catch (...) {
            flight->error = std::current_exception();
        }
        // Forget the run before waking the waiters, so that one of them may start the next run;
        // but only if the owner still holds this run (it may have dropped it).
        if (self->owner && self->owner->m_flight == flight)
            self->owner->m_flight.reset();
        flight->done.set();
    }

public:
    SharedFlight() : m_self(std::make_shared<Slot>(Slot{this})) {}
    ~SharedFlight() { m_self->owner = nullptr; }
    SharedFlight(const SharedFlight&) = delete;
    SharedFlight& operator=(const SharedFlight&) = delete;

private:
    std::shared_ptr<Slot> m_self;
    std::shared_ptr<Flight> m_flight;
};

}  // namespace vaylo
