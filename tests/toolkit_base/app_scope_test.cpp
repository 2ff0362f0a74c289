#include "toolkit/base/app_scope.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vaylo {
namespace {

// What the application hung on longer-lived objects is undone newest first, once, and work
// addressed to its scope that has not run yet is dropped (its captures destroyed) rather than
// left for the QApplication to run or destroy after the library is gone.
TEST(AppScope, ReleaseUndoesNewestFirstAndDropsWhatWasAddressedToTheScope) {
    std::vector<std::string> undone;
    atAppRelease([&undone] { undone.push_back("first installed"); });
    atAppRelease([&undone] {
        undone.push_back("second installed");
        // An undo that installs another one sees it run in the same release.
        atAppRelease([&undone] { undone.push_back("added while releasing"); });
    });

    QPointer<QObject> scope = appScope();
    EXPECT_EQ(appScope(), scope.data());
    bool ran = false;
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    QMetaObject::invokeMethod(
        scope, [&ran, capture = std::move(capture)] { ran = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, scope, [&ran] { ran = true; });

    releaseAppScope();
    EXPECT_EQ(undone, (std::vector<std::string>{"second installed", "added while releasing",
                                                "first installed"}));
    EXPECT_TRUE(scope.isNull());
    EXPECT_TRUE(watch.expired()) << "the posted call is destroyed with the scope";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    releaseAppScope();  // nothing left: a second release does nothing
    EXPECT_EQ(undone.size(), 3u);
    QObject* next = appScope();
    EXPECT_NE(next, nullptr);
    releaseAppScope();
}

}  // namespace
}  // namespace vaylo
