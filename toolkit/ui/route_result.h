// The one-shot result of a route (page, sheet, dialog): completed once when the route leaves the
// navigator, awaited by whoever opened it. A waiting coroutine is resumed from the event loop,
// never inside the call that closed the route, so the closer finishes first.
#pragma once

#include "toolkit/base/app_scope.h"

#include <QObject>
#include <QVariant>

#include <coroutine>
#include <memory>

namespace vaylo {

class RouteResult {
public:
    RouteResult() : m_state(std::make_shared<State>()) {}

    // The first completion wins; later ones are ignored.
    void complete(const QVariant& value) const {
        State& s = *m_state;
        if (s.completed)
            return;
        s.completed = true;
        s.value = value;
        if (auto waiter = std::exchange(s.waiter, nullptr)) {
            // Posted to the application's scope, not the QApplication: a resume still queued
            // when the application is released is dropped with the scope.
            QMetaObject::invokeMethod(
                appScope(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->completed; }
            void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
            QVariant await_resume() const { return state->value; }
        };
        return Awaiter{m_state};
    }

private:
    struct State {
        bool completed = false;
        QVariant value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace vaylo
