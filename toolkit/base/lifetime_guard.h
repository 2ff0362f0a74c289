// "Check after co_await" for code whose owner may go away, or start a newer run, while a task is
// suspended. Before the wait take a token; after it, go on only if the token is still valid.
//
//     const auto run = m_guard.beginRun();
//     auto value = co_await fetch();
//     if (!run) co_return;  // the owner was destroyed, or a newer run began
//
// A token becomes invalid when its guard is destroyed, when a newer run begins (beginRun) or on
// invalidate(). Tokens hold no reference to the owner, so checking one after the owner's
// destruction is safe. For QObject owners, a QPointer taken before the wait does the same job
// for destruction alone.
//
// Threading: the owner's thread.
#pragma once

#include <QtGlobal>

#include <memory>

namespace vaylo {

class LifetimeGuard {
public:
    class Token {
    public:
        Token() = default;
        bool isValid() const {
            const auto generation = m_generation.lock();
            return generation && *generation == m_value;
        }
        explicit operator bool() const { return isValid(); }

    private:
        friend class LifetimeGuard;
        Token(std::weak_ptr<const quint64> generation, quint64 value)
            : m_generation(std::move(generation)), m_value(value) {}

        std::weak_ptr<const quint64> m_generation;
        quint64 m_value = 0;
    };

    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    // A token of the current run.
    Token token() const { return Token(m_generation, *m_generation); }
    // Begins a new run: tokens of earlier runs stop being valid.
    Token beginRun() {
        ++*m_generation;
        return token();
    }
    // Every token taken so far stops being valid (for example when the owner closes).
    void invalidate() { ++*m_generation; }

private:
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};

}  // namespace vaylo
