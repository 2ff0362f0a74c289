// Collision shapes of the four dice (the planners' own vertex and face tables) and the planners'
// dice table, for the engine's tests and benchmark.
#pragma once

#include <memory>
#include <vector>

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

namespace vaylo::physics::fixtures {

// Die kinds of the fixtures, mapped onto the planners' DieKind in dieShape.
enum class Die { d6, d8, d12, d20 };

// Scales the tests use for each kind, passed as the scale argument of dieShape.
inline double dieScale(Die die) {
    switch (die) {
        case Die::d6:
            return 8.0;
        case Die::d8:
            return 10.0;
        case Die::d12:
            return 9.0;
        case Die::d20:
            return 8.5;
    }
    // Reached only for a value outside the four enumerators.
    return 1.0;
}

inline const char* dieName(Die die) {
    switch (die) {
        case Die::d6:
            return "d6";
        case Die::d8:
            return "d8";
        case Die::d12:
            return "d12";
        case Die::d20:
            return "d20";
    }
    return "";
}

// Convex hull as vertices plus faces, each face a list of indices into vertices.
struct HullTable {
    std::vector<Vec3> vertices;
    std::vector<std::vector<int>> faces;
};

// The planners' own tables at unit scale, as engine vectors.
inline HullTable tableOf(DieKind kind) {
    // Built at scale 1 so that hullFrom can scale one shared table to any size.
    const DieShapeData data = dieShapeData(kind, 1.0);
    HullTable table;
    for (const physics::Vec3& v : data.vertices) {
        table.vertices.emplace_back(v.x, v.y, v.z);
    }
    table.faces = data.faces;
    return table;
}

// Function-local static: the table is built once, on first use, and reused by every later hull.
inline const HullTable& d8Table() {
    static const HullTable table = tableOf(DieKind::d8);
    return table;
}

inline const HullTable& d12Table() {
    static const HullTable table = tableOf(DieKind::d12);
    return table;
}

inline const HullTable& d20Table() {
    static const HullTable table = tableOf(DieKind::d20);
    return table;
}

// Only the vertices are scaled; the face index lists are copied unchanged.
inline std::shared_ptr<ConvexPolyhedron> hullFrom(const HullTable& table, double scale) {
    std::vector<Vec3> vertices;
    for (const Vec3& v : table.vertices) {
        vertices.emplace_back(v.x * scale, v.y * scale, v.z * scale);
    }
    return std::make_shared<ConvexPolyhedron>(std::move(vertices), table.faces);
}

inline std::shared_ptr<Shape> dieShape(Die die, double scale) {
    switch (die) {
        case Die::d6: {
            // The d6 is a Box whose half extent is taken from the shape data at the requested
            // scale, not a hull.
            const double h = dieShapeData(DieKind::d6, scale).halfExtent;
            return std::make_shared<Box>(Vec3(h, h, h));
        }
        case Die::d8:
            return hullFrom(d8Table(), scale);
        case Die::d12:
            return hullFrom(d12Table(), scale);
        case Die::d20:
            return hullFrom(d20Table(), scale);
    }
    return nullptr;
}

// Height of the die's centre above the floor when it lies on a face: the distance from the
// centre to the nearest face plane.
inline double restHeight(const Shape& shape) {
    // A box lies flat on any face, and its half extents are taken equal here, so the y half extent
    // is the height.
    if (shape.type == ShapeType::box) {
        return static_cast<const Box&>(shape).halfExtents.y;
    }
    const auto& hull = static_cast<const ConvexPolyhedron&>(shape);
    // Starts huge so the first face always replaces it; a hull with no faces would return 1e30.
    double lowest = 1e30;
    for (std::size_t i = 0; i < hull.faces.size(); ++i) {
        // The negated plane constant of each face is taken as the centre-to-plane distance; the
        // smallest wins.
        lowest = std::min(lowest, -hull.getPlaneConstantOfFace(static_cast<int>(i)));
    }
    return lowest;
}

// The planners' closed table: floor, four inner and four outer walls, gravity (0, −100, 0),
// split solver over a 30-iteration Gauss-Seidel solver, friction 0.8, restitution 0.2.
inline std::unique_ptr<World> buildDiceTable() {
    auto world = std::make_unique<World>();
    world->gravity.set(0, -100, 0);
    world->quatNormalizeSkip = 0;
    world->quatNormalizeFast = false;
    world->broadphase = std::make_shared<NaiveBroadphase>();
    auto inner = std::make_shared<GSSolver>();
    inner->iterations = 30;
    inner->tolerance = 0.01;
    // The split solver hands each island to the inner Gauss-Seidel solver.
    world->solver = std::make_shared<SplitSolver>(inner);
    world->defaultContactMaterial->friction = 0.8;
    world->defaultContactMaterial->restitution = 0.2;
    world->defaultContactMaterial->contactStiffness = 1e9;
    world->defaultContactMaterial->contactRelaxation = 4;

    // A negative restitution leaves the body without a material of its own; otherwise it gets a
    // "wall" material with that restitution. Mass 0 makes each body static.
    auto addStatic = [&](Vec3 half, Vec3 at, double restitution) {
        std::shared_ptr<Material> material;
        if (restitution >= 0) {
            material = std::make_shared<Material>("wall");
            material->restitution = restitution;
        }
        world->addBody(std::make_shared<Body>(at, std::make_shared<Box>(half),
                                              BodyOptions{.mass = 0, .material = material}));
    };
    // Floor 40 × 2 × 40 centred at y = −1, so its top is at y = 0; it has no material.
    addStatic({20, 1, 20}, {0, -1, 0}, -1);
    // Inner walls: centre ±12.4, half thickness 0.5, so the dice space reaches ±11.9 and each wall
    // spans y from −8 to 64.
    addStatic({0.5, 36, 20}, {-12.4, 28, 0}, 0.8);
    addStatic({0.5, 36, 20}, {12.4, 28, 0}, 0.8);
    addStatic({20, 36, 0.5}, {0, 28, -12.4}, 0.8);
    addStatic({20, 36, 0.5}, {0, 28, 12.4}, 0.8);
    // Outer walls at ±14.45 with half thickness 0.55 cover 13.9 to 15.0, leaving a gap behind the
    // inner walls, with restitution 0.58.
    addStatic({0.55, 36, 20}, {-14.45, 28, 0}, 0.58);
    addStatic({0.55, 36, 20}, {14.45, 28, 0}, 0.58);
    addStatic({20, 36, 0.55}, {0, 28, -14.45}, 0.58);
    addStatic({20, 36, 0.55}, {0, 28, 14.45}, 0.58);
    return world;
}

// A die of mass 1 with the planners' damping.
inline std::shared_ptr<Body> makeDie(Die die, double scale, Vec3 position) {
    // Each call gets its own shape from dieShape; nothing is shared between dice.
    return std::make_shared<Body>(
        position, dieShape(die, scale),
        BodyOptions{.mass = 1, .linearDamping = 0.4, .angularDamping = 0.5});
}

}  // namespace vaylo::physics::fixtures
