// The game screens with their real 3D stages under Xvfb; motion stays on, as a user has it.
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
