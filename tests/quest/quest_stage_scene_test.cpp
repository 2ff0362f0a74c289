/*
 * Tests QuestStageScene: the lights, torches and chest built for a room, how load tokens keep
 * stale or incomplete loads out, and how frame() moves actors and drives their animation clips. A
 * load starts with beginLoad(), whose token must be handed back to finishLoad() with both actors.
 * Only the newest token is accepted, and reset() invalidates any token still in flight. Actors
 * built by makeQuestActor from a packaged GLB carry a mixer that frame() advances, while the
 * standIn helper's bare nodes just hold their slot.
 */
#include <gtest/gtest.h>

#include "app/widgets/quest3d/quest_stage_scene.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/light.h"

using namespace vaylo;
using namespace vaylo::scene3d;

namespace {

// Builds an actor with a bare root node at slotX and sets no mixer. The root is yawed toward the
// centre: +0.78 on the left slot, -0.78 on the right.
LoadedQuestActor standIn(const char* name, double slotX, double direction, double loadedAt) {
    LoadedQuestActor a;
    a.root = std::make_shared<Node>();
    a.root->name = name;
    a.root->position = {slotX, 0, 0};
    a.root->setRotation({0, slotX < 0 ? 0.78 : -0.78, 0});
    a.baseX = slotX;
    a.attackDirection = direction;
    a.loadedAt = loadedAt;
    return a;
}

}  // namespace

TEST(QuestStageScene, RoomHasItsLightsAndProps) {
    QuestStageScene stage(2.0);
    int directional = 0, point = 0, ambient = 0, torches = 0;
    stage.scene().traverse([&](Node& n) {
        if (n.kind() == Node::Kind::Light) {
            const auto type = static_cast<Light&>(n).type();
            directional += type == Light::Type::Directional;
            point += type == Light::Type::Point;
            ambient += type == Light::Type::Ambient;
        }
        torches += n.name == "torch";
    });
    EXPECT_EQ(ambient, 1);
    EXPECT_EQ(directional, 2);
    EXPECT_EQ(point, 2);
    EXPECT_EQ(torches, 2);
    ASSERT_NE(stage.scene().findByName("chest"), nullptr);
    EXPECT_EQ(stage.scene().findByName("chest")->children().size(), 3u);
    EXPECT_DOUBLE_EQ(stage.camera().fov, 38);
}

TEST(QuestStageScene, StaleAndIncompleteLoadsKeepTheStageConsistent) {
    QuestStageScene stage(2.0);
    const auto first = stage.beginLoad();
    // Each beginLoad() issues a newer token, so `second` supersedes `first`.
    const auto second = stage.beginLoad();
    // The older load finishes last: dropped, nothing changes.
    EXPECT_TRUE(
        stage.finishLoad(second, standIn("hero2", -1.24, 0, 0), standIn("villain2", 1.24, 0, 0)));
    // The older token is refused even though it finishes after a newer load, so hero1 is never
    // attached.
    EXPECT_FALSE(
        stage.finishLoad(first, standIn("hero1", -1.24, 0, 0), standIn("villain1", 1.24, 0, 0)));
    EXPECT_NE(stage.scene().findByName("hero2"), nullptr);
    EXPECT_EQ(stage.scene().findByName("hero1"), nullptr);
    EXPECT_TRUE(stage.sceneReady());

    // One actor missing: the earlier pair stays behind the 2D stage.
    EXPECT_TRUE(stage.finishLoad(stage.beginLoad(), standIn("hero3", -1.24, 0, 0), std::nullopt));
    EXPECT_TRUE(stage.actorsMissing());
    EXPECT_TRUE(stage.sceneReady());
    EXPECT_NE(stage.scene().findByName("hero2"), nullptr);
    EXPECT_EQ(stage.scene().findByName("hero3"), nullptr);

    // A resize while a load is in flight: that load can no longer touch the new scene state.
    const auto inFlight = stage.beginLoad();
    // reset() clears the actors and the ready flag, so a token issued before it is rejected
    // afterwards.
    stage.reset();
    EXPECT_FALSE(
        stage.finishLoad(inFlight, standIn("hero4", -1.24, 0, 0), standIn("villain4", 1.24, 0, 0)));
    EXPECT_FALSE(stage.sceneReady());
    EXPECT_EQ(stage.scene().findByName("hero2"), nullptr);
}

TEST(QuestStageScene, FramesLungeSwayAndAdvanceClips) {
    QuestStageScene stage(2.0);
    const auto file = loadGlbFile(
        QStringLiteral(VAYLO_SOURCE_ASSETS "/quest_roll/meshy/animations/map_seeker_attack.glb"));
    ASSERT_TRUE(file) << file.error;
    const QuestRoll3dActor seeker{"map_seeker", "Seeker", "S", Qt::green};
    auto hero = makeQuestActor(*file.root, file.animations, false, seeker, "attack", "f", true,
                               false, -1.24, 0.78, 1.0, 0.0);
    ASSERT_TRUE(hero.mixer);
    Node* hand = hero.root->findByName("RightHand");
    ASSERT_NE(hand, nullptr);
    hero.root->updateMatrixWorld();
    // Measured in the actor's own frame, so the root's lunge translation cancels out and only the
    // clip's bone motion is left to compare.
    const Vec3 handAtRest = hero.root->matrixWorld.inverse().transformPoint(hand->worldPosition());
    ASSERT_TRUE(
        stage.finishLoad(stage.beginLoad(), std::move(hero), standIn("villain", 1.24, 0, 0.0)));
    for (int i = 0; i < 9; ++i)
        stage.frame(0.04);  // 0.36 s: the middle of the lunge
    const auto& actors = stage.actors();
    // At 0.36 s the hero stands 0.3 forward of its base toward the foe, at -1.24 + 0.3 = -0.94.
    EXPECT_NEAR(actors[0].root->position.x, -1.24 + 0.3, 1e-9);
    EXPECT_NEAR(actors[0].root->rotation().y, 0.78, 1e-9);  // yaw kept
    EXPECT_NEAR(actors[1].root->position.x, 1.24, 1e-12);   // the foe does not act
    actors[0].root->updateMatrixWorld();
    // The clip moved the arm within the holder (the lunge aside).
    const Vec3 handNow =
        actors[0].root->matrixWorld.inverse().transformPoint(hand->worldPosition());
    EXPECT_GT((handNow - handAtRest).length(), 0.03);
}

TEST(QuestStageScene, FinishedOneShotsHoldTheirLastPoseAndEmptyClipsEndAtOnce) {
    QuestStageScene stage(2.0);
    const auto file = loadGlbFile(
        QStringLiteral(VAYLO_SOURCE_ASSETS "/quest_roll/meshy/animations/key_imp_v2_defeat.glb"));
    ASSERT_TRUE(file) << file.error;
    const QuestRoll3dActor imp{"key_imp_v2", "Imp", "I", Qt::red};
    auto foe = makeQuestActor(*file.root, file.animations, false, imp, "defeat", "f", false, false,
                              1.24, -0.78, 1.0, 0.0);
    Node* head = foe.root->findByName("Head");
    ASSERT_NE(head, nullptr);
    foe.root->updateMatrixWorld();
    // Head position relative to the actor's root, refreshing world matrices first so the clip's
    // latest pose is read.
    auto local = [&](const LoadedQuestActor& a) {
        a.root->updateMatrixWorld();
        return a.root->matrixWorld.inverse().transformPoint(head->worldPosition());
    };
    const Vec3 rest = local(foe);
    ASSERT_TRUE(
        stage.finishLoad(stage.beginLoad(), standIn("hero", -1.24, 0, 0.0), std::move(foe)));
    for (int i = 0; i < 25; ++i)
        stage.frame(0.04);  // exactly the defeat's 1.0 s
    const Vec3 last = local(stage.actors()[1]);
    EXPECT_GT((last - rest).length(), 0.05);  // the defeat moved the head
    for (int i = 0; i < 50; ++i)
        stage.frame(0.04);
    // Fifty more frames, another 2 s, leave the head within 1e-6 of its final defeat pose.
    EXPECT_LT((local(stage.actors()[1]) - last).length(), 1e-6);  // held, no pop to the bind pose

    // A file whose first clip has no length: the one-shot ends on the first frame, nothing stalls.
    std::vector<std::shared_ptr<AnimationClip>> empty{std::make_shared<AnimationClip>()};
    auto hit = makeQuestActor(*file.root, empty, false, imp, "hit", "f", false, false, 1.24, -0.78,
                              1.0, 0.0);
    ASSERT_TRUE(hit.mixer);
    QuestStageScene second(2.0);
    ASSERT_TRUE(
        second.finishLoad(second.beginLoad(), standIn("hero", -1.24, 0, 0.0), std::move(hit)));
    second.frame(0.016);
    second.frame(0.016);
    // `local` captures `head` by reference, so reassigning it makes `local` measure the head
    // inside the actor now held by the second stage.
    head = second.actors()[1].root->findByName("Head");
    ASSERT_NE(head, nullptr);
    // `rest` was taken before any frame ran, so matching it means the empty one-shot left the bind
    // pose untouched.
    EXPECT_LT((local(second.actors()[1]) - rest).length(), 1e-6);  // nothing to play: bind pose
}
