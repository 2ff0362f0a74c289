// The stage's logic runs without a window system: offscreen platform, an event loop for the
// coroutines, and the packaged models read from the source tree.
#include "tests/support/test_end.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
