#include "app/physics/solver/gs_solver.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/physics/equations/equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

namespace {
// Writes a vector into the even (first == 0) or odd places of a run of pairs.
void copyInto(const Vec3& v, double* pairs, int first) {
    pairs[first] = v.x;
    pairs[first + 2] = v.y;
    pairs[first + 4] = v.z;
}
void copy3(const Vec3& v, double* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
// JacobianElement::multiplyVectors on a slot's six velocity-change values, both in pairs:
// spatial · linear + rotational · angular, each dot product summed x, y, z in its own lane.
inline double jacobianTimes(const double* jacobian, const double* d) {
#if defined(__SSE2__)
    __m128d p = _mm_mul_pd(_mm_load_pd(jacobian), _mm_loadu_pd(d));
    p = _mm_add_pd(p, _mm_mul_pd(_mm_load_pd(jacobian + 2), _mm_loadu_pd(d + 2)));
    p = _mm_add_pd(p, _mm_mul_pd(_mm_load_pd(jacobian + 4), _mm_loadu_pd(d + 4)));
    return _mm_cvtsd_f64(p) + _mm_cvtsd_f64(_mm_unpackhi_pd(p, p));
#else
    return (jacobian[0] * d[0] + jacobian[2] * d[2] + jacobian[4] * d[4]) +
           (jacobian[1] * d[1] + jacobian[3] * d[3] + jacobian[5] * d[5]);
#endif
}
// Equation::addToWlambda on one side: linear_k += spatial_k · (invMass · deltaLambda) and
// angular_k += invIRot_k · deltaLambda, each result rounded as a stored float would be.
inline void addToSide(const double* jacobian, const double* invIRot, double invMass,
                      double deltaLambda, double* d) {
    const double s = invMass * deltaLambda;
#if defined(__SSE2__)
    const __m128d scale = _mm_set_pd(deltaLambda, s);
    const auto addPair = [&](int k) {
        const __m128d factor = _mm_loadh_pd(_mm_load_pd(jacobian + 2 * k), invIRot + k);
        const __m128d sum = _mm_add_pd(_mm_loadu_pd(d + 2 * k), _mm_mul_pd(factor, scale));
        _mm_storeu_pd(d + 2 * k, _mm_cvtps_pd(_mm_cvtpd_ps(sum)));
    };
    addPair(0);
    addPair(1);
    addPair(2);
#else
    for (int k = 0; k < 3; ++k) {
        d[2 * k] = static_cast<float>(d[2 * k] + jacobian[2 * k] * s);
        d[2 * k + 1] = static_cast<float>(d[2 * k + 1] + invIRot[k] * deltaLambda);
    }
#endif
}
bool allFinite(const double* v) {
    for (int k = 0; k < 6; ++k) {
        if (!std::isfinite(v[k])) {
            return false;
        }
    }
    return true;
}
}  // namespace

int GSSolver::solve(double dt, World& world) {
    return solveBodies(dt, world.bodyList());
}

int GSSolver::slotOf(const Group& group, Body* body) {
    for (std::size_t k = group.slotBegin; k < m_slotBodies.size(); ++k) {
        if (m_slotBodies[k] == body) {
            return static_cast<int>(k);
        }
    }
    m_slotBodies.push_back(body);
    return static_cast<int>(m_slotBodies.size() - 1);
}

void GSSolver::prepare(double dt, std::span<Body* const> bodies, std::span<Equation* const> eqs) {
    for (Body* body : bodies) {
        body->updateSolveMassProperties();
    }
    for (Body* body : bodies) {
        body->deltaVelocity.setZero();
        body->deltaAngularVelocity.setZero();
    }
    Group group{};
    group.bodies = bodies;
    group.rowBegin = m_rows.size();
    group.rowEnd = group.rowBegin + eqs.size();
    group.slotBegin = m_slotBodies.size();
    group.ownSlots = bodies.size();
    // Slots: the solve's bodies first, then any other body an equation names (a static one).
    m_slotBodies.insert(m_slotBodies.end(), bodies.begin(), bodies.end());
    m_rows.resize(group.rowEnd);
    for (std::size_t i = 0; i < eqs.size(); ++i) {
        Equation* eq = eqs[i];
        Row& row = m_rows[group.rowBegin + i];
        row.b = eq->computeB(dt);
        // Equation::computeGiMGt, sharing the inertia products with the velocity updates.
        Vec3 rotatedI, rotatedJ;
        eq->bi->solveInvInertiaWorld.vmult(eq->jacobianA.rotational, rotatedI);
        eq->bj->solveInvInertiaWorld.vmult(eq->jacobianB.rotational, rotatedJ);
        double giMGt = eq->bi->solveInvMass + eq->bj->solveInvMass;
        giMGt += rotatedI.dot(eq->jacobianA.rotational);
        giMGt += rotatedJ.dot(eq->jacobianB.rotational);
        row.invC = 1.0 / (giMGt + eq->spookEps);
        row.deltaI = 6 * slotOf(group, eq->bi);
        row.deltaJ = 6 * slotOf(group, eq->bj);
        copyInto(eq->jacobianA.spatial, row.jacobianA, 0);
        copyInto(eq->jacobianA.rotational, row.jacobianA, 1);
        copyInto(eq->jacobianB.spatial, row.jacobianB, 0);
        copyInto(eq->jacobianB.rotational, row.jacobianB, 1);
        row.invMassI = eq->bi->solveInvMass;
        row.invMassJ = eq->bj->solveInvMass;
        copy3(rotatedI, row.invIRotI);
        copy3(rotatedJ, row.invIRotJ);
        row.minForce = eq->minForce;
        row.maxForce = eq->maxForce;
        row.spookEps = eq->spookEps;
    }
    group.slotEnd = m_slotBodies.size();
    m_groups.push_back(group);
}

bool GSSolver::slotIsInert(std::size_t slot) const {
    const Body& body = *m_slotBodies[slot];
    if (body.solveInvMass != 0.0) {
        return false;
    }
    for (const float e : body.solveInvInertiaWorld.elements) {
        if (e != 0.0f) {
            return false;
        }
    }
    // Adding a zero leaves every finite value but a negative zero as it is.
    for (int k = 0; k < 6; ++k) {
        const double d = m_deltas[6 * slot + k];
        if (!std::isfinite(d) || (d == 0.0 && std::signbit(d))) {
            return false;
        }
    }
    return true;
}

bool GSSolver::load(const Group& group) {
    m_deltas.resize(6 * m_slotBodies.size());
    m_slotInert.resize(m_slotBodies.size());
    for (std::size_t k = group.slotBegin; k < group.slotEnd; ++k) {
        copyInto(m_slotBodies[k]->deltaVelocity, &m_deltas[6 * k], 0);
        copyInto(m_slotBodies[k]->deltaAngularVelocity, &m_deltas[6 * k], 1);
        m_slotInert[k] = slotIsInert(k);
    }
    // A non-finite Jacobian entry times a zero is NaN: its row would change the slot.
    for (std::size_t r = group.rowBegin; r < group.rowEnd; ++r) {
        const Row& row = m_rows[r];
        if (!allFinite(row.jacobianA)) {
            m_slotInert[row.deltaI / 6] = 0;
        }
        if (!allFinite(row.jacobianB)) {
            m_slotInert[row.deltaJ / 6] = 0;
        }
    }
    const double* deltas = m_deltas.data();
    for (std::size_t r = group.rowBegin; r < group.rowEnd; ++r) {
        Row& row = m_rows[r];
        row.lambda = 0.0;
        row.inertI = m_slotInert[row.deltaI / 6] != 0;
        row.inertJ = m_slotInert[row.deltaJ / 6] != 0;
        row.gI = jacobianTimes(row.jacobianA, deltas + row.deltaI);
        row.gJ = jacobianTimes(row.jacobianB, deltas + row.deltaJ);
    }
    for (std::size_t k = group.slotBegin + group.ownSlots; k < group.slotEnd; ++k) {
        if (!m_slotInert[k]) {
            return false;
        }
    }
    return true;
}

[[gnu::always_inline]] inline bool GSSolver::relax(Row& row, double* deltas, double& total) {
    double* di = deltas + row.deltaI;
    double* dj = deltas + row.deltaJ;
    const double gI = row.inertI ? row.gI : jacobianTimes(row.jacobianA, di);
    const double gJ = row.inertJ ? row.gJ : jacobianTimes(row.jacobianB, dj);
    const double gWlambda = gI + gJ;
    const double lambda = row.lambda;
    double deltaLambda = row.invC * (row.b - gWlambda - row.spookEps * lambda);
    if (lambda + deltaLambda < row.minForce) {
        deltaLambda = row.minForce - lambda;
    } else if (lambda + deltaLambda > row.maxForce) {
        deltaLambda = row.maxForce - lambda;
    }
    if ((row.inertI || row.inertJ) && !std::isfinite(deltaLambda)) {
        return false;
    }
    row.lambda = lambda + deltaLambda;
    total += std::abs(deltaLambda);
    // Equation::addToWlambda: every component sees the same additions in the same order as
    // there, also when both sides name the same body.
    if (!row.inertI) {
        addToSide(row.jacobianA, row.invIRotI, row.invMassI, deltaLambda, di);
    }
    if (!row.inertJ) {
        addToSide(row.jacobianB, row.invIRotJ, row.invMassJ, deltaLambda, dj);
    }
    return true;
}

int GSSolver::sweep(const Group& group) {
    const double toleranceSquared = tolerance * tolerance;
    Row* const begin = m_rows.data() + group.rowBegin;
    Row* const end = m_rows.data() + group.rowEnd;
    double* const deltas = m_deltas.data();
    int iteration = 0;
    for (; iteration < iterations; ++iteration) {
        double total = 0.0;
        for (Row* row = begin; row != end; ++row) {
            if (!relax(*row, deltas, total)) {
                // The inert sides change too now: every row goes back to the full update.
                for (Row* r = begin; r != end; ++r) {
                    r->inertI = false;
                    r->inertJ = false;
                }
                relax(*row, deltas, total);
            }
        }
        if (total * total < toleranceSquared) {
            break;
        }
    }
    return iteration;
}

void GSSolver::finish(const Group& group) {
    for (std::size_t k = group.slotBegin; k < group.slotEnd; ++k) {
        const double* d = &m_deltas[6 * k];
        m_slotBodies[k]->deltaVelocity.set(d[0], d[2], d[4]);
        m_slotBodies[k]->deltaAngularVelocity.set(d[1], d[3], d[5]);
    }
    for (Body* body : group.bodies) {
        Vec3& dv = body->deltaVelocity;
        const Vec3& lf = body->linearFactor;
        dv.set(double(dv.x) * lf.x, double(dv.y) * lf.y, double(dv.z) * lf.z);
        body->velocity.add2(dv, body->velocity);
        Vec3& dw = body->deltaAngularVelocity;
        const Vec3& af = body->angularFactor;
        dw.set(double(dw.x) * af.x, double(dw.y) * af.y, double(dw.z) * af.z);
        body->angularVelocity.add2(dw, body->angularVelocity);
    }
}

int GSSolver::solveBodies(double dt, std::span<Body* const> bodies) {
    if (equations.empty()) {
        return 0;
    }
    m_rows.clear();
    m_slotBodies.clear();
    m_groups.clear();
    prepare(dt, bodies, equations);
    const Group& group = m_groups.front();
    load(group);
    const int iteration = sweep(group);
    finish(group);
    return iteration;
}

void GSSolver::solveIslands(double dt, std::span<const Island> islands) {
    m_rows.clear();
    m_slotBodies.clear();
    m_groups.clear();
    // The set-up of an island reads nothing an earlier island's solve writes: its own bodies
    // and the static bodies' poses and velocities.
    for (const Island& island : islands) {
        if (!island.equations.empty()) {
            prepare(dt, island.bodies, island.equations);
        }
    }
    // Shared sweeps need every island to read the static bodies' velocity changes as the
    // islands before it leave them, which holds while those stay inert.
    bool together = true;
    for (const Group& group : m_groups) {
        together = load(group) && together;
    }
    if (together) {
        const double toleranceSquared = tolerance * tolerance;
        for (Group& group : m_groups) {
            group.done = false;
        }
        std::size_t longest = 0;
        for (const Group& group : m_groups) {
            longest = std::max(longest, group.rowEnd - group.rowBegin);
        }
        // Rows of different islands follow each other, so their updates overlap in time; each
        // island still sees its own rows in its own order.
        std::size_t active = m_groups.size();
        Row* const rows = m_rows.data();
        double* const deltas = m_deltas.data();
        for (int iteration = 0; iteration < iterations && active > 0 && together; ++iteration) {
            for (Group& group : m_groups) {
                group.total = 0.0;
                // A finished island has no rows left to relax.
                group.next = rows + (group.done ? group.rowEnd : group.rowBegin);
                group.end = rows + group.rowEnd;
            }
            for (std::size_t r = 0; r < longest && together; ++r) {
                for (Group& group : m_groups) {
                    if (group.next != group.end && !relax(*group.next++, deltas, group.total)) {
                        together = false;
                        break;
                    }
                }
            }
            for (Group& group : m_groups) {
                if (!group.done && group.total * group.total < toleranceSquared) {
                    group.done = true;
                    --active;
                }
            }
        }
    }
    if (together) {
        for (const Group& group : m_groups) {
            finish(group);
        }
        return;
    }
    // One island after the other; nothing has been written back yet.
    for (const Group& group : m_groups) {
        load(group);
        sweep(group);
        finish(group);
    }
}

}  // namespace vaylo::physics
