// The same dice table and throw built in Bullet: boxes for the floor, the walls and the d6,
// convex hulls for the other dice, gravity (0, −100, 0), friction 0.8 and restitution 0.2 on the
// dice (the walls' restitution times the die's), the planners' damping, no deactivation.
// solverIterations is Bullet's sequential-impulse iteration count: 10 is its default, 30 what
// our planners' Gauss-Seidel solver may run.
#pragma once

#include <memory>
#include <vector>

#include "bench/physics/throw_scene.h"

namespace vaylo::physics::bench {

class BulletScene {
public:
    BulletScene(const std::vector<DieLaunch>& launches, int solverIterations);
    ~BulletScene();
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;

    void step(double dt);
    // Height of die i's centre.
    double dieHeight(int i) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vaylo::physics::bench
