// The last moment of a throw: from the poses the replay ended on to the poses the dice rest in.
// A die the plan left leaning is laid flat on its shown face on the table (one that ended on
// another die beside that die, so no die hides another's face), and moved aside only as far as
// it must to keep out of its neighbours and off the table's hidden inner walls; the move is eased
// over the settle window so it never jumps. Only a die that really left the table (out of reach,
// below it, hanging in the air, or not finite) sends the whole set to its resting layout.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/die_rest.h"

#include <optional>
#include <vector>

namespace vaylo {

// The dice room's inner walls stand at x and z of +-12.4 and are not drawn.
inline constexpr double kDiceHiddenWall = 12.4;

// Whether die i at pose left the table: not finite, beyond 18.5 on x or z, below -0.5, or
// hanging 1.5 or more above both the table and every other die.
bool dieLeftTable(const DiceSpec& spec, const std::vector<DiePose>& poses, int index);

struct DiceSettle {
    std::vector<DiePose> from;
    std::vector<DiePose> to;
    std::vector<double> floor;        // per die: the height of what it comes to rest on (0)
    std::vector<double> startLowest;  // per die: its lowest point when the settle begins
    bool toLayout = false;            // a die left the table: the set jumps to its resting layout
    std::vector<poses::ConvexHull> hulls;
    std::vector<char> besides;  // per die: it ended on another die and comes down beside it
    std::vector<double> lift;   // per die: how high it rises first to pass over the others
    // Per die: laid flat on its shown face before it turns about the vertical to its end pose.
    std::vector<physics::Quat> level;
    // The motion as shown, from the poses the replay left to the rest poses: samples of every
    // die's pose (trackFrames.size() times the dice, in die order) at times in 1/60 s frames of
    // the shortest window. From one frame of that window to the next no die moves more than 0.18
    // of its width or turns more than 20 degrees; a sudden push between dice is spread over as
    // many frames as that needs.
    std::vector<DiePose> track;
    std::vector<double> trackFrames;
    // Shortest settle that keeps within those limits: the track's length in whole frames.
    double minimumSeconds = 0.0;
};

// faces: the face each die must show (none or too short: the face that is up).
// restHeights: per die of the set (dieRestHeight).
// cameraAzimuth: where the camera looks from (DiceTableView's azimuth): each d8, d12 and d20 is
// turned about the vertical as it lies down so its top numeral reads upright from there (the
// face shown is the same), and its neighbours make way for it; none: they keep the heading they
// land with.
DiceSettle planDiceSettle(const DiceSpec& spec, const std::vector<DiePose>& shown,
                          const std::vector<int>* faces, const std::vector<double>& restHeights,
                          std::optional<double> cameraAzimuth = std::nullopt);

// The die-space direction a face's numeral reads upwards along (the models print it towards the
// face's first corner); zero for a d6 or a face the kind does not have.
poses::Vec3d dieNumeralUp(DieKind kind, int face);

// Every die's pose at share t (0..1) of the settle window, kept out of each other: where
// flattening swings a corner into a neighbour on the way, the two are pushed apart, never down
// into what they rest on. Taken from the track, so a window no shorter than minimumSeconds keeps
// every die within its frame limits at every frame shown at 60 frames a second.
void settlePoses(const DiceSettle& settle, double t, std::vector<DiePose>& out);

}  // namespace vaylo
