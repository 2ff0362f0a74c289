// One render of each dice room under Xvfb: the real stage with its GL view, a throw to the end,
// and a look at the pixels (the picture is kept for a person to look at too).
#include "app/game/dice_environment.h"
#include "app/widgets/dice3d/dice3d_stage.h"
#include "app/widgets/dice3d/dice3d_view.h"
#include "scene3d/view_host.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QScreen>
#include <QTest>

using namespace vaylo;

namespace {

struct Capture {
    bool done = false;
    std::optional<DiceRollOutcome> value;
    std::string error;
};

QCoro::Task<> captureRoll(QCoro::Task<DiceRollOutcome> task, std::shared_ptr<Capture> into) {
    try {
        into->value = co_await task;
    } catch (const std::exception& e) {
        into->error = e.what();
    }
    into->done = true;
}

class RoomRender : public ::testing::TestWithParam<std::string> {};

TEST_P(RoomRender, ThrowsAndShowsTheDiceInTheRoom) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    const DiceEnvironment* room = nullptr;
    for (const auto& r : diceEnvironments())
        if (r.id == GetParam())
            room = &r;
    ASSERT_TRUE(room);

    Dice3dController controller;
    auto settings = Dice3dStageSettings::forRollScreen();
    settings.controller = &controller;
    settings.spec = DiceSpec::mixed({DieKind::d6, DieKind::d20, DieKind::d8});
    settings.tableColor = room->baseColor;
    settings.backdropColor = room->deepColor;
    settings.accentColor = room->accentColor;
    settings.rimColor = 0xFF5D4037;
    settings.lookKey = room->id + ":classic:themed";
    settings.dieColors = {
        {DieKind::d6, 0xFFE53935}, {DieKind::d20, 0xFFE53935}, {DieKind::d8, 0xFFE53935}};
    bool ready = false;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    Dice3dStage::Options options;
    options.renderFallback = false;
    options.modelPath = [](DieKind kind) {
        return QStringLiteral(VAYLO_SOURCE_DIR "/") + QString::fromStdString(dieModelAsset(kind));
    };
    Dice3dStage stage(settings, options);
    stage.resize(480, 360);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 8000));
    ASSERT_TRUE(stage.view());
    EXPECT_EQ(stage.view()->dieObjectCount(), 3);

    auto result = std::make_shared<Capture>();
    captureRoll(
        controller.roll(
            settings.spec,
            GestureStrength{GestureKind::flick, GestureTier::medium, 0.6, 2.0, {0.1, -1.0}}),
        result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 15000));
    ASSERT_TRUE(result->value) << result->error;
    QTest::qWait(400);  // let the camera settle on the result

    const QImage shot = stage.screen()->grabWindow(stage.winId()).toImage();
    const QString dir = qEnvironmentVariable("DICE3D_DUMP_DIR", QDir::tempPath());
    shot.save(dir + "/dice3d_" + QString::fromStdString(room->id) + ".png");
    // The red dice are on screen, and the room is more than one colour.
    int red = 0;
    std::set<QRgb> tones;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++red;
            tones.insert(c.rgb() & 0xF0F0F0);
        }
    }
    EXPECT_GT(red, 60) << "dice not visible";
    EXPECT_GT(tones.size(), 20u);
    stage.dispose();
    stage.dispose();
}

INSTANTIATE_TEST_SUITE_P(Rooms, RoomRender,
                         ::testing::Values("table", "street_cash", "cyber_rolls"));

}  // namespace
