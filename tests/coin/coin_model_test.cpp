/*
 * Loads the coin room model from its GLB file and checks its node tree and geometry against the
 * physics room's colliders, then checks the packaged coin face and logo images. A local helper
 * walks every mesh under a node and folds each world-space vertex into an axis-aligned box. The
 * tests compare those boxes with the collider extents from coinLauncherColliders and with the
 * room's fixed walls.
 */
#include "app/tactile/plans/coin_flip_plan.h"
#include "coin_stage_fixture.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/mesh.h"

#include <QImage>

#include <algorithm>

namespace vaylo {
namespace {

using scene3d::Vec3;

// World-space bounds of every mesh under a node.
void boundsOf(scene3d::Node& root, Vec3& lo, Vec3& hi) {
    // The box starts inverted so the first vertex sets both corners; a node with no mesh geometry
    // under it leaves lo above hi.
    lo = {1e9, 1e9, 1e9};
    hi = {-1e9, -1e9, -1e9};
    // World matrices are brought up to date first, so matrixWorld gives each vertex its current
    // placement in the room.
    root.updateWorldMatrix(true, true);
    root.traverse([&](scene3d::Node& node) {
        auto* mesh = dynamic_cast<scene3d::Mesh*>(&node);
        if (!mesh || !mesh->geometry)
            return;
        const auto& p = mesh->geometry->positions;
        // Positions are flat x, y, z triples; the i + 2 < size test stops before any trailing
        // partial triple.
        for (size_t i = 0; i + 2 < p.size(); i += 3) {
            const Vec3 w = mesh->matrixWorld.transformPoint({p[i], p[i + 1], p[i + 2]});
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
    });
}

TEST(CoinRoomModel, HasEveryControlTheStageDrivesWhereThePhysicsRoomExpectsIt) {
    const scene3d::GltfLoadResult model = scene3d::loadGlbFile(test::coinModelPath());
    ASSERT_TRUE(model) << model.error;
    scene3d::Node& root = *model.root;
    for (const char* name : {"Hand", "ThumbPivot", "CoinSocket", "CoinRoot", "SpringCoils",
                             "SpaceBackdrop", "Floor", "WallLeft", "WallRight", "WallBack"})
        EXPECT_NE(root.findByName(name), nullptr) << name;
    // The controls hang together: the coin sits in the socket on the thumb held by the hand.
    scene3d::Node* coin = root.findByName("CoinRoot");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->parent()->name, "CoinSocket");
    EXPECT_EQ(coin->parent()->parent()->name, "ThumbPivot");

    Vec3 lo, hi;
    boundsOf(*coin, lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 0.94, 0.01);  // radius 0.47
    // With the diameter lying along x, the y extent of 0.168 is the coin's thickness as it sits in
    // the socket.
    EXPECT_NEAR(hi.y - lo.y, 0.168, 0.005);
    // Resting on the pad, the coin's underside touches the pad collider's top.
    const CoinColliderBox pad = coinLauncherColliders()[3];
    EXPECT_NEAR(lo.y, pad.position.y + pad.halfExtents.y, 0.01);

    boundsOf(*root.findByName("Floor"), lo, hi);
    // The floor's top surface is at y = 0 and spans at least the full width between the side walls
    // at x = ±3.4.
    EXPECT_NEAR(hi.y, 0.0, 1e-6);
    EXPECT_LE(lo.x, -3.4);
    EXPECT_GE(hi.x, 3.4);
    boundsOf(*root.findByName("WallLeft"), lo, hi);
    EXPECT_NEAR(hi.x, -3.4, 1e-6);
    boundsOf(*root.findByName("WallBack"), lo, hi);
    EXPECT_NEAR(hi.z, -2.9, 1e-6);
    // The launcher's plank spans the plank collider.
    boundsOf(*root.findByName("LauncherPlank"), lo, hi);
    const CoinColliderBox plank = coinLauncherColliders()[2];
    // The plank's left end is allowed 0.06 of slack, while its top must match the collider's top
    // within 0.01.
    EXPECT_NEAR(lo.x, plank.position.x - plank.halfExtents.x, 0.06);
    EXPECT_NEAR(hi.y, plank.position.y + plank.halfExtents.y, 0.01);
}

// Each image must load, be at least the given width, be transparent at its top-left pixel and
// fully opaque at its centre.
TEST(CoinRoomModel, CoinFacesAndLogoArePackaged) {
    for (const auto& [name, smallest] :
         {std::pair{"heads.png", 128}, {"tails.png", 128}, {"logo.png", 96}}) {
        QImage image(QStringLiteral(VAYLO_SOURCE_ASSETS "/") + name);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), smallest) << name;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name << " has a clear corner";
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    }
    // Heads and tails must differ as images, so the two faces cannot share the same picture.
    EXPECT_NE(QImage(QStringLiteral(VAYLO_SOURCE_ASSETS "/heads.png")),
              QImage(QStringLiteral(VAYLO_SOURCE_ASSETS "/tails.png")));
}

}  // namespace
}  // namespace vaylo
