// Seeded throws of every kind and count, planned by the real planner and shown by the stage core
// on a virtual clock, measured at every shown frame: the face at the reveal is the ticket's; no
// die turns or moves between two frames much beyond what its plan does there; none sinks into the
// table or into another die; at rest none floats, leans or touches the hidden inner walls; and the
// set jumps to its resting layout only when a die really left the table. A plan too long for the
// replay cap is played to its end without a jump (the half-second cap of reduced motion too), and
// a die the plan leaves on another one comes to rest on the table beside it, so no die rests on
// another. In the settle no die, neighbours of a die coming down beside another included, moves
// more than a fifth of its width or turns more than 20 degrees from one shown frame to the next.
// Each throw is shown in the stage of
// the smallest window (400x560) and of the runner's 1280x720 window; in the latter every resting
// d8, d12 and d20's top numeral reads upright, at least 14 pixels tall.
#include "stage_support.h"

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/interactive_dice_plan.h"
#include "app/tactile/poses/dice_replay.h"
#include "app/tactile/poses/dice_settle.h"
#include "app/tactile/poses/pose_audit.h"
#include "toolkit/base/virtual_clock.h"

#include "tests/support/sanitizer.h"
#include "toolkit/core/seeded_random.h"

#include <gtest/gtest.h>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <sstream>

using namespace vaylo;
using namespace vaylo::test;

namespace {

// What a chosen case is chosen for.
enum class Chosen { none, pastCap, stacked };

// Where a built throw ends: per die its place and orientation.
using Rest = std::vector<DiePose>;

// Throws of a row without chosen seeds; the audit tool asks for more (VAYLO_PRESENTED_THROWS).
constexpr int kDefaultThrows = 200;
// Under the sanitizers a whole row takes minutes, many more on a busy machine.
constexpr int kSanitizedThrowsPerCase = 25;

struct Row {
    const char* name;
    DiceSpec spec;
    std::vector<int> seeds;  // none: seeds 1 to the row's throw count
    Chosen chosen = Chosen::none;
    bool reducedMotion = false;  // every throw; otherwise every eighth
    // Built throws in place of planned ones: seed k (from 1) ends on rests[k - 1], on the faces
    // it shows there.
    std::vector<Rest> rests = {};
    // Under the sanitizers a row runs in parts, each a case of its own with its share of the
    // seeds, so that the shards share a row out.
    int part = 0;
    int parts = 1;
    int index = 0;  // the row's place in the table, the same in every build
};

// Five d8 that ended crowded near the back wall, die 4 leant on die 3 and dice 0, 1 and 3 close
// around: the settle lays die 4 down beside die 3 and pushes the neighbours aside on its way.
// Every die keeps its height and orientation; the cases move them by a few hundredths across the
// table, which changes where and how suddenly the pushes change on the way down.
Rest crowdedD8Rest(const std::array<std::array<double, 2>, 5>& xz) {
    static const double kHeight[5] = {1.8010304, 1.93910491, 1.80102766, 1.8655256, 2.93541074};
    static const double kTurn[5][4] = {{-0.056817431, -0.433962643, 0.150214255, 0.886500895},
                                       {-0.683355868, 0.535516798, 0.310712457, -0.386916339},
                                       {0.150512561, 0.953149974, -0.0560274646, -0.256343633},
                                       {-0.413684517, 0.161113188, -0.194904268, 0.874597073},
                                       {0.409193128, -0.709603667, 0.399708718, 0.411408037}};
    Rest rest;
    for (std::size_t i = 0; i < 5; ++i)
        rest.push_back({{xz[i][0], kHeight[i], xz[i][1]},
                        {kTurn[i][0], kTurn[i][1], kTurn[i][2], kTurn[i][3]}});
    return rest;
}

std::vector<Rest> crowdedD8Rests() {
    return {crowdedD8Rest({{{-8.71268368, -2.27503467},
                            {-2.13777876, -6.35084009},
                            {3.21884918, -9.14868355},
                            {-6.93068075, -6.53112793},
                            {-4.98351002, -9.54952145}}}),
            crowdedD8Rest({{{-8.7504425, -2.30870605},
                            {-2.13477397, -6.35896492},
                            {3.19249511, -9.15062809},
                            {-6.92697334, -6.50056648},
                            {-4.98608398, -9.53434372}}}),
            crowdedD8Rest({{{-8.74050617, -2.31927371},
                            {-2.13313031, -6.35609627},
                            {3.23952103, -9.13429832},
                            {-6.92278528, -6.49110746},
                            {-4.98634815, -9.56731796}}})};
}

// A built throw: the dice stand where they end for a few frames.
DiceRollTrajectory standingAt(const Rest& rest) {
    DiceRollTrajectory t;
    for (const DiePose& pose : rest)
        t.frames.push_back(
            std::vector<DiceBodyFrame>(3, DiceBodyFrame{pose.position, pose.orientation}));
    t.matchesTicket = true;
    return t;
}

// Limits of a shown throw (shares of a die's width; degrees).
constexpr double kMaxTurnExcess = 30.0;
constexpr double kMaxMoveExcess = 0.25;
constexpr double kMaxCut = 0.02;
constexpr double kMaxFloat = 0.02;
constexpr double kMaxRestTilt = 10.0;
// The replay may play a long plan faster, never skip through it: plan frames per shown frame, and
// under reduced motion no more than this many times what the shortened replay plays on average.
constexpr double kMaxReplayAdvance = 2.0;
// A die whose lowest corner is this far above the table (share of its width) rests on something.
constexpr double kOnAnotherDie = 0.1;
// A resting d8-d20's top numeral points away from the camera within this (degrees).
constexpr double kMaxNumeralTurn = 2.0;
// Most a die moves (share of its width) and turns (degrees) from one shown frame of the settle to
// the next.
constexpr double kMaxSettleMove = 0.2;
constexpr double kMaxSettleTurn = 20.0;
// ... and is drawn at least this tall in the 1280x720 window's stage (logical pixels).
constexpr double kMinNumeralPixels = 14.0;

// The stage of a window: its size and what the roll screen's overlays cover of it.
struct StageView {
    double width, height, top, right, bottom;
};
// The smallest window (400x560), where resting dice are framed closer.
constexpr StageView kSmallestStage{368, 192, 0, 0, 0};
// The runner's 1280x720 window: the badge and reset button, the share button and the hint.
constexpr StageView kRunnerStage{846, 614, 50, 76, 36};

struct Shown {
    PoseAuditFigures figures;
    DiceOnScreen atRest;  // in the smallest window's stage, once the camera has come to rest
    bool faceMismatch = false;
    bool finished = false;
    bool leftTable = false;
    // Most plan frames the replay moved on in one shown frame, as a share of what it may.
    double replayAdvance = 0.0;
    bool pastCap = false;        // the plan at its playback rate runs longer than the cap
    bool replayOverCap = false;  // the replay was still running when the cap came
    bool endsStacked = false;    // the plan's last frame has a die held up by another
    bool restsStacked = false;   // at rest a die lies on another
    double numeralTurn = 0.0;    // largest turn of a d8-d20's top numeral from upright, degrees
    // In the 1280x720 window's stage: the shortest top numeral of a resting d8-d20 (pixels;
    // infinite without one) and the most one leans on screen (degrees).
    double numeralPixels = std::numeric_limits<double>::infinity();
    double numeralLean = 0.0;
    // Most a die moved (share of its width) and turned (degrees) between two shown frames of the
    // settle.
    double settleMove = 0.0;
    double settleTurn = 0.0;
};

// fullMotionPlan: the plan is made as for full motion (a long one) whatever the stage shows it as.
// built: the throw ends there instead of where a plan would take it.
Shown showThrow(const DiceSpec& spec, int seed, const StageView& view, bool reducedMotion,
                bool fullMotionPlan, const Rest* built = nullptr) {
    SeededRandom random(static_cast<std::uint64_t>(seed) * 7919u + 17u);
    std::vector<int> faces;
    for (DieKind kind : spec.dice())
        faces.push_back(1 + random.nextInt(dieSides(kind)));
    if (built) {
        for (std::size_t i = 0; i < faces.size() && i < built->size(); ++i)
            faces[i] = dieFaceUp(spec.dice()[i], (*built)[i].orientation);
    }
    const OutcomeTicket<DiceRollOutcome> ticket{"t", DiceRollOutcome(faces),
                                                static_cast<std::int64_t>(random.nextInt(1 << 30))};
    GestureStrength gesture = GestureStrength::tap();
    if (random.nextInt(4) != 0) {
        const double s = random.nextDouble();
        const double a = 2 * std::numbers::pi * random.nextDouble();
        gesture = {random.nextInt(2) ? GestureKind::flick : GestureKind::drag,
                   gestureTierFor(s),
                   s,
                   3 * s,
                   {std::cos(a), std::sin(a)}};
    }
    const bool pickup = random.nextInt(3) == 0;
    const QPointF held(2 * random.nextDouble() - 1, 2 * random.nextDouble() - 1);

    VirtualClock clock;
    Dice3dStageSettings settings;
    settings.spec = spec;
    settings.reducedMotion = reducedMotion || seed % 8 == 0;
    const DiceReplayPace pace = DiceReplayPace::forMotion(settings.reducedMotion);
    Dice3dStageCore::Options options;
    options.planner = [fullMotionPlan, built](InteractiveDicePlanPayload payload,
                                              std::shared_ptr<PlanCancelToken>) {
        payload.reducedMotion = payload.reducedMotion && !fullMotionPlan;
        if (built)
            return presentedHere(std::move(payload), standingAt(*built));
        return planHere(std::move(payload));
    };
    Dice3dStageCore core(settings, clock, std::move(options));
    core.camera().aspect = view.width / view.height;
    core.camera().viewportHeight = view.height;
    core.camera().insetTop = view.top;
    core.camera().insetRight = view.right;
    core.camera().insetBottom = view.bottom;
    core.setSceneReady(true);
    if (pickup) {
        core.beginPickup(QPointF(0, 0));
        core.movePickup(held);
    }
    auto result = capture(core.roll(spec, gesture, false, ticket));

    std::vector<PoseAudit::Body> bodies;
    for (int i = 0; i < spec.dieCount(); ++i)
        bodies.push_back(
            {poses::dieHull(spec.dice()[static_cast<std::size_t>(i)], diceScaleForSpecAt(spec, i)),
             dieWidth(spec, i)});
    PoseAudit audit(bodies, {}, kDiceHiddenWall);
    std::optional<DiceReplay> plan;
    std::vector<DiePose> planned(static_cast<std::size_t>(spec.dieCount()));
    bool settling = false;
    Shown shown;
    std::optional<double> lastShown;
    std::vector<DiePose> previous;
    int replayFrames = 0;
    double allowedAdvance = kMaxReplayAdvance;
    for (int frame = 0; frame < 2000 && !result->done; ++frame) {
        clock.advance(16);
        core.tick(1.0 / 60.0);
        const DicePhase phase = core.phase();
        if (phase != DicePhase::rolling && phase != DicePhase::settling &&
            phase != DicePhase::revealed)
            continue;
        if (!core.trajectory())
            break;  // laid at rest without a replay: nothing was shown moving
        if (!plan) {
            plan.emplace(spec, *core.trajectory(), nullptr);
            const double playedIn = plan->lastStep() / 60.0 / pace.framesPerStep;
            shown.pastCap = playedIn / core.replayPlaybackRate() > pace.capSeconds;
            if (settings.reducedMotion) {
                // Frames per shown frame: those of the shortened replay at its rate, or those of
                // the whole plan spread over the time it has.
                const double framesPerShown =
                    std::max(double(pace.framesPerStep) * core.replayPlaybackRate(),
                             plan->lastStep() / ((pace.capSeconds - pace.marginSeconds) * 60.0));
                allowedAdvance = kMaxReplayAdvance * framesPerShown;
            }
            std::vector<DiePose> last;
            for (int i = 0; i < plan->dieCount(); ++i)
                last.push_back(plan->plannedPose(i, plan->lastStep(), plan->lastStep(), 0.0));
            for (int i = 0; i < plan->dieCount(); ++i) {
                const auto& pose = last[static_cast<std::size_t>(i)];
                const double low =
                    pose.position.y +
                    bodies[static_cast<std::size_t>(i)].hull.lowestY(poses::toD(pose.orientation));
                shown.endsStacked = shown.endsStacked || low > 0.25 * dieWidth(spec, i);
            }
        }
        const auto at = phase == DicePhase::rolling ? core.replayPosition()
                                                    : Dice3dStageCore::ReplayPosition{
                                                          plan->lastStep(), plan->lastStep(), 0.0};
        for (int i = 0; i < plan->dieCount(); ++i)
            planned[static_cast<std::size_t>(i)] = plan->plannedPose(i, at.a, at.b, at.u);
        // The replay's frames and the one it ended on (where a cap would jump to the last frame).
        if (phase == DicePhase::rolling || !settling) {
            const double position = at.a + (at.b - at.a) * at.u;
            if (lastShown)
                shown.replayAdvance =
                    std::max(shown.replayAdvance, (position - *lastShown) / allowedAdvance);
            lastShown = position;
            ++replayFrames;
            shown.replayOverCap = replayFrames >= std::lround(pace.capSeconds * 60.0);
        }
        if (phase != DicePhase::rolling && settling && !shown.leftTable &&
            previous.size() == core.diePoses().size()) {
            for (int i = 0; i < plan->dieCount(); ++i) {
                const auto& now = core.diePoses()[static_cast<std::size_t>(i)];
                const auto& before = previous[static_cast<std::size_t>(i)];
                shown.settleMove =
                    std::max(shown.settleMove,
                             (poses::toD(now.position) - poses::toD(before.position)).length() /
                                 dieWidth(spec, i));
                shown.settleTurn =
                    std::max(shown.settleTurn, poses::angleBetween(poses::toD(now.orientation),
                                                                   poses::toD(before.orientation)) *
                                                   180.0 / std::numbers::pi);
            }
        }
        previous = core.diePoses();
        if (phase != DicePhase::rolling && !settling) {
            settling = true;
            // A die that really left the table may jump: that cut is by design.
            for (int i = 0; i < spec.dieCount(); ++i)
                shown.leftTable = shown.leftTable || dieLeftTable(spec, planned, i);
            if (shown.leftTable)
                audit.cut();
        }
        audit.frame(core.diePoses(), planned);
    }
    shown.finished = result->done && result->value && result->value->faces() == faces;
    // Until the camera's move over the resting dice has ended.
    const int easeFrames = static_cast<int>(std::ceil(diceRestTiltSeconds() * 60.0)) + 1;
    for (int frame = 0; frame < easeFrames; ++frame) {
        clock.advance(16);
        core.tick(1.0 / 60.0);
    }
    shown.atRest = diceOnScreen(core);
    // Faces may change places between dice of one kind where the plan already ends on the
    // ticket's faces; the value shown is the same.
    const auto& rest = core.diePoses();
    std::vector<int> restFaces;
    std::vector<poses::Vec3d> up;
    for (int i = 0; i < spec.dieCount() && i < static_cast<int>(rest.size()); ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        restFaces.push_back(dieFaceUp(kind, rest[static_cast<std::size_t>(i)].orientation));
        for (const auto& entry : dieTopology(kind))
            if (entry.value == restFaces.back())
                up.push_back(poses::toD(entry.normal));
    }
    shown.faceMismatch =
        !spec.outcomesEquivalent(DiceRollOutcome(restFaces), DiceRollOutcome(faces));
    audit.rest(rest, up);
    // The default camera stands on the table's +z side: an upright numeral's top points to -z.
    for (int i = 0; i < static_cast<int>(rest.size()) && !shown.leftTable; ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        const poses::Vec3d numeral = dieNumeralUp(kind, restFaces[static_cast<std::size_t>(i)]);
        if (numeral.dot(numeral) < 0.5)
            continue;
        const poses::Vec3d top =
            poses::toD(rest[static_cast<std::size_t>(i)].orientation).rotate(numeral);
        shown.numeralTurn = std::max(
            shown.numeralTurn, std::abs(std::atan2(top.x, -top.z)) * 180.0 / std::numbers::pi);
        const NumeralOnScreen drawn = numeralOnScreen(core, i);
        shown.numeralPixels = std::min(shown.numeralPixels, drawn.pixels);
        shown.numeralLean = std::max(shown.numeralLean, drawn.leanDegrees);
    }
    for (int i = 0; i < spec.dieCount() && i < static_cast<int>(rest.size()); ++i) {
        const auto& pose = rest[static_cast<std::size_t>(i)];
        const double low = pose.position.y + bodies[static_cast<std::size_t>(i)].hull.lowestY(
                                                 poses::toD(pose.orientation));
        shown.restsStacked = shown.restsStacked || low > kOnAnotherDie * dieWidth(spec, i);
    }
    shown.figures = audit.figures();
    return shown;
}

class PresentedThrows : public ::testing::TestWithParam<Row> {};

TEST_P(PresentedThrows, EveryShownFrameKeepsTheRules) {
    const Row row = GetParam();
    // A few hundred per row; the audit tool runs thousands.
    const int throws = qEnvironmentVariableIntValue("VAYLO_PRESENTED_THROWS") > 0
                           ? qEnvironmentVariableIntValue("VAYLO_PRESENTED_THROWS")
                           : kDefaultThrows;
    std::vector<int> seeds = row.seeds;
    if (seeds.empty()) {
        seeds.resize(static_cast<std::size_t>(throws));
        std::iota(seeds.begin(), seeds.end(), 1);
    }
    if (row.parts > 1) {
        const std::size_t from =
            seeds.size() * static_cast<std::size_t>(row.part) / static_cast<std::size_t>(row.parts);
        const std::size_t to = seeds.size() * static_cast<std::size_t>(row.part + 1) /
                               static_cast<std::size_t>(row.parts);
        seeds = std::vector<int>(seeds.begin() + static_cast<std::ptrdiff_t>(from),
                                 seeds.begin() + static_cast<std::ptrdiff_t>(to));
    }
    // Plans under reduced motion are short: the chosen long ones are made as for full motion, so
    // the shortened replay has more than its half second to show.
    const bool fullMotionPlan = row.reducedMotion && row.chosen == Chosen::pastCap;
    const auto built = [&](int seed) {
        return row.rests.empty() ? nullptr : &row.rests.at(static_cast<std::size_t>(seed - 1));
    };
    const QList<Shown> results = QtConcurrent::blockingMapped<QList<Shown>>(seeds, [&](int seed) {
        return showThrow(row.spec, seed, kSmallestStage, row.reducedMotion, fullMotionPlan,
                         built(seed));
    });
    const QList<Shown> runner = QtConcurrent::blockingMapped<QList<Shown>>(seeds, [&](int seed) {
        return showThrow(row.spec, seed, kRunnerStage, row.reducedMotion, fullMotionPlan,
                         built(seed));
    });
    int small = 0, runnerAskew = 0, runnerOut = 0;
    double numeralPixels = std::numeric_limits<double>::infinity(), numeralLean = 0.0;
    std::vector<double> shortest;  // each throw's shortest numeral, pixels
    for (const Shown& s : runner) {
        small += s.numeralPixels < kMinNumeralPixels;
        runnerAskew += s.numeralTurn > kMaxNumeralTurn;
        runnerOut += s.atRest.reach > 1.0 - diceRestFrameMargin() + 1e-6;
        numeralPixels = std::min(numeralPixels, s.numeralPixels);
        numeralLean = std::max(numeralLean, s.numeralLean);
        if (std::isfinite(s.numeralPixels))
            shortest.push_back(s.numeralPixels);
    }
    std::sort(shortest.begin(), shortest.end());
    int unfinished = 0, wrongFace = 0, turned = 0, moved = 0, sank = 0, cut = 0, floated = 0,
        tilted = 0, walled = 0, jumped = 0, outOfView = 0, unreadable = 0, skipped = 0, pastCap = 0,
        endsStacked = 0, restsStacked = 0, askew = 0, overCap = 0, settleMoved = 0,
        settleTurned = 0;
    double advance = 0.0, numeralTurn = 0.0, settleMove = 0.0, settleTurn = 0.0;
    PoseAuditFigures worst;
    std::vector<double> smallest;  // the smallest die of each throw at rest, pixels across
    for (const Shown& s : results) {
        const auto& f = s.figures;
        unfinished += !s.finished;
        wrongFace += s.faceMismatch;
        turned += f.turnExcessDegrees > kMaxTurnExcess;
        moved += f.moveExcess > kMaxMoveExcess;
        sank += f.sink > kMaxCut;
        cut += f.overlap > kMaxCut;
        floated += f.restFloat > kMaxFloat;
        tilted += f.restTiltDegrees > kMaxRestTilt;
        walled += f.restWallGap <= 0.0;
        jumped += s.leftTable;
        skipped += s.replayAdvance > 1.0;
        overCap += s.replayOverCap;
        pastCap += s.pastCap;
        endsStacked += s.endsStacked;
        restsStacked += s.restsStacked;
        settleMoved += s.settleMove > kMaxSettleMove;
        settleTurned += s.settleTurn > kMaxSettleTurn;
        settleMove = std::max(settleMove, s.settleMove);
        settleTurn = std::max(settleTurn, s.settleTurn);
        advance = std::max(advance, s.replayAdvance);
        askew += s.numeralTurn > kMaxNumeralTurn;
        numeralTurn = std::max(numeralTurn, s.numeralTurn);
        outOfView += s.atRest.reach > 1.0 - diceRestFrameMargin() + 1e-6;
        unreadable += s.atRest.smallestReadableShare < 1.0;
        smallest.push_back(s.atRest.smallestAcross);
        worst.merge(f);
    }
    std::sort(smallest.begin(), smallest.end());
    std::ostringstream figures;
    figures << row.name << ": " << results.size() << " throws, " << worst.frames
            << " frames; worst turn beyond plan " << worst.turnExcessDegrees
            << " deg, move beyond plan " << worst.moveExcess << ", sink " << worst.sink
            << ", overlap " << worst.overlap << ", float at rest " << worst.restFloat
            << ", tilt at rest " << worst.restTiltDegrees << " deg, wall gap at rest "
            << worst.restWallGap << "; left the table " << jumped << "; failing: face " << wrongFace
            << ", turn " << turned << ", move " << moved << ", sink " << sank << ", overlap " << cut
            << ", float " << floated << ", tilt " << tilted << ", wall " << walled
            << "; at rest in the smallest window: smallest die " << smallest.front()
            << " px (median " << smallest[smallest.size() / 2] << "), below its readable size "
            << unreadable << ", out of view " << outOfView << "; past the cap " << pastCap
            << " (most plan frames in one shown frame, share of those allowed " << advance
            << "), replays reaching the cap " << overCap << ", ended stacked " << endsStacked
            << ", rest stacked " << restsStacked << "; settle frames: most move " << settleMove
            << ", most turn " << settleTurn << " deg; top numeral off upright " << numeralTurn
            << " deg";
    if (!shortest.empty()) {
        figures << "; at 1280x720 the shortest top numeral " << numeralPixels << " px (median "
                << shortest[shortest.size() / 2] << "), leaning at most " << numeralLean
                << " deg on screen; below " << kMinNumeralPixels << " px " << small
                << ", off upright " << runnerAskew << ", out of view " << runnerOut;
    }
    RecordProperty("figures", figures.str());
    std::cout << figures.str() << "\n";
    EXPECT_EQ(unfinished, 0) << "throws not revealed on their ticket";
    EXPECT_EQ(wrongFace, 0) << "throws showing another face at rest";
    EXPECT_EQ(turned, 0) << "throws with a turn beyond " << kMaxTurnExcess << " degrees";
    EXPECT_EQ(moved, 0) << "throws with a move beyond a quarter of a die";
    EXPECT_EQ(sank, 0) << "throws sinking into the table";
    EXPECT_EQ(cut, 0) << "throws with dice cutting into each other";
    EXPECT_EQ(floated, 0) << "throws with a die floating at rest";
    EXPECT_EQ(tilted, 0) << "throws with a die resting tilted";
    EXPECT_EQ(walled, 0) << "throws with a die resting against a hidden wall";
    EXPECT_EQ(outOfView, 0) << "throws with a resting die outside the view's margin";
    EXPECT_EQ(skipped, 0) << "throws whose replay skipped plan frames in one shown frame";
    EXPECT_EQ(overCap, 0) << "throws whose replay ran into its cap";
    EXPECT_EQ(restsStacked, 0) << "throws with a die resting on another";
    EXPECT_EQ(settleMoved, 0) << "throws whose settle moves a die more than " << kMaxSettleMove
                              << " of its width in one shown frame";
    EXPECT_EQ(settleTurned, 0) << "throws whose settle turns a die more than " << kMaxSettleTurn
                               << " degrees in one shown frame";
    EXPECT_EQ(askew, 0) << "throws with a d8-d20 whose numeral at rest is not upright";
    EXPECT_EQ(small, 0) << "throws with a d8-d20 whose numeral at rest is below "
                        << kMinNumeralPixels << " px at 1280x720";
    EXPECT_EQ(runnerAskew, 0) << "throws with a d8-d20 whose numeral at rest is not upright at "
                                 "1280x720";
    EXPECT_EQ(runnerOut, 0) << "throws with a resting die outside the view's margin at 1280x720";
    // The chosen cases still are what they were chosen for.
    if (row.chosen == Chosen::pastCap) {
        EXPECT_EQ(pastCap, static_cast<int>(results.size())) << "cases not running past the cap";
    }
    if (row.chosen == Chosen::stacked) {
        EXPECT_EQ(endsStacked, static_cast<int>(results.size()))
            << "cases not ending with a die on another";
    }
}

std::vector<Row> rows() {
    static const char* names[] = {"d6", "d8", "d12", "d20"};
    std::vector<Row> out;
    for (DieKind kind : kDieKinds) {
        const char* name = names[static_cast<int>(kind)];
        out.push_back({name, DiceSpec::single(kind), {}});
        for (int count : {2, 3, 5})
            out.push_back({name, DiceSpec::multi(kind, count), {}});
    }
    out.push_back({"mixed",
                   DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d12, DieKind::d20,
                                    DieKind::d6, DieKind::d20}),
                   {}});
    out.push_back({"d6d8",
                   DiceSpec::mixed({DieKind::d6, DieKind::d6, DieKind::d6, DieKind::d6, DieKind::d6,
                                    DieKind::d8}),
                   {}});
    // Chosen: plans longer than the replay cap at their playback rate, and plans that end with a
    // die on another one.
    out.push_back({"past_cap", DiceSpec::multi(DieKind::d8, 5), {4}, Chosen::pastCap});
    out.push_back({"past_cap", DiceSpec::multi(DieKind::d20, 5), {78, 138}, Chosen::pastCap});
    out.push_back(
        {"stacked", DiceSpec::multi(DieKind::d20, 5), {92, 100, 124, 133, 159}, Chosen::stacked});
    // Reduced motion throughout: the shortened replay, whose half-second cap most plans outrun.
    std::vector<int> some(60);
    std::iota(some.begin(), some.end(), 1);
    for (const DiceSpec& spec : {DiceSpec::single(DieKind::d6), DiceSpec::multi(DieKind::d6, 2),
                                 DiceSpec::multi(DieKind::d20, 5),
                                 DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d12,
                                                  DieKind::d20, DieKind::d6, DieKind::d20})})
        out.push_back({"reduced", spec, some, Chosen::none, true});
    out.push_back(
        {"reduced_past_cap", DiceSpec::multi(DieKind::d8, 5), {4}, Chosen::pastCap, true});
    out.push_back(
        {"reduced_past_cap", DiceSpec::multi(DieKind::d20, 5), {78, 138}, Chosen::pastCap, true});
    out.push_back({"stacked", DiceSpec::multi(DieKind::d6, 3), {95, 135}, Chosen::stacked});
    out.push_back({"stacked",
                   DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d12, DieKind::d20,
                                    DieKind::d6, DieKind::d20}),
                   {1, 9, 11, 15, 31, 44, 47, 53},
                   Chosen::stacked});
    // Built: a die on another with its neighbours crowded close around, where the settle's pushes
    // between the dice change suddenly on the way down.
    out.push_back({"crowded",
                   DiceSpec::multi(DieKind::d8, 5),
                   {1, 2, 3},
                   Chosen::stacked,
                   false,
                   crowdedD8Rests()});
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].index = static_cast<int>(i);
    if (!kSanitized)
        return out;
    std::vector<Row> split;
    for (const Row& row : out) {
        const int throws = row.seeds.empty() ? kDefaultThrows : static_cast<int>(row.seeds.size());
        const int parts = (throws + kSanitizedThrowsPerCase - 1) / kSanitizedThrowsPerCase;
        for (int part = 0; part < parts; ++part) {
            Row share = row;
            share.part = part;
            share.parts = parts;
            split.push_back(std::move(share));
        }
    }
    return split;
}

INSTANTIATE_TEST_SUITE_P(Sets, PresentedThrows, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name = std::string(info.param.name) + "_" +
                                                std::to_string(info.param.spec.dieCount()) + "_" +
                                                std::to_string(info.param.index);
                             if (info.param.parts > 1)
                                 name += "_part" + std::to_string(info.param.part + 1) + "of" +
                                         std::to_string(info.param.parts);
                             return name;
                         });

}  // namespace
