// "Is this still alive after the wait?" The house has one idiom for each kind of case:
//
// - A newer run may have started (a reload, a second spin, a new board), or the owner may have
//   gone: take a token of this guard before the wait and go on only while it is valid.
//
//       const auto run = m_runs.beginRun();
//       auto value = co_await fetch();
//       if (!run) co_return;  // the owner was destroyed, or a newer run began
//
// - Only the widget or QObject may have gone (a dialog awaited once, a share started by a
//   button): a QPointer to it taken before the wait.
//
//       QPointer self(this);
//       const QVariant choice = co_await showDialog(this, dialog);
//       if (!self) co_return;
//
// Plain integer counters compared by hand are not used for either case.
//
// A token becomes invalid when its guard is destroyed, when a newer run begins (beginRun) or on
// invalidate(). Tokens hold no reference to the owner, so checking one after the owner's
// destruction is safe.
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
