/*
 * Collects worst-case figures for a shown run against rest, contact and plan-following rules.
 * frame() poses each body's hull and checks it against the table at y = 0 and against each
 * obstacle. It then compares each body's turn and move since the previous frame with the plan's,
 * and finally checks every pair of bodies for overlap. The previous shown and planned poses are
 * the only state carried between calls, and cut() breaks that chain. rest() checks tilt, float
 * above support and the gap to the hidden wall once, at the end. merge() folds the figures of
 * several runs together.
 */
#include "app/tactile/poses/pose_audit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

using poses::Quatd;
using poses::Vec3d;

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

}  // namespace

// Frames are summed and every other figure keeps its worst value. For restWallGap the worst is the
// smallest, and the 1e9 default leaves runs without a hidden wall out of it.
void PoseAuditFigures::merge(const PoseAuditFigures& o) {
    frames += o.frames;
    turnExcessDegrees = std::max(turnExcessDegrees, o.turnExcessDegrees);
    moveExcess = std::max(moveExcess, o.moveExcess);
    sink = std::max(sink, o.sink);
    overlap = std::max(overlap, o.overlap);
    obstacleOverlap = std::max(obstacleOverlap, o.obstacleOverlap);
    restFloat = std::max(restFloat, o.restFloat);
    restTiltDegrees = std::max(restTiltDegrees, o.restTiltDegrees);
    restWallGap = std::min(restWallGap, o.restWallGap);
}

PoseAudit::PoseAudit(std::vector<Body> bodies, std::vector<poses::ConvexHull> obstacles,
                     std::optional<double> hiddenWall)
    : m_bodies(std::move(bodies)), m_obstacles(std::move(obstacles)), m_hiddenWall(hiddenWall) {}

void PoseAudit::frame(const std::vector<DiePose>& shown, const std::vector<DiePose>& planned) {
    // Bodies beyond the shortest of the three lists are ignored.
    const std::size_t n = std::min({shown.size(), planned.size(), m_bodies.size()});
    ++m_figures.frames;
    std::vector<poses::ConvexHull> posed;
    posed.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3d p = poses::toD(shown[i].position);
        const Quatd q = poses::toD(shown[i].orientation);
        const double size = m_bodies[i].size;
        posed.push_back(m_bodies[i].hull.posed(p, q));
        // World height of the lowest corner. For example, a centre at 0.40 and a hull low point of
        // -0.45 give low = -0.05, so sink is 0.05 for size 1. A body above the table yields a
        // negative value, and that never raises the figure above its start of 0.
        const double low = p.y + m_bodies[i].hull.lowestY(q);
        m_figures.sink = std::max(m_figures.sink, -low / size);
        for (const auto& obstacle : m_obstacles)
            m_figures.obstacleOverlap = std::max(
                m_figures.obstacleOverlap, poses::penetrationDepth(posed.back(), obstacle) / size);
        // Comparisons happen only when the stored previous frame has the same count; after cut()
        // or on the first frame, this frame only becomes the reference.
        if (m_previous.size() == n && m_previousPlanned.size() == n) {
            const double shownTurn = poses::angleBetween(poses::toD(m_previous[i].orientation), q);
            const double planTurn = poses::angleBetween(
                poses::toD(m_previousPlanned[i].orientation), poses::toD(planned[i].orientation));
            // Only a turn beyond the plan's counts: a shown turn of 12 degrees against a plan of
            // 10 adds 2, while a smaller shown turn gives a negative that never wins.
            m_figures.turnExcessDegrees =
                std::max(m_figures.turnExcessDegrees, (shownTurn - planTurn) * kDegrees);
            const Vec3d shownMove = p - poses::toD(m_previous[i].position);
            const Vec3d planMove =
                poses::toD(planned[i].position) - poses::toD(m_previousPlanned[i].position);
            // The difference of the move vectors is measured, so a move of the planned length in
            // another direction still counts.
            m_figures.moveExcess =
                std::max(m_figures.moveExcess, (shownMove - planMove).length() / size);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // Depth is taken as a share of the smaller body, so a small die inside a large one
            // reads large.
            const double depth = poses::penetrationDepth(posed[i], poses::toD(shown[i].position),
                                                         posed[j], poses::toD(shown[j].position));
            m_figures.overlap =
                std::max(m_figures.overlap, depth / std::min(m_bodies[i].size, m_bodies[j].size));
        }
    m_previous.assign(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(n));
    m_previousPlanned.assign(planned.begin(), planned.begin() + static_cast<std::ptrdiff_t>(n));
}

void PoseAudit::rest(const std::vector<DiePose>& shown, const std::vector<Vec3d>& upNormals) {
    const std::size_t n = std::min({shown.size(), upNormals.size(), m_bodies.size()});
    std::vector<poses::ConvexHull> posed;
    for (std::size_t i = 0; i < n; ++i)
        posed.push_back(m_bodies[i].hull.posed(poses::toD(shown[i].position),
                                               poses::toD(shown[i].orientation)));
    for (std::size_t i = 0; i < n; ++i) {
        const double size = m_bodies[i].size;
        // The face's die-space normal is turned into world space; tilt is its angle from straight
        // up, with a clamp to keep acos in range despite rounding.
        const Vec3d up = poses::toD(shown[i].orientation).rotate(upNormals[i]).normalized();
        m_figures.restTiltDegrees =
            std::max(m_figures.restTiltDegrees, std::acos(std::clamp(up.y, -1.0, 1.0)) * kDegrees);
        // Support: the table, a body lower down or an obstacle, whichever is nearest.
        double low = std::numeric_limits<double>::infinity();
        for (const Vec3d& v : posed[i].vertices)
            low = std::min(low, v.y);
        // The table gap is the lowest corner's height, floored at 0 because sinking is reported by
        // frame(). Only bodies whose centres are lower count as supports, and the nearest support
        // wins.
        double gap = std::max(low, 0.0);
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && shown[j].position.y < shown[i].position.y)
                gap = std::min(gap, std::max(poses::signedGap(posed[i], posed[j]), 0.0));
        for (const auto& obstacle : m_obstacles)
            gap = std::min(gap, std::max(poses::signedGap(posed[i], obstacle), 0.0));
        m_figures.restFloat = std::max(m_figures.restFloat, gap / size);
        if (m_hiddenWall) {
            for (const Vec3d& v : posed[i].vertices) {
                // Reach uses the larger of |x| and |z|, so the hidden walls form a square at
                // ±hiddenWall; the gap turns negative past it.
                const double reach = std::max(std::abs(v.x), std::abs(v.z));
                m_figures.restWallGap =
                    std::min(m_figures.restWallGap, (*m_hiddenWall - reach) / size);
            }
        }
    }
}

}  // namespace vaylo
