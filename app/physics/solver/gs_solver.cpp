#include "app/physics/solver/gs_solver.h"

#include <algorithm>
#include <cmath>

#include "app/physics/equations/equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

namespace {
void copy3(const Vec3& v, double* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
double rounded(double v) { return static_cast<float>(v); }
// JacobianElement::multiplyVectors on a slot's six velocity-change values.
double jacobianTimes(const double* spatial, const double* rotational, const double* d) {
    return (spatial[0] * d[0] + spatial[1] * d[1] + spatial[2] * d[2]) +
           (rotational[0] * d[3] + rotational[1] * d[4] + rotational[2] * d[5]);
}
bool allFinite(const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
}  // namespace

int GSSolver::solve(double dt, World& world) { return solveBodies(dt, world.bodyList()); }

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
        row.invC = 1.0 / (eq->computeGiMGt() + eq->spookEps);
        row.slotI = slotOf(group, eq->bi);
        row.slotJ = slotOf(group, eq->bj);
        copy3(eq->jacobianA.spatial, row.spatialA);
        copy3(eq->jacobianA.rotational, row.rotationalA);
        copy3(eq->jacobianB.spatial, row.spatialB);
        copy3(eq->jacobianB.rotational, row.rotationalB);
        row.invMassI = eq->bi->solveInvMass;
        row.invMassJ = eq->bj->solveInvMass;
        Vec3 rotated;
        eq->bi->solveInvInertiaWorld.vmult(eq->jacobianA.rotational, rotated);
        copy3(rotated, row.invIRotI);
        eq->bj->solveInvInertiaWorld.vmult(eq->jacobianB.rotational, rotated);
        copy3(rotated, row.invIRotJ);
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
        copy3(m_slotBodies[k]->deltaVelocity, &m_deltas[6 * k]);
        copy3(m_slotBodies[k]->deltaAngularVelocity, &m_deltas[6 * k + 3]);
        m_slotInert[k] = slotIsInert(k);
    }
    // A non-finite Jacobian entry times a zero is NaN: its row would change the slot.
    for (std::size_t r = group.rowBegin; r < group.rowEnd; ++r) {
        const Row& row = m_rows[r];
        if (!allFinite(row.spatialA) || !allFinite(row.rotationalA)) {
            m_slotInert[row.slotI] = 0;
        }
        if (!allFinite(row.spatialB) || !allFinite(row.rotationalB)) {
            m_slotInert[row.slotJ] = 0;
        }
    }
    const double* deltas = m_deltas.data();
    for (std::size_t r = group.rowBegin; r < group.rowEnd; ++r) {
        Row& row = m_rows[r];
        row.lambda = 0.0;
        row.inertI = m_slotInert[row.slotI] != 0;
        row.inertJ = m_slotInert[row.slotJ] != 0;
        row.gI = jacobianTimes(row.spatialA, row.rotationalA, deltas + 6 * row.slotI);
        row.gJ = jacobianTimes(row.spatialB, row.rotationalB, deltas + 6 * row.slotJ);
    }
    for (std::size_t k = group.slotBegin + group.ownSlots; k < group.slotEnd; ++k) {
        if (!m_slotInert[k]) {
            return false;
        }
    }
    return true;
}

inline bool GSSolver::relax(Row& row, double& total) {
    double* di = m_deltas.data() + 6 * row.slotI;
    double* dj = m_deltas.data() + 6 * row.slotJ;
    const double gI = row.inertI ? row.gI : jacobianTimes(row.spatialA, row.rotationalA, di);
    const double gJ = row.inertJ ? row.gJ : jacobianTimes(row.spatialB, row.rotationalB, dj);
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
    // Equation::addToWlambda, each component rounded as a stored float would be. Every
    // component sees the same additions in the same order as there, also when both sides name
    // the same body.
    if (!row.inertI) {
        const double si = row.invMassI * deltaLambda;
        for (int k = 0; k < 3; ++k) {
            di[k] = rounded(di[k] + row.spatialA[k] * si);
        }
        for (int k = 0; k < 3; ++k) {
            di[3 + k] = rounded(di[3 + k] + row.invIRotI[k] * deltaLambda);
        }
    }
    if (!row.inertJ) {
        const double sj = row.invMassJ * deltaLambda;
        for (int k = 0; k < 3; ++k) {
            dj[k] = rounded(dj[k] + row.spatialB[k] * sj);
        }
        for (int k = 0; k < 3; ++k) {
            dj[3 + k] = rounded(dj[3 + k] + row.invIRotJ[k] * deltaLambda);
        }
    }
    return true;
}

int GSSolver::sweep(const Group& group) {
    const double toleranceSquared = tolerance * tolerance;
    Row* const begin = m_rows.data() + group.rowBegin;
    Row* const end = m_rows.data() + group.rowEnd;
    int iteration = 0;
    for (; iteration < iterations; ++iteration) {
        double total = 0.0;
        for (Row* row = begin; row != end; ++row) {
            if (!relax(*row, total)) {
                // The inert sides change too now: every row goes back to the full update.
                for (Row* r = begin; r != end; ++r) {
                    r->inertI = false;
                    r->inertJ = false;
                }
                relax(*row, total);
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
        m_slotBodies[k]->deltaVelocity.set(d[0], d[1], d[2]);
        m_slotBodies[k]->deltaAngularVelocity.set(d[3], d[4], d[5]);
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
        for (int iteration = 0; iteration < iterations && active > 0 && together; ++iteration) {
            for (Group& group : m_groups) {
                group.total = 0.0;
            }
            for (std::size_t r = 0; r < longest && together; ++r) {
                for (Group& group : m_groups) {
                    if (!group.done && group.rowBegin + r < group.rowEnd &&
                        !relax(m_rows[group.rowBegin + r], group.total)) {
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
