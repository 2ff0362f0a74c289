// The dice stage widget in its flat view: its accessibility and the timer that drives its core.
#include "stage_support.h"
#include "tests/support/wait.h"

#include "app/widgets/dice3d/dice3d_stage.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

using namespace vaylo;
using namespace vaylo::test;

namespace {

// The stage is one button for assistive technology: "Dice roller", valued by the last total,
// whose press throws the current set.
TEST(Dice3dStageWidget, AccessiblePressThrowsTheCurrentSet) {
    Dice3dController controller;
    Dice3dStageSettings settings;
    settings.controller = &controller;
    settings.spec = DiceSpec::twoD6();
    bool ready = false;
    int results = 0;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    settings.onResult = [&](const DiceRollOutcome&) { ++results; };
    Dice3dStage::Options options;
    options.renderFallback = true;
    Dice3dStage stage(settings, Scheduler::system(), options);
    stage.resize(200, 200);
    stage.show();

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&stage);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), "Dice roller");
    EXPECT_EQ(node->text(QAccessible::Value), "Ready to roll");
    ASSERT_TRUE(node->actionInterface());
    EXPECT_TRUE(
        node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(controller.entropy().counter(), 0);  // not ready yet: nothing happens
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));

    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(controller.isRolling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return results == 1; }, test::kHangMs));
    ASSERT_TRUE(controller.lastOutcome());
    EXPECT_EQ(node->text(QAccessible::Value), QString::number(controller.lastOutcome()->total()));
}

// The stage widget drives its core from its own timer: a hidden stage still finishes a roll.
TEST(Dice3dStageWidget, HiddenStageStillFinishesItsRoll) {
    Dice3dController controller;
    Dice3dStageSettings settings;
    settings.controller = &controller;
    bool ready = false;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    Dice3dStage::Options options;
    options.renderFallback = true;
    Dice3dStage stage(settings, Scheduler::system(), options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));
    EXPECT_EQ(stage.accessibleValue(), "Ready to roll");
    auto result = capture(controller.roll(DiceSpec::twoD6()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, test::kHangMs));
    ASSERT_TRUE(result->value) << result->error;
    EXPECT_EQ(stage.accessibleValue(), QString::number(result->value->total()));

    EXPECT_EQ(Dice3dStage::flatLabel(DiceSpec::d20()), "D20");
    EXPECT_EQ(Dice3dStage::flatLabel(DiceSpec::fromCounts({{DieKind::d6, 2}, {DieKind::d20, 1}})),
              "2D6 + 1D20");
}

}  // namespace
