/*
 * Builds the battle room once at construction (camera, three lights, a large backdrop mesh, a
 * translucent floor, a chest, two torches and rocks) and afterwards only swaps the two actor
 * holders in and out. Loads are kept apart by a RunGuard: beginLoad hands out a token, reset ends
 * the run so every older token fails, and finishLoad ignores a failed token. frame advances a
 * shared clock, places each actor from questHolderPose and runs its clip mixer at a pace scaled by
 * liveliness.
 */
#include "app/widgets/quest3d/quest_stage_scene.h"

#include <algorithm>

#include "scene3d/geometry.h"
#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"

namespace vaylo {

using namespace scene3d;

namespace {

// A new material on each call; props that share one, such as the chest wood and the rocks, reuse
// the same pointer.
std::shared_ptr<Material> phong(std::uint32_t hex, double shininess) {
    auto m = Material::phong(Color::fromHex(hex));
    m->shininess = shininess;
    return m;
}

// Box mesh centred at `at` in its parent's space.
std::shared_ptr<Mesh> boxAt(double w, double h, double d, const Vec3& at,
                            const std::shared_ptr<Material>& m) {
    auto mesh = std::make_shared<Mesh>(geometry::box(w, h, d), m);
    mesh->position = at;
    return mesh;
}

}  // namespace

// The far plane at 10000 leaves room for the large backdrop mesh; the camera sits above and in
// front, looking slightly down at the middle of the room.
QuestStageScene::QuestStageScene(double aspect) : m_camera(38, aspect, 0.01, 10000) {
    m_camera.position = {0, 1.28, 4.25};
    m_camera.lookAt({0, 0.58, 0});
    m_camera.updateProjectionMatrix();

    m_scene.add(std::make_shared<AmbientLight>(Color::fromHex(0xFFFFFF), 1.05));
    auto key = std::make_shared<DirectionalLight>(Color::fromHex(0xFFFFFF), 1.75);
    key->position = {2.7, 4.2, 4.0};
    m_scene.add(key);
    auto rim = std::make_shared<DirectionalLight>(Color::fromHex(0x77DDFF), 0.85);
    rim->position = {-3.5, 2.6, -3.0};
    m_scene.add(rim);

    m_scene.add(std::make_shared<Mesh>(geometry::icosahedron(700, 1),
                                       Material::lambert(Color::fromHex(0x060714))));
    // The floor writes no depth, so the translucent slab does not hide what is drawn after it.
    auto floorMaterial = phong(0x111827, 12);
    floorMaterial->transparent = true;
    floorMaterial->opacity = 0.46;
    floorMaterial->depthWrite = false;
    m_scene.add(boxAt(6.4, 0.04, 3.0, {0, -0.1, 0}, floorMaterial));
    addProps();
}

void QuestStageScene::addProps() {
    // The chest is a group, so its three boxes move and turn together about the group's origin.
    auto chest = std::make_shared<Node>();
    chest->name = "chest";
    chest->position = {-1.74, 0, -0.58};
    chest->setRotation({0, -0.22, 0});
    const auto wood = phong(0x5B3420, 10);
    chest->add(boxAt(0.46, 0.24, 0.26, {0, 0.14, 0}, wood));
    chest->add(boxAt(0.48, 0.12, 0.28, {0, 0.32, 0}, wood));
    chest->add(boxAt(0.08, 0.38, 0.30, {0, 0.23, 0}, phong(0xD6A52D, 24)));
    m_scene.add(chest);

    // The two torches mirror each other across x = 0.
    addTorch(-2.02, -0.24);
    addTorch(2.02, -0.24);

    auto rock = phong(0x283449, 4);
    rock->transparent = true;
    rock->opacity = 0.72;
    // Each rock is x, z and size s: its height of 0.42·s is centred at 0.22·s, so its base sits
    // just above y = 0, and its yaw of 0.22·x turns outer rocks more (x = 1.74 gives about 0.38).
    for (const auto& [x, z, s] : {std::tuple{-1.18, -0.74, 0.12}, std::tuple{1.36, -0.68, 0.1},
                                  std::tuple{1.74, -0.8, 0.08}}) {
        auto mesh = boxAt(s, 0.42 * s, 0.82 * s, {x, 0.22 * s, z}, rock);
        mesh->setRotation({0, 0.22 * x, 0});
        m_scene.add(mesh);
    }
}

void QuestStageScene::addTorch(double x, double z) {
    auto torch = std::make_shared<Node>();
    torch->name = "torch";
    torch->position = {x, 0, z};
    // Mirrored yaw: +0.36 on the right, -0.36 on the left.
    torch->setRotation({0, x >= 0 ? 0.36 : -0.36, 0});
    auto handle =
        std::make_shared<Mesh>(geometry::cylinder(0.035, 0.045, 0.68, 6), phong(0x3A2618, 6));
    handle->position = {0, 0.32, 0};
    auto cup = std::make_shared<Mesh>(geometry::cylinder(0.09, 0.06, 0.1, 8), phong(0x7A5C34, 18));
    cup->position = {0, 0.7, 0};
    auto flameMaterial = Material::phong(Color::fromHex(0xFF8A2A));
    flameMaterial->emissive = Color::fromHex(0xFF4A00);
    flameMaterial->transparent = true;
    flameMaterial->opacity = 0.88;
    auto flame = std::make_shared<Mesh>(geometry::cone(0.1, 0.28, 8), flameMaterial);
    flame->position = {0, 0.88, 0};
    torch->add(handle);
    torch->add(cup);
    torch->add(flame);
    m_scene.add(torch);
    // A warm point light at flame height, 0.05 in front of the torch.
    auto glow = std::make_shared<PointLight>(Color::fromHex(0xFF9D35), 0.42, 2.2);
    glow->position = {x, 0.78, z + 0.05};
    m_scene.add(glow);
}

// A stale token returns false before anything changes. If either actor is missing, neither is
// used, and the scene stays ready only if an earlier pair is still there. Otherwise the old roots
// are detached before the new pair replaces them, hero at index 0 and villain at 1, the indices
// frame passes to questHolderPose.
bool QuestStageScene::finishLoad(const RunGuard::Token& load, std::optional<LoadedQuestActor> hero,
                                 std::optional<LoadedQuestActor> villain) {
    if (!load)
        return false;
    if (!hero || !villain) {
        m_actorsMissing = true;
        m_sceneReady = !m_actors.empty();
        return true;
    }
    for (auto& a : m_actors)
        a.root->removeFromParent();
    m_actors.clear();
    m_actors.push_back(std::move(*hero));
    m_actors.push_back(std::move(*villain));
    for (auto& a : m_actors)
        m_scene.add(a.root);
    m_sceneReady = true;
    m_actorsMissing = false;
    return true;
}

// Only the actors go; props and lights stay. Ending the run makes every token handed out earlier
// fail in finishLoad.
void QuestStageScene::reset() {
    for (auto& a : m_actors)
        a.root->removeFromParent();
    m_actors.clear();
    m_sceneReady = false;
    m_actorsMissing = false;
    ++m_loadCount;
    m_loads.endRun();
}

// The clock advances by the full dt even at liveliness 0, so poses keep a continuous time base;
// only the clips slow down, e.g. dt 0.016 at liveliness 0.5 moves each clip 0.008 s.
void QuestStageScene::frame(double dt, double liveliness) {
    m_clock += dt;
    liveliness = std::clamp(liveliness, 0.0, 1.0);
    for (size_t i = 0; i < m_actors.size(); ++i) {
        auto& a = m_actors[i];
        const QuestHolderPose pose = questHolderPose(m_clock, int(i), a.baseX, a.attackDirection,
                                                     a.attackStrength, a.loadedAt, liveliness);
        // Keeps the holder's x and y rotation and takes only the roll from the pose.
        const Euler turn = a.root->rotation();
        a.root->position.x = pose.x;
        a.root->position.y = pose.y;
        a.root->setRotation({turn.x, turn.y, pose.roll});
    }
    for (auto& a : m_actors) {
        // At liveliness 0 the mixer is not updated, so the clips hold their current frame.
        if (a.mixer && liveliness > 0)
            a.mixer->update(dt * liveliness);
    }
}

}  // namespace vaylo
