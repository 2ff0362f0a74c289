// One render of each dice room under Xvfb: the real stage with its GL view, a throw to the end,
// and a look at the pixels (the picture is kept for a person to look at too).
#include "stage_support.h"
#include "tests/support/frames.h"
#include "tests/support/wait.h"

#include "app/game/dice_environment.h"
#include "app/widgets/dice3d/dice3d_stage.h"
#include "app/widgets/dice3d/dice3d_view.h"
#include "scene3d/view_host.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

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

// The real stage drawing in 3D, with the die models read from the source tree.
Dice3dStage::Options glStageOptions() {
    Dice3dStage::Options options;
    options.renderFallback = false;
    options.modelPath = [](DieKind kind) {
        return QStringLiteral(VAYLO_SOURCE_DIR "/") + QString::fromStdString(dieModelAsset(kind));
    };
    return options;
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
    Dice3dStage stage(settings, Scheduler::system(), glStageOptions());
    stage.resize(480, 360);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));
    ASSERT_TRUE(stage.view());
    EXPECT_EQ(stage.view()->dieObjectCount(), 3);

    auto result = std::make_shared<Capture>();
    captureRoll(
        controller.roll(
            settings.spec,
            GestureStrength{GestureKind::flick, GestureTier::medium, 0.6, 2.0, {0.1, -1.0}}),
        result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, test::kHangMs));
    ASSERT_TRUE(result->value) << result->error;
    // The camera settled on the result, and the picture on screen drawn since.
    ASSERT_TRUE(test::waitUntil([&] { return !stage.isStepping(); }));
    ASSERT_TRUE(test::waitForPicture(*stage.view()->host()));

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

namespace {

// The 3D view survives size changes under 4 px and brief larger ones; a change of 4 px that
// stays makes a new view, the owner hears "not ready" and then "ready" again; and the die models
// the set does not use load in the background.
TEST(StageView, SmallResizesKeepTheViewLargerOnesMakeANewOne) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    Dice3dController controller;
    auto settings = Dice3dStageSettings::forRollScreen();
    settings.controller = &controller;
    settings.spec = DiceSpec::multi(DieKind::d6, 2);
    std::vector<bool> reports;
    settings.onReadyChanged = [&](bool r) { reports.push_back(r); };
    Dice3dStage stage(settings, Scheduler::system(), glStageOptions());
    stage.resize(400, 300);
    EXPECT_FALSE(stage.view());  // made once shown
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty() && reports.back(); }, test::kHangMs));
    Dice3dView* first = stage.view();
    ASSERT_TRUE(first);

    // Prewarm: d8, d12 and d20 load without any die of theirs being shown.
    EXPECT_FALSE(first->isTemplateLoaded(DieKind::d20));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first->isTemplateLoaded(DieKind::d20); }, test::kHangMs));
    EXPECT_TRUE(first->isTemplateLoaded(DieKind::d8));
    EXPECT_TRUE(first->isTemplateLoaded(DieKind::d12));

    stage.resize(403, 297);
    EXPECT_FALSE(stage.isSettlingSize());
    ASSERT_TRUE(test::waitForLayout(stage));
    EXPECT_EQ(stage.view(), first);
    EXPECT_EQ(reports, std::vector<bool>{true});

    // A size the stage has again a moment later costs no new view: the view follows it.
    stage.resize(407, 297);
    EXPECT_EQ(stage.view(), first);
    EXPECT_EQ(stage.view()->size(), QSize(407, 297));
    EXPECT_TRUE(controller.isReady());
    EXPECT_TRUE(stage.isSettlingSize());
    stage.resize(401, 300);
    EXPECT_FALSE(stage.isSettlingSize()) << "back within 4 px: nothing left to settle";
    ASSERT_TRUE(test::waitForLayout(stage));
    EXPECT_EQ(stage.view(), first);
    EXPECT_EQ(reports, std::vector<bool>{true});

    // One that stays makes a new view once it has settled.
    stage.resize(407, 297);
    QElapsedTimer sinceResize;
    sinceResize.start();
    EXPECT_EQ(stage.view(), first);
    EXPECT_TRUE(stage.isSettlingSize());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.view() != first; }, test::kHangMs));
    // Not before it settled (a coarse timer may fire up to 5% early).
    EXPECT_GE(sinceResize.elapsed(), Dice3dStage::kViewSizeSettle.count() * 9 / 10);
    EXPECT_FALSE(controller.isReady());
    EXPECT_EQ(reports, std::vector<bool>{true});  // told on a later turn, not inside the rebuild
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 3; }, test::kHangMs));
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(controller.isReady());
    EXPECT_EQ(stage.view()->dieObjectCount(), 2);
    stage.dispose();
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Opening and closing the stage many times leaves no growing trail of GPU copies or memory.
TEST(StageLifetime, ThirtyOpensAndClosesDoNotGrow) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    const auto openOnce = [] {
        Dice3dController controller;
        auto settings = Dice3dStageSettings::forRollScreen();
        settings.controller = &controller;
        settings.spec = DiceSpec::multi(DieKind::d12, 4);
        settings.lookKey = "street_cash:classic:themed";
        bool ready = false;
        settings.onReadyChanged = [&](bool r) { ready = r; };
        auto stage = std::make_unique<Dice3dStage>(settings, Scheduler::system(), glStageOptions());
        stage->resize(320, 240);
        stage->show();
        const bool ok = QTest::qWaitFor([&] { return ready; }, test::kHangMs);
        // Close mid-roll: the plan is cancelled and the roll fails cleanly.
        auto pending = std::make_shared<Capture>();
        captureRoll(controller.roll(settings.spec), pending);
        // The roll under way on screen (or already over).
        if (ok) {
            const quint64 drawn = stage->view()->host()->framesDrawn();
            test::waitUntil(
                [&] { return pending->done || stage->view()->host()->framesDrawn() > drawn; });
        }
        stage.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok && pending->done;
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(openOnce());
    const long before = residentKb();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(openOnce()) << "open " << i;
    const long after = residentKb();
    RecordProperty("rss_growth_kb", static_cast<int>(after - before));
    // Allocator noise is fine; a leaked view (textures, buffers, a scene) per open is not.
    EXPECT_LT(after - before, 40 * 1024) << before << " kB -> " << after << " kB";
}

}  // namespace

namespace {

// A stage at rest steps nothing: with motion reduced the room is still and no frame is drawn;
// otherwise only the room's ambient frames come, at the room's pace of at most 20 a second, and
// none while hidden. A call through the controller wakes it.
TEST(StageFrames, AtRestOnlyTheRoomsAmbientMotionDraws) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        Dice3dController controller;
        auto settings = Dice3dStageSettings::forRollScreen();
        settings.controller = &controller;
        settings.reducedMotion = reduced;
        bool ready = false;
        settings.onReadyChanged = [&](bool r) { ready = r; };
        Dice3dStage stage(settings, Scheduler::system(), glStageOptions());
        stage.resize(320, 240);
        stage.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stage.isStepping(); }, test::kHangMs));
        scene3d::ViewHost* host = stage.view()->host();
        const auto resting = [&] { return !stage.isStepping(); };
        if (reduced) {
            ASSERT_TRUE(test::waitForStill(*host, resting));
            EXPECT_TRUE(test::staysStill(*host, resting)) << "a still room draws nothing";
        } else {
            // Drifting particles, a frame each time the fastest one in view has moved about a
            // pixel, never more than 20 a second: over however long a dozen frames take.
            const quint64 before = host->framesDrawn();
            QElapsedTimer span;
            span.start();
            ASSERT_TRUE(test::waitUntil([&] { return host->framesDrawn() >= before + 12; }));
            const qint64 ms = span.elapsed();
            const quint64 drawn = host->framesDrawn() - before;
            const auto wait = stage.view()->ambientFrameInterval();
            ASSERT_TRUE(wait);
            EXPECT_GE(wait->count(), 50);
            EXPECT_LE(drawn, quint64(ms / wait->count() + 2))
                << drawn << " frames in " << ms << " ms, " << wait->count() << " ms apart";
        }
        EXPECT_FALSE(stage.isStepping());

        // Hidden, the pacing stops once the frame it had asked for has come due.
        stage.hide();
        ASSERT_TRUE(test::waitForStill(*host, resting));
        EXPECT_FALSE(host->scheduledFrameInMs());
        EXPECT_TRUE(test::staysStill(*host, resting)) << "a hidden room draws nothing";
        stage.show();

        controller.beginPickup({0, 0});
        EXPECT_TRUE(stage.isStepping());
        controller.cancelPickup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stage.isStepping(); }, test::kHangMs));
        stage.dispose();
    }
}

// After a throw the camera eases up over the dice and stops; looking down on them none of the
// table room's drifting motion is in view, so the screen then draws nothing at all. (The throw
// is scripted so the dice, and with them the framing, land in the same place every run.)
TEST(StageFrames, AfterAThrowTheViewOverTheDiceDrawsNothing) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    Dice3dController controller;
    auto settings = Dice3dStageSettings::forRollScreen();
    settings.controller = &controller;
    settings.spec = DiceSpec::twoD6();
    bool ready = false;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    auto script = std::make_shared<test::PlannerScript>();
    script->answer = test::fallingTrajectory(2, 90, {});
    script->gate.set();
    auto options = glStageOptions();
    options.planner = test::scriptedPlanner(script);
    Dice3dStage stage(settings, Scheduler::system(), std::move(options));
    stage.resize(480, 360);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));
    ASSERT_TRUE(stage.view()->hasAmbientMotion());  // from the throwing angle the clouds drift by

    auto result = std::make_shared<Capture>();
    captureRoll(controller.roll(settings.spec), result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, test::kHangMs));
    ASSERT_TRUE(result->value) << result->error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage.isStepping(); }, test::kHangMs));
    const auto& c = stage.core().camera();
    const double elevation = std::atan2(
        double(c.position.y) - c.target.y,
        std::hypot(double(c.position.x) - c.target.x, double(c.position.z) - c.target.z));
    EXPECT_NEAR(elevation, diceRestCameraElevation(), 1e-3);

    EXPECT_FALSE(stage.view()->hasAmbientMotion());
    scene3d::ViewHost* host = stage.view()->host();
    // Settled dice at rest: no frame on its way, and none drawn as the loop runs on.
    const auto resting = [&] { return !stage.isStepping(); };
    ASSERT_TRUE(test::waitForStill(*host, resting));
    EXPECT_FALSE(host->scheduledFrameInMs());
    EXPECT_TRUE(test::staysStill(*host, resting));
    stage.dispose();
}

}  // namespace

namespace {

// The die box of a game screen (a single die seen from afar, the room's drift off): the room in
// view stands still, so neither before a throw, after it, nor after the next die is put in place
// is a frame drawn. With the drift on, the same view would draw the particles' motion.
TEST(StageFrames, ADieBoxBetweenThrowsDrawsNothing) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    Dice3dController controller;
    Dice3dStageSettings settings;
    settings.controller = &controller;
    settings.spec = DiceSpec::d6();
    settings.cameraDistanceScale = 2.4;
    settings.cameraTargetHeight = 1.05;
    settings.cameraElevationDegrees = 39.0;
    settings.lookKey = "classic";
    settings.roomDrift = false;
    bool ready = false;
    settings.onReadyChanged = [&](bool r) { ready = r; };
    Dice3dStage stage(settings, Scheduler::system(), glStageOptions());
    stage.resize(560, 260);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));
    // Comes to rest with no frame on its way, and draws none as the loop runs on.
    const auto rests = [&] {
        const auto resting = [&] { return !stage.isStepping(); };
        const scene3d::ViewHost& host = *stage.view()->host();
        return test::waitForStill(host, resting) && test::staysStill(host, resting);
    };
    EXPECT_TRUE(rests()) << "before the first throw";

    auto result = std::make_shared<Capture>();
    captureRoll(controller.roll(settings.spec), result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, test::kHangMs));
    ASSERT_TRUE(result->value) << result->error;
    EXPECT_TRUE(rests()) << "after a throw";
    controller.show(DiceSpec::d20());
    EXPECT_TRUE(rests()) << "with the next die in place";

    settings.roomDrift = true;
    stage.setSettings(settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage.isStepping(); }, test::kHangMs));
    EXPECT_TRUE(stage.view()->ambientFrameInterval()) << "the drift is in view";
    stage.dispose();
}

// The real stage in the 1280x720 window's size, its overlays' edges told, after a throw of each
// set: every resting d8-d20's top numeral is drawn at least 14 px tall (the pictures are kept for
// a person to look at).
TEST(StageNumerals, RestingNumeralsReadInTheRunnersWindow) {
    ASSERT_TRUE(scene3d::ViewHost::glAvailable());
    using K = DieKind;
    const std::vector<std::pair<std::string, DiceSpec>> sets = {
        {"1d20", DiceSpec::d20()},
        {"3d20", DiceSpec::multi(K::d20, 3)},
        {"6d20", DiceSpec::multi(K::d20, 6)},
        {"mixed", DiceSpec::mixed({K::d6, K::d8, K::d12, K::d20, K::d6, K::d20})},
    };
    for (const auto& [name, spec] : sets) {
        SCOPED_TRACE(name);
        Dice3dController controller;
        auto settings = Dice3dStageSettings::forRollScreen();
        settings.controller = &controller;
        settings.spec = spec;
        settings.dieColors = {
            {K::d6, 0xFFE53935}, {K::d8, 0xFF1565C0}, {K::d12, 0xFF2E7D32}, {K::d20, 0xFF1565C0}};
        bool ready = false;
        settings.onReadyChanged = [&](bool r) { ready = r; };
        Dice3dStage stage(settings, Scheduler::system(), glStageOptions());
        stage.resize(846, 614);
        stage.setOverlayInsets(QMargins(0, 50, 76, 36));
        stage.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, test::kHangMs));
        auto result = std::make_shared<Capture>();
        captureRoll(
            controller.roll(
                spec,
                GestureStrength{GestureKind::flick, GestureTier::medium, 0.6, 2.0, {0.2, -1.0}}),
            result);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, test::kHangMs));
        ASSERT_TRUE(result->value) << result->error;
        // The camera tilted to rest over the dice, and the picture on screen drawn since.
        ASSERT_TRUE(test::waitUntil([&] { return !stage.isStepping(); }));
        ASSERT_TRUE(test::waitForPicture(*stage.view()->host()));
        const QImage shot = stage.screen()->grabWindow(stage.winId()).toImage();
        const QString dir = qEnvironmentVariable("DICE3D_DUMP_DIR", QDir::tempPath());
        shot.save(dir + "/dice3d_numerals_" + QString::fromStdString(name) + ".png");
        const Dice3dStageCore& core = stage.core();
        for (int i = 0; i < spec.dieCount(); ++i) {
            if (spec.dice()[static_cast<std::size_t>(i)] == K::d6)
                continue;
            const auto drawn = test::numeralOnScreen(core, i);
            std::cout << name << " die " << i << ": top numeral " << drawn.pixels << " px\n";
            EXPECT_GE(drawn.pixels, 14.0) << "die " << i;
        }
        stage.dispose();
    }
}

}  // namespace
