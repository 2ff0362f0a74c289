// A tool screen over the shared services' test doubles (TestAppServices), pushed on a navigator
// in a window, so its snack bars and closing work as in the app.
#pragma once

#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vaylo::test {

class ToolFixture : public ::testing::Test, public TestAppServices {
protected:
    ToolFixture()
        : TestAppServices(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC)),
          window(std::make_unique<QWidget>()),
          navigator(new Navigator(clock, window.get())) {
        setReducedMotionOverride(true);
        window->resize(900, 760);
        navigator->setGeometry(0, 0, 900, 760);
        navigator->setRoot(new QWidget());
        window->show();
    }
    ~ToolFixture() override {
        window.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    // Pushes `screen` as a page and waits until it is on top.
    void push(QWidget* screen) {
        fireAndForget(navigator->push(screen), "TestPush");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigator->currentRoute() == screen; }, test::kHangMs));
        QApplication::processEvents();
    }

    // Closes the top page and waits until its widget is gone (its destructor has run).
    void closeAndWait(QWidget* screen) {
        QPointer<QWidget> watched(screen);
        navigator->close(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, test::kHangMs));
    }

    QString snackMessage() const { return navigator->snackBars()->currentMessage(); }

    std::vector<HistoryService::Entry> historyEntries() {
        std::vector<HistoryService::Entry> entries;
        bool done = false;
        auto read = [&]() -> QCoro::Task<> {
            entries = co_await history.getEntries();
            done = true;
        };
        fireAndForget(read(), "TestRead");
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, test::kHangMs));
        return entries;
    }

    std::unique_ptr<QWidget> window;
    Navigator* navigator;
};

}  // namespace vaylo::test
