/*
 * Holds one lazily created QObject scope and a stack of undo callbacks; release runs them newest
 * first, then deletes the scope and nulls the pointer so a later appScope() builds a new one.
 */
#include "toolkit/base/app_scope.h"

#include <QObject>

#include <utility>
#include <vector>

namespace vaylo {

namespace {

QObject* g_scope = nullptr;

std::vector<std::function<void()>>& undoActions() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

}  // namespace

QObject* appScope() {
    if (g_scope == nullptr) {
        g_scope = new QObject();
        g_scope->setObjectName(QStringLiteral("VayloAppScope"));
    }
    return g_scope;
}

void atAppRelease(std::function<void()> undo) {
    // Empty functions are dropped, so the release loop never calls one.
    if (undo)
        undoActions().push_back(std::move(undo));
}

void releaseAppScope() {
    // An undo action may register another (it then runs in this same release).
    auto& actions = undoActions();
    while (!actions.empty()) {
        std::function<void()> undo = std::move(actions.back());
        actions.pop_back();
        undo();
    }
    delete std::exchange(g_scope, nullptr);
}

}  // namespace vaylo
