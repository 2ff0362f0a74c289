#include "app/physics/solver/gs_solver.h"

#include <cmath>

#include "app/physics/equations/equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

int GSSolver::solve(double dt, World& world) { return solveBodies(dt, world.bodyList()); }

int GSSolver::slotOf(Body* body) {
    for (std::size_t k = 0; k < m_slotBodies.size(); ++k) {
        if (m_slotBodies[k] == body) {
            return static_cast<int>(k);
        }
    }
    m_slotBodies.push_back(body);
    return static_cast<int>(m_slotBodies.size() - 1);
}

namespace {
void copy3(const Vec3& v, double* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
double rounded(double v) { return static_cast<float>(v); }
}  // namespace

int GSSolver::solveBodies(double dt, std::span<Body* const> bodies) {
    const std::size_t n = equations.size();
    if (n > 0) {
        for (Body* body : bodies) {
            body->updateSolveMassProperties();
        }
    }
    m_lambda.assign(n, 0.0);
    m_b.resize(n);
    m_invC.resize(n);
    m_rows.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Equation* eq = equations[i];
        m_b[i] = eq->computeB(dt);
        m_invC[i] = 1.0 / (eq->computeGiMGt() + eq->spookEps);
    }
    if (n == 0) {
        return 0;
    }
    for (Body* body : bodies) {
        body->deltaVelocity.setZero();
        body->deltaAngularVelocity.setZero();
    }

    // Slots: the solve's bodies first, then any other body an equation names (a static one).
    m_slotBodies.assign(bodies.begin(), bodies.end());
    for (std::size_t i = 0; i < n; ++i) {
        Equation* eq = equations[i];
        Row& row = m_rows[i];
        row.slotI = slotOf(eq->bi);
        row.slotJ = slotOf(eq->bj);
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
    m_deltas.resize(6 * m_slotBodies.size());
    for (std::size_t k = 0; k < m_slotBodies.size(); ++k) {
        copy3(m_slotBodies[k]->deltaVelocity, &m_deltas[6 * k]);
        copy3(m_slotBodies[k]->deltaAngularVelocity, &m_deltas[6 * k + 3]);
    }

    const double toleranceSquared = tolerance * tolerance;
    double* deltas = m_deltas.data();
    int iteration = 0;
    for (; iteration < iterations; ++iteration) {
        double total = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const Row& row = m_rows[j];
            double* di = deltas + 6 * row.slotI;
            double* dj = deltas + 6 * row.slotJ;
            // JacobianElement::multiplyVectors of both sides, in the same order.
            const double gWlambda =
                ((row.spatialA[0] * di[0] + row.spatialA[1] * di[1] + row.spatialA[2] * di[2]) +
                 (row.rotationalA[0] * di[3] + row.rotationalA[1] * di[4] +
                  row.rotationalA[2] * di[5])) +
                ((row.spatialB[0] * dj[0] + row.spatialB[1] * dj[1] + row.spatialB[2] * dj[2]) +
                 (row.rotationalB[0] * dj[3] + row.rotationalB[1] * dj[4] +
                  row.rotationalB[2] * dj[5]));
            const double lambda = m_lambda[j];
            double deltaLambda = m_invC[j] * (m_b[j] - gWlambda - row.spookEps * lambda);
            if (lambda + deltaLambda < row.minForce) {
                deltaLambda = row.minForce - lambda;
            } else if (lambda + deltaLambda > row.maxForce) {
                deltaLambda = row.maxForce - lambda;
            }
            m_lambda[j] = lambda + deltaLambda;
            total += std::abs(deltaLambda);
            // Equation::addToWlambda, each component rounded as a stored float would be.
            const double si = row.invMassI * deltaLambda;
            const double sj = row.invMassJ * deltaLambda;
            for (int k = 0; k < 3; ++k) {
                di[k] = rounded(di[k] + row.spatialA[k] * si);
            }
            for (int k = 0; k < 3; ++k) {
                dj[k] = rounded(dj[k] + row.spatialB[k] * sj);
            }
            for (int k = 0; k < 3; ++k) {
                di[3 + k] = rounded(di[3 + k] + row.invIRotI[k] * deltaLambda);
            }
            for (int k = 0; k < 3; ++k) {
                dj[3 + k] = rounded(dj[3 + k] + row.invIRotJ[k] * deltaLambda);
            }
        }
        if (total * total < toleranceSquared) {
            break;
        }
    }
    for (std::size_t k = 0; k < m_slotBodies.size(); ++k) {
        const double* d = &m_deltas[6 * k];
        m_slotBodies[k]->deltaVelocity.set(d[0], d[1], d[2]);
        m_slotBodies[k]->deltaAngularVelocity.set(d[3], d[4], d[5]);
    }

    for (Body* body : bodies) {
        Vec3& dv = body->deltaVelocity;
        const Vec3& lf = body->linearFactor;
        dv.set(double(dv.x) * lf.x, double(dv.y) * lf.y, double(dv.z) * lf.z);
        body->velocity.add2(dv, body->velocity);
        Vec3& dw = body->deltaAngularVelocity;
        const Vec3& af = body->angularFactor;
        dw.set(double(dw.x) * af.x, double(dw.y) * af.y, double(dw.z) * af.z);
        body->angularVelocity.add2(dw, body->angularVelocity);
    }
    return iteration;
}

}  // namespace vaylo::physics
