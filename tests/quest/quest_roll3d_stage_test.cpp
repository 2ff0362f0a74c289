#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include "app/widgets/quest3d/quest_roll3d_stage.h"

using namespace vaylo;

namespace {

QuestRoll3dStage::Options testOptions() {
    QuestRoll3dStage::Options o;
    o.wantRenderer = false;
    o.overrideFolders = QStringList{};
    o.packaged = [](const QString& relative) {
        const QString path = QStringLiteral(VAYLO_SOURCE_ASSETS "/") + relative;
        return QFileInfo::exists(path) ? path : QString();
    };
    return o;
}

const QuestRoll3dActor kSeeker{"map_seeker", "Seeker", "S", Qt::green};
const QuestRoll3dActor kImp{"key_imp_v2", "Imp", "I", Qt::red};

}  // namespace

TEST(QuestRoll3dStage, MomentsReloadActorsAndMissingModelsShowTheStandIn) {
    QuestRoll3dStage stage(testOptions());
    stage.setInputs({kSeeker, kImp, "idle", 0});
    stage.resize(480, 240);
    stage.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().sceneReady(); }, 5000));
    EXPECT_FALSE(stage.stageScene().actorsMissing());

    const int before = stage.stageScene().loadGeneration();
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    EXPECT_EQ(stage.stageScene().loadGeneration(), before + 1);
    ASSERT_EQ(stage.stageScene().actors().size(), 2u);
    EXPECT_EQ(stage.stageScene().actors()[0].attackDirection, 1);
    EXPECT_EQ(stage.stageScene().actors()[1].attackDirection, 0);

    // The same inputs again change nothing; the same moment with a new serial replays it.
    stage.setInputs({kSeeker, kImp, "hero_attack", 1});
    EXPECT_EQ(stage.stageScene().loadGeneration(), before + 1);
    stage.setInputs({kSeeker, kImp, "hero_attack", 2});
    EXPECT_EQ(stage.stageScene().loadGeneration(), before + 2);

    // A foe without any model: the 2D stand-in is shown, the earlier actors stay behind it.
    stage.setInputs({kSeeker, {"nobody", "Nobody", "?", Qt::gray}, "idle", 3});
    EXPECT_TRUE(stage.stageScene().actorsMissing());
    EXPECT_TRUE(stage.stageScene().sceneReady());
    EXPECT_EQ(stage.stageScene().actors().size(), 2u);

    // A new size starts over and loads again.
    stage.setInputs({kSeeker, kImp, "idle", 4});
    const int sized = stage.stageScene().loadGeneration();
    stage.resize(300, 190);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.stageScene().loadGeneration() > sized; }, 5000));
    EXPECT_TRUE(stage.stageScene().sceneReady());
    EXPECT_FALSE(stage.stageScene().actorsMissing());
}
