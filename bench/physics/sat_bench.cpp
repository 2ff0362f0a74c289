// One separating-axis test (findSeparatingAxis) per shape pair, touching and separated. The
// pairs are those of a dice throw: the floor box against each die and each die against its own
// kind. The lower shape shows a face upwards, the upper one lies on a face, tilted a little so
// that no edges are parallel; "touching" overlaps by 1 % of the die's size, "separated" leaves
// a gap of 5 % (inside the bounding spheres, so the test has to find the axis). "memory" 1 runs
// the test as a world step does for a pair that stays in touch: with the pair's memory of last
// step's axis of least overlap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

#include "tests/physics/dice_fixtures.h"

namespace {

using namespace vaylo::physics;
using namespace vaylo::physics::fixtures;

ConvexPolyhedron& hullOf(Shape& shape) {
    if (shape.type == ShapeType::box) {
        return *static_cast<Box&>(shape).convexPolyhedronRepresentation;
    }
    return static_cast<ConvexPolyhedron&>(shape);
}

Quat rotationBetween(const Vec3& from, const Vec3& to) {
    Vec3 axis;
    from.cross2(to, axis);
    const double s = axis.normalize();
    if (s < 1e-9) {
        return from.dot(to) > 0 ? Quat() : Quat::axisAngle(Vec3(1, 0, 0), M_PI);
    }
    return Quat::axisAngle(axis, std::atan2(s, from.dot(to)));
}

// Extreme world height of the hull's vertices.
double extremeY(const ConvexPolyhedron& hull, const Quat& q, bool highest) {
    double best = highest ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    for (const Vec3& v : hull.vertices) {
        const double y = q.vmult(v).y;
        best = highest ? std::max(best, y) : std::min(best, y);
    }
    return best;
}

void BM_SeparatingAxis(benchmark::State& state) {
    const bool floor = state.range(0) == 4;
    const Die die = static_cast<Die>(state.range(1));
    const bool touching = state.range(2) == 1;
    const bool memory = state.range(3) == 1;
    const double scale = dieScale(die) * 0.82;
    std::shared_ptr<Shape> a =
        floor ? std::make_shared<Box>(Vec3(20, 1, 20)) : dieShape(die, scale);
    std::shared_ptr<Shape> b = dieShape(die, scale);
    ConvexPolyhedron& hullA = hullOf(*a);
    ConvexPolyhedron& hullB = hullOf(*b);
    const Quat quatA = floor ? Quat() : rotationBetween(hullA.faceNormals[0], Vec3(0, 1, 0));
    Quat quatB;
    Quat::axisAngle(Vec3(0.6, 0, 0.8), 0.05)
        .multiply2(rotationBetween(hullB.faceNormals[0], Vec3(0, -1, 0)), quatB);
    const double size = restHeight(*b);
    const double gap = (touching ? -0.01 : 0.05) * size;
    const Vec3 posA(0, 0, 0);
    const Vec3 posB(0.2, extremeY(hullA, quatA, true) - extremeY(hullB, quatB, false) + gap, 0.1);
    Vec3 axis;
    bool found = false;
    int pairMemory = -1;
    for (auto _ : state) {
        if (!memory) {
            pairMemory = -1;
        }
        found = hullA.findSeparatingAxis(hullB, posA, quatA, posB, quatB, axis, &pairMemory);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(axis);
    }
    state.counters["overlap"] = found ? 1 : 0;
    state.SetLabel(std::string(floor ? "floor box" : dieName(die)) + " vs " + dieName(die) +
                   (touching ? ", touching" : ", separated") + (memory ? ", memory" : ""));
}

void satArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"a", "b", "touching", "memory"});
    for (int touching = 1; touching >= 0; --touching) {
        for (int memory = 0; memory <= touching; ++memory) {
            for (int die = 0; die < 4; ++die) {
                b->Args({4, die, touching, memory});
                b->Args({die, die, touching, memory});
            }
        }
    }
}

BENCHMARK(BM_SeparatingAxis)->Apply(satArguments);

}  // namespace
