// A navigator in a window, with helpers to find and press what a route shows.
#pragma once

#include "tests/support/wait.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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

    std::unique_ptr<QWidget> window;
    Navigator* navigator;
    QWidget* root;
};

}  // namespace vaylo::test
