// Game screens need a QApplication (offscreen platform); their waits run in virtual time.
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vaylo::setReducedMotionOverride(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
