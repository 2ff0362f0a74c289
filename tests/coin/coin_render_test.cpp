#include "app/widgets/coin3d/coin3d_stage.h"
#include "tests/support/wait.h"
#include "toolkit/base/scheduler.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

QString modelPath() {
    return QStringLiteral(VAYLO_SOURCE_ASSETS "/coin3d/vaylo_coin_room_v14.glb");
}

TEST(CoinRoomRender, TheRoomDrawsWithItsFloorWallsAndBackdrop) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no OpenGL here";
    Coin3dController controller;
    QWidget window;
    window.resize(480, 360);
    auto* stage = new Coin3dStage(&controller, QColor(0xFFFFC857), QColor(0xFF9AA3B5), {}, false,
                                  Scheduler::system(), &window,
                                  {.wantRenderer = true, .modelPath = modelPath()});
    stage->setGeometry(0, 0, 480, 360);
    // Per drawn frame: whether its shadow map was drawn, and whether one kept the map.
    int shadowDraws = 0;
    bool keptShadowMap = false;
    stage->host()->addFrameCallback([&](double) {
        if (const scene3d::Renderer* r = stage->host()->renderer()) {
            shadowDraws += r->stats().shadowDrawCalls;
            keptShadowMap =
                keptShadowMap || (r->stats().drawCalls > 10 && r->stats().shadowDrawCalls == 0);
        }
    });
    window.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stage->isReady() || stage->setupFailed(); }, test::kHangMs));
    ASSERT_TRUE(stage->isReady());
    ASSERT_TRUE(stage->host()->hasRenderer());
    const quint64 start = stage->host()->framesDrawn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stage->host()->framesDrawn() > start + 3; }, test::kHangMs));

    // What the display shows.
    const QImage frame = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(frame.isNull());
    const auto at = [&](double x, double y) {
        return QColor(frame.pixel(int(x * (frame.width() - 1)), int(y * (frame.height() - 1))));
    };
    // The wooden floor at the lower left is warm, the gold coin on the launcher's pad in the
    // middle is golden, the space window high in the back wall is dark and bluish, and nothing
    // is left at the clear colour.
    const QColor floor = at(0.05, 0.75);
    EXPECT_GT(floor.red(), floor.blue() + 20) << floor.name().toStdString();
    const QColor coin = at(0.5, 0.45);
    EXPECT_GT(coin.red(), coin.blue() + 60) << coin.name().toStdString();
    EXPECT_GT(coin.green(), coin.blue() + 30) << coin.name().toStdString();
    const QColor space = at(0.5, 0.12);
    EXPECT_GE(space.blue(), space.red()) << space.name().toStdString();
    EXPECT_LT(space.lightness(), 120);
    int clear = 0;
    for (double x : {0.05, 0.5, 0.95})
        for (double y : {0.05, 0.5, 0.95})
            clear += at(x, y) == QColor(0x07, 0x08, 0x0D) ? 1 : 0;
    EXPECT_EQ(clear, 0);
    EXPECT_GT(stage->host()->renderer()->stats().drawCalls, 10);
    EXPECT_GT(shadowDraws, 0);
    // At rest only the glow breathes: its frames keep the shadow map drawn before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptShadowMap; }, test::kHangMs));
}

}  // namespace
}  // namespace vaylo
