#include <QApplication>

#include <gtest/gtest.h>

// The suite plays the runner: it owns the QApplication that the engine uses.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
