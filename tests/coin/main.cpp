// Coin tests need a QApplication (offscreen for widgets, Xvfb for GL) and its event loop for the
// stage's coroutines.
#include "tests/support/test_end.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
