// Game screens need a QApplication (offscreen platform); their waits run in virtual time.
#include "tests/support/test_end.h"

#include "toolkit/ui/reduced_motion.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vaylo::setReducedMotionOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
