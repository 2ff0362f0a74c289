// Share cards are drawn with QPainter on QImage, which needs a QGuiApplication (offscreen
// platform); coroutines run on its event loop.
#include "tests/support/test_end.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
