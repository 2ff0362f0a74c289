// A seeded dice throw on the planners' table: the dice kinds, their scales and launch states,
// shared by the engine run and the Bullet run so both simulate the same scene.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/physics/dice_fixtures.h"

namespace vaylo::physics::bench {

struct DieLaunch {
    fixtures::Die die;
    double scale;
    Vec3 position;
    Quat orientation;
    Vec3 velocity;
    Vec3 angularVelocity;
};

// One throw of the given dice, laid out like the planners' cluster and launched along a fixed
// heading with seeded jitter.
std::vector<DieLaunch> makeThrow(const std::vector<fixtures::Die>& dice, std::uint64_t seed);

// Builds the table and adds the dice; returns the world with the die bodies.
struct EngineScene {
    std::unique_ptr<World> world;
    std::vector<std::shared_ptr<Body>> dice;
};
EngineScene buildEngineScene(const std::vector<DieLaunch>& launches);

constexpr double kStep = 1.0 / 120.0;
// Six seconds of a throw: flight, bounces and the settled pile that follows.
constexpr int kStepsPerThrow = 720;

}  // namespace vaylo::physics::bench
