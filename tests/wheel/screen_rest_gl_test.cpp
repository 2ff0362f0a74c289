// The wheel screen with its real 3D stage under Xvfb: once a spin's winner shows and its
// celebration is over, nothing on the wheel changes, and its view neither draws nor repaints.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <numbers>

#include "app/screens/wheel/wheel_screen.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/swap_transition.h"
#include "app/widgets/wheel3d/wheel3d_stage.h"
#include "scene3d/view_host.h"
#include "tests/support/frames.h"
#include "tests/support/settle.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/ui/reduced_motion.h"

using namespace vaylo;

namespace {

// The winner's celebration over: the burst and the confetti played, the banner swapped in.
bool celebrationOver(const WheelScreen& screen) {
    for (const ImpactBurst* burst : screen.findChildren<ImpactBurst*>())
        if (burst->isPlaying())
            return false;
    for (const JuiceConfetti* confetti : screen.findChildren<JuiceConfetti*>())
        if (confetti->isPlaying())
            return false;
    return !(screen.panelTop() && screen.panelTop()->isAnimating()) &&
           !(screen.areaBottom() && screen.areaBottom()->isAnimating());
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

TEST(WheelScreenRest, ASettledWheelWithItsWinnerDrawsNothing) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    setReducedMotionOverride(true);  // a short spin
    test::TestAppServices doubles;
    WheelScreenSettings settings;
    settings.seed = 7;
    for (const QSize size : {QSize(1280, 664), QSize(400, 504)}) {
        SCOPED_TRACE(size.width());
        WheelScreen screen(doubles.services, {"Sushi bar downtown", "Tacos", "Ramen"},
                           QStringLiteral("wheel"), settings);
        screen.resize(size);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, test::kHangMs));
        auto* stage = screen.findChild<Wheel3dStage*>();
        ASSERT_TRUE(stage);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isReady(); }, test::kHangMs));
        stage->setFocus();
        QTest::keyClick(stage, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.winner().has_value(); }, test::kHangMs));
        // The burst, the confetti and the banner's swap end, the page is laid out (the view of
        // its final size made), and the wheel's springs die away (slowly where GL is slow): then
        // it rests, and what its coming to rest asked to be repainted is painted.
        ASSERT_TRUE(test::waitUntil([&] { return celebrationOver(screen); }));
        ASSERT_TRUE(test::waitForLayout(screen));
        scene3d::ViewHost* host = stage->viewHost();
        ASSERT_TRUE(host && host->hasRenderer());
        const auto atRest = [&] { return stage->core().isAtRest() && celebrationOver(screen); };
        ASSERT_TRUE(test::waitForStill(*host, atRest));
        ASSERT_TRUE(test::waitForLayout(screen));
        ASSERT_TRUE(test::waitForStill(*host, atRest));

        PaintCounter counter;
        host->installEventFilter(&counter);
        EXPECT_TRUE(test::staysStill(*host, atRest)) << "a settled wheel draws no frame";
        EXPECT_EQ(counter.paints, 0) << "nor is its picture painted again";
        host->removeEventFilter(&counter);
    }
    setReducedMotionOverride(std::nullopt);
}

// A winner of two options in the lower half lays the pointer down below the hub; a press on the
// rim afterwards swings the whole wheel home along its spring: no drawn frame turns it by more
// than 30 degrees.
TEST(WheelScreenRest, APressAfterAWinnerSwingsTheWheelHomeAlongItsSpring) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    setReducedMotionOverride(false);
    test::TestAppServices doubles;
    WheelScreenSettings settings;
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        settings.seed = seed;
        WheelScreen screen(doubles.services, {"Tacos", "Ramen"}, QStringLiteral("wheel"), settings);
        // The winner in the lower half: slice 1 is centred straight down.
        if (screen.nextOutcome().sliceIndex != 1)
            continue;
        screen.resize(400, 504);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, test::kHangMs));
        auto* stage = screen.findChild<Wheel3dStage*>();
        ASSERT_TRUE(stage);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isReady(); }, test::kHangMs));
        stage->core().semanticsTap();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.winner().has_value(); }, test::kHangMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->core().isAtRest(); }, test::kHangMs));
        ASSERT_NEAR(std::abs(stage->core().motion().presentationAngle), std::numbers::pi, 0.2);

        // Every frame drawn from the press on: the whole wheel's turn.
        std::vector<double> turns;
        auto record = [&] {
            if (Wheel3dScene* scene = stage->core().scene()) {
                scene->scene()->updateMatrixWorld();
                const auto& m = scene->root().matrixWorld.m;
                turns.push_back(std::atan2(m[1], m[0]));
            }
        };
        record();
        stage->viewHost()->addFrameCallback([&](double) { record(); });
        const QPoint rim(stage->width() / 2 + stage->height() / 3, stage->height() / 2);
        QTest::mousePress(stage, Qt::LeftButton, Qt::NoModifier, rim);
        // Held while the press shows, then let go; the swing home ends at rest.
        ASSERT_TRUE(test::waitForPicture(*stage->viewHost()));
        QTest::mouseRelease(stage, Qt::LeftButton, Qt::NoModifier, rim);
        ASSERT_TRUE(
            test::waitForStill(*stage->viewHost(), [&] { return stage->core().isAtRest(); }));
        ASSERT_GT(turns.size(), 5u);
        double largest = 0;
        for (std::size_t i = 1; i < turns.size(); ++i)
            largest = std::max(
                largest, std::abs(std::remainder(turns[i] - turns[i - 1], 2 * std::numbers::pi)));
        EXPECT_LE(largest * 180 / std::numbers::pi, 30.0) << "over " << turns.size() << " frames";
        setReducedMotionOverride(std::nullopt);
        return;
    }
    FAIL() << "no seed draws the lower slice";
}
