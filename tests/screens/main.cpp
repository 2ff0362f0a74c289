// Widget tests need a QApplication (offscreen platform) and run coroutines on its event loop.
#include "tests/support/keep_loaded.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The 3D stages draw with Mesa's software driver, which is unloaded with the display: it is kept
// loaded from the first test that loaded it, for the leak check at exit.
class KeepGlDriverLoaded : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { vaylo::test::keepLoaded("_dri.so"); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepGlDriverLoaded);
    return RUN_ALL_TESTS();
}
