// The share plug-in uses the clipboard (a QGuiApplication, offscreen platform); the audio
// plug-in's players need an event loop.
#include "tests/support/test_end.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
