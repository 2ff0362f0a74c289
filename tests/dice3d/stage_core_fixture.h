// The stage core in a host without GL, for the stage's tests: virtual time for the stage's timers,
// a scripted planner, ticks driven by the test, and what the owner's callbacks and the
// controller's listeners saw.
#pragma once

#include "stage_support.h"

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_sizing.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace vaylo::test {

struct Events {
    std::vector<bool> ready;
    std::vector<bool> rolling;
    std::vector<DiceRollOutcome> results;
    std::vector<DicePhase> phases;  // distinct phases seen by controller listeners
    int impacts = 0;
    int notifications = 0;
};

class StageCoreTest : public ::testing::Test {
protected:
    // The stage goes first: its end still tells the controller's listeners. A plan the test never
    // let answer answers then, as a worker's late plan would, so that nothing is left waiting.
    ~StageCoreTest() override {
        core.reset();
        script->gate.set();
    }

    void make(Dice3dStageSettings settings = {}, bool fallback = false) {
        settings.controller = &controller;
        settings.onReadyChanged = [this](bool r) { events.ready.push_back(r); };
        settings.onRollingChanged = [this](bool r) { events.rolling.push_back(r); };
        settings.onResult = [this](const DiceRollOutcome& o) { events.results.push_back(o); };
        settings.onImpact = [this](const DiceImpactEvent&) { ++events.impacts; };
        Dice3dStageCore::Options options;
        options.planner = scriptedPlanner(script);
        options.renderFallback = fallback;
        core = std::make_unique<Dice3dStageCore>(std::move(settings), clock, std::move(options));
        controller.addListener([this] {
            ++events.notifications;
            if (controller.phase() == DicePhase::idle)
                return;
            if (events.phases.empty() || events.phases.back() != controller.phase())
                events.phases.push_back(controller.phase());
        });
    }

    // Ticks at 60 frames a second (virtual time moves with them) until done or a bound.
    void run(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            clock.advance(16);
            core->tick(1.0 / 60.0);
        }
    }

    std::vector<int> facesAtRest() const {
        std::vector<int> faces;
        const DiceSpec spec = core->currentSpec();
        for (int i = 0; i < static_cast<int>(core->diePoses().size()); ++i) {
            const auto& q = core->diePoses()[static_cast<std::size_t>(i)].orientation;
            faces.push_back(dieFaceUp(spec.dice()[static_cast<std::size_t>(i)],
                                      physics::Quat(q.x, q.y, q.z, q.w)));
        }
        return faces;
    }

    // Elevation of the camera over its target, in degrees.
    double cameraElevation() const {
        const auto& c = core->camera();
        const double x = double(c.position.x) - c.target.x;
        const double y = double(c.position.y) - c.target.y;
        const double z = double(c.position.z) - c.target.z;
        return std::atan2(y, std::sqrt(x * x + z * z)) * 180.0 / std::numbers::pi;
    }

    // The largest change of any camera coordinate made by one tick.
    double cameraStep() {
        const DiceCameraRig before = core->camera();
        clock.advance(16);
        core->tick(1.0 / 60.0);
        const auto& after = core->camera();
        return std::max({std::abs(double(after.position.x) - before.position.x),
                         std::abs(double(after.position.y) - before.position.y),
                         std::abs(double(after.position.z) - before.position.z),
                         std::abs(double(after.target.x) - before.target.x),
                         std::abs(double(after.target.y) - before.target.y),
                         std::abs(double(after.target.z) - before.target.z)});
    }

    // The view the camera draws into, in logical pixels.
    void viewport(double width, double height) {
        core->camera().aspect = width / height;
        core->camera().viewportHeight = height;
    }

    DiceOnScreen onScreen() const { return diceOnScreen(*core); }

    double cameraDistance() const {
        const auto& c = core->camera();
        const poses::Vec3d d = poses::toD(c.position) - poses::toD(c.target);
        return std::sqrt(d.dot(d));
    }

    // A throw whose dice fall straight down and come to rest around `centre`, `spread` times as
    // far apart as in the set's resting layout.
    DiceRollTrajectory restingAround(const DiceSpec& spec, double cx, double cz, double spread) {
        DiceRollTrajectory t;
        for (int i = 0; i < spec.dieCount(); ++i) {
            const auto offset = diceClusterOffset(spec, i);
            const double h = core->restHeight(spec, i);
            std::vector<DiceBodyFrame> die;
            for (int f = 0; f < 90; ++f) {
                DiceBodyFrame frame;
                frame.position = {cx + spread * offset.x, h + 6.0 * (1.0 - f / 89.0),
                                  cz + spread * offset.z};
                frame.orientation = {0, 0, 0, 1};
                die.push_back(frame);
            }
            t.frames.push_back(std::move(die));
        }
        return t;
    }

    // Throws spec onto restingAround(...) and runs the stage to its reveal.
    void throwToRest(const DiceSpec& spec, double cx = 0.0, double cz = 0.0, double spread = 1.2) {
        auto rolled = capture(controller.roll(spec));
        script->answer = restingAround(spec, cx, cz, spread);
        script->gate.set();
        run([&] { return rolled->done; });
        ASSERT_TRUE(rolled->value) << rolled->error;
    }

    // Throws one d20 on a scripted fall and runs the stage to its reveal.
    void throwD20ToRest() {
        auto rolled = capture(controller.roll(DiceSpec::d20()));
        script->answer = fallingTrajectory(1, 120, {});
        script->gate.set();
        run([&] { return rolled->done; });
        ASSERT_TRUE(rolled->value) << rolled->error;
    }

    VirtualClock clock;
    Dice3dController controller;
    std::shared_ptr<PlannerScript> script = std::make_shared<PlannerScript>();
    std::unique_ptr<Dice3dStageCore> core;
    Events events;
};

}  // namespace vaylo::test
