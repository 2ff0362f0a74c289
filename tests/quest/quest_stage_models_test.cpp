/*
 * Checks the parts of the quest stage that need no widget or GL. It covers how a battle moment
 * picks each actor's clip, action flags, strike strength and strike cue, and the pose of a lunging
 * holder. It also covers how quest animation actions are timed, and which file is chosen for an
 * actor among override folders and packaged assets. The rest checks how a model is scaled onto the
 * floor at its slot, and how loaded files become per-actor copies through a model cache. Some
 * tests use real packaged model files; others build tiny scenes or empty temporary folders.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/widgets/quest3d/quest_actor_models.h"
#include "scene3d/geometry.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "tests/quest/quest_test_assets.h"

using namespace vaylo;
using namespace vaylo::scene3d;

namespace {

using vaylo::test::kQuestModels;

}  // namespace

// Each row gives the expected clip for the seeker hero, the sage hero and the imp villain. The
// last row shows that a moment outside the table gives idle for everyone, no actions, strength 1
// and no cue.
TEST(QuestStageMoments, ClipsActorsAndStrengths) {
    struct Case {
        const char* moment;
        const char* heroClip;  // for map_seeker
        const char* sageClip;  // for spark_sage_v2
        const char* villainClip;
        bool heroActs, villainActs;
        double strength;
        bool strike;
    };
    // For all three hero action moments the sage plays "spell" where the seeker plays "attack". A
    // miss has strength 0.22 and a spell 0.42, yet every action moment still shows a strike cue.
    const Case cases[] = {
        {"hero_attack", "attack", "spell", "idle", true, false, 1, true},
        {"hero_spell", "attack", "spell", "idle", true, false, 0.42, true},
        {"hero_miss", "attack", "spell", "idle", true, false, 0.22, true},
        {"hero_talk", "talk", "talk", "idle", false, false, 1, false},
        {"villain_attack", "idle", "idle", "attack", false, true, 1, true},
        {"villain_miss", "idle", "idle", "attack", false, true, 0.22, true},
        {"hero_hit", "hit", "hit", "idle", false, false, 1, false},
        {"villain_hit", "idle", "idle", "hit", false, false, 1, false},
        {"hero_victory", "victory", "victory", "idle", false, false, 1, false},
        {"hero_defeat", "defeat", "defeat", "idle", false, false, 1, false},
        {"villain_defeat", "idle", "idle", "defeat", false, false, 1, false},
        {"idle", "idle", "idle", "idle", false, false, 1, false},
        {"something_else", "idle", "idle", "idle", false, false, 1, false},
    };
    // The trace puts the moment's name on any failure, so a broken row can be told apart from the
    // others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        EXPECT_EQ(questClipForMoment(c.moment, "map_seeker", true), c.heroClip);
        EXPECT_EQ(questClipForMoment(c.moment, "spark_sage_v2", true), c.sageClip);
        EXPECT_EQ(questClipForMoment(c.moment, "key_imp_v2", false), c.villainClip);
        EXPECT_EQ(questIsHeroActionMoment(c.moment), c.heroActs);
        EXPECT_EQ(questIsVillainActionMoment(c.moment), c.villainActs);
        EXPECT_DOUBLE_EQ(questAttackStrengthFor(c.moment), c.strength);
        EXPECT_EQ(questShowsStrikeCue(c.moment), c.strike);
    }
    // Mirroring is decided by model id alone.
    EXPECT_TRUE(questShouldMirror("spark_sage_v2"));
    EXPECT_FALSE(questShouldMirror("map_seeker"));
}

// The lunge runs from the last argument's time for 0.72 s, and 10.36 is 0.36 s after 10.0, its
// midpoint.
TEST(QuestStageMoments, HolderLungesForThreeQuartersOfASecond) {
    // Halfway through the lunge: full reach toward the other actor.
    auto p = questHolderPose(10.36, 0, -1.24, +1, 1.0, 10.0);
    // Full reach is 0.3 times strength in the given direction: -1.24 + 0.3 = -0.94.
    EXPECT_NEAR(p.x, -1.24 + 0.3, 1e-9);
    // The bob uses the absolute time 10.36, not the time since the lunge began.
    EXPECT_NEAR(p.y, std::sin(10.36 * 2.4) * 0.025, 1e-12);
    // The roll is a small sway minus a constant 0.045 lean.
    EXPECT_NEAR(p.roll, std::sin(0.7 * 10.36 * 2.4) * 0.015 - 0.045, 1e-9);
    // A weaker strike reaches less; the villain lunges the other way.
    EXPECT_NEAR(questHolderPose(10.36, 1, 1.24, -1, 0.22, 10.0).x, 1.24 - 0.3 * 0.22, 1e-9);
    // After 0.72 s, or without a direction, the holder stays on its slot.
    EXPECT_DOUBLE_EQ(questHolderPose(10.72, 0, -1.24, +1, 1.0, 10.0).x, -1.24);
    // Direction 0 leaves the holder on its slot even inside the lunge window.
    EXPECT_DOUBLE_EQ(questHolderPose(10.36, 0, -1.24, 0, 1.0, 10.0).x, -1.24);
}

// The clip is one track moving Arm from y 0 to y 4 over 2 s.
TEST(QuestActorPlayback, OneShotsLastTheirTableTimeAndHoldTheLastFrame) {
    auto root = std::make_shared<Node>();
    auto arm = std::make_shared<Node>();
    arm->name = "Arm";
    root->add(arm);
    auto clip = std::make_shared<AnimationClip>();
    KeyframeTrack t;
    t.name = "Arm.position";
    t.times = {0, 2};
    t.values = {0, 0, 0, 0, 4, 0};
    clip->tracks = {t};
    clip->duration = 2;
    AnimationMixer mixer(root);
    auto& action = mixer.clipAction(clip);
    // As "attack", the 2 s clip is made to last 0.72 s. So 0.36 s of mixer time reaches clip time
    // 1 and y 2.
    configureQuestAnimationAction(action, "attack");
    action.reset().play();
    mixer.update(0.36);
    EXPECT_NEAR(arm->position.y, 2, 1e-9);  // half of 0.72 s is half the clip
    // The mixer has now run 0.86 s, past 0.72 s, so the one-shot has ended.
    mixer.update(0.5);
    EXPECT_TRUE(action.finished());
    EXPECT_NEAR(arm->position.y, 4, 1e-9);  // holds, does not snap back to the bind pose
    mixer.update(1.0);
    EXPECT_NEAR(arm->position.y, 4, 1e-9);

    // The clip is copied so the idle settings are checked on an action separate from the finished
    // attack.
    auto& idle = mixer.clipAction(std::make_shared<AnimationClip>(*clip));
    configureQuestAnimationAction(idle, "idle");
    // Idle repeats at normal speed instead of being fitted to a table time.
    EXPECT_EQ(idle.loop, AnimationAction::Loop::Repeat);
    EXPECT_DOUBLE_EQ(idle.timeScale, 1);

    // A zero-length one-shot neither divides by zero nor stalls.
    auto empty = std::make_shared<AnimationClip>();
    // A default clip has no tracks and zero duration.
    auto& none = mixer.clipAction(empty);
    configureQuestAnimationAction(none, "hit");
    EXPECT_TRUE(std::isfinite(none.timeScale));
    none.reset().play();
    mixer.update(0.016);
    EXPECT_TRUE(none.finished());
}

// The packaged lookup answers "/bundle/" plus the name only for listed assets and an empty string
// otherwise. Override files go under the temporary folder's assets/quest_roll/meshy.
TEST(QuestActorSources, CandidatesAndOverridesInOrder) {
    QTemporaryDir support;
    const QStringList folders{support.path()};
    QStringList packagedFiles;
    const auto packaged = [&](const QString& asset) {
        return packagedFiles.contains(asset) ? "/bundle/" + asset : QString();
    };
    auto put = [&](const QString& relative) {
        const QString path = support.path() + "/assets/quest_roll/meshy/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // The file is left empty; choosing a source only needs it to exist.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // With no override and nothing packaged, no source is found.
    EXPECT_FALSE(resolveQuestActorSource("key_imp_v2", "attack", folders, packaged));

    // Only the rigged file: the actor stands in its bind pose.
    packagedFiles << "quest_roll/meshy/rigged/key_imp_v2.glb";
    auto r = resolveQuestActorSource("key_imp_v2", "attack", folders, packaged);
    ASSERT_TRUE(r);
    // The resolved asset path carries the "assets/" prefix that the packaged lookup is called
    // without.
    EXPECT_EQ(r->assetPath, "assets/quest_roll/meshy/rigged/key_imp_v2.glb");
    EXPECT_TRUE(r->isRigged());
    EXPECT_EQ(r->displayName(), "key_imp_v2.glb");

    // An override of the idle file, a packaged attack file: the attack file wins for "attack".
    put("animations/key_imp_v2_idle.glb");
    packagedFiles << "quest_roll/meshy/animations/key_imp_v2_attack.glb";
    // The clip's own packaged file beats the rigged file, while the idle override does not count
    // for "attack".
    r = resolveQuestActorSource("key_imp_v2", "attack", folders, packaged);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->assetPath, "assets/quest_roll/meshy/animations/key_imp_v2_attack.glb");
    r = resolveQuestActorSource("key_imp_v2", "idle", folders, packaged);
    ASSERT_TRUE(r);
    // For idle, the override in the support folder is chosen, and a clip file is not rigged.
    EXPECT_TRUE(r->filePath.endsWith("animations/key_imp_v2_idle.glb"));
    EXPECT_FALSE(r->isRigged());
    // A default asset with no file displays as "unknown".
    EXPECT_EQ(ResolvedQuestAsset{}.displayName(), "unknown");
}

TEST(QuestActorFitting, ThinAndMirroredModelsStandCentredOnTheFloor) {
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        // A flat 2 x 1 plane (no depth) off-centre at x = 3.
        auto model = std::make_shared<Node>();
        // The plane's width is 2 and its height 1, and it has no depth at all.
        auto plane = std::make_shared<Mesh>(geometry::plane(2, 1), Material::unlit(Color{}));
        plane->position = {3, 5, 0};
        model->add(plane);
        const auto fitted = fitQuestModel(model, mirror, 1.24, -0.78);
        // Width limits: 0.64 / 2 = 0.32, which leaves the height at 0.32.
        EXPECT_NEAR(fitted.scale, 0.32, 1e-9);  // width 2 limits: 0.64 / 2
        EXPECT_NEAR(fitted.width, 0.64, 1e-9);
        EXPECT_NEAR(fitted.height, 0.32, 1e-9);
        // Mirroring flips only the sign of the x scale.
        EXPECT_NEAR(model->scale.x, mirror ? -0.32 : 0.32, 1e-9);
        const QuestBounds b = questVisualBounds(*model);
        // The plane began at y 5 and x 3; fitting drops its bottom to the floor and centres it on
        // the slot x 1.24.
        EXPECT_NEAR(b.min.y, 0, 1e-9);
        const Vec3 centre = fitted.root->matrixWorld.translationPart();
        EXPECT_NEAR(b.center().x, centre.x, 1e-9);
        EXPECT_NEAR(b.center().z, centre.z, 1e-9);
        EXPECT_NEAR(centre.x, 1.24, 1e-9);
    }
}

TEST(QuestActorLoading, PackagedActorsBecomePrivateAnimatedCopies) {
    const QuestRoll3dActor imp{"key_imp_v2", "Key Imp", "K", Qt::red};
    const auto rigged = loadGlbFile(kQuestModels + "rigged/key_imp_v2.glb");
    ASSERT_TRUE(rigged) << rigged.error;
    // The rigged file with no clip gives an actor without a mixer.
    auto still = makeQuestActor(*rigged.root, rigged.animations, true, imp, "idle",
                                "key_imp_v2.glb", false, false, 1.24, -0.78, 1.0, 3.0);
    EXPECT_FALSE(still.mixer);
    EXPECT_TRUE(still.diagnostics.summary().startsWith(
        "Key Imp/idle file=key_imp_v2.glb anims=0 tracks=0/0 scale="))
        << still.diagnostics.summary().toStdString();
    EXPECT_TRUE(still.diagnostics.summary().contains(" slotX=1.24 size="));
    // The fitted height of the packaged imp model.
    EXPECT_NEAR(still.diagnostics.height, 0.98, 1e-6);

    const auto attack = loadGlbFile(kQuestModels + "animations/key_imp_v2_attack.glb");
    ASSERT_TRUE(attack) << attack.error;
    // Strength 0.22 and start time 3.0 pass through unchanged, and this request comes out with
    // direction -1.
    auto acting = makeQuestActor(*attack.root, attack.animations, false, imp, "attack",
                                 "key_imp_v2_attack.glb", true, false, 1.24, -0.78, 0.22, 3.0);
    ASSERT_TRUE(acting.mixer);
    EXPECT_EQ(acting.attackDirection, -1);
    EXPECT_DOUBLE_EQ(acting.attackStrength, 0.22);
    EXPECT_DOUBLE_EQ(acting.loadedAt, 3.0);
    EXPECT_EQ(acting.diagnostics.animationCount, 1);
    EXPECT_GT(acting.diagnostics.trackCount, 0);

    // Copies share no material with the loaded file or with each other.
    std::vector<const Material*> original, copy;
    // Meshes are collected in traversal order, so the two lists pair up by index.
    attack.root->traverse([&](Node& n) {
        if (n.kind() == Node::Kind::Mesh)
            original.push_back(static_cast<Mesh&>(n).material());
    });
    acting.root->traverse([&](Node& n) {
        if (n.kind() == Node::Kind::Mesh) {
            copy.push_back(static_cast<Mesh&>(n).material());
            // Each copied material is set to draw both sides.
            EXPECT_EQ(copy.back()->side, Side::Double);
        }
    });
    ASSERT_EQ(original.size(), copy.size());
    for (size_t i = 0; i < copy.size(); ++i)
        EXPECT_NE(original[i], copy[i]);

    // The attack plays once in 0.72 s.
    int finished = 0;
    // At 0.7 s the attack has not ended; the next 0.03 s crosses 0.72 s exactly once.
    acting.mixer->onFinished = [&](AnimationAction&) { ++finished; };
    acting.mixer->update(0.7);
    EXPECT_EQ(finished, 0);
    acting.mixer->update(0.03);
    EXPECT_EQ(finished, 1);
}

TEST(QuestActorLoading, BrokenOverridesFallBackAndModelsAreCached) {
    QTemporaryDir support;
    const auto packaged = [](const QString& relative) {
        // Packaged files are looked up in the source tree's asset folder.
        const QString path = QStringLiteral(VAYLO_SOURCE_ASSETS "/") + relative;
        return QFileInfo::exists(path) ? path : QString();
    };
    QuestModelCache cache;
    QuestActorRequest request;
    request.actor = {"key_imp_v2", "Key Imp", "K", Qt::red};
    request.clip = "idle";
    request.slotX = 1.24;

    // A broken override of the idle file: the packaged idle file is used instead.
    const QString override =
        support.path() + "/assets/quest_roll/meshy/animations/key_imp_v2_idle.glb";
    QDir().mkpath(QFileInfo(override).path());
    QFile f(override);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The contents are not a model, so parsing this override fails.
    f.write("not a model");
    f.close();
    // The failed override falls back to the packaged idle file, which has an animation.
    auto first = loadQuestActor(request, {support.path()}, packaged, cache);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->mixer);
    EXPECT_EQ(cache.size(), 1u);
    auto again = loadQuestActor(request, {support.path()}, packaged, cache);
    ASSERT_TRUE(again);
    // The second load reuses the cached parse rather than adding an entry.
    EXPECT_EQ(cache.size(), 1u);          // parsed once
    EXPECT_NE(again->root, first->root);  // but every actor is its own copy

    // No file anywhere for the model: missing, and nothing is cached.
    request.actor.modelId = "nobody";
    // A model with no file anywhere fails without adding to the cache.
    EXPECT_FALSE(loadQuestActor(request, {support.path()}, packaged, cache));
    EXPECT_EQ(cache.size(), 1u);
}
