// The two questions code asks after a wait (a co_await, a deferred callback), one type for each:
//
// - Liveness, "is my owner still alive?": LifetimeGuard. The owner holds one (before any RunGuard
//   bound to it) and calls end() as the FIRST line of its destructor: members, and a widget's
//   children, are destroyed only after the destructor body. Code that waits takes a token before
//   the wait and goes on only while it is valid:
//
//       const LifetimeGuard::Token alive = m_lifetime.token();
//       auto value = co_await fetch();
//       if (!alive) co_return;
//
//   A QPointer is not enough: it clears only in ~QObject, after the derived destructor's body and
//   its members' destructors have already run. A coroutine that a member's teardown resumes (a
//   stage failing its pending roll, a child dialog closing) still sees the QPointer set and
//   touches a half-destroyed object. A QPointer is kept only for an object this code does not
//   own and whose destruction it does not sit inside (a dialog awaited by its opener).
//
// - Run currency, "is this still the current run?": RunGuard. beginRun() ends the previous run
//   (a reload, a second spin, a new board); a token of an older run is invalid. A RunGuard built
//   on its owner's LifetimeGuard also lapses when the owner's lifetime ends, so one check answers
//   both questions:
//
//       RunGuard m_loads{m_lifetime};
//       const RunGuard::Token run = m_loads.beginRun();
//       auto value = co_await fetch();
//       if (!run) co_return;  // the owner is going, or a newer load began
//
// Plain counters compared by hand, and shared_ptr<bool> flags, are not used for either.
// Tokens hold no reference to the owner, so checking one after the owner is gone is safe.
//
// Threading: the owner's thread. Qt-free, so the game rules use it too.
#pragma once

#include <cstdint>
#include <memory>

namespace vaylo {

class LifetimeGuard {
public:
    class Token {
    public:
        Token() = default;  // never valid
        bool isValid() const {
            const auto state = m_state.lock();
            return state && !*state;
        }
        explicit operator bool() const { return isValid(); }

    private:
        friend class LifetimeGuard;
        explicit Token(std::weak_ptr<const bool> state) : m_state(std::move(state)) {}
        std::weak_ptr<const bool> m_state;  // true once ended
    };

    LifetimeGuard() = default;
    ~LifetimeGuard() { end(); }
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    // A token that stays valid until end().
    Token token() const { return Token(m_ended); }
    // The owner is going: every token, and every run of a RunGuard built on this, lapses.
    // Idempotent; tokens taken afterwards are never valid.
    void end() { *m_ended = true; }
    bool ended() const { return *m_ended; }

private:
    std::shared_ptr<bool> m_ended = std::make_shared<bool>(false);
};

class RunGuard {
public:
    class Token {
    public:
        Token() = default;  // never valid
        bool isValid() const {
            const auto serial = m_serial.lock();
            return serial && *serial == m_value && (!m_bound || m_owner.isValid());
        }
        explicit operator bool() const { return isValid(); }

    private:
        friend class RunGuard;
        Token(std::weak_ptr<const std::uint64_t> serial, std::uint64_t value,
              LifetimeGuard::Token owner, bool bound)
            : m_serial(std::move(serial)),
              m_value(value),
              m_owner(std::move(owner)),
              m_bound(bound) {}

        std::weak_ptr<const std::uint64_t> m_serial;
        std::uint64_t m_value = 0;
        LifetimeGuard::Token m_owner;
        bool m_bound = false;
    };

    // Runs of an object with no waits inside its own teardown (a model, a plain value).
    RunGuard() = default;
    // Runs of `owner`: they lapse with it.
    explicit RunGuard(const LifetimeGuard& owner) : m_owner(owner.token()), m_bound(true) {}
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // Begins a new run: tokens of earlier runs stop being valid.
    Token beginRun() {
        ++*m_serial;
        return current();
    }
    // A token of the run in progress (valid until the next beginRun() or endRun()).
    Token current() const { return Token(m_serial, *m_serial, m_owner, m_bound); }
    // No run is current any more (a close, a reset).
    void endRun() { ++*m_serial; }

private:
    std::shared_ptr<std::uint64_t> m_serial = std::make_shared<std::uint64_t>(0);
    LifetimeGuard::Token m_owner;
    bool m_bound = false;
};

}  // namespace vaylo
