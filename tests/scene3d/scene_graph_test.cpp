/*
 * Checks the scene graph's transform rules and camera maths on small hand-built trees. It covers
 * world matrices composed from parents, manual matrices kept when auto update is off,
 * Euler/quaternion round trips and lookAt conventions. It also covers projection to normalised
 * device coordinates, deep cloning, depth-first name lookup, reparenting and sRGB colour
 * conversion. Nodes are held by shared pointers and joined with add(), and each expected value is
 * worked out by hand from the transforms set in the test.
 */
#include <gtest/gtest.h>

#include "scene3d/camera.h"
#include "scene3d/geometry.h"
#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/scene.h"
#include "tests/scene3d/vec_expect.h"

using namespace vaylo::scene3d;
using vaylo::scene3d::testing::expectNear;

namespace {}  // namespace

TEST(SceneGraph, WorldMatrixComposesParentTransforms) {
    auto root = std::make_shared<Node>();
    auto arm = std::make_shared<Node>();
    auto hand = std::make_shared<Node>();
    root->add(arm);
    arm->add(hand);
    root->position = {10, 0, 0};
    // Root's scale of 2 also scales its children's offsets, so arm's (0, 1, 0) lands at world (10,
    // 2, 0).
    root->scale = {2, 2, 2};
    arm->position = {0, 1, 0};
    arm->quaternion = Quat::fromAxisAngle({0, 0, 1}, kPi / 2);  // local +x now points along +y
    hand->position = {1, 0, 0};

    // hand: 1 along arm's x (= world +y, scaled by 2) from arm at (10, 2, 0).
    expectNear(hand->worldPosition(), {10, 4, 0});
    const Quat q = hand->worldQuaternion();
    expectNear(q.rotate({1, 0, 0}), {0, 1, 0});
    // Only root scales, so the hand's world scale is root's 2 on every axis.
    expectNear(hand->worldScale(), {2, 2, 2});

    // A query reads current parents even after they moved without a full update.
    root->position = {0, 0, 0};
    expectNear(hand->worldPosition(), {0, 4, 0});
}

TEST(SceneGraph, MatrixAutoUpdateOffKeepsTheManualMatrix) {
    auto parent = std::make_shared<Node>();
    auto child = std::make_shared<Node>();
    parent->add(child);
    child->matrixAutoUpdate = false;
    child->matrix = Mat4::translation({0, 0, 5});
    child->position = {100, 100, 100};  // ignored while auto update is off
    parent->position = {1, 0, 0};
    parent->updateMatrixWorld();
    // This is the parent's translation (1, 0, 0) plus the manual (0, 0, 5); the child's position
    // field plays no part.
    expectNear(child->matrixWorld.translationPart(), {1, 0, 5});
}

TEST(SceneGraph, EulerRoundTripsThroughQuaternion) {
    const Euler cases[] = {{0.3, -0.2, 1.1}, {-1.2, 0.5, -2.9}, {0, 0, kPi / 3}, {1.5, 0.1, 0}};
    for (const Euler& e : cases) {
        Node n;
        n.setRotation(e);
        const Euler back = n.rotation();
        EXPECT_NEAR(back.x, e.x, 1e-9);
        EXPECT_NEAR(back.y, e.y, 1e-9);
        EXPECT_NEAR(back.z, e.z, 1e-9);
    }
}

TEST(SceneGraph, LookAtPointsCamerasDownMinusZAndObjectsAlongPlusZ) {
    PerspectiveCamera cam(34, 1, 0.1, 80);
    cam.position = {0.85, 2.25, 5.6};
    const Vec3 target{0, 1.35, 0};
    cam.lookAt(target);
    const Vec3 forward = cam.worldQuaternion().rotate({0, 0, -1});
    expectNear(forward, (target - cam.position).normalized(), 1e-9);
    // The camera stays upright: its right vector is horizontal.
    EXPECT_NEAR(cam.worldQuaternion().rotate({1, 0, 0}).y, 0, 1e-9);

    Node obj;
    obj.position = {1, 0, 0};
    // The target is straight along +z from the object, so a plain node ends up unrotated: objects
    // aim +z, unlike cameras.
    obj.lookAt({1, 0, 5});
    expectNear(obj.quaternion.rotate({0, 0, 1}), {0, 0, 1}, 1e-9);

    // Inside a turned parent, lookAt still aims in world space.
    auto parent = std::make_shared<Node>();
    parent->quaternion = Quat::fromAxisAngle({0, 1, 0}, 1.0);
    parent->position = {0, 0, 3};
    auto child = std::make_shared<PerspectiveCamera>();
    parent->add(child);
    // The child sits at the parent's origin, world (0, 0, 3), and the target lies straight along
    // world +z. So its -z must point along world +z whatever the parent's 1-radian turn.
    child->lookAt({0, 0, 10});
    expectNear(child->worldQuaternion().rotate({0, 0, -1}), {0, 0, 1}, 1e-9);
}

TEST(SceneGraph, ProjectsWorldPointsToNormalisedDeviceCoordinates) {
    PerspectiveCamera cam(90, 2.0, 1, 100);
    cam.position = {0, 0, 10};
    cam.lookAt({0, 0, 0});
    // Centre of view.
    expectNear(cam.project({0, 0, 0}), {0, 0, cam.project({0, 0, 0}).z});
    // fov 90: at distance 10 the top edge is at y = 10, the right edge at x = 20 (aspect 2).
    const Vec3 top = cam.project({0, 10, 0});
    EXPECT_NEAR(top.y, 1, 1e-9);
    EXPECT_NEAR(cam.project({20, 0, 0}).x, 1, 1e-9);
    // The left edge is at x = -20 and the bottom at y = -10, so -10 and -5 are each halfway,
    // giving -0.5.
    EXPECT_NEAR(cam.project({-10, -5, 0}).x, -0.5, 1e-9);
    EXPECT_NEAR(cam.project({-10, -5, 0}).y, -0.5, 1e-9);
    // Depth: near plane maps to -1, far plane to +1.
    EXPECT_NEAR(cam.project({0, 0, 9}).z, -1, 1e-9);
    EXPECT_NEAR(cam.project({0, 0, -90}).z, 1, 1e-9);
    // Round trip.
    expectNear(cam.unproject(cam.project({3, -2, 1})), {3, -2, 1}, 1e-6);

    // Bounds are left -4, right 4, top 2, bottom -2, near 1, far 21; with no lookAt the camera
    // looks down -z from z = 11. The point maps to 2/4 = 0.5 and -1/2 = -0.5. Its depth of 11 sits
    // midway between 1 and 21, giving 0.
    OrthographicCamera ortho(-4, 4, 2, -2, 1, 21);
    ortho.position = {0, 0, 11};
    const Vec3 p = ortho.project({2, -1, 0});
    EXPECT_NEAR(p.x, 0.5, 1e-9);
    EXPECT_NEAR(p.y, -0.5, 1e-9);
    EXPECT_NEAR(p.z, 0, 1e-9);
}

TEST(SceneGraph, CloneIsDeepAndSharesGeometryAndMaterials) {
    auto geo = geometry::box(1, 1, 1);
    auto mat = Material::standard(Color::fromHex(0x336699));
    auto root = std::make_shared<Node>();
    root->name = "Root";
    auto mesh = Mesh::create(geo, mat);
    mesh->name = "Die";
    mesh->position = {1, 2, 3};
    mesh->castShadow = true;
    root->add(mesh);
    auto light = std::make_shared<PointLight>(Color::fromHex(0xFFC857), 0.78, 6.5);
    light->name = "Glow";
    mesh->add(light);

    auto copy = root->clone();
    ASSERT_NE(copy, root);
    auto* copiedMesh = copy->findByName<Mesh>("Die");
    ASSERT_NE(copiedMesh, nullptr);
    EXPECT_NE(copiedMesh, mesh.get());
    // Pointer equality shows the copied mesh refers to the very same geometry and material
    // objects.
    EXPECT_EQ(copiedMesh->geometry, geo);
    EXPECT_EQ(copiedMesh->materials.front(), mat);
    EXPECT_TRUE(copiedMesh->castShadow);
    EXPECT_EQ(copiedMesh->parent(), copy.get());
    auto* copiedLight = copy->findByName<PointLight>("Glow");
    ASSERT_NE(copiedLight, nullptr);
    EXPECT_DOUBLE_EQ(copiedLight->distance, 6.5);
    EXPECT_DOUBLE_EQ(copiedLight->intensity, 0.78);

    // Moving the copy leaves the original alone.
    copiedMesh->position = {9, 9, 9};
    expectNear(mesh->position, {1, 2, 3});
    copy->findByName("Die")->removeFromParent();
    EXPECT_EQ(root->findByName("Die"), mesh.get());
}

TEST(SceneGraph, FindByNameIsDepthFirstAndMissesCleanly) {
    auto root = std::make_shared<Node>();
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    auto deep = std::make_shared<Node>();
    a->name = "A";
    b->name = "Target";
    deep->name = "Target";
    root->add(a);
    a->add(deep);
    root->add(b);
    // a was added before b, so the search reaches deep inside a before it reaches b.
    EXPECT_EQ(root->findByName("Target"), deep.get());
    EXPECT_EQ(root->findByName("Missing"), nullptr);
    EXPECT_EQ(root->findByName<Mesh>("A"), nullptr);  // wrong type
}

TEST(SceneGraph, ReparentingMovesTheChild) {
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    auto c = std::make_shared<Node>();
    a->add(c);
    b->add(c);
    EXPECT_TRUE(a->children().empty());
    EXPECT_EQ(c->parent(), b.get());
    // Once the last shared pointer to b is dropped, the child's parent() reads null.
    b.reset();  // the parent dies first; the child must not point at it
    EXPECT_EQ(c->parent(), nullptr);
}

TEST(Colour, HexIsConvertedFromSrgbToLinear) {
    // The channels are 0xFF, 0x80 and 0x00. 255 gives 1.0, 128 (about 0.502 in sRGB) gives about
    // 0.2159 linear, and 0 gives 0.
    const Color c = Color::fromHex(0xFF8000);
    EXPECT_DOUBLE_EQ(c.r, 1.0);
    EXPECT_NEAR(c.g, 0.2158605, 1e-6);
    EXPECT_DOUBLE_EQ(c.b, 0.0);
    EXPECT_NEAR(Color::linearToSrgb(Color::srgbToLinear(0.5)), 0.5, 1e-3);
}
