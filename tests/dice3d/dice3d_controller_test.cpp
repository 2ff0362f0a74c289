// The owner's handle on the dice stage, without a stage behind it.
#include "stage_support.h"

#include "app/widgets/dice3d/dice3d_controller.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>

using namespace vaylo;
using namespace vaylo::test;

namespace {

TEST(Dice3dController, WithoutAStageForwardsNothingAndRollFails) {
    Dice3dController controller;
    int notified = 0;
    controller.addListener([&] { ++notified; });
    controller.show(DiceSpec::twoD6());
    controller.resetView();
    controller.beginPickup({0.5, 0.5});
    controller.releasePickupForRoll();
    controller.cancelPickup();
    EXPECT_FALSE(controller.isReady());
    EXPECT_EQ(controller.phase(), DicePhase::idle);

    auto result = capture(controller.roll(DiceSpec::d6()));
    ASSERT_TRUE(result->done);
    EXPECT_EQ(result->error, "3D dice are not mounted");
    EXPECT_EQ(controller.entropy().counter(), 0);  // nothing drawn

    // Detaching a stage that is not attached changes nothing and tells nobody.
    auto script = std::make_shared<PlannerScript>();
    Dice3dStageCore::Options options;
    options.planner = scriptedPlanner(script);
    VirtualClock clock;
    Dice3dStageCore stranger(Dice3dStageSettings{}, clock, std::move(options));
    controller.detach(&stranger);
    EXPECT_EQ(notified, 0);

    controller.dispose();
    controller.dispose();
    auto afterDispose = capture(controller.roll(DiceSpec::d6()));
    EXPECT_EQ(afterDispose->error, "3D dice are not mounted");
}

}  // namespace
