// One simulated dice run, in named steps: the dice launched into a fresh table world, then once
// per step the landing assist, the tilt fix, two engine steps, the escape test, the rescue and
// the settled test, until the run stops; then what it ended with. simulateRoll
// (dice_roll_planner.h) runs one; the numbers it is tuned by are in dice_run_tuning.h.
//
// Ownership and threading: a simulation owns its world and bodies and lives on the stack of the
// thread that runs it. It refers to its set-up's spec, plan and start faces, its generator and
// its cancel token, which must outlive it. Not copyable or movable: the dice's collide
// listeners point back into it.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/plans/dice_launch_plan.h"
#include "app/tactile/plans/dice_roll_planner.h"
#include "app/tactile/plans/dice_roll_support.h"
#include "app/tactile/plans/dice_run_kicks.h"
#include "app/tactile/plans/plan_cancel_token.h"

#include "toolkit/core/seeded_random.h"

#include <memory>
#include <optional>
#include <vector>

namespace vaylo::physics {
class Body;
class World;
}  // namespace vaylo::physics

namespace vaylo {

// What kind of run to simulate.
struct DiceRunSetup {
    const DiceSpec& spec;
    const DiceLaunchPlan& plan;
    // The face each die starts on (a search try started on the ticket's faces); absent for a
    // free throw.
    const std::optional<std::vector<int>>& startFaces;
    // The interactive throw: tilt fixes instead of rescues, and it may stop once the assist has
    // started however few impacts it showed.
    bool singleRun = false;
    // With startFaces: dropped from low down, nearly still.
    bool gentleDrop = false;
    bool reducedMotion = false;
    double spinScale = 1.0;
};

class DiceRollSimulation {
public:
    // Builds the world and launches the dice, drawing their launch from random.
    DiceRollSimulation(const DiceRunSetup& setup, SeededRandom& random,
                       const PlanCancelToken* cancel);
    ~DiceRollSimulation();
    DiceRollSimulation(const DiceRollSimulation&) = delete;
    DiceRollSimulation& operator=(const DiceRollSimulation&) = delete;

    // Steps until the run stops: at its step limit, when a die escapes, when the dice have
    // settled, or when a tilted die has used up its rescues. Call once. Throws
    // PlanCancelledError when the token is cancelled before a step.
    DiceRollRun run();

private:
    // What the loop keeps per die.
    struct DieCounters {
        int lastKickStep = kLongAgo;
        int lastNudgeStep = kLongAgo;
        int nudgeCount = 0;
        int tiltStreak = 0;  // steps in a row resting supported and tilted
        int tiltFixCount = 0;
        int rescueCount = 0;
    };
    static constexpr int kLongAgo = -120;

    // Whether the last engine step's contacts hold a die up (hasSupport), judged at the dice's
    // current heights.
    class Support {
    public:
        explicit Support(const std::vector<std::shared_ptr<physics::Body>>& dice);
        // Re-reads the world's contact list; call after every engine step.
        void readContacts(const physics::World& world);
        bool supported(int die);
        bool allSupported();

    private:
        int dieIndex(const physics::Body* body) const;

        const std::vector<std::shared_ptr<physics::Body>>& m_dice;
        std::vector<SupportContact> m_contacts;
        std::vector<double> m_centreY;
    };

    void launchDice();

    // From the assist start: more damping, less climbing, and a nudge for a die hanging high.
    void assistLanding();
    void nudgeIfHanging(std::size_t die, double ramp);
    // A single run's fix for dice resting on an edge or a corner: a hop toward the centre that
    // turns the up face level.
    void fixTiltedDice();
    void fixTilt(std::size_t die);
    // Two engine steps and one frame per die.
    void advance();
    // True when a die has left the table (or its state stopped being finite); a non-finite last
    // frame is dropped then.
    bool escapedNow();
    void countQuietStep();
    bool tilted(std::size_t die) const;
    bool anyTilted() const;
    bool allQuiet(double speedLimit) const;
    // A search try's toss of the dice left tilted once everything is quiet. False when every
    // tilted die has used up its rescues: the run ends there.
    bool rescueTiltedDice();
    bool readyToStop(bool someTilted) const;
    DiceRollRun result();

    const DiceRunSetup m_setup;
    SeededRandom& m_random;
    const PlanCancelToken* m_cancel;
    const std::vector<DieKind>& m_kinds;
    const std::size_t m_count;
    const DiceRunLimits m_limits;
    const bool m_tiltFixes;  // a single run without start faces
    const bool m_rescues;    // a search try without start faces
    const double m_quietSpeed;
    const int m_quietStepsNeeded;
    const int m_impactsNeeded;

    // Declared before the world: the dice's collide listeners read them.
    int m_step = 0;
    DiceImpactRecorder m_recorder;
    std::vector<std::shared_ptr<physics::Body>> m_dice;
    std::unique_ptr<physics::World> m_world;

    std::vector<std::vector<DiceBodyFrame>> m_frames;
    std::vector<DieCounters> m_counters;
    Support m_support;
    int m_quietStreak = 0;
    bool m_escaped = false;
    std::vector<physics::Vec3> m_otherDice;  // scratch of the tilt fix
};

}  // namespace vaylo
