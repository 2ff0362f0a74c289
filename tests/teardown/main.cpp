// The screens need a QApplication (offscreen platform); their stages run on the system clock,
// with their full motion, so that a throw or a spin lasts long enough to be left midway.
#include "tests/support/test_end.h"

#include "toolkit/ui/reduced_motion.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vaylo::setReducedMotionOverride(false);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
