// Dazod Avuzod with the real dice stage at the default window size: the die area pulses while the
// player's round rolls, and the stage must keep its 3D view (and its readiness) through the pulse.
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/widgets/dice3d/dice3d_stage.h"
#include "app/widgets/pulse_glow.h"
#include "games_fixture.h"
#include "scene3d/view_host.h"

#include <QTest>

#include <gtest/gtest.h>

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

class RaceOnTheStage : public ::testing::Test, public test::GameFixture {
protected:
    // Real time for the stage, virtual time for the race's own waits.
    bool playUntil(const std::function<bool()>& done, int ms) {
        return QTest::qWaitFor(
            [&] {
                advance(16);
                return done();
            },
            ms);
    }
};

TEST_F(RaceOnTheStage, APlayerRoundRollsTheRealDieAt1280x720) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    ScopedDebugLogCapture log;
    LuckyLadderRaceScreen screen(services, {}, 21);
    screen.resize(1280, 720);
    screen.show();
    auto* stage = qobject_cast<Dice3dStage*>(screen.die().view());
    ASSERT_TRUE(stage);
    ASSERT_FALSE(stage->rendersFallback());
    ASSERT_TRUE(playUntil([&] { return screen.dieAvailable(); }, 20000));
    const RunGuard::Token view = stage->viewRun();
    const QSize dieSize = stage->size();
    auto* pulse = screen.findChild<PulseGlow*>();
    ASSERT_TRUE(pulse);

    std::vector<double> pictureScales;
    QObject::connect(pulse, &PulseGlow::scaleChanged, stage,
                     [&](double) { pictureScales.push_back(stage->pictureScale()); });
    screen.handleDieTap();
    EXPECT_TRUE(pulse->isPulsing());
    ASSERT_TRUE(playUntil(
        [&] { return screen.race().rolls(RaceActor::fate) >= 1 && !screen.race().rolling(); },
        60000))
        << screen.race().status();

    EXPECT_FALSE(log.contains("die roll attempt")) << log.lines().front();
    EXPECT_EQ(screen.race().rolls(RaceActor::player), 1);
    EXPECT_NE(screen.race().status(), LuckyLadderRaceScreen::kChargingText.toStdString());
    // The pulse scaled the die's picture, never its box: one 3D view throughout.
    EXPECT_FALSE(pictureScales.empty());
    EXPECT_EQ(stage->size(), dieSize);
    EXPECT_TRUE(view) << "the 3D view was rebuilt";
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(stage->pictureScale(), 1.0);
}

}  // namespace
}  // namespace vaylo
