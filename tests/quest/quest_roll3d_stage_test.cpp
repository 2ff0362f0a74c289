// The stage widget without GL: loads that a newer one overtook, resizes during a load, the 2D
// stage's opacity in virtual time, the overlays' keyed animations and the test host's flat stage.
// Model files are "parsed" by a fake whose results the test releases in the order it wants.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QTest>
#include <memory>
#include "tests/support/settle.h"
#include "tests/support/wait.h"
#include "toolkit/core/debug_log.h"

#include "app/widgets/quest3d/quest_roll3d_stage.h"
#include "scene3d/view_host.h"
#include "tests/quest/quest_test_assets.h"
#include "toolkit/ui/ticker.h"

using namespace vaylo;
using namespace std::chrono_literals;

namespace {

// Parses that finish only when the test says so.
struct HeldParses {
    struct Parse {
        QuestModelSource source;
        std::shared_ptr<QPromise<QuestParsedModel>> promise;
    };
    std::vector<Parse> pending;

    QuestModelCache::Parser parser() {
        return [this](const QuestModelSource& source) {
            auto promise = std::make_shared<QPromise<QuestParsedModel>>();
            promise->start();
            pending.push_back({source, promise});
            return promise->future();
        };
    }
    // Finishes the parse of the file whose name contains `name`: with its model, or failed.
    void release(const QString& name, bool fail = false) {
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const Parse& p) { return p.source.key().contains(name); });
        ASSERT_NE(it, pending.end()) << name.toStdString();
        Parse parse = *it;
        pending.erase(it);
        // The stage resumes on a later turn of the loop, told by a watcher of the parse; one set
        // on it now is told after the stage's, so once it has been, the stage has resumed.
        QFutureWatcher<QuestParsedModel> after;
        bool told = false;
        QObject::connect(&after, &QFutureWatcherBase::finished, [&told] { told = true; });
        after.setFuture(parse.promise->future());
        parse.promise->addResult(fail ? nullptr : parseQuestModel(parse.source));
        parse.promise->finish();
        ASSERT_TRUE(test::waitUntil([&] { return told; }));
    }
    bool has(const QString& name) const {
        return std::any_of(pending.begin(), pending.end(),
                           [&](const Parse& p) { return p.source.key().contains(name); });
    }
};

QuestRoll3dStage::Options options(HeldParses* parses = nullptr) {
    QuestRoll3dStage::Options o;
    o.wantRenderer = false;
    o.renderFallback = false;
    o.overrideFolders = QStringList{};
    o.packaged = test::questSourceAsset;
    if (parses)
        o.parseModel = parses->parser();
    o.developerLog = [](std::string_view line) { debugPrint(line); };
    return o;
}

const QuestRoll3dActor kSeeker{"map_seeker", "Seeker", "S", Qt::green};
const QuestRoll3dActor kSage{"spark_sage_v2", "Sage", "M", Qt::magenta};
const QuestRoll3dActor kImp{"key_imp_v2", "Imp", "I", Qt::red};
const QuestRoll3dActor kNobody{"nobody", "Nobody", "?", Qt::gray};

// Shows the stage at idle with its first load waiting for the hero's file.
void startFirstLoad(QuestRoll3dStage& stage, const HeldParses& parses) {
    stage.setInputs({kSeeker, kImp, "idle", 0});
    stage.resize(480, 240);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return parses.has("map_seeker_idle"); }, test::kHangMs));
}

class VirtualFrames : public ::testing::Test {
protected:
    void SetUp() override { FrameClock::instance().setManualForTesting(true); }
    void TearDown() override { FrameClock::instance().setManualForTesting(false); }
};

}  // namespace

TEST(QuestRoll3dStage, LoadLinesStayOffTheDebugLogByDefault) {
    // Without a sink of its own the stage writes its load lines to a developer category that is
    // off by default: a session's hundreds of battle moments never reach standard error.
    QuestRoll3dStage::Options o = options();
    o.developerLog = nullptr;
    ScopedDebugLogCapture log;
    QuestRoll3dStage stage(o);
    stage.setInputs({kSeeker, kImp, "idle", 0});
    stage.resize(480, 240);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().sceneReady(); }, test::kHangMs));
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stage.stageScene().actors().at(0).diagnostics.clip == "attack"; },
        test::kHangMs));
    EXPECT_TRUE(log.lines().empty());
}

TEST(QuestRoll3dStage, MomentsReloadActorsAndMissingModelsShowTheStandIn) {
    QuestRoll3dStage stage(options());
    stage.setInputs({kSeeker, kImp, "idle", 0});
    stage.resize(480, 240);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().sceneReady(); }, test::kHangMs));
    EXPECT_FALSE(stage.stageScene().actorsMissing());
    EXPECT_EQ(stage.fallbackOpacity(), 0.0);

    const int before = stage.stageScene().loadGeneration();
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    EXPECT_EQ(stage.stageScene().loadGeneration(), before + 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stage.stageScene().actors().at(0).diagnostics.clip == "attack"; },
        test::kHangMs));
    EXPECT_EQ(stage.stageScene().actors()[0].attackDirection, 1);
    EXPECT_EQ(stage.stageScene().actors()[1].attackDirection, 0);

    // The same inputs again change nothing; the same moment with a new serial replays it.
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    EXPECT_EQ(stage.stageScene().loadGeneration(), before + 1);
    stage.setInputs({kSeeker, kImp, "hero_attack", 2});
    EXPECT_EQ(stage.stageScene().loadGeneration(), before + 2);

    // A foe without any model: the 2D stand-in is shown, the earlier actors stay behind it.
    ScopedDebugLogCapture log;
    stage.setInputs({kSeeker, kNobody, "idle", 3});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().actorsMissing(); }, test::kHangMs));
    EXPECT_TRUE(stage.stageScene().sceneReady());
    EXPECT_EQ(stage.stageScene().actors().size(), 2u);
    EXPECT_TRUE(log.contains("missing mode=both moment=idle hero=true villain=false"));

    // The spark sage is mirrored and casts a spell for every hero action.
    stage.setInputs({kSage, kImp, "hero_attack", 4});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !stage.stageScene().actorsMissing(); }, test::kHangMs));
    EXPECT_EQ(stage.stageScene().actors()[0].diagnostics.clip, "spell");
    EXPECT_TRUE(log.contains("ready mode=both moment=hero_attack Sage/spell file="));
}

TEST(QuestRoll3dStage, OnlyTheNewestLoadReachesTheScene) {
    HeldParses parses;
    QuestRoll3dStage stage(options(&parses));
    ASSERT_NO_FATAL_FAILURE(startFirstLoad(stage, parses));

    // A new moment while the first load waits for its hero.
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    ASSERT_TRUE(parses.has("map_seeker_attack"));
    ScopedDebugLogCapture log;
    parses.release("map_seeker_attack");
    ASSERT_TRUE(parses.has("key_imp_v2_idle"));
    // The older load ends: it never asks for its villain and never touches the scene.
    parses.release("map_seeker_idle");
    EXPECT_FALSE(stage.stageScene().sceneReady());
    EXPECT_TRUE(stage.stageScene().actors().empty());
    EXPECT_NEAR(stage.fallbackOpacity(), 0.28, 1e-9);
    parses.release("key_imp_v2_idle");
    ASSERT_TRUE(stage.stageScene().sceneReady());
    EXPECT_EQ(stage.stageScene().actors()[0].diagnostics.clip, "attack");
    EXPECT_EQ(log.lines().size(), 1u);  // one "ready" line: the newest load's

    // Parsed models are kept per path: the same moment again parses nothing.
    const int generation = stage.stageScene().loadGeneration();
    stage.setInputs({kSeeker, kImp, "hero_attack", 2});
    EXPECT_TRUE(parses.pending.empty());
    EXPECT_EQ(stage.stageScene().loadGeneration(), generation + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().size() == 2; }, test::kHangMs));
}

TEST(QuestRoll3dStage, AResizeDuringALoadStartsOverForTheNewSize) {
    HeldParses parses;
    QuestRoll3dStage stage(options(&parses));
    ASSERT_NO_FATAL_FAILURE(startFirstLoad(stage, parses));
    const int generation = stage.stageScene().loadGeneration();

    stage.resize(300, 190);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().loadGeneration() > generation; },
                                test::kHangMs));
    EXPECT_NEAR(stage.fallbackOpacity(), 0.28, 1e-9);
    ScopedDebugLogCapture log;
    parses.release("map_seeker_idle");  // shared by the old load and the new one
    parses.release("key_imp_v2_idle");
    ASSERT_TRUE(stage.stageScene().sceneReady());
    EXPECT_EQ(log.lines().size(), 1u);

    // With actors shown, a resize drops them and loads new ones for the new size (at once here:
    // both files are parsed already).
    const auto oldHero = stage.stageScene().actors().at(0).root;
    const int shown = stage.stageScene().loadGeneration();
    stage.resize(320, 190);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().loadGeneration() > shown; },
                                test::kHangMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().sceneReady(); }, test::kHangMs));
    EXPECT_NE(stage.stageScene().actors().at(0).root, oldHero);
    EXPECT_EQ(oldHero->parent(), nullptr);  // out of the scene

    // A zero width is an empty box: nothing loads.
    const int sized = stage.stageScene().loadGeneration();
    stage.resize(0, 190);
    ASSERT_TRUE(test::waitForLayout(stage));
    EXPECT_FALSE(stage.stageScene().sceneReady());
    EXPECT_EQ(stage.stageScene().loadGeneration(), sized + 1);  // only the reset
}

TEST_F(VirtualFrames, TheStandInEasesToFullOpacityWhenAnActorIsMissing) {
    HeldParses parses;
    QuestRoll3dStage stage(options(&parses));
    ASSERT_NO_FATAL_FAILURE(startFirstLoad(stage, parses));
    EXPECT_NEAR(stage.fallbackOpacity(), 0.28, 1e-9);

    // The villain's file does not parse: both actors are dropped, the stand-in turns opaque
    // over 180 ms.
    parses.release("map_seeker_idle");
    parses.release("key_imp_v2_idle", /*fail=*/true);
    ASSERT_TRUE(stage.stageScene().actorsMissing());
    EXPECT_FALSE(stage.stageScene().sceneReady());
    EXPECT_TRUE(stage.stageScene().actors().empty());
    FrameClock::instance().advance(90ms);
    EXPECT_NEAR(stage.fallbackOpacity(), 0.64, 0.02);
    FrameClock::instance().advance(100ms);
    EXPECT_NEAR(stage.fallbackOpacity(), 1.0, 1e-9);

    // The failed parse is not kept: the next moment tries the file again, and once both load the
    // stand-in vanishes at once.
    stage.setInputs({kSeeker, kImp, "idle", 1});
    parses.release("key_imp_v2_idle");
    ASSERT_TRUE(stage.stageScene().sceneReady());
    EXPECT_FALSE(stage.stageScene().actorsMissing());
    EXPECT_EQ(stage.fallbackOpacity(), 0.0);
}

TEST_F(VirtualFrames, OverlaysRestartOnEveryNewSerialAndHoldTheirLastFrame) {
    QuestRoll3dStage stage(options());
    stage.resize(480, 240);
    stage.show();
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    FrameClock::instance().advance(320ms);
    const double midway = stage.strikeProgress();
    EXPECT_GT(midway, 0.5);
    EXPECT_LT(midway, 1.0);
    FrameClock::instance().advance(1000ms);
    EXPECT_DOUBLE_EQ(stage.strikeProgress(), 1.0);  // the arc stays drawn

    stage.setInputs({kSeeker, kImp, "hero_attack", 2});
    EXPECT_DOUBLE_EQ(stage.strikeProgress(), 0.0);
    stage.setInputs({kSeeker, kImp, "villain_hit", 3});
    EXPECT_DOUBLE_EQ(stage.impactProgress(), 0.0);
    FrameClock::instance().advance(520ms);
    EXPECT_DOUBLE_EQ(stage.impactProgress(), 1.0);
}

TEST(QuestRoll3dStage, UnderTheTestHostOnlyTheFlatStageIsBuilt) {
    QuestRoll3dStage::Options o = options();
    o.renderFallback.reset();  // decided by the platform: offscreen here
    QuestRoll3dStage stage(o);
    ASSERT_TRUE(stage.rendersFallback());
    stage.resize(480, 190);
    stage.show();
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    ASSERT_TRUE(test::waitForLayout(stage));
    EXPECT_EQ(stage.findChild<scene3d::ViewHost*>(), nullptr);
    EXPECT_EQ(stage.stageScene().loadGeneration(), 0);
    EXPECT_EQ(stage.fallbackOpacity(), 1.0);
    EXPECT_EQ(stage.fallbackStage().inputs().moment, "hero_attack");

    const QImage shot = stage.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(stage.sizeHint().height(), 190);
}

TEST(QuestRoll3dStage, ALookupThatFailsCountsAsMissingNotLoading) {
    QuestRoll3dStage::Options o = options();
    o.packaged = [](const QString& relative) -> QString {
        if (relative.endsWith(".glb"))
            throw std::runtime_error("asset bundle unreadable");
        return test::questSourceAsset(relative);
    };
    ScopedDebugLogCapture log;
    QuestRoll3dStage stage(o);
    stage.setInputs({kSeeker, kImp, "idle", 0});
    stage.resize(480, 240);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().actorsMissing(); }, test::kHangMs));
    EXPECT_FALSE(stage.stageScene().sceneReady());
    EXPECT_TRUE(log.contains("Seeker/idle failed: asset bundle unreadable"));
    EXPECT_TRUE(log.contains("missing mode=both moment=idle hero=false villain=false"));
}
