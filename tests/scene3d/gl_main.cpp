/*
 * Entry point of the GL tests: it creates the QApplication first, sets up Google Test and
 * registers finishEachTest, then runs every test.
 */
#include "tests/support/test_end.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
