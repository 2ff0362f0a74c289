/*
 * Turns a list of dice kinds and a seed into launch states, then builds the dice table world with
 * those dice added as bodies. makeThrow lays the dice out in a centred grid turned to a fixed
 * heading, adds seeded jitter to position, orientation, velocity and spin, and buildEngineScene
 * copies each launch onto a new die body.
 */
#include "bench/physics/throw_scene.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/seeded_random.h"

namespace vaylo::physics::bench {

std::vector<DieLaunch> makeThrow(const std::vector<fixtures::Die>& dice, std::uint64_t seed) {
    vaylo::SeededRandom random(seed);
    const int n = static_cast<int>(dice.size());
    // Dice shrink as the throw grows: three or more use 0.82 of their scale, two use 0.9, one uses
    // 1.0.
    const double group = n >= 3 ? 0.82 : (n == 2 ? 0.9 : 1.0);
    double largest = 0.0;
    for (auto die : dice) {
        largest = std::max(largest, fixtures::dieScale(die));
    }
    // Grid pitch comes from the largest die, so mixed sets never crowd.
    const double c = largest * group * 0.92;
    const double angle = 0.7;
    const double dx = std::cos(angle), dz = std::sin(angle);
    const double px = -std::sin(angle), pz = std::cos(angle);
    // For n = 5: columns = 3, rows = 2.
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    std::vector<DieLaunch> launches;
    for (int i = 0; i < n; ++i) {
        // Offsets are centred on the grid: with n = 5, die 4 is column 1 and row 1, so a = 0 and f
        // = 0.5 c.
        const double a = n == 1 ? 0.0 : (i % columns - (columns - 1) / 2.0) * c;
        const double f = n == 1 ? 0.0 : (i / columns - (rows - 1) / 2.0) * c;
        DieLaunch l;
        l.die = dice[i];
        l.scale = fixtures::dieScale(dice[i]) * group;
        // Every draw comes from one seeded sequence, so reordering draws changes every later
        // launch.
        const double t = random.nextDouble(), u = random.nextDouble(), w = random.nextDouble();
        l.position = Vec3(px * a - 6.0 + dx * f + (t - 0.5), u * 1.5 + 10.0,
                          pz * a - 4.0 + dz * f + (w - 0.5));
        Quat q(random.nextDouble() - 0.5, random.nextDouble() - 0.5, random.nextDouble() - 0.5,
               random.nextDouble() - 0.5);
        q.normalize();
        l.orientation = q;
        // A draw of 0.5 gives the base speed of 18.
        const double s = 18.0 * (0.7 + 0.6 * random.nextDouble());
        l.velocity = Vec3(dx * s + px * (random.nextDouble() - 0.5) * 2, 8.0,
                          dz * s + pz * (random.nextDouble() - 0.5) * 2);
        l.angularVelocity = Vec3((random.nextDouble() - 0.5) * 12, (random.nextDouble() - 0.5) * 12,
                                 (random.nextDouble() - 0.5) * 12);
        launches.push_back(l);
    }
    return launches;
}

EngineScene buildEngineScene(const std::vector<DieLaunch>& launches) {
    EngineScene scene;
    scene.world = fixtures::buildDiceTable();
    for (const DieLaunch& l : launches) {
        auto body = fixtures::makeDie(l.die, l.scale, l.position);
        body->quaternion = l.orientation;
        body->velocity = l.velocity;
        body->angularVelocity = l.angularVelocity;
        scene.world->addBody(body);
        scene.dice.push_back(body);
    }
    return scene;
}

}  // namespace vaylo::physics::bench
