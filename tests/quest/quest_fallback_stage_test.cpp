// The 2D stage: what each side does for a moment, where the parts sit, and what gets painted
// (preview picture or emoji badge, one side or both, the strike arc).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include "app/widgets/quest3d/quest_fallback_stage.h"
#include "tests/quest/quest_test_assets.h"
#include "toolkit/ui/ticker.h"

using namespace vaylo;
using namespace std::chrono_literals;

namespace {

// Seeker and Imp have packaged preview pictures. "nobody" has none and is drawn as a blue badge.
const QuestRoll3dActor kFlatSeeker{"map_seeker", "Seeker", "S", QColor(0x00, 0xC8, 0x53)};
const QuestRoll3dActor kFlatImp{"key_imp_v2", "Imp", "I", QColor(0xFF, 0x52, 0x52)};
const QuestRoll3dActor kFlatPictureless{"nobody", "Nobody", "N", QColor(0x20, 0x60, 0xFF)};

}  // namespace

// Per moment and side, the expected flags and duration. The acting side of an attack, spell or
// miss gets attacking and 520 ms, and the other side stays still for 380 ms. A hit or defeat marks
// only the named side. Victory only moves the victor. Talk and unknown moments like "dance" set
// nothing.
TEST(QuestFallbackDecisions, MomentsMoveTheRightSide) {
    struct Row {
        const char* moment;
        bool isHero;
        bool attacking, hit, defeated, victorious;
        int ms;
    };
    const Row rows[] = {
        {"hero_attack", true, true, false, false, false, 520},
        {"hero_spell", true, true, false, false, false, 520},
        {"hero_miss", true, true, false, false, false, 520},
        {"hero_attack", false, false, false, false, false, 380},
        {"villain_attack", false, true, false, false, false, 520},
        {"villain_miss", false, true, false, false, false, 520},
        {"villain_attack", true, false, false, false, false, 380},
        {"hero_hit", true, false, true, false, false, 380},
        {"villain_hit", true, false, false, false, false, 380},
        {"villain_hit", false, false, true, false, false, 380},
        {"hero_defeat", true, false, false, true, false, 380},
        {"villain_defeat", false, false, false, true, false, 380},
        {"hero_victory", true, false, false, false, true, 380},
        {"hero_victory", false, false, false, false, false, 380},
        {"hero_talk", true, false, false, false, false, 380},
        {"dance", true, false, false, false, false, 380},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.moment) + (r.isHero ? " hero" : " villain"));
        const QuestFallbackMotion m = questFallbackMotion(r.moment, r.isHero);
        EXPECT_EQ(m.attacking, r.attacking);
        EXPECT_EQ(m.hit, r.hit);
        EXPECT_EQ(m.defeated, r.defeated);
        EXPECT_EQ(m.victorious, r.victorious);
        EXPECT_EQ(m.durationMs, r.ms);
    }
}

TEST(QuestFallbackDecisions, PosesLungeShakeHopAndSink) {
    const QuestFallbackMotion attack = questFallbackMotion("hero_attack", true);
    // Halfway through the hero's attack the figure is 22 px toward the foe and 8% larger; at t = 1
    // it is back at 0.
    QuestFallbackPose p = questFallbackPose(attack, true, 0.5);
    EXPECT_NEAR(p.dx, 22, 1e-9);  // toward the foe at the height of the leap
    EXPECT_NEAR(p.scale, 1.08, 1e-9);
    EXPECT_NEAR(questFallbackPose(attack, true, 1.0).dx, 0, 1e-9);
    // The villain lunges the other way, to -22.
    EXPECT_NEAR(questFallbackPose(questFallbackMotion("villain_attack", false), false, 0.5).dx, -22,
                1e-9);

    const QuestFallbackMotion hit = questFallbackMotion("villain_hit", false);
    // The shake decays with (1 - t): at t = 0.1 it is 8 · 1 · 0.9 = 7.2 px.
    EXPECT_NEAR(questFallbackPose(hit, false, 0.1).dx, 8 * 1.0 * 0.9, 1e-9);  // sin(pi/2) (1 - t)
    EXPECT_NEAR(questFallbackPose(hit, false, 1.0).dx, 0, 1e-9);              // settled

    // A victory hop rises 12 px (negative dy) and grows to 1.1 at its midpoint.
    p = questFallbackPose(questFallbackMotion("hero_victory", true), true, 0.5);
    EXPECT_NEAR(p.dy, -12, 1e-9);
    EXPECT_NEAR(p.scale, 1.1, 1e-9);

    // A finished defeat has sunk 18 px and faded to 0.45 opacity, without changing scale.
    p = questFallbackPose(questFallbackMotion("hero_defeat", true), true, 1.0);
    EXPECT_NEAR(p.opacity, 0.45, 1e-9);
    EXPECT_NEAR(p.dy, 18, 1e-9);
    EXPECT_EQ(p.scale, 1.0);

    // A moment without motion leaves the pose untouched.
    p = questFallbackPose(questFallbackMotion("idle", true), true, 0.7);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.dy, 0);
    EXPECT_EQ(p.opacity, 1.0);
}

TEST(QuestFallbackDecisions, StrikeArcsAndLayout) {
    // Idle and hit moments draw no strike arc.
    EXPECT_FALSE(questStrikeFor("idle", 0.5));
    EXPECT_FALSE(questStrikeFor("hero_hit", 0.5));
    auto spell = questStrikeFor("hero_spell", 0.3);
    ASSERT_TRUE(spell);
    EXPECT_TRUE(spell->isHero && spell->isSpell && !spell->isMiss);
    auto miss = questStrikeFor("villain_miss", 0.3);
    ASSERT_TRUE(miss);
    EXPECT_TRUE(!miss->isHero && !miss->isSpell && miss->isMiss);

    const QSizeF area(400, 190);
    // Area 400 x 190 with a 20 px versus gap and 124 px figure height: each side is (400 - 20) / 2
    // = 190 wide, the versus strip spans x 190 to 210 and the villain starts at 210. The floor is
    // y 24 to 190.
    const auto both = questFallbackLayout(area, QuestStageActorMode::both, 20, 124);
    EXPECT_EQ(both.hero, QRectF(0, 0, 190, 124));
    EXPECT_EQ(both.versus, QRectF(190, 0, 20, 124));
    EXPECT_EQ(both.villain, QRectF(210, 0, 190, 124));
    EXPECT_EQ(both.floor, QRectF(0, 24, 400, 166));
    EXPECT_EQ(both.leftTorch, QRectF(24, 114, 18, 56));
    EXPECT_EQ(both.chest, QRectF(70, 148, 30, 24));
    EXPECT_EQ(both.rightTorch, QRectF(354, 114, 18, 56));

    // With only one side shown, that side takes the full 400 px width, and the versus and other
    // side rects are empty.
    const auto hero = questFallbackLayout(area, QuestStageActorMode::hero, 20, 124);
    EXPECT_EQ(hero.hero, QRectF(0, 0, 400, 124));
    EXPECT_TRUE(hero.versus.isEmpty());
    EXPECT_TRUE(hero.villain.isEmpty());
    const auto villain = questFallbackLayout(area, QuestStageActorMode::villain, 20, 124);
    EXPECT_TRUE(villain.hero.isEmpty());
    EXPECT_EQ(villain.villain, QRectF(0, 0, 400, 124));

    // The preview picture path is derived from the actor id.
    EXPECT_EQ(questPreviewAssetFor("map_seeker"),
              "assets/quest_roll/meshy/refine/map_seeker_alpha.png");
}

class QuestFallbackPaint : public ::testing::Test {
protected:
    // A manual frame clock makes advance() the only thing that moves tweens, so timings in these
    // tests are exact. TearDown hands the clock back.
    void SetUp() override {
        FrameClock::instance().setManualForTesting(true);
        owner.resize(400, 190);
        owner.show();
    }
    void TearDown() override { FrameClock::instance().setManualForTesting(false); }

    // Paints onto black at the owner's size, so anything left unpainted reads as dark.
    QImage paint(const QuestFallbackStage& stage) {
        QImage img(400, 190, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        stage.paint(p, QSizeF(400, 190));
        return img;
    }
    QWidget owner;
};

TEST_F(QuestFallbackPaint, PicturesOrBadgesForTheShownSides) {
    // Counts calls of the stage's change callback.
    int changes = 0;
    QuestFallbackStage stage(&owner, test::questSourceAsset, [&] { ++changes; });
    stage.setInputs({kFlatPictureless, kFlatImp, "idle", 0, QuestStageActorMode::both});
    // 700 ms is past every motion duration above, so all tweens have ended.
    FrameClock::instance().advance(700ms);
    ASSERT_FALSE(stage.isAnimating());
    EXPECT_GT(changes, 0);
    // The pictureless actor gets no picture, while the imp's loads.
    EXPECT_TRUE(stage.pictureFor(kFlatPictureless).isNull());
    ASSERT_FALSE(stage.pictureFor(kFlatImp).isNull());

    // The hero without a picture: a badge tinted with its accent (blue) around its emoji.
    QImage img = paint(stage);
    const auto l = questFallbackLayout({400, 190}, QuestStageActorMode::both, 20, 124);
    // 34 px above the hero box centre lies on the badge. Its accent (0x20, 0x60, 0xFF) makes blue
    // beat red there.
    const QPoint badgeRim = (l.hero.center() + QPointF(0, -34)).toPoint();
    EXPECT_GT(qBlue(img.pixel(badgeRim)), qRed(img.pixel(badgeRim)) + 10);
    // The foe's picture: opaque pixels of the figure somewhere in its box.
    int figure = 0;
    // Counts bright-green pixels in the villain box over the figure height.
    for (int y = 0; y < 124; ++y)
        for (int x = int(l.villain.left()); x < int(l.villain.right()); ++x)
            figure += qGreen(img.pixel(x, y)) > 120;
    EXPECT_GT(figure, 100);

    // Only the hero: the villain's side stays dark.
    stage.setInputs({kFlatPictureless, kFlatImp, "idle", 0, QuestStageActorMode::hero});
    img = paint(stage);
    // Layout with gap 0 for hero-only mode; its villain rect is empty.
    const auto h = questFallbackLayout({400, 190}, QuestStageActorMode::hero, 0, 124);
    figure = 0;
    // The right quarter above y 110 holds no figure once only the hero is shown.
    for (int y = 0; y < 110; ++y)  // above the torch's flame
        for (int x = 300; x < 400; ++x)
            figure += qGreen(img.pixel(x, y)) > 120;
    EXPECT_EQ(figure, 0);
    EXPECT_TRUE(h.villain.isEmpty());
}

TEST_F(QuestFallbackPaint, TweensRestartWithEachSerialAndOnAppearing) {
    QuestFallbackStage stage(&owner, test::questSourceAsset, [] {});
    stage.setInputs({kFlatSeeker, kFlatImp, "hero_attack", 1, QuestStageActorMode::both});
    // 260 ms is half of the 520 ms attack, and both the actor tween and the strike are already
    // past 0.5.
    FrameClock::instance().advance(260ms);
    const double mid = stage.actorValue(true);
    EXPECT_GT(mid, 0.5);
    EXPECT_GT(stage.strikeProgress(), 0.5);
    // 860 ms in total is past 520 ms, so both have finished at 1.0.
    FrameClock::instance().advance(600ms);
    EXPECT_DOUBLE_EQ(stage.actorValue(true), 1.0);
    EXPECT_DOUBLE_EQ(stage.strikeProgress(), 1.0);

    // Same inputs: nothing restarts. A new serial restarts every tween.
    stage.setInputs({kFlatSeeker, kFlatImp, "hero_attack", 1, QuestStageActorMode::both});
    EXPECT_DOUBLE_EQ(stage.strikeProgress(), 1.0);
    // Serial 2 with the same moment resets the strike and both actors to 0.
    stage.setInputs({kFlatSeeker, kFlatImp, "hero_attack", 2, QuestStageActorMode::both});
    EXPECT_DOUBLE_EQ(stage.strikeProgress(), 0.0);
    EXPECT_DOUBLE_EQ(stage.actorValue(true), 0.0);
    EXPECT_DOUBLE_EQ(stage.actorValue(false), 0.0);
    FrameClock::instance().advance(1000ms);
    // Even after every tween has ended, restart() puts the actors back at 0, as on the stage
    // appearing.
    stage.restart();
    EXPECT_DOUBLE_EQ(stage.actorValue(false), 0.0);
}
