// The whole stage widget with its renderer, under Xvfb: the 2D stand-in shows faintly until both
// actors are in the room, then the room alone; a foe without a model brings the stand-in back
// over the room at full opacity. VAYLO_QUEST_STAGE_DUMP=<prefix> saves the pictures.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "app/widgets/quest3d/quest_roll3d_stage.h"
#include "scene3d/view_host.h"
#include "tests/quest/quest_test_assets.h"
#include "tests/support/frames.h"
#include "tests/support/wait.h"

using namespace vaylo;

namespace {

// What the display shows of the stage (a widget grab would redraw the 3D pass without the
// overlays painted over it).
QImage onScreen(QWidget& widget) {
    return widget.screen()->grabWindow(widget.winId()).toImage();
}

void dump(const QImage& image, const char* name) {
    if (qEnvironmentVariableIsSet("VAYLO_QUEST_STAGE_DUMP"))
        image.save(qEnvironmentVariable("VAYLO_QUEST_STAGE_DUMP") + name + ".png");
}

// Pixels whose colour leans to the accent of the badge (strong blue over red and green).
int bluish(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 40;
        }
    return n;
}

QuestRoll3dStage::Options packagedModelsOnly() {
    QuestRoll3dStage::Options options;
    options.renderFallback = false;
    options.overrideFolders = QStringList{};
    options.packaged = test::questSourceAsset;
    return options;
}

const QuestRoll3dActor kHero{"lantern_warden", "Warden", "W", QColor(0xFF, 0xD7, 0x40)};
const QuestRoll3dActor kImp{"key_imp_v2", "Imp", "I", QColor(0xFF, 0x52, 0x52)};

// Shows the stage with the hero attacking the imp; true once its scene is ready.
bool showHeroAndImp(QuestRoll3dStage& stage) {
    stage.setInputs({kHero, kImp, "hero_attack", 1});
    stage.resize(480, 240);
    stage.show();
    return QTest::qWaitForWindowExposed(&stage, test::kHangMs) &&
           QTest::qWaitFor([&] { return stage.stageScene().sceneReady(); }, test::kHangMs);
}

}  // namespace

TEST(QuestRoll3dStageGl, RoomWithActorsAndTheStandInWhenAFoeIsMissing) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no GL on this display";
    QuestRoll3dStage stage(packagedModelsOnly());
    ASSERT_TRUE(showHeroAndImp(stage));
    ASSERT_TRUE(stage.viewHost());
    ASSERT_TRUE(test::waitForPicture(*stage.viewHost()));  // the room with its actors
    const QImage room = onScreen(stage);
    dump(room, "room");
    EXPECT_EQ(stage.fallbackOpacity(), 0.0);

    // A foe whose model is missing: the stand-in with its blue badge covers the room.
    const QuestRoll3dActor ghost{"nobody", "Ghost", "G", QColor(0x20, 0x60, 0xFF)};
    stage.setInputs({kHero, ghost, "villain_attack", 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().actorsMissing(); }, test::kHangMs));
    // The stand-in eased in to full opacity, and drawn so.
    ASSERT_TRUE(test::waitUntil([&] { return stage.fallbackOpacity() == 1.0; }));
    ASSERT_TRUE(test::waitForPicture(*stage.viewHost()));
    const QImage missing = onScreen(stage);
    dump(missing, "missing");
    EXPECT_EQ(stage.fallbackOpacity(), 1.0);
    EXPECT_GT(bluish(missing), bluish(room) + 200);
}

// Between moments the room rests: the sway and the clips die away and no frame is drawn.
TEST(QuestRoll3dStageGl, TheRoomAtRestBetweenMomentsDrawsNothing) {
    if (!scene3d::ViewHost::glAvailable())
        GTEST_SKIP() << "no GL on this display";
    QuestRoll3dStage stage(packagedModelsOnly());
    ASSERT_TRUE(showHeroAndImp(stage));
    const scene3d::ViewHost* host = stage.viewHost();
    ASSERT_TRUE(host);
    const quint64 playing = host->framesDrawn();
    const auto always = [] { return true; };
    // The moment plays, ends and the room eases to rest: then no frame is on its way.
    ASSERT_TRUE(test::waitForStill(*host, always));
    EXPECT_GT(host->framesDrawn(), playing + 5) << "the moment plays";
    const QImage before = onScreen(stage);
    EXPECT_TRUE(test::staysStill(*host, always));
    EXPECT_EQ(onScreen(stage), before);

    // The next moment plays again.
    const quint64 rested = host->framesDrawn();
    stage.setInputs({kHero, kImp, "villain_hit", 2});
    EXPECT_TRUE(test::waitUntil([&] { return host->framesDrawn() > rested + 5; }));
}

TEST(QuestRoll3dStageGl, TheFlatStageDrawsBothPicturesAndTheArc) {
    QuestRoll3dStage::Options options;
    options.renderFallback = true;
    options.packaged = test::questSourceAsset;
    QuestRoll3dStage stage(options);
    const QuestRoll3dActor hero{"map_seeker", "Seeker", "S", QColor(0x00, 0xC8, 0x53)};
    const QuestRoll3dActor imp{"key_imp_v2", "Imp", "I", QColor(0xFF, 0x52, 0x52)};
    stage.setInputs({hero, imp, "villain_attack", 1});
    stage.resize(480, 190);
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage, test::kHangMs));
    // Both pictures loaded and the figures' entrance over.
    ASSERT_TRUE(test::waitUntil([&] {
        const QuestFallbackStage& fallback = stage.fallbackStage();
        return !fallback.shownPicture(true).isNull() && !fallback.shownPicture(false).isNull() &&
               !fallback.isAnimating();
    }));
    const QImage flat = stage.grab().toImage();
    dump(flat, "flat");
    // Both figures: opaque, non-background pixels in the upper left and upper right quarters.
    auto figure = [&](int from, int to) {
        int n = 0;
        for (int y = 0; y < 110; ++y)
            for (int x = from; x < to; ++x)
                n += qGray(flat.pixel(x, y)) > 90;
        return n;
    };
    EXPECT_GT(figure(60, 180), 300);
    EXPECT_GT(figure(300, 420), 300);
}
