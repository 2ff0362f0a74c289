#include "app/tactile/coin_launch_gesture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vaylo {
namespace {

using std::chrono::milliseconds;

constexpr GestureSize kArea{400, 300};

struct Step {
    double x, y;
    int ms;
};

// A gesture from (200, 150) through `steps`, each followed as the screen follows a move.
CoinLaunchGesture path(std::initializer_list<Step> steps,
                       std::vector<std::optional<CoinLauncherHold>>* holds = nullptr) {
    CoinLaunchGesture gesture({200, 150});
    for (const Step& s : steps) {
        gesture.addSample({s.x, s.y}, milliseconds(s.ms));
        const auto hold = gesture.followPull(kArea);
        if (holds)
            holds->push_back(hold);
    }
    return gesture;
}

TEST(CoinLaunchGesture, ADragDownPastTwelvePixelsHoldsTheLauncherBentAndAimed) {
    std::vector<std::optional<CoinLauncherHold>> holds;
    const CoinLaunchGesture gesture = path(
        {{200, 162, 20}, {220, 182, 40}, {240, 249, 60}, {240, 200, 80}, {200, 500, 100}}, &holds);
    ASSERT_EQ(holds.size(), 5u);
    EXPECT_FALSE(holds[0]) << "12 px down is not yet a pull-back";
    ASSERT_TRUE(holds[1]);
    EXPECT_NEAR(holds[1]->bend, 32 / 99.0, 1e-9);  // a third of the height bends fully
    EXPECT_NEAR(holds[1]->aim, 20 / 400.0 * 1.2, 1e-9);
    EXPECT_NEAR(holds[2]->bend, 1.0, 1e-9);
    EXPECT_NEAR(holds[3]->bend, 1.0, 1e-9) << "moving back up does not unbend";
    EXPECT_NEAR(holds[3]->aim, 40 / 400.0 * 1.2, 1e-9);
    EXPECT_NEAR(holds[4]->bend, 1.0, 1e-9) << "the bend stops at full";
    EXPECT_TRUE(gesture.pullingBack());

    // Once pulling back, it stays a pull-back though the pointer comes back above its start.
    std::vector<std::optional<CoinLauncherHold>> back;
    path({{200, 180, 20}, {200, 100, 40}}, &back);
    ASSERT_TRUE(back[1]);
    EXPECT_NEAR(back[1]->bend, 30 / 99.0, 1e-9);
}

TEST(CoinLaunchGesture, ReleasesLaunchWhatThePathAndTheBendGive) {
    const GestureStrength tap = GestureStrength::tap();
    struct Case {
        const char* what;
        CoinLaunchGesture gesture;
        GestureTier tier;
        double strength;  // negative: only above the tap's
        GesturePoint direction;
        double pull;
    };
    const Case cases[] = {
        {"a press and release in place", path({{205, 152, 80}}), tap.tier, tap.strength,
         tap.direction, 0.0},
        {"under 10 px of travel", path({{206, 143, 80}}), tap.tier, tap.strength, tap.direction,
         0.0},
        {"a swipe up", path({{200, 100, 30}, {200, 20, 60}}), GestureTier::hard, -1, {0, -1}, 0.0},
        // 49.5 px down bends half way: 0.72 of that, straight up, from the bend.
        {"a pull-back let go", path({{200, 199.5, 200}}), GestureTier::medium, 0.36, {0, -1}, 0.5},
        {"a full pull-back let go",
         path({{200, 260, 200}}),
         GestureTier::medium,
         0.72,
         {0, -1},
         1.0},
        // The release's upward flick leads and the bend adds to it.
        {"a pull-back ending in a flick up",
         path({{200, 260, 200}, {200, 150, 240}}),
         GestureTier::hard,
         1.0,
         {0, -1},
         1.0},
        // A release that ends going sideways is no flick: the bend alone launches, straight up.
        {"a pull-back ending sideways",
         path({{200, 260, 200}, {240, 262, 280}}),
         GestureTier::medium,
         0.72,
         {0, -1},
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoinLaunch launch = c.gesture.launch(kArea);
        EXPECT_EQ(launch.strength.tier, c.tier);
        if (c.strength >= 0)
            EXPECT_NEAR(launch.strength.strength, c.strength, 1e-9);
        else
            EXPECT_GT(launch.strength.strength, 0.74);
        EXPECT_NEAR(launch.strength.direction.x, c.direction.x, 1e-9);
        EXPECT_NEAR(launch.strength.direction.y, c.direction.y, 1e-9);
        EXPECT_DOUBLE_EQ(launch.pull, c.pull);
    }
}

TEST(CoinLaunchGesture, TossesFollowTheWholePathWithoutBending) {
    // In the playground the screen never follows the pull: a drag down tosses down.
    CoinLaunchGesture drag({200, 150});
    drag.addSample({260, 230}, milliseconds(60));
    const GestureStrength toss = drag.toss(kArea);
    EXPECT_EQ(toss.kind, GestureKind::flick);
    EXPECT_NEAR(toss.direction.x, 0.6, 1e-9);
    EXPECT_NEAR(toss.direction.y, 0.8, 1e-9);
    EXPECT_GT(toss.strength, GestureStrength::tap().strength);

    CoinLaunchGesture still({200, 150});
    still.addSample({203, 154}, milliseconds(60));
    EXPECT_EQ(still.toss(kArea), GestureStrength::tap());
}

}  // namespace
}  // namespace vaylo
