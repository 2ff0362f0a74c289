/*
 * Loads a small skinned glTF model built in memory and checks skinned vertex positions worked out
 * by hand, in bind pose and after a clip is played through an AnimationMixer. worldVertices
 * updates world matrices, has the skin compute joint matrices against the mesh's world matrix,
 * skins each vertex and maps it to world space. Further tests check that cloneSkinned gives a copy
 * posed with its own skeleton. They also check that loadGlb refuses malformed skins and
 * animations, and files past GlbLimits, with a matching error and no animations.
 */
#include <gtest/gtest.h>

#include "scene3d/gltf_loader.h"
#include "scene3d/mesh.h"
#include "scene3d/skin.h"
#include "tests/scene3d/glb_builder.h"
#include "tests/scene3d/vec_expect.h"

using namespace vaylo::scene3d;
using nlohmann::json;
using vaylo::scene3d::testing::expectNear;
using vaylo::scene3d::testing::Glb;

namespace {

// Two joints: "Root" at the origin and its child "Tip" one unit up. The mesh node sits at
// x = 5 (a skinned mesh's own transform must not move it). Vertices:
//   0 (0, 0, 0) on Root, 1 (0, 2, 0) on Tip, 2 (1, 1, 0) half on each.
// The clip "bend" turns Tip a quarter about z over 2 s.
Glb twoJointModel() {
    Glb g;
    g.doc["asset"] = {{"version", "2.0"}};
    const float positions[] = {0, 0, 0, 0, 2, 0, 1, 1, 0};
    // There are four joint slots and four weights per vertex: vertex 0 is fully on joint 0, vertex
    // 1 fully on joint 1, and vertex 2 half on each.
    const std::uint8_t joints[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
    // Column-major inverse bind matrices: identity, and a move of -1 along y.
    const float ibm[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    const float times[] = {0, 2};
    // (0, 0, s, s), in glTF's x, y, z, w order, has the sine and cosine of the half angle both
    // equal to √0.5, which is a quarter turn about z. The first key (0, 0, 0, 1) is no turn.
    const float s = float(std::sqrt(0.5));
    const float rotations[] = {0, 0, 0, 1, 0, 0, s, s};
    // 5126 and 5121 are glTF's float and unsigned-byte component types. The third argument is the
    // element count: 3 vertices, 2 matrices or 2 keys.
    const int pos = g.addAccessor(g.addView(positions, sizeof positions), 5126, 3, "VEC3");
    // glTF requires min and max on POSITION accessors and on animation input accessors, hence the
    // bounds here and below.
    g.doc["accessors"][pos]["min"] = {0, 0, 0};
    g.doc["accessors"][pos]["max"] = {1, 2, 0};
    const int jnt = g.addAccessor(g.addView(joints, sizeof joints), 5121, 3, "VEC4");
    const int wgt = g.addAccessor(g.addView(weights, sizeof weights), 5126, 3, "VEC4");
    const int inv = g.addAccessor(g.addView(ibm, sizeof ibm), 5126, 2, "MAT4");
    const int in = g.addAccessor(g.addView(times, sizeof times), 5126, 2, "SCALAR");
    g.doc["accessors"][in]["min"] = {0};
    g.doc["accessors"][in]["max"] = {2};
    const int out = g.addAccessor(g.addView(rotations, sizeof rotations), 5126, 2, "VEC4");
    g.doc["meshes"] = json::array(
        {{{"primitives",
           json::array(
               {{{"attributes", {{"POSITION", pos}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}}}}})}}});
    g.doc["nodes"] =
        json::array({{{"name", "Body"}, {"mesh", 0}, {"skin", 0}, {"translation", {5, 0, 0}}},
                     {{"name", "Root"}, {"children", {2}}},
                     {{"name", "Tip"}, {"translation", {0, 1, 0}}}});
    // The skin's joints name nodes 1 and 2, so JOINTS_0 index 0 means Root and index 1 means Tip.
    g.doc["skins"] = json::array({{{"joints", {1, 2}}, {"inverseBindMatrices", inv}}});
    g.doc["animations"] = json::array(
        {{{"name", "bend"},
          {"samplers", json::array({{{"input", in}, {"output", out}}})},
          {"channels",
           json::array({{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}})}}});
    g.doc["scenes"] = json::array({{{"nodes", {0, 1}}}});
    g.doc["scene"] = 0;
    return g;
}

std::vector<Vec3> worldVertices(Node& root, const std::string& meshName) {
    // World matrices are refreshed first so the joint matrices read the current pose of the
    // joints.
    root.updateMatrixWorld();
    auto* mesh = root.findByName<Mesh>(meshName);
    std::vector<Mat4> joints;
    mesh->skin->computeJointMatrices(mesh->matrixWorld, joints);
    std::vector<Vec3> out;
    for (size_t i = 0; i < mesh->geometry->vertexCount(); ++i)
        out.push_back(
            mesh->matrixWorld.transformPoint(skinnedPosition(*mesh->geometry, i, joints)));
    return out;
}

// Skinned positions go through float matrices.
constexpr double kSkinnedEps = 1e-5;

}  // namespace

TEST(Skinning, TwoJointModelPosesAsComputedByHand) {
    const auto bytes = twoJointModel().bytes();
    const GltfLoadResult r = loadGlb(bytes);
    ASSERT_TRUE(r) << r.error;
    auto* body = r.root->findByName<Mesh>("Body");
    ASSERT_TRUE(body && body->skin);
    ASSERT_EQ(body->skin->joints.size(), 2u);
    EXPECT_EQ(body->skin->joints[1].lock().get(), r.root->findByName("Tip"));

    // Bind pose: every vertex where the file put it, whatever the mesh node's own transform.
    auto bind = worldVertices(*r.root, "Body");
    // In bind pose Tip sits at world (0, 1, 0) and its inverse bind matrix moves by -1 along y, so
    // Tip's product is identity, as is Root's. The vertices therefore stay where the file put
    // them.
    expectNear(bind[0], {0, 0, 0}, kSkinnedEps);
    expectNear(bind[1], {0, 2, 0}, kSkinnedEps);
    expectNear(bind[2], {1, 1, 0}, kSkinnedEps);

    // Tip a quarter turn about z: (0, 2, 0) swings to (-1, 1, 0); the shared vertex is the mean
    // of (1, 1, 0) (Root) and (0, 2, 0) (Tip).
    ASSERT_EQ(r.animations.size(), 1u);
    const auto& clip = r.animations.front();
    EXPECT_EQ(clip->name, "bend");
    EXPECT_DOUBLE_EQ(clip->duration, 2);
    ASSERT_EQ(clip->tracks.size(), 1u);
    EXPECT_EQ(clip->tracks[0].name, "Tip.quaternion");
    AnimationMixer mixer(r.root);
    auto& action = mixer.clipAction(clip);
    action.loop = AnimationAction::Loop::Once;
    action.clampWhenFinished = true;
    action.play();
    // Five seconds is past the 2 s clip; played once and clamped, it holds the last key, Tip's
    // quarter turn.
    mixer.update(5);
    auto bent = worldVertices(*r.root, "Body");
    expectNear(bent[0], {0, 0, 0}, kSkinnedEps);
    // Relative to Tip at (0, 1, 0), vertex 1 is (0, 1, 0). A quarter turn about z gives (-1, 0,
    // 0), which is (-1, 1, 0) back in world space.
    expectNear(bent[1], {-1, 1, 0}, kSkinnedEps);
    // Root leaves vertex 2 at (1, 1, 0). Tip turns its offset (1, 0, 0) to (0, 1, 0), giving (0,
    // 2, 0). Half of each is (0.5, 1.5, 0).
    expectNear(bent[2], {0.5, 1.5, 0}, kSkinnedEps);
}

TEST(Skinning, SkeletonCloneIsPosedOnItsOwn) {
    const auto bytes = twoJointModel().bytes();
    const GltfLoadResult r = loadGlb(bytes);
    ASSERT_TRUE(r) << r.error;
    auto copy = cloneSkinned(*r.root);
    auto* copyBody = copy->findByName<Mesh>("Body");
    ASSERT_TRUE(copyBody && copyBody->skin);
    EXPECT_NE(copyBody->skin, r.root->findByName<Mesh>("Body")->skin);
    EXPECT_EQ(copyBody->skin->joints[1].lock().get(), copy->findByName("Tip"));
    EXPECT_EQ(copyBody->geometry, r.root->findByName<Mesh>("Body")->geometry);

    copy->findByName("Tip")->quaternion = Quat::fromAxisAngle({0, 0, 1}, kPi / 2);
    // Posing only the copy's Tip moves only the copy's vertex; the original stays in bind pose.
    expectNear(worldVertices(*copy, "Body")[1], {-1, 1, 0}, kSkinnedEps);
    expectNear(worldVertices(*r.root, "Body")[1], {0, 2, 0}, kSkinnedEps);
}

TEST(Skinning, LoaderRefusesBrokenSkinsAndAnimationsAndHoldsLimits) {
    struct Case {
        const char* what;
        std::function<void(Glb&)> edit;
        GlbLimits limits;
        const char* error;
    };
    // The model has 2 joints, 2 keys and 3 nodes, and its binary data alone is 264 bytes (36 + 12
    // + 48 + 128 + 8 + 32). So each limit is below what the model needs.
    GlbLimits oneJoint;
    oneJoint.maxJoints = 1;
    GlbLimits tiny;
    tiny.maxBytes = 100;
    GlbLimits fewKeys;
    fewKeys.maxKeys = 1;
    GlbLimits fewNodes;
    fewNodes.maxNodes = 2;
    const Case cases[] = {
        {"joint index past the skin",
         [](Glb& g) { g.doc["skins"][0]["joints"] = {1}; },
         {},
         "joint index"},
        {"joint that is no node",
         [](Glb& g) {
             // There are only 3 nodes, so index 9 names none.
             g.doc["skins"][0]["joints"] = {1, 9};
         },
         {},
         "not a node"},
        {"weights without joints",
         [](Glb& g) { g.doc["meshes"][0]["primitives"][0]["attributes"].erase("JOINTS_0"); },
         {},
         "together"},
        {"times that go back",
         [](Glb& g) {
             const float t[] = {2, 0};
             g.doc["animations"][0]["samplers"][0]["input"] =
                 g.addAccessor(g.addView(t, sizeof t), 5126, 2, "SCALAR");
         },
         {},
         "ascending"},
        {"too few output values",
         [](Glb& g) { g.doc["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE"; },
         {},
         "output count"},
        {"more joints than allowed", [](Glb&) {}, oneJoint, "joints"},
        {"file above the size cap", [](Glb&) {}, tiny, "too large"},
        {"too many keys", [](Glb&) {}, fewKeys, "keys"},
        {"too many nodes", [](Glb&) {}, fewNodes, "nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model per case keeps one case's edit from leaking into the next.
        Glb g = twoJointModel();
        c.edit(g);
        const auto bytes = g.bytes();
        const GltfLoadResult r = loadGlb(bytes, c.limits);
        EXPECT_FALSE(r);
        // A refused file yields no animations either, not only an error.
        EXPECT_TRUE(r.animations.empty());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}
