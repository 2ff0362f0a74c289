// The shown poses of a planned dice throw. Each die is drawn as its planned pose turned by one of
// its shape's own symmetries (die_symmetry.h), chosen from the face the plan lands on so that the
// last frame shows the ticket's face: the drawn die fills exactly the space of the planned body at
// every frame, so nothing the plan keeps apart is pushed together and no blend turns it. Where the
// plan's own contact sinks a die into the table, or two dice into each other (a fast collision
// goes deeper than the engine's step resolves), the shown dice are moved apart and lifted out of
// it, the correction eased in and out over neighbouring frames so it never jumps.
//
// A plain value built once per throw; pose() is cheap (no allocation). Any thread.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/poses/die_rest.h"
#include "app/tactile/poses/pose_math.h"

#include <vector>

namespace vaylo {

class DiceReplay {
public:
    DiceReplay() = default;
    // ticketFaces: the faces to show at the end, one per die; null (or a trajectory that already
    // matches the ticket) shows the plan's own faces.
    DiceReplay(const DiceSpec& spec, DiceRollTrajectory trajectory,
               const std::vector<int>* ticketFaces);

    const DiceSpec& spec() const { return m_spec; }
    const DiceRollTrajectory& trajectory() const { return m_trajectory; }
    // Index of the last frame (0 without frames).
    int lastStep() const { return m_lastStep; }
    // Dice with frames, at most the set's count.
    int dieCount() const { return static_cast<int>(m_swaps.size()); }
    bool swapsFaces() const { return m_swapsFaces; }

    // Shown pose of die i between frames a and b at fraction u (0..1).
    DiePose pose(int die, int a, int b, double u) const;
    // The planned pose alone (no lift, no turn), for audits and tests.
    DiePose plannedPose(int die, int a, int b, double u) const;

private:
    void separateDice();
    void liftOutOfTable();

    DiceSpec m_spec = DiceSpec::d6();
    DiceRollTrajectory m_trajectory;
    int m_lastStep = 0;
    bool m_swapsFaces = false;
    std::vector<poses::Quatd> m_swaps;
    std::vector<std::vector<double>> m_lifts;          // per die and frame
    std::vector<std::vector<poses::Vec3d>> m_offsets;  // per die and frame
};

// How a replay is timed in real time. A plan is played at its playback rate, or faster where its
// frames would not end `marginSeconds` before `capSeconds`: a long plan is played faster from its
// start, and a replay that fell behind (frames that came late) catches up over the time it has,
// so the cap never has to jump to the last frame. Reduced motion shortens the replay: four plan
// frames per step and a cap of half a second.
struct DiceReplayPace {
    double capSeconds = 5.5;
    double marginSeconds = 0.25;
    int framesPerStep = 1;

    static DiceReplayPace forMotion(bool reducedMotion);
    // Rate of real time fed to the step driver (one step per 1/60 s of it) at `elapsedSeconds`
    // into the replay, with `framesLeft` plan frames still to show: at least `baseRate`.
    double rateNow(double baseRate, double framesLeft, double elapsedSeconds) const;
    // Whether the replay has run into the cap at `elapsedSeconds`.
    bool capped(double elapsedSeconds) const;
};

// A die's size for the pose rules: its width across two opposite faces.
double dieWidth(const DiceSpec& spec, int index);

}  // namespace vaylo
