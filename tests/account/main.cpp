// The account suites run coroutines on a QApplication's event loop (offscreen platform): the
// screens' tests need widgets, the others only the loop.
#include "tests/support/test_end.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VayloTests"));
    QCoreApplication::setApplicationName(QStringLiteral("account_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
