// Collision shapes of the four dice and the planners' dice table, built from their published
// vertex and face tables, for the engine's tests and benchmark.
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

namespace vaylo::physics::fixtures {

enum class Die { d6, d8, d12, d20 };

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

struct HullTable {
    std::vector<Vec3> vertices;
    std::vector<std::vector<int>> faces;
};

inline const HullTable& d8Table() {
    static const HullTable table{
        {{-0.269334, -0.13468, 0.232469},
         {-0.218158, 0.301754, -0.077933},
         {-0.156805, -0.188487, -0.290871},
         {0.156805, 0.188487, 0.290871},
         {0.218157, -0.301753, 0.077933},
         {0.269334, 0.134681, -0.232469}},
        {{0, 3, 1}, {0, 4, 3}, {0, 2, 4}, {0, 1, 2}, {3, 5, 1}, {4, 5, 3}, {2, 5, 4}, {1, 5, 2}}};
    return table;
}

inline const HullTable& d12Table() {
    static const HullTable table{
        {{0.201093, -0.061103, 0.275322},  {0.326153, -0.051818, -0.104466},
         {-0.0109, 0.272399, 0.213669},    {0.11416, 0.281685, -0.16612},
         {-0.11416, -0.281685, 0.16612},   {0.0109, -0.272399, -0.213669},
         {-0.326153, 0.051818, 0.104466},  {-0.201093, 0.061103, -0.275322},
         {0.13286, -0.272679, 0.16724},    {0.210152, -0.26694, -0.067482},
         {-0.210152, 0.26694, 0.067482},   {-0.13286, 0.272679, -0.16724},
         {0.320555, 0.075396, 0.107398},   {0.189536, 0.281512, 0.069295},
         {-0.189536, -0.281512, -0.069295}, {-0.320555, -0.075396, -0.107398},
         {-0.003757, 0.060651, 0.341001},  {0.198594, 0.075675, -0.27351},
         {-0.198594, -0.075675, 0.27351},  {0.003757, -0.060651, -0.341001}},
        {{4, 8, 0, 16, 18},
         {19, 17, 1, 9, 5},
         {18, 16, 2, 10, 6},
         {7, 11, 3, 17, 19},
         {1, 12, 0, 8, 9},
         {11, 10, 2, 13, 3},
         {9, 8, 4, 14, 5},
         {7, 15, 6, 10, 11},
         {2, 16, 0, 12, 13},
         {13, 12, 1, 17, 3},
         {15, 14, 4, 18, 6},
         {7, 19, 5, 14, 15}}};
    return table;
}

inline const HullTable& d20Table() {
    static const HullTable table{
        {{-0.386378, -0.048715, 0.111433},
         {-0.279391, 0.047751, -0.289378},
         {-0.226339, 0.335317, 0.020287},
         {-0.185129, -0.335913, -0.130263},
         {-0.09929, 0.129379, 0.370785},
         {-0.07382, -0.285464, 0.277739},
         {0.07382, 0.285464, -0.277739},
         {0.09929, -0.129379, -0.370785},
         {0.185129, 0.335913, 0.130263},
         {0.226339, -0.335317, -0.020287},
         {0.279391, -0.047751, 0.289378},
         {0.386378, 0.048715, -0.111433}},
        {{9, 10, 5}, {9, 11, 10}, {9, 7, 11}, {9, 3, 7},  {9, 5, 3},  {5, 10, 4}, {10, 11, 8},
         {11, 7, 6}, {7, 3, 1},   {3, 5, 0},  {10, 8, 4}, {11, 6, 8}, {7, 1, 6},  {3, 0, 1},
         {5, 4, 0},  {4, 8, 2},   {8, 6, 2},  {6, 1, 2},  {1, 0, 2},  {0, 4, 2}}};
    return table;
}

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
            const double h = scale * 0.253135;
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
    if (shape.type == ShapeType::box) {
        return static_cast<const Box&>(shape).halfExtents.y;
    }
    const auto& hull = static_cast<const ConvexPolyhedron&>(shape);
    double lowest = 1e30;
    for (std::size_t i = 0; i < hull.faces.size(); ++i) {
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
    world->solver = std::make_shared<SplitSolver>(inner);
    world->defaultContactMaterial->friction = 0.8;
    world->defaultContactMaterial->restitution = 0.2;
    world->defaultContactMaterial->contactStiffness = 1e9;
    world->defaultContactMaterial->contactRelaxation = 4;

    auto addStatic = [&](Vec3 half, Vec3 at, double restitution) {
        std::shared_ptr<Material> material;
        if (restitution >= 0) {
            material = std::make_shared<Material>("wall");
            material->restitution = restitution;
        }
        world->addBody(std::make_shared<Body>(at, std::make_shared<Box>(half),
                                              BodyOptions{.mass = 0, .material = material}));
    };
    addStatic({20, 1, 20}, {0, -1, 0}, -1);
    addStatic({0.5, 36, 20}, {-12.4, 28, 0}, 0.8);
    addStatic({0.5, 36, 20}, {12.4, 28, 0}, 0.8);
    addStatic({20, 36, 0.5}, {0, 28, -12.4}, 0.8);
    addStatic({20, 36, 0.5}, {0, 28, 12.4}, 0.8);
    addStatic({0.55, 36, 20}, {-14.45, 28, 0}, 0.58);
    addStatic({0.55, 36, 20}, {14.45, 28, 0}, 0.58);
    addStatic({20, 36, 0.55}, {0, 28, -14.45}, 0.58);
    addStatic({20, 36, 0.55}, {0, 28, 14.45}, 0.58);
    return world;
}

// A die of mass 1 with the planners' damping.
inline std::shared_ptr<Body> makeDie(Die die, double scale, Vec3 position) {
    return std::make_shared<Body>(position, dieShape(die, scale),
                                  BodyOptions{.mass = 1, .linearDamping = 0.4, .angularDamping = 0.5});
}

}  // namespace vaylo::physics::fixtures
