/*
 * Builds the simulation world for one throw: gravity, exact quaternion normalisation each step, no
 * sleeping, an all-pairs broadphase and a split solver over Gauss-Seidel, a tuned default contact,
 * then a floor and two rings of static walls. buildDieShape turns a die kind's plain shape data
 * into an engine shape. Each call returns a fresh world that the caller owns alone.
 */
#include "app/tactile/plans/dice_world.h"

#include "app/physics/collision/naive_broadphase.h"
#include "app/physics/material/contact_material.h"
#include "app/physics/material/material.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/solver/split_solver.h"
#include "app/physics/world/world.h"
#include "app/tactile/plans/die_shape_data.h"

namespace vaylo {

namespace {

using physics::Vec3;

// Mass 0 makes each box static. A null material, as the floor gets, leaves the body with no
// material of its own.
void addStaticBox(physics::World& world, const Vec3& halfExtents, const Vec3& position,
                  std::shared_ptr<physics::Material> material) {
    world.addBody(std::make_shared<physics::Body>(
        position, std::make_shared<physics::Box>(halfExtents),
        physics::BodyOptions{.mass = 0.0, .material = std::move(material)}));
}

}  // namespace

std::unique_ptr<physics::World> buildDiceWorld() {
    auto world = std::make_unique<physics::World>();
    world->gravity.set(0.0, -kDiceWorldGravity, 0.0);
    world->quatNormalizeSkip = 0;
    world->quatNormalizeFast = false;
    world->allowSleep = false;
    world->broadphase = std::make_shared<physics::NaiveBroadphase>();
    auto inner = std::make_shared<physics::GSSolver>();
    // The inner Gauss-Seidel solver runs up to 30 iterations per step, with tolerance 0.01; the
    // split solver wraps it.
    inner->iterations = 30;
    inner->tolerance = 0.01;
    world->solver = std::make_shared<physics::SplitSolver>(inner);

    // Taken by reference, so these settings change the world's own default contact material, which
    // every die contact uses.
    physics::ContactMaterial& contact = *world->defaultContactMaterial;
    contact.friction = 0.8;
    contact.restitution = 0.2;
    contact.contactStiffness = 1e9;
    contact.contactRelaxation = 4.0;

    // The walls' materials describe the table; the dice carry no material, so every die contact
    // takes the default contact material above and these restitutions do not enter it.
    auto innerWall = std::make_shared<physics::Material>("diceInnerWall");
    innerWall->restitution = 0.8;
    auto outerWall = std::make_shared<physics::Material>("diceOuterWall");
    outerWall->restitution = 0.58;

    // Floor: half-height 1 centred at y = -1 puts its top at y = 0, and it spans 40 on x and z.
    // Inner walls are 1 thick at +-12.4, so they span 11.9 to 12.9. Outer walls are 1.1 thick at
    // +-14.45, so they span 13.9 to 15.0, leaving a gap between the rings. All walls are 72 tall,
    // centred at y = 28, so they reach from -8 to 64.
    addStaticBox(*world, {20, 1, 20}, {0, -1, 0}, nullptr);
    addStaticBox(*world, {0.5, 36, 20}, {-12.4, 28, 0}, innerWall);
    addStaticBox(*world, {0.5, 36, 20}, {12.4, 28, 0}, innerWall);
    addStaticBox(*world, {20, 36, 0.5}, {0, 28, -12.4}, innerWall);
    addStaticBox(*world, {20, 36, 0.5}, {0, 28, 12.4}, innerWall);
    addStaticBox(*world, {0.55, 36, 20}, {-14.45, 28, 0}, outerWall);
    addStaticBox(*world, {0.55, 36, 20}, {14.45, 28, 0}, outerWall);
    addStaticBox(*world, {20, 36, 0.55}, {0, 28, -14.45}, outerWall);
    addStaticBox(*world, {20, 36, 0.55}, {0, 28, 14.45}, outerWall);
    return world;
}

// A box takes its single half-extent on all three axes. A polyhedron gets the scaled vertices
// copied one by one, and the face index lists unchanged.
std::shared_ptr<physics::Shape> buildDieShape(DieKind kind, double scale) {
    const DieShapeData data = dieShapeData(kind, scale);
    if (data.type == DieShapeData::Type::box) {
        const double h = data.halfExtent;
        return std::make_shared<physics::Box>(Vec3(h, h, h));
    }
    std::vector<Vec3> vertices;
    vertices.reserve(data.vertices.size());
    // Each vertex is rebuilt from its coordinates into the vector that is moved into the
    // polyhedron.
    for (const physics::Vec3& v : data.vertices)
        vertices.emplace_back(v.x, v.y, v.z);
    return std::make_shared<physics::ConvexPolyhedron>(std::move(vertices), data.faces);
}

}  // namespace vaylo
