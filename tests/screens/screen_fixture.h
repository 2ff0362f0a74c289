// A navigator in a window, with helpers to find and press what a route shows.
#pragma once

#include "tests/support/wait.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vaylo::test {

struct NavigatorWindow {
    NavigatorWindow()
        : window(std::make_unique<QWidget>()),
          navigator(new Navigator(Scheduler::system(), window.get())) {
        window->resize(800, 700);
        navigator->setGeometry(0, 0, 800, 700);
        root = new QWidget();
        navigator->setRoot(root);
        window->show();
    }

    // The first visible push button in the top route whose text is `text`.
    QPushButton* button(const QString& text) const {
        QWidget* top = navigator->currentRoute();
        if (!top)
            return nullptr;
        for (QPushButton* b : top->findChildren<QPushButton*>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }

    bool waitForDepth(int depth) const {
        return QTest::qWaitFor([&] { return navigator->depth() == depth; }, test::kHangMs);
    }

    // Pops every route and waits until each is deleted (a popped route goes, and its opener
    // resumes, on a later turn of the loop), with three turns in a row that run every posted
    // event and deferred deletion (so routes popped before go too): nothing of them outlives
    // the test.
    bool popAll() const {
        std::vector<QPointer<QWidget>> popped;
        while (navigator->canPop()) {
            popped.emplace_back(navigator->currentRoute());
            navigator->pop();
        }
        int calm = 0;
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const bool gone =
                std::all_of(popped.begin(), popped.end(),
                            [](const QPointer<QWidget>& route) { return route.isNull(); });
            calm = gone ? calm + 1 : 0;
            return calm >= 3;
        });
    }

    std::unique_ptr<QWidget> window;
    Navigator* navigator;
    QWidget* root;
};

}  // namespace vaylo::test
