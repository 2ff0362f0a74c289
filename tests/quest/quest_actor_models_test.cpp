// The packaged actor models: every file the stage can ask for loads, carries the shared
// skeleton and its named clip, and the clip visibly moves the figure.
#include <gtest/gtest.h>

#include <QFile>
#include <map>

#include "scene3d/animation.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/mesh.h"
#include "scene3d/skin.h"
#include "tests/quest/quest_test_assets.h"

using namespace vaylo::scene3d;

namespace {

using vaylo::test::kQuestModels;

// Each actor and the clips it ships. The clip test loads "animations/<actor>_<clip>.glb" for every
// pair, so key_imp_v2 has four clip files and the others six.
const std::map<std::string, std::vector<std::string>> kActorClips = {
    {"map_seeker", {"idle", "attack", "talk", "hit", "victory", "defeat"}},
    {"spark_sage_v2", {"idle", "spell", "talk", "hit", "victory", "defeat"}},
    {"lantern_warden", {"idle", "attack", "talk", "hit", "victory", "defeat"}},
    {"key_imp_v2", {"idle", "attack", "hit", "defeat"}},
};

// Collects every mesh node that has a skin. The static_cast is only reached after the kind check
// says the node is a Mesh.
std::vector<Mesh*> skinnedMeshes(Node& root) {
    std::vector<Mesh*> found;
    root.traverse([&](Node& n) {
        if (n.kind() == Node::Kind::Mesh && static_cast<Mesh&>(n).skin)
            found.push_back(&static_cast<Mesh&>(n));
    });
    return found;
}

}  // namespace

TEST(QuestActorModels, RiggedFilesStandInBindPoseWithTheSharedSkeleton) {
    for (const auto& [actor, clips] : kActorClips) {
        SCOPED_TRACE(actor);
        const auto r =
            loadGlbFile(kQuestModels + "rigged/" + QString::fromStdString(actor) + ".glb");
        ASSERT_TRUE(r) << r.error;
        // Rigged files carry no animations; each clip lives in its own file.
        EXPECT_TRUE(r.animations.empty());
        for (const char* name : {"Armature", "Hips", "Spine", "Head", "LeftHand", "RightFoot"})
            EXPECT_NE(r.root->findByName(name), nullptr) << name;
        const auto parts = skinnedMeshes(*r.root);
        // At least three skinned parts.
        ASSERT_GE(parts.size(), 3u);  // at least cloth, skin and dark parts
        // Bind pose: the figure stands on y = 0 and is taller than it is wide.
        r.root->updateMatrixWorld();
        // Sentinels that any real vertex replaces on the first comparison.
        double minY = 1e9, maxY = -1e9, minX = 1e9, maxX = -1e9;
        for (Mesh* part : parts) {
            // Each skinned part is bound to the same 16-joint skeleton.
            EXPECT_EQ(part->skin->joints.size(), 16u);
            std::vector<Mat4> joints;
            part->skin->computeJointMatrices(part->matrixWorld, joints);
            for (size_t i = 0; i < part->geometry->vertexCount(); ++i) {
                // Each vertex is skinned with the joint matrices, then moved to world space by the
                // part's own world matrix.
                const Vec3 p =
                    part->matrixWorld.transformPoint(skinnedPosition(*part->geometry, i, joints));
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
            }
        }
        // The lowest skinned vertex sits on y = 0 within 1e-4.
        EXPECT_NEAR(minY, 0, 1e-4);
        // Height (y extent) exceeds width (x extent).
        EXPECT_GT(maxY - minY, maxX - minX);
    }
}

TEST(QuestActorModels, EveryClipFileCarriesItsClipAndMovesTheFigure) {
    for (const auto& [actor, clips] : kActorClips) {
        for (const auto& clip : clips) {
            SCOPED_TRACE(actor + "_" + clip);
            const auto r = loadGlbFile(kQuestModels + "animations/" +
                                       QString::fromStdString(actor + "_" + clip) + ".glb");
            ASSERT_TRUE(r) << r.error;
            // One animation per clip file, named after the clip.
            ASSERT_EQ(r.animations.size(), 1u);
            EXPECT_EQ(r.animations[0]->name, clip);
            EXPECT_GT(r.animations[0]->duration, 0.4);
            // Pinning root motion leaves every bone track of these clips in place.
            const AnimationClip anchored = anchorRootMotion(*r.animations[0], *r.root);
            // The anchored clip keeps the same number of tracks as the loaded clip.
            EXPECT_EQ(anchored.tracks.size(), r.animations[0]->tracks.size());

            // Somewhere in the clip, some hand or the head moves well away from its bind place.
            auto model = cloneSkinned(*r.root);
            model->updateMatrixWorld();
            std::map<std::string, Vec3> bind;
            for (const char* name : {"LeftHand", "RightHand", "Head"})
                bind[name] = model->findByName(name)->worldPosition();
            AnimationMixer mixer(model);
            auto& action = mixer.clipAction(r.animations[0]);
            // Plays once and holds the last pose, so the twelve steps below cover the clip a
            // single time.
            action.loop = AnimationAction::Loop::Once;
            action.clampWhenFinished = true;
            action.play();
            double largest = 0;
            // Twelve equal steps add up to the whole duration, e.g. a 1.2 clip advances 0.1 per
            // step.
            for (int step = 0; step < 12; ++step) {
                mixer.update(r.animations[0]->duration / 12);
                model->updateMatrixWorld();
                for (const auto& [name, at] : bind)
                    largest =
                        std::max(largest, (model->findByName(name)->worldPosition() - at).length());
            }
            // The farthest any tracked hand or head got from its bind position must exceed 0.08.
            EXPECT_GT(largest, 0.08);
        }
    }
}
