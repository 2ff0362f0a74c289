/*
 * Creates the QCoreApplication before any test runs, so event loops and timers work, names it, and
 * runs every Google Test.
 */
#include "tests/support/test_end.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VayloTests"));
    QCoreApplication::setApplicationName(QStringLiteral("toolkit_base_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
