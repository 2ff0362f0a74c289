/*
 * Tests the dice setup builder in two layers: DiceSetupModel on its own, checking its starting
 * selection, the per-kind and total limits, the preset chips and the action labels; and
 * DiceSetupScreen pushed onto a test navigator and driven through its named child widgets. The
 * screen fixture builds each screen with a roller factory that records every DiceRollRequest and
 * returns a blank widget. It also watches the pushed route through a coroutine, so a test can read
 * what the screen handed back when it closed. Widgets are looked up by object name among visible
 * children, so the same lookups work in the narrow and the wide layout.
 */
#include "app/screens/dice/dice_setup_model.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/juice_button.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

// Finds a preset by label in the model's static list; the throw is the only exit without a match,
// so a misspelled label fails the test instead of returning a reference to nothing.
const DicePreset& preset(const std::string& label) {
    for (const DicePreset& p : DiceSetupModel::presets())
        if (p.label == label)
            return p;
    throw std::logic_error("no preset " + label);
}

// Returns the labels of every preset the model reports as selected, in the presets list's order;
// an empty result means the current counts match no preset.
std::vector<std::string> selectedChips(const DiceSetupModel& model) {
    std::vector<std::string> out;
    for (const DicePreset& p : DiceSetupModel::presets())
        if (model.isPresetSelected(p))
            out.push_back(p.label);
    return out;
}

// With no spec, finish or environment the model starts from the hub default: two d6 (the "2d6"
// chip), classic white, the "table" room. A given mixed set is taken as is, matches no chip, and
// actionLabel(true) turns the verb THROW into USE.
TEST(DiceSetupModel, StartsFromTheHubOrFromAGivenSet) {
    DiceSetupModel hub(std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(hub.count(DieKind::d6), 2);
    EXPECT_EQ(selectedChips(hub), std::vector<std::string>{"2d6"});
    EXPECT_EQ(hub.totalText(), "2 / 6 DICE");
    EXPECT_EQ(hub.finish(), DiceFinish::classicWhite);
    EXPECT_EQ(hub.environment().id, "table");
    EXPECT_EQ(hub.actionLabel(false), "THROW 2d6");

    const DiceEnvironment& cyber = diceEnvironmentById("cyber_rolls");
    DiceSetupModel back(DiceSpec::mixed({DieKind::d8, DieKind::d20}), DiceFinish::themed, &cyber);
    EXPECT_EQ(back.count(DieKind::d6), 0);
    EXPECT_EQ(back.count(DieKind::d8), 1);
    EXPECT_EQ(back.count(DieKind::d20), 1);
    // One d8 plus one d20 also gives "2 / 6 DICE": the total counts dice of every kind, not kinds.
    EXPECT_EQ(back.totalText(), "2 / 6 DICE");
    EXPECT_TRUE(selectedChips(back).empty());
    EXPECT_EQ(back.actionLabel(true), "USE 1d8 + 1d20");
    // Compared by address: the model hands back the same environment object it was given.
    EXPECT_EQ(&back.environment(), &cyber);
    EXPECT_EQ(back.selection().spec, DiceSpec::mixed({DieKind::d8, DieKind::d20}));
}

// With one die left nothing can be removed. With five d6 another d6 is refused while a d8 is still
// allowed, so the limit for one kind is below the total of six. At six dice every add button is
// off.
TEST(DiceSetupModel, LimitsOfKindsAndTotal) {
    DiceSetupModel m(std::nullopt, std::nullopt, nullptr);
    m.selectPreset(preset("1d6"));
    for (DieKind kind : kDieKinds)
        EXPECT_FALSE(m.canRemove(kind)) << dieName(kind);
    // Removing below one die is ignored rather than reported, and the total stays at 1.
    EXPECT_EQ(m.changeCount(DieKind::d6, -1), DiceSetupModel::ChangeResult::ignored);
    EXPECT_EQ(m.total(), 1);

    m.selectPreset(preset("5d6"));
    EXPECT_FALSE(m.canAdd(DieKind::d6));
    EXPECT_TRUE(m.canAdd(DieKind::d8));
    EXPECT_EQ(m.changeCount(DieKind::d6, +1), DiceSetupModel::ChangeResult::ignored);
    // The d20 takes the set to six and away from every preset, so no chip stays selected and the
    // label lists both kinds.
    EXPECT_EQ(m.changeCount(DieKind::d20, +1), DiceSetupModel::ChangeResult::changed);
    EXPECT_EQ(m.totalText(), "6 / 6 DICE");
    EXPECT_EQ(m.actionLabel(false), "THROW 5d6 + 1d20");
    EXPECT_TRUE(selectedChips(m).empty());
    for (DieKind kind : kDieKinds)
        EXPECT_FALSE(m.canAdd(kind)) << dieName(kind);
    // A press that arrives before the redraw: the message, and nothing changes.
    EXPECT_EQ(m.changeCount(DieKind::d8, +1), DiceSetupModel::ChangeResult::tooManyDice);
    EXPECT_EQ(m.count(DieKind::d8), 0);
    // Removing a kind whose count is already zero is ignored as well.
    EXPECT_EQ(m.changeCount(DieKind::d12, -1), DiceSetupModel::ChangeResult::ignored);

    // Choosing a preset replaces all counts, so the six-dice set becomes exactly one of each kind
    // the preset lists.
    m.selectPreset(preset("Street mix"));
    EXPECT_EQ(selectedChips(m), std::vector<std::string>{"Street mix"});
    EXPECT_EQ(m.actionLabel(false), "THROW 1d6 + 1d8 + 1d20");
    EXPECT_EQ(m.spec(), DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d20}));
}

// Each test opens screens through open(); the destructor pops every route and waits for the last
// watcher, so no coroutine outlives the fixture.
class DiceSetupScreenTest : public ::testing::Test, public test::TestAppServices {
protected:
    // Close every route and let the waiting coroutines finish before the fixture goes.
    ~DiceSetupScreenTest() override {
        EXPECT_TRUE(nav.popAll());
        EXPECT_TRUE(test::waitUntil([&] { return !watcher || watcher->isReady(); }));
    }

    // Sizes the window and navigator before the push, so the screen's first layout already sees
    // the width that picks narrow or wide; closed and result are cleared so a second open in one
    // test reads only its own route. Depth 2 is the root plus this screen.
    DiceSetupScreen* open(DiceSetupScreen::Options options, int width = 800) {
        nav.window->resize(width, 700);
        nav.navigator->setGeometry(0, 0, width, 700);
        auto* screen = new DiceSetupScreen(
            services,
            [this](const DiceRollRequest& request) -> QWidget* {
                requests.push_back(request);
                return new QWidget();
            },
            options);
        closed = false;
        result = QVariant();
        watcher = watch(nav.navigator->push(screen));
        EXPECT_TRUE(nav.waitForDepth(2));
        return screen;
    }

    // Returns the first child with this name that is visible relative to the screen, so hidden
    // children sharing the name are skipped; nullptr when none is visible.
    template <typename T = QAbstractButton>
    T* find(DiceSetupScreen* screen, const QString& name) {
        for (T* w : screen->findChildren<T*>(name))
            if (w->isVisibleTo(screen))
                return w;
        return nullptr;
    }

    test::NavigatorWindow nav;
    std::vector<DiceRollRequest> requests;
    // Awaits the route's QVariant result, stores it, then sets closed; tests poll closed to know
    // the route has really finished.
    QCoro::Task<> watch(QCoro::Task<QVariant> route) {
        result = co_await route;
        closed = true;
    }

    bool closed = false;
    QVariant result;
    // An optional, so the destructor can tell whether any screen was opened before it waits on the
    // watcher.
    std::optional<QCoro::Task<>> watcher;
};

// 839 px is one pixel under the wide breakpoint, so the narrow layout shows, with the games panel
// under the builder.
TEST_F(DiceSetupScreenTest, ButtonsFollowTheLimitsAndTheLayoutSwitchesAt840) {
    DiceSetupScreen* screen = open({}, 839);
    EXPECT_FALSE(screen->isWide());
    ASSERT_TRUE(find(screen, "dice_game_craps"));  // the games panel under the builder
    auto* action = find<JuiceButton>(screen, "dice_setup_action");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->label(), "THROW 2d6");
    EXPECT_TRUE(find(screen, "dice_preset_2d6")->isChecked());

    find(screen, "dice_preset_5d6")->click();
    EXPECT_FALSE(find(screen, "dice_add_d6")->isEnabled());
    EXPECT_TRUE(find(screen, "dice_add_d20")->isEnabled());
    find(screen, "dice_add_d20")->click();
    EXPECT_EQ(find<QLabel>(screen, "dice_total")->text(), "6 / 6 DICE");
    EXPECT_EQ(find<QLabel>(screen, "dice_count_d20")->text(), "1");
    // Adding the d20 moved the counts off 5d6, so the chip unchecks, and at six dice all four add
    // buttons disable.
    EXPECT_FALSE(find(screen, "dice_preset_5d6")->isChecked());
    for (const char* kind : {"d6", "d8", "d12", "d20"})
        EXPECT_FALSE(find(screen, QStringLiteral("dice_add_") + kind)->isEnabled()) << kind;
    EXPECT_EQ(find<JuiceButton>(screen, "dice_setup_action")->label(), "THROW 5d6 + 1d20");

    // A late second press past six dice.
    screen->changeCount(DieKind::d8, +1);
    // The model's tooManyDice result reaches the user as this snack bar message, and the total
    // stays 6.
    EXPECT_EQ(nav.navigator->snackBars()->currentMessage(),
              "Custom sets can contain up to 6 dice.");
    EXPECT_EQ(screen->model().total(), 6);

    // The switch to the wide layout happens after the resize rather than within it, hence the
    // wait; counts and label carry over.
    nav.window->resize(840, 700);
    nav.navigator->setGeometry(0, 0, 840, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isWide(); }, test::kHangMs));
    EXPECT_EQ(find<JuiceButton>(screen, "dice_setup_action")->label(), "THROW 5d6 + 1d20");
    EXPECT_EQ(find<QLabel>(screen, "dice_count_d6")->text(), "5");
}

// A custom throw carries the chosen room, finish and spec. After popping back the builder is
// unchanged, and each game sends its own room, no spec and classic white.
TEST_F(DiceSetupScreenTest, ThrowAndGamesOpenTheRoller) {
    DiceSetupScreen* screen = open({}, 900);
    find(screen, "dice_room_cyber_rolls")->click();
    find(screen, "dice_finish_themed")->click();
    find(screen, "dice_preset_Street mix")->click();
    find<JuiceButton>(screen, "dice_setup_action")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }, test::kHangMs));
    EXPECT_EQ(requests[0].mode, DiceGameMode::custom);
    EXPECT_EQ(requests[0].spec, DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d20}));
    EXPECT_EQ(requests[0].environment->id, "cyber_rolls");
    EXPECT_EQ(requests[0].finish, DiceFinish::themed);
    ASSERT_TRUE(nav.waitForDepth(3));
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(2));
    // The builder is as it was; the games ignore its room and finish.
    EXPECT_EQ(screen->model().environment().id, "cyber_rolls");
    find(screen, "dice_game_craps")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, test::kHangMs));
    nav.navigator->pop();
    find(screen, "dice_game_cee_lo")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 3; }, test::kHangMs));
    EXPECT_EQ(requests[1].mode, DiceGameMode::craps);
    EXPECT_EQ(requests[1].environment->id, "table");
    EXPECT_EQ(requests[2].mode, DiceGameMode::ceeLo);
    EXPECT_EQ(requests[2].environment->id, "street_cash");
    // Game requests leave spec empty, unlike the custom request, which always lists its dice.
    for (int i : {1, 2}) {
        EXPECT_FALSE(requests[i].spec);
        EXPECT_EQ(requests[i].finish, DiceFinish::classicWhite);
    }
}

// Opened by a click on the hub, the next Enter throws: the screen hands its focus to THROW in
// both layouts.
TEST_F(DiceSetupScreenTest, EnterAfterOpeningThrowsInBothLayouts) {
    // Each width opens a fresh screen; after the throw the loop pops until pop() reports nothing
    // more, so the next open starts again from the root at depth 1.
    for (int width : {400, 900}) {
        open({}, width);
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const QWidget* focused = QApplication::focusWidget();
                return focused && focused->objectName() == "dice_setup_action";
            },
            test::kHangMs))
            << width;
        const std::size_t before = requests.size();
        // Return goes to whatever holds focus, which the wait above proved is the THROW button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == before + 1; }, test::kHangMs))
            << width;
        EXPECT_EQ(requests.back().mode, DiceGameMode::custom);
        while (nav.navigator->pop()) {
        }
        ASSERT_TRUE(nav.waitForDepth(1));
    }
}

// In return mode the spec and finish come from the options, the games panel is absent and the
// action reads USE. USE closes the route with an optional DiceSetupSelection and sends no roller
// request; Back closes it with an empty optional.
TEST_F(DiceSetupScreenTest, ReturnModeHandsBackTheSelectionOrNothing) {
    DiceSetupScreen::Options options;
    options.initialSpec = DiceSpec::mixed({DieKind::d8, DieKind::d20});
    options.initialFinish = DiceFinish::themed;
    options.returnSelection = true;
    DiceSetupScreen* screen = open(options, 1000);
    EXPECT_FALSE(find(screen, "dice_game_craps"));
    EXPECT_EQ(find<JuiceButton>(screen, "dice_setup_action")->label(), "USE 1d8 + 1d20");
    find(screen, "dice_add_d8")->click();
    find<JuiceButton>(screen, "dice_setup_action")->click();
    ASSERT_TRUE(nav.waitForDepth(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, test::kHangMs));
    const auto selection = result.value<std::optional<DiceSetupSelection>>();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->spec, DiceSpec::mixed({DieKind::d8, DieKind::d8, DieKind::d20}));
    EXPECT_EQ(selection->finish, DiceFinish::themed);
    // No environment was given in the options, so the room falls back to "table".
    EXPECT_EQ(selection->environment->id, "table");
    EXPECT_TRUE(requests.empty());

    // A second route at 700 px; open() cleared closed and result, so the checks below read only
    // this route.
    DiceSetupScreen* again = open(options, 700);
    find(again, "dice_setup_back")->click();
    ASSERT_TRUE(nav.waitForDepth(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, test::kHangMs));
    EXPECT_FALSE(result.value<std::optional<DiceSetupSelection>>());
}

}  // namespace
}  // namespace vaylo
