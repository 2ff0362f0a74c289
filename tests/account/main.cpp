// The account suites run coroutines on a QApplication's event loop (offscreen platform): the
// screens' tests need widgets, the others only the loop.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VayloTests"));
    QCoreApplication::setApplicationName(QStringLiteral("account_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
