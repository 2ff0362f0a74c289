// The dice and coin pose pipelines alone, headless (no widgets, no GL), on throws planned by the
// real planners.
//
// BM_DicePoseFrame/<dice>: one shown frame of a replayed throw of that many mixed dice: the
// shown pose of every die, then the settle frames. Counters: p50/p99/max microseconds per frame,
// and the one-off cost of building a throw's replay and settle.
//
// BM_PoseAudit/<throws>: that many seeded throws of every kind and count (and as many coin
// flips), each shown at 60 frames per second as the stages time them and audited frame by frame.
// Counters: throws whose shown frames broke a rule, by rule, and the worst figures.
#include <benchmark/benchmark.h>

#include "app/tactile/fixed_step_driver.h"
#include "app/tactile/plans/coin_flip_planner.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/interactive_dice_plan.h"
#include "app/tactile/poses/coin_replay.h"
#include "app/tactile/poses/dice_replay.h"
#include "app/tactile/poses/dice_settle.h"
#include "app/tactile/poses/pose_audit.h"
#include "bench/percentile.h"

#include "toolkit/core/seeded_random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <thread>

namespace {

using namespace vaylo;
using Clock = std::chrono::steady_clock;

using vaylo::bench::percentile;

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One throw: the dice, the faces the ticket asks for, the launch plan built from the gesture, the
// planner seed and whether reduced motion is on.
struct Throw {
    DiceSpec spec = DiceSpec::d6();
    std::vector<int> faces;
    DiceLaunchPlan plan;
    std::int64_t seed = 0;
    bool reduced = false;
};

// The stage's default camera stands on the table's +z side.
constexpr double kCameraAzimuth = 0.0;

// Seeded by index * 6151 + 3, so an index always yields the same throw. The draws run in a fixed
// order: faces, seed, strength, angle, kind, hold. Any change to that order changes every throw.
// One draw in four becomes a tap, one in three holds the dice off-centre, and indices 0, 8, 16 and
// so on are reduced.
Throw makeThrow(const DiceSpec& spec, int index) {
    SeededRandom random(static_cast<std::uint64_t>(index) * 6151u + 3u);
    Throw t;
    t.spec = spec;
    for (DieKind kind : spec.dice())
        t.faces.push_back(1 + random.nextInt(dieSides(kind)));
    t.seed = random.nextInt(1 << 30);
    const double s = random.nextDouble();
    const double a = 2 * std::numbers::pi * random.nextDouble();
    const GestureStrength gesture =
        random.nextInt(4) == 0
            ? GestureStrength::tap()
            : GestureStrength{
                  GestureKind::flick, gestureTierFor(s), s, 3 * s, {std::cos(a), std::sin(a)}};
    const GesturePoint held = random.nextInt(3) == 0
                                  ? GesturePoint{2 * random.nextDouble() - 1, -random.nextDouble()}
                                  : GesturePoint{0, 0};
    t.plan = DiceLaunchPlan::fromGesture(gesture, held, t.seed,
                                         DiceTableView::fromCameraOffset(0, 10.5, 17));
    t.reduced = index % 8 == 0;
    return t;
}

// Plans the throw with the stage's default camera azimuth, so the planned poses match the ones the
// benchmark shows.
DiceRollTrajectory planThrow(const Throw& t) {
    return planInteractiveDiceRoll(
        {t.plan, t.seed, t.reduced, t.spec, DiceRollOutcome(t.faces), kCameraAzimuth});
}

// Shows a planned throw as the stage times it (replay rate, frames per step, cap, settle window)
// and hands every frame to `frame(shown, planned, settling)`.
template <typename Frame>
std::vector<DiePose> showThrow(const Throw& t, const DiceRollTrajectory& trajectory, Frame frame) {
    const DiceReplay replay(t.spec, trajectory, &t.faces);
    const int n = replay.dieCount();
    std::vector<DiePose> shown(static_cast<std::size_t>(n)), planned = shown;
    FixedStepDriver driver;
    // The replay rate falls with strength: strength 0.5 gives 0.82 - 0.06 = 0.76. Reduced motion
    // plays at 1.0.
    const double rate = t.reduced ? 1.0 : 0.82 - 0.12 * t.plan.strength;
    const DiceReplayPace pace = DiceReplayPace::forMotion(t.reduced);
    const int perStep = pace.framesPerStep;
    const int last = replay.lastStep();
    int step = 0;
    double elapsed = 0.0;
    const double dt = 1.0 / 60.0;
    while (true) {
        elapsed += dt;
        // As the stage plays a plan too long for the cap: faster, so that it ends before it.
        const double at = step + perStep * driver.accumulator() * 60.0;
        const double now = pace.rateNow(rate, last - at, elapsed);
        // Each fixed step moves perStep replay steps, clamped to the last. The driver runs on
        // scaled time, dt * now.
        driver.advance([&](double) { step = std::min(step + perStep, last); }, dt * now);
        // Past the cap, the replay jumps straight to its last step, and the loop ends after this
        // frame.
        if (pace.capped(elapsed))
            step = last;
        const int b = std::min(step + perStep, last);
        // Interpolation weight between step and b. It is 0 once both are the last step, so the
        // final frame shows the last pose exactly.
        const double u = b == step ? 0.0 : std::clamp(driver.accumulator() * 60.0, 0.0, 1.0);
        for (int i = 0; i < n; ++i) {
            shown[static_cast<std::size_t>(i)] = replay.pose(i, step, b, u);
            planned[static_cast<std::size_t>(i)] = replay.plannedPose(i, step, b, u);
        }
        frame(shown, planned, false);
        if (step >= last)
            break;
    }
    std::vector<double> heights;
    for (int i = 0; i < t.spec.dieCount(); ++i)
        heights.push_back(dieRestHeight(t.spec, i));
    // As the stage does: a plan that already ends on the ticket's faces is laid flat on the faces
    // it shows (dice of one kind may hold them in another order).
    const DiceSettle settle = planDiceSettle(
        t.spec, shown, trajectory.matchesTicket ? nullptr : &t.faces, heights, kCameraAzimuth);
    // The settle lasts at least 0.18 s (0.08 s reduced), or longer if the settle needs it. With
    // 0.18 s, the eleventh frame (0.1833 s) reaches progress 1 and ends the loop.
    const double window = std::max(t.reduced ? 0.08 : 0.18, settle.minimumSeconds);
    // A settle that goes to a layout shows no frames here. The layout poses are returned instead.
    for (double s = dt; !settle.toLayout; s += dt) {
        settlePoses(settle, std::min(s / window, 1.0), shown);
        frame(shown, planned, true);
        if (s >= window)
            break;
    }
    return settle.toLayout ? settle.to : shown;
}

// Mixed dice cycle through the first four kinds, and a single die is a d20. All 20 throws are
// planned before the loop, so planning is never timed. Every throw is forced to full motion.
void BM_DicePoseFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<DieKind> kinds;
    for (int i = 0; i < count; ++i)
        kinds.push_back(kDieKinds[static_cast<std::size_t>(i % 4)]);
    const DiceSpec spec = count == 1 ? DiceSpec::d20() : DiceSpec::mixed(kinds);
    std::vector<Throw> throws;
    std::vector<DiceRollTrajectory> planned;
    for (int i = 1; i <= 20; ++i) {
        throws.push_back(makeThrow(spec, i));
        throws.back().reduced = false;
        planned.push_back(planThrow(throws.back()));
    }
    std::vector<double> frames, builds;
    for (auto _ : state) {
        frames.clear();
        builds.clear();
        for (std::size_t k = 0; k < throws.size(); ++k) {
            const Throw& t = throws[k];
            auto start = Clock::now();
            const DiceReplay replay(t.spec, planned[k], &t.faces);
            builds.push_back(microsSince(start));
            std::vector<DiePose> shown(static_cast<std::size_t>(replay.dieCount()));
            // Every replay step is timed at a fixed interpolation weight of 0.4, without the
            // stage's pacing.
            for (int step = 0; step < replay.lastStep(); ++step) {
                start = Clock::now();
                for (int i = 0; i < replay.dieCount(); ++i)
                    shown[static_cast<std::size_t>(i)] = replay.pose(i, step, step + 1, 0.4);
                frames.push_back(microsSince(start));
                benchmark::DoNotOptimize(shown.data());
            }
            std::vector<double> heights;
            for (int i = 0; i < spec.dieCount(); ++i)
                heights.push_back(dieRestHeight(spec, i));
            start = Clock::now();
            const DiceSettle settle =
                planDiceSettle(spec, shown, planned[k].matchesTicket ? nullptr : &t.faces, heights,
                               kCameraAzimuth);
            // A throw's build cost is its replay construction plus its settle planning.
            builds.back() += microsSince(start);
            // Eleven settle frames at progress 1/11 through 1 stand in for one settle window.
            for (int f = 1; f <= 11; ++f) {
                start = Clock::now();
                settlePoses(settle, f / 11.0, shown);
                frames.push_back(microsSince(start));
                benchmark::DoNotOptimize(shown.data());
            }
        }
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p50_us"] = percentile(frames, 0.5);
    state.counters["p99_us"] = percentile(frames, 0.99);
    state.counters["max_us"] = percentile(frames, 1.0);
    state.counters["build_p50_us"] = percentile(builds, 0.5);
    state.counters["build_max_us"] = percentile(builds, 1.0);
}
BENCHMARK(BM_DicePoseFrame)->Arg(1)->Arg(3)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Verdict {
    PoseAuditFigures figures;
    bool wrongFace = false;
};

// Plans a throw, shows it as the stage would, audits every shown frame and the rest poses, and
// checks the faces at rest against the ticket. A trajectory with no steps returns a default
// verdict without auditing anything.
Verdict auditThrow(const Throw& t) {
    const DiceRollTrajectory trajectory = planThrow(t);
    Verdict v;
    if (trajectory.stepCount() == 0)
        return v;
    std::vector<PoseAudit::Body> bodies;
    for (int i = 0; i < t.spec.dieCount(); ++i)
        bodies.push_back({poses::dieHull(t.spec.dice()[static_cast<std::size_t>(i)],
                                         diceScaleForSpecAt(t.spec, i)),
                          dieWidth(t.spec, i)});
    PoseAudit audit(bodies, {}, kDiceHiddenWall);
    bool settling = false;
    const auto rest = showThrow(
        t, trajectory,
        [&](const std::vector<DiePose>& shown, const std::vector<DiePose>& planned, bool inSettle) {
            // On the first settle frame, the audit is cut once for each die whose planned pose has
            // left the table.
            if (inSettle && !settling) {
                settling = true;
                for (int i = 0; i < t.spec.dieCount(); ++i)
                    if (dieLeftTable(t.spec, planned, i))
                        audit.cut();
            }
            audit.frame(shown, planned);
        });
    std::vector<int> faces;
    std::vector<poses::Vec3d> up;
    for (int i = 0; i < static_cast<int>(rest.size()); ++i) {
        const DieKind kind = t.spec.dice()[static_cast<std::size_t>(i)];
        faces.push_back(dieFaceUp(kind, rest[static_cast<std::size_t>(i)].orientation));
        // The up normals come from the topology entries whose value matches the face read off the
        // rest pose.
        for (const auto& entry : dieTopology(kind))
            if (entry.value == faces.back())
                up.push_back(poses::toD(entry.normal));
    }
    audit.rest(rest, up);
    v.figures = audit.figures();
    // Dice of one kind may show the ticket's faces in any order; outcomesEquivalent decides
    // whether that still counts as right.
    v.wrongFace = !t.spec.outcomesEquivalent(DiceRollOutcome(faces), DiceRollOutcome(t.faces));
    return v;
}

// Seeded by index * 104729 + 11. The flick angle lies within 1 radian of -π/2, and one draw in
// four becomes a tap.
Verdict auditFlip(int index) {
    SeededRandom random(static_cast<std::uint64_t>(index) * 104729u + 11u);
    const bool heads = random.nextInt(2) == 0;
    const double s = random.nextDouble();
    const double a = -std::numbers::pi / 2 + (random.nextDouble() - 0.5) * 2.0;
    const GestureStrength gesture =
        random.nextInt(4) == 0
            ? GestureStrength::tap()
            : GestureStrength{
                  GestureKind::flick, gestureTierFor(s), s, 3 * s, {std::cos(a), std::sin(a)}};
    const OutcomeTicket<bool> ticket{"t", heads, random.nextInt(1 << 30)};
    // The coin's release pose on the launcher's pad.
    const CoinFlipTrajectory trajectory =
        planCoinFlip(gesture, physics::Quat(), physics::Vec3(0, 1.5, 0), ticket);
    // A flip whose last planned frame ends above the threshold rests on the launcher, so the
    // launcher's hulls become obstacles for the audit.
    const bool onLauncher = trajectory.frames.back().position.y > kCoinOnLauncherAbove;
    const CoinReplay replay(trajectory, heads, onLauncher);
    PoseAudit audit({{coinHull(), 2 * kCoinRadius}},
                    onLauncher ? coinLauncherHulls() : std::vector<poses::ConvexHull>{});
    FixedStepDriver driver;
    int step = 0;
    const int last = replay.lastStep();
    Verdict v;
    while (true) {
        // One replay step per fixed 1/60 s step, with no rate or cap applied.
        driver.advance([&](double) { step = std::min(step + 1, last); }, 1.0 / 60.0);
        const int b = std::min(step + 1, last);
        const double u = b == step ? 0.0 : driver.interpolationAlpha();
        audit.frame({replay.pose(step, b, u)}, {replay.plannedPose(step, b, u)});
        if (step >= last)
            break;
    }
    const std::vector<DiePose> planned{replay.plannedPose(last, last, 0.0)};
    // Nineteen stabilize frames on a cubic ease-out: f = 1 gives 1 - (18/19)^3 ≈ 0.150, and f = 19
    // gives 1.
    for (int f = 1; f <= 19; ++f) {
        const double e = 1.0 - std::pow(1.0 - f / 19.0, 3.0);
        audit.frame({replay.stabilizePose(e)}, planned);
    }
    const CoinPose rest = replay.restPose();
    // Heads is shown when the coin's local +y axis, rotated by the rest orientation, points
    // upward.
    const bool showsHeads = rotate(rest.orientation, {0, 1, 0}).y > 0;
    audit.rest({rest}, {{0, showsHeads ? 1.0 : -1.0, 0}});
    v.figures = audit.figures();
    v.wrongFace = showsHeads != heads;
    return v;
}

// Counts, for each rule, the runs that cross its threshold. The worst figures are merged over all
// runs; worst_overlap takes the larger of die and obstacle overlap.
void report(benchmark::State& state, const std::string& prefix, const std::vector<Verdict>& all) {
    PoseAuditFigures worst;
    int face = 0, turn = 0, move = 0, sink = 0, overlap = 0, obstacle = 0, fl = 0, tilt = 0,
        wall = 0;
    for (const Verdict& v : all) {
        const auto& f = v.figures;
        face += v.wrongFace;
        turn += f.turnExcessDegrees > 30.0;
        move += f.moveExcess > 0.25;
        sink += f.sink > 0.02;
        overlap += f.overlap > 0.02;
        obstacle += f.obstacleOverlap > 0.02;
        fl += f.restFloat > 0.02;
        tilt += f.restTiltDegrees > 10.0;
        wall += f.restWallGap <= 0.0;
        worst.merge(f);
    }
    state.counters[prefix + "runs"] = static_cast<double>(all.size());
    state.counters[prefix + "bad_face"] = face;
    state.counters[prefix + "bad_turn"] = turn;
    state.counters[prefix + "bad_move"] = move;
    state.counters[prefix + "bad_sink"] = sink;
    state.counters[prefix + "bad_overlap"] = overlap;
    state.counters[prefix + "bad_obstacle"] = obstacle;
    state.counters[prefix + "bad_float"] = fl;
    state.counters[prefix + "bad_tilt"] = tilt;
    state.counters[prefix + "bad_wall"] = wall;
    state.counters[prefix + "worst_turn_deg"] = worst.turnExcessDegrees;
    state.counters[prefix + "worst_move"] = worst.moveExcess;
    state.counters[prefix + "worst_sink"] = worst.sink;
    state.counters[prefix + "worst_overlap"] = std::max(worst.overlap, worst.obstacleOverlap);
    state.counters[prefix + "worst_float"] = worst.restFloat;
    state.counters[prefix + "worst_tilt_deg"] = worst.restTiltDegrees;
}

// Uses half the hardware threads, at least one, since hardware_concurrency may report 0. Worker w
// takes jobs w, w + workers and so on: with 3000 jobs and 4 workers, each worker runs 750. Results
// come back grouped by worker, not in job order. `job` is captured by reference and outlives every
// get().
template <typename Job>
std::vector<Verdict> inParallel(int count, Job job) {
    const int workers = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::vector<std::future<std::vector<Verdict>>> parts;
    for (int w = 0; w < workers; ++w)
        parts.push_back(std::async(std::launch::async, [w, workers, count, &job] {
            std::vector<Verdict> out;
            for (int i = w; i < count; i += workers)
                out.push_back(job(i));
            return out;
        }));
    std::vector<Verdict> all;
    for (auto& part : parts)
        for (Verdict& v : part.get())
            all.push_back(std::move(v));
    return all;
}

// Each kind is audited as one die and as two to five dice, plus two mixed sets. Job i uses spec i
// mod size with throw index i / size + 1, so each spec draws its own run of indices starting at 1.
// Coin flips run the same count.
void BM_PoseAudit(benchmark::State& state) {
    const int throws = static_cast<int>(state.range(0));
    std::vector<DiceSpec> specs;
    for (DieKind kind : kDieKinds) {
        specs.push_back(DiceSpec::single(kind));
        for (int count = 2; count <= 5; ++count)
            specs.push_back(DiceSpec::multi(kind, count));
    }
    specs.push_back(DiceSpec::mixed(
        {DieKind::d6, DieKind::d8, DieKind::d12, DieKind::d20, DieKind::d6, DieKind::d20}));
    specs.push_back(DiceSpec::mixed(
        {DieKind::d6, DieKind::d6, DieKind::d6, DieKind::d6, DieKind::d6, DieKind::d8}));
    for (auto _ : state) {
        report(state, "dice_", inParallel(throws, [&](int i) {
                   return auditThrow(makeThrow(specs[static_cast<std::size_t>(i) % specs.size()],
                                               i / static_cast<int>(specs.size()) + 1));
               }));
        report(state, "coin_", inParallel(throws, [](int i) { return auditFlip(i); }));
    }
}
BENCHMARK(BM_PoseAudit)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
