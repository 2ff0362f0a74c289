// The account screens' tests need a QApplication (offscreen platform) and its event loop.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VayloTests"));
    QCoreApplication::setApplicationName(QStringLiteral("account_screen_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
