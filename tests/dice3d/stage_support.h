// Shared pieces of the dice stage tests: a scripted planner, result capture and trajectories.
#pragma once

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/dice_settle.h"
#include "app/tactile/poses/die_numerals.h"
#include "app/widgets/dice3d/dice3d_stage_core.h"
#include "toolkit/base/one_shot_event.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

namespace vaylo::test {

// Answers plans when the test opens the gate; records what it was asked.
struct PlannerScript {
    OneShotEvent gate;
    std::optional<DiceRollTrajectory> answer;
    int calls = 0;
    std::optional<InteractiveDicePlanPayload> lastPayload;
    std::shared_ptr<PlanCancelToken> lastToken;
};

inline QCoro::Task<std::optional<PlannedDiceThrow>> scriptedPlan(
    std::shared_ptr<PlannerScript> script, InteractiveDicePlanPayload payload) {
    co_await script->gate;
    if (!script->answer)
        co_return std::nullopt;
    co_return presentPlannedThrow(payload, *script->answer);
}

// Shows the given trajectory for the payload, as soon as asked.
inline QCoro::Task<std::optional<PlannedDiceThrow>> presentedHere(
    InteractiveDicePlanPayload payload, DiceRollTrajectory trajectory) {
    co_return presentPlannedThrow(payload, std::move(trajectory));
}

// Plans on the calling thread, as soon as asked.
inline QCoro::Task<std::optional<PlannedDiceThrow>> planHere(InteractiveDicePlanPayload payload) {
    co_return presentPlannedThrow(payload, planInteractiveDiceRoll(payload));
}

inline Dice3dPlanner scriptedPlanner(std::shared_ptr<PlannerScript> script) {
    return [script](InteractiveDicePlanPayload payload, std::shared_ptr<PlanCancelToken> token) {
        ++script->calls;
        script->lastPayload = payload;
        script->lastToken = std::move(token);
        return scriptedPlan(script, std::move(payload));
    };
}

struct RollCapture {
    bool done = false;
    std::optional<DiceRollOutcome> value;
    std::string error;
};

inline QCoro::Task<> captureRoll(QCoro::Task<DiceRollOutcome> task,
                                 std::shared_ptr<RollCapture> into) {
    try {
        into->value = co_await task;
    } catch (const std::exception& e) {
        into->error = e.what();
    }
    into->done = true;
}

inline std::shared_ptr<RollCapture> capture(QCoro::Task<DiceRollOutcome> task) {
    auto into = std::make_shared<RollCapture>();
    captureRoll(std::move(task), into);
    return into;
}

// A throw of `dice` dice over `frames` frames: a fall from height 6 onto the table near the
// centre while turning about a tilted axis; impacts at the given steps.
inline DiceRollTrajectory fallingTrajectory(int dice, int frames, std::vector<int> impactSteps) {
    DiceRollTrajectory t;
    for (int i = 0; i < dice; ++i) {
        std::vector<DiceBodyFrame> die;
        for (int f = 0; f < frames; ++f) {
            const double u = frames > 1 ? double(f) / (frames - 1) : 1.0;
            DiceBodyFrame frame;
            frame.position = {-3.0 + 2.0 * i, 6.0 * (1 - u) + 1.2, 1.0};
            const double angle = 5.0 * u + i;
            const double s = std::sin(angle / 2);
            frame.orientation = {0.6 * s, 0.8 * s, 0.0, std::cos(angle / 2)};
            die.push_back(frame);
        }
        t.frames.push_back(std::move(die));
    }
    for (int step : impactSteps)
        t.impacts.push_back({step, 6.0, 0.0, 1.0});
    return t;
}

// How long a resting die's top numeral is drawn (pixels) and how far it leans from the screen's
// up (degrees), as the camera sees it.
struct NumeralOnScreen {
    double pixels = 0.0;
    double leanDegrees = 0.0;
};

inline NumeralOnScreen numeralOnScreen(const Dice3dStageCore& core, int index) {
    const DiceSpec spec = core.currentSpec();
    const DieKind kind = spec.dice()[static_cast<std::size_t>(index)];
    const DiePose& pose = core.diePoses()[static_cast<std::size_t>(index)];
    const poses::Quatd q = poses::toD(pose.orientation);
    const int face = dieFaceUp(kind, pose.orientation);
    const double scale = diceScaleForSpecAt(spec, index);
    poses::Vec3d normal;
    for (const auto& entry : dieTopology(kind))
        if (entry.value == face)
            normal = q.rotate(poses::toD(entry.normal)).normalized();
    // The top face's middle: as far out along its normal as the die reaches.
    const poses::ConvexHull hull = poses::dieHull(kind, scale).posed(poses::toD(pose.position), q);
    double reach = -std::numeric_limits<double>::infinity();
    for (const auto& v : hull.vertices)
        reach = std::max(reach, (v - poses::toD(pose.position)).dot(normal));
    const poses::Vec3d middle = poses::toD(pose.position) + normal * reach;
    const poses::Vec3d half =
        q.rotate(dieNumeralUp(kind, face)) * (0.5 * scale * dieNumeralHeight(kind));
    const auto& c = core.camera();
    const poses::Vec3d eye = poses::toD(c.position);
    const poses::Vec3d back = (eye - poses::toD(c.target)).normalized();
    const poses::Vec3d right = poses::Vec3d{0, 1, 0}.cross(back).normalized();
    const poses::Vec3d up = back.cross(right);
    const double f = c.viewportHeight / (2.0 * std::tan(c.fovDegrees * std::numbers::pi / 360.0));
    const auto project = [&](const poses::Vec3d& p) {
        const poses::Vec3d v = p - eye;
        const double depth = -v.dot(back);
        return std::pair{f * v.dot(right) / depth, f * v.dot(up) / depth};
    };
    const auto [x0, y0] = project(middle - half);
    const auto [x1, y1] = project(middle + half);
    return {std::hypot(x1 - x0, y1 - y0),
            std::abs(std::atan2(x1 - x0, y1 - y0)) * 180.0 / std::numbers::pi};
}

// How the stage's camera draws its dice in a view of the rig's aspect and height: the farthest
// any corner of a die lies from the view's centre (1 is the view's edge), and each die's size
// across its circumscribed sphere in pixels, the smallest absolutely, and the smallest share of its
// readable size a die is drawn at (below 1: too small): a d8-d20's top numeral over the length
// it reads from, a d6 across over the size its pips read from.
struct DiceOnScreen {
    double reach = 0.0;
    double smallestAcross = std::numeric_limits<double>::infinity();
    double smallestReadableShare = std::numeric_limits<double>::infinity();
};

inline DiceOnScreen diceOnScreen(const Dice3dStageCore& core) {
    const auto& c = core.camera();
    const poses::Vec3d eye = poses::toD(c.position);
    const poses::Vec3d back = (eye - poses::toD(c.target)).normalized();
    const poses::Vec3d right = poses::Vec3d{0, 1, 0}.cross(back).normalized();
    const poses::Vec3d up = back.cross(right);
    const double tanV = std::tan(c.fovDegrees * std::numbers::pi / 360.0);
    const DiceSpec spec = core.currentSpec();
    DiceOnScreen out;
    for (int i = 0; i < spec.dieCount(); ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        const auto& pose = core.diePoses()[static_cast<std::size_t>(i)];
        const poses::ConvexHull hull =
            poses::dieHull(kind, diceScaleForSpecAt(spec, i))
                .posed(poses::toD(pose.position), poses::toD(pose.orientation));
        for (const auto& v : hull.vertices) {
            const poses::Vec3d q = v - eye;
            const double depth = -q.dot(back);
            out.reach = std::max({out.reach, std::abs(q.dot(right)) / (depth * tanV * c.aspect),
                                  std::abs(q.dot(up)) / (depth * tanV)});
        }
        const double depth = -(poses::toD(pose.position) - eye).dot(back);
        const double across = hull.radius * c.viewportHeight / (depth * tanV);
        out.smallestAcross = std::min(out.smallestAcross, across);
        out.smallestReadableShare = std::min(
            out.smallestReadableShare,
            kind == DieKind::d6 ? across / diceReadableAcross(kind)
                                : numeralOnScreen(core, i).pixels / diceReadableNumeralPixels());
    }
    return out;
}

}  // namespace vaylo::test
