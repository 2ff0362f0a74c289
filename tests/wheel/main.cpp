// The wheel's tests paint faces and run widgets: they need a QApplication and its event loop.
#include "tests/support/test_end.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
