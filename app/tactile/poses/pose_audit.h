// Measures a shown run frame by frame against the rules a presented throw must keep: between two
// shown frames no body turns or moves much beyond what its plan does there; no body sinks into the
// table or cuts into another body or an obstacle; at rest nothing floats, leans or touches a wall
// the user cannot see. Tests, the benchmark and the audit tool feed it the poses a stage shows.
//
// Sizes: every depth and distance is reported as a share of the body's size (a die's width
// across faces, the coin's diameter); angles in degrees.
#pragma once

#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/die_rest.h"

#include <optional>
#include <vector>

namespace vaylo {

struct PoseAuditFigures {
    int frames = 0;
    double turnExcessDegrees = 0.0;  // largest turn between shown frames beyond the plan's
    double moveExcess = 0.0;         // largest move between shown frames beyond the plan's
    double sink = 0.0;               // deepest below the table
    double overlap = 0.0;            // deepest into another body
    double obstacleOverlap = 0.0;    // deepest into an obstacle
    double restFloat = 0.0;          // highest above its support at rest
    double restTiltDegrees = 0.0;    // largest tilt of the shown face at rest
    double restWallGap = 1e9;        // smallest gap to a hidden wall at rest (share of size)

    void merge(const PoseAuditFigures& other);
};

class PoseAudit {
public:
    struct Body {
        poses::ConvexHull hull;  // in body space
        double size = 1.0;
    };
    // obstacles: posed hulls of static things the bodies must keep out of (launcher boxes).
    // hiddenWall: bodies at rest must keep off |x| and |z| at this distance (none: no such wall).
    PoseAudit(std::vector<Body> bodies, std::vector<poses::ConvexHull> obstacles = {},
              std::optional<double> hiddenWall = std::nullopt);

    // One shown frame. planned: the plan's own poses at the same moment (the shown ones when the
    // plan has no say, as in a settle). The first frame of a run only sets the reference.
    void frame(const std::vector<DiePose>& shown, const std::vector<DiePose>& planned);
    // Starts a new stretch: the next frame is not compared with the one before (a designed cut,
    // such as the launch pose replacing the held dice).
    void cut() { m_previous.clear(); }
    // The rest poses; upNormals: per body, the world direction of the face that must be up.
    void rest(const std::vector<DiePose>& shown, const std::vector<poses::Vec3d>& upNormals);

    const PoseAuditFigures& figures() const { return m_figures; }

private:
    std::vector<Body> m_bodies;
    std::vector<poses::ConvexHull> m_obstacles;
    std::optional<double> m_hiddenWall;
    std::vector<DiePose> m_previous;
    std::vector<DiePose> m_previousPlanned;
    PoseAuditFigures m_figures;
};

}  // namespace vaylo
