#include "app/tactile/plans/dice_roll_planner.h"

#include "app/physics/equations/contact_equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/utils/event.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/world/world.h"
#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_roll_support.h"
#include "app/tactile/plans/dice_run_kicks.h"
#include "app/tactile/plans/dice_world.h"
#include "app/tactile/plans/throw_search.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace vaylo {

namespace {

using physics::Body;

constexpr double kEngineStep = 1.0 / 120.0;
constexpr int kNoStep = -120;

DiceBodyFrame captureFrame(const Body& body) {
    return {body.position, body.quaternion};
}

void applyKickVelocities(Body& body, const DieKick& kick) {
    body.velocity.set(kick.velocity.x, kick.velocity.y, kick.velocity.z);
    body.angularVelocity.set(kick.angularVelocity.x, kick.angularVelocity.y,
                             kick.angularVelocity.z);
    body.wakeUp();
}

bool bodyQuiet(const Body& body, double linearLimit, double angularLimit) {
    return dieQuiet(body.velocity.length(), body.angularVelocity.length(), linearLimit,
                    angularLimit);
}

struct DieCounters {
    int lastKickStep = kNoStep;
    int lastNudgeStep = kNoStep;
    int nudgeCount = 0;
    int tiltStreak = 0;
    int tiltFixCount = 0;
    int rescueCount = 0;
};

// The dice of one run and the last engine step's contacts, for the support test.
class DiceSupport {
public:
    explicit DiceSupport(const std::vector<std::shared_ptr<Body>>& dice) : m_dice(dice) {
        m_centreY.resize(dice.size());
    }

    // Re-reads the world's contact list; call after every engine step.
    void readContacts(const physics::World& world) {
        m_contacts.clear();
        for (const physics::ContactEquation* c : world.contactEquations) {
            const int i = dieIndex(c->bi);
            const int j = dieIndex(c->bj);
            if (i < 0 && j < 0)
                continue;
            m_contacts.push_back({i, j, static_cast<double>(c->ni.y)});
        }
    }

    // Reads the dice's current heights, so a die moved since the step is judged where it is.
    bool supported(int die) {
        for (std::size_t k = 0; k < m_dice.size(); ++k)
            m_centreY[k] = m_dice[k]->position.y;
        return hasSupport(m_contacts, m_centreY, die);
    }

    bool allSupported() {
        for (int k = 0; k < static_cast<int>(m_dice.size()); ++k) {
            if (!supported(k))
                return false;
        }
        return true;
    }

private:
    int dieIndex(const Body* body) const {
        for (std::size_t k = 0; k < m_dice.size(); ++k) {
            if (m_dice[k].get() == body)
                return static_cast<int>(k);
        }
        return -1;
    }

    const std::vector<std::shared_ptr<Body>>& m_dice;
    std::vector<SupportContact> m_contacts;
    std::vector<double> m_centreY;
};

// Runs tries 0..count-1 on the calling thread and on as many pool threads as are free now.
// Each thread takes the next index in turn. Once try m reports a match, tries after m are not
// started and those running are stopped at their next step (their tokens are cancelled), since
// the search keeps the first match in try order. Returns when every started try has ended; the
// first failure of a try that was still wanted (the caller's cancel) is rethrown here.
void runDiceSearchTries(int count, const PlanCancelToken* cancel,
                        const std::function<void(int, const PlanCancelToken&)>& work,
                        const std::function<bool(int)>& matched) {
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<int> firstMatch{0};
        std::vector<std::unique_ptr<PlanCancelToken>> tokens;
        std::mutex mutex;
        std::condition_variable finished;
        int helpersRunning = 0;
        std::exception_ptr error;
    };
    Shared shared;
    shared.firstMatch = count;
    for (int i = 0; i < count; ++i)
        shared.tokens.push_back(std::make_unique<PlanCancelToken>(cancel));
    const auto drain = [&shared, &work, &matched, cancel, count] {
        for (int i = shared.next++; i < count; i = shared.next++) {
            if (i > shared.firstMatch.load())
                continue;
            try {
                work(i, *shared.tokens[static_cast<std::size_t>(i)]);
                if (matched(i)) {
                    int current = shared.firstMatch.load();
                    while (i < current && !shared.firstMatch.compare_exchange_weak(current, i)) {
                    }
                    for (int j = i + 1; j < count; ++j)
                        shared.tokens[static_cast<std::size_t>(j)]->cancel();
                }
            } catch (const PlanCancelledError&) {
                // Stopped because an earlier try matched its run is not needed; stopped by the
                // caller, the whole search ends.
                if (cancel && cancel->cancelled()) {
                    std::lock_guard lock(shared.mutex);
                    if (!shared.error)
                        shared.error = std::current_exception();
                    shared.next = count;
                }
            } catch (...) {
                std::lock_guard lock(shared.mutex);
                if (!shared.error)
                    shared.error = std::current_exception();
                shared.next = count;  // nobody starts another try
            }
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(count - 1, std::max(0, pool->maxThreadCount() - 1));
    for (int h = 0; h < helpers; ++h) {
        {
            std::lock_guard lock(shared.mutex);
            ++shared.helpersRunning;
        }
        // Only threads that are free now: a busy pool never makes this wait for a slot.
        const bool started = pool->tryStart([&shared, drain] {
            drain();
            std::lock_guard lock(shared.mutex);
            if (--shared.helpersRunning == 0)
                shared.finished.notify_all();
        });
        if (!started) {
            std::lock_guard lock(shared.mutex);
            --shared.helpersRunning;
            break;
        }
    }
    drain();
    std::unique_lock lock(shared.mutex);
    shared.finished.wait(lock, [&shared] { return shared.helpersRunning == 0; });
    if (shared.error)
        std::rethrow_exception(shared.error);
}

}  // namespace

DiceRollRun simulateRoll(bool singleRun, bool gentleDrop,
                         const std::optional<std::vector<int>>& startFaces,
                         const DiceLaunchPlan& plan, SeededRandom& random, bool reducedMotion,
                         double spinScale, const DiceSpec& spec, const PlanCancelToken* cancel) {
    const int n = spec.dieCount();
    const auto count = static_cast<std::size_t>(n);
    const std::vector<DieKind>& kinds = spec.dice();

    // Declared before the world: the dice's listeners refer to them.
    int step = 0;
    DiceImpactRecorder recorder(n);
    std::vector<std::shared_ptr<Body>> dice;
    dice.reserve(count);

    std::unique_ptr<physics::World> world = buildDiceWorld();
    const std::vector<DieLaunchState> launch =
        diceLaunchStates(spec, plan, random, startFaces, gentleDrop, spinScale, reducedMotion);
    for (int i = 0; i < n; ++i) {
        const DieLaunchState& state = launch[static_cast<std::size_t>(i)];
        auto body = std::make_shared<Body>(
            physics::Vec3(state.position.x, state.position.y, state.position.z),
            buildDieShape(kinds[static_cast<std::size_t>(i)], state.scale),
            physics::BodyOptions{.mass = 1.0,
                                 .linearDamping = state.linearDamping,
                                 .angularDamping = state.angularDamping});
        body->quaternion.set(state.orientation.x, state.orientation.y, state.orientation.z,
                             state.orientation.w);
        body->velocity.set(state.velocity.x, state.velocity.y, state.velocity.z);
        body->angularVelocity.set(state.angularVelocity.x, state.angularVelocity.y,
                                  state.angularVelocity.z);
        Body* raw = body.get();
        body->addEventListener(
            "collide", physics::EventListener(
                           raw, "diceImpact", [raw, i, &recorder, &step](physics::Event& e) {
                               const auto& collide = static_cast<const physics::CollideEvent&>(e);
                               const double speed =
                                   collide.contact ? collide.contact->getImpactVelocityAlongNormal()
                                                   : 0.0;
                               recorder.offer(i, speed, step, raw->position.x, raw->position.z);
                           }));
        world->addBody(body);
        dice.push_back(std::move(body));
    }

    std::vector<std::vector<DiceBodyFrame>> frames(count);
    const DiceRunLimits limits = diceRunLimits(plan.strength, reducedMotion);
    for (std::size_t i = 0; i < count; ++i) {
        frames[i].reserve(static_cast<std::size_t>(limits.maxSteps) + 1);
        frames[i].push_back(captureFrame(*dice[i]));
    }

    std::vector<DieCounters> counters(count);
    DiceSupport support(dice);
    const bool tiltFixes = singleRun && !startFaces;
    const bool rescues = !singleRun && !startFaces;
    const double quietLimit = reducedMotion ? 1.1 : 0.5;
    const int quietNeeded = reducedMotion ? 6 : 12;
    const int impactsNeeded = std::min(plan.bounces, 3);
    int quietStreak = 0;
    bool escaped = false;

    const auto flatnessOf = [&](std::size_t i) {
        return dieFlatness(kinds[i], dice[i]->quaternion);
    };
    // An undefined flatness counts as flat.
    const auto isTilted = [&](std::size_t i) { return flatnessOf(i) <= 0.94; };

    std::vector<physics::Vec3> others;
    others.reserve(count);

    while (true) {
        throwIfCancelled(cancel);
        if (step >= limits.maxSteps)
            break;

        // Landing assist: more damping, less climbing, and a nudge for a die hanging high.
        if (step >= limits.assistStartStep) {
            const double r = std::clamp((step - limits.assistStartStep) / 72.0, 0.0, 1.0);
            for (std::size_t i = 0; i < count; ++i) {
                Body& body = *dice[i];
                DieCounters& c = counters[i];
                if (step - std::max(c.lastKickStep, c.lastNudgeStep) <= 36) {
                    body.linearDamping = 0.44;
                    body.angularDamping = 0.5;
                } else {
                    body.linearDamping = std::max(body.linearDamping, 0.56 + 0.34 * r);
                    body.angularDamping = std::max(body.angularDamping, 0.6 + 0.28 * r);
                }
                if (body.position.y > 5.0f && body.velocity.y > 0.0f)
                    body.velocity.y = static_cast<float>(body.velocity.y * (1.0 - 0.16 * r));
                if (r > 0.55 && body.position.y > 6.0f && std::abs(body.velocity.y) < 3.0f &&
                    c.nudgeCount < 3 && step - c.lastNudgeStep > 44 &&
                    !support.supported(static_cast<int>(i))) {
                    const DieKick kick = landingNudge(body.position, plan.angle, random);
                    ++c.nudgeCount;
                    c.lastNudgeStep = step;
                    applyKickVelocities(body, kick);
                }
            }
        }

        // Tilt fix: a die resting on an edge or corner hops toward the centre, turning flat.
        if (tiltFixes && step >= limits.minSettleSteps) {
            for (std::size_t i = 0; i < count; ++i) {
                Body& body = *dice[i];
                DieCounters& c = counters[i];
                if (flatnessOf(i) >= 0.97 || body.velocity.length() >= 2.0 ||
                    body.angularVelocity.length() >= 2.0) {
                    c.tiltStreak = 0;
                    continue;
                }
                if (!support.supported(static_cast<int>(i)))
                    continue;
                if (++c.tiltStreak < 8 || c.tiltFixCount >= 3)
                    continue;
                ++c.tiltFixCount;
                c.tiltStreak = 0;
                c.lastKickStep = step;
                others.clear();
                for (std::size_t k = 0; k < count; ++k) {
                    if (k != i)
                        others.push_back(dice[k]->position);
                }
                const DieKick kick = tiltFix(dieUpFaceNormal(kinds[i], body.quaternion),
                                             body.position, others, plan.angle);
                body.position.set(double(body.position.x) + kick.positionDelta.x,
                                  double(body.position.y) + kick.positionDelta.y,
                                  double(body.position.z) + kick.positionDelta.z);
                applyKickVelocities(body, kick);
                quietStreak = 0;
            }
        }

        world->step(kEngineStep);
        world->step(kEngineStep);
        support.readContacts(*world);
        ++step;
        for (std::size_t i = 0; i < count; ++i)
            frames[i].push_back(captureFrame(*dice[i]));

        // A body whose state stopped being finite has left the simulation as surely as one that
        // fell off the table; its non-finite pose is not kept as a frame.
        escaped = std::any_of(dice.begin(), dice.end(), [](const std::shared_ptr<Body>& d) {
            return dieEscaped(d->position, d->quaternion) || !d->hasFiniteState();
        });
        if (escaped) {
            const bool lastFrameFinite =
                std::all_of(frames.begin(), frames.end(), [](const auto& dieFrames) {
                    const DiceBodyFrame& f = dieFrames.back();
                    return f.position.isFinite() && f.orientation.isFinite();
                });
            if (!lastFrameFinite) {
                for (auto& dieFrames : frames)
                    dieFrames.pop_back();
            }
            break;
        }

        const bool quiet = std::all_of(dice.begin(), dice.end(), [&](const auto& d) {
            return bodyQuiet(*d, quietLimit, quietLimit);
        });
        quietStreak = quiet ? quietStreak + 1 : 0;

        if (!support.allSupported())
            continue;

        bool someTilted = false;
        for (std::size_t i = 0; i < count; ++i)
            someTilted = someTilted || isTilted(i);

        // Rescue: in a search, dice left tilted once everything is still get tossed again.
        if (rescues && someTilted && std::all_of(dice.begin(), dice.end(), [](const auto& d) {
                return bodyQuiet(*d, 1.1, 1.1);
            })) {
            bool rescued = false;
            for (std::size_t i = 0; i < count; ++i) {
                DieCounters& c = counters[i];
                if (!isTilted(i) || c.rescueCount >= 5)
                    continue;
                ++c.rescueCount;
                c.lastKickStep = step;
                applyKickVelocities(*dice[i], tiltRescue(dice[i]->position, plan.angle, random));
                rescued = true;
            }
            if (!rescued)
                break;
            quietStreak = 0;
            continue;
        }

        const bool enoughImpacts = static_cast<int>(recorder.impacts().size()) >= impactsNeeded ||
                                   (singleRun && step >= limits.assistStartStep);
        if (step >= limits.minSettleSteps && quietStreak >= quietNeeded && enoughImpacts &&
            (!someTilted || singleRun)) {
            break;
        }
    }

    DiceRollRun run;
    run.finalFaces.reserve(count);
    bool inTray = true;
    bool quiet = true;
    bool flat = true;
    for (std::size_t i = 0; i < count; ++i) {
        const physics::Quat orientation = dice[i]->quaternion;
        run.finalFaces.push_back(dieFaceUp(kinds[i], orientation));
        inTray = inTray && dieInTray(dice[i]->position) && dieInsideInnerWalls(dice[i]->position);
        quiet = quiet && bodyQuiet(*dice[i], 0.5, 0.5);
        flat = flat && dieFlatness(kinds[i], orientation) > 0.94;
    }
    run.landed = !escaped && inTray;
    run.settled = run.landed && support.allSupported() && quiet && flat;
    run.frames = std::move(frames);
    run.impacts = recorder.takeImpacts();
    return run;
}

DiceRollTrajectory planDiceRoll(const DiceLaunchPlan& plan, std::int64_t presentationSeed,
                                bool reducedMotion, const DiceSpec& spec,
                                const DiceRollOutcome& ticketOutcome, bool searchForTicketFace,
                                const PlanCancelToken* cancel, DiceSearchMode mode) {
    const DiceLaunchPlan launch = reducedMotion ? reducedMotionPlan(plan) : plan;
    const auto trajectoryOf = [&](DiceRollRun&& run) {
        DiceRollTrajectory trajectory;
        trajectory.matchesTicket =
            run.settled && spec.outcomesEquivalent(DiceRollOutcome(run.finalFaces), ticketOutcome);
        trajectory.frames = std::move(run.frames);
        trajectory.impacts = std::move(run.impacts);
        return trajectory;
    };

    if (!searchForTicketFace) {
        SeededRandom random(static_cast<std::uint64_t>(presentationSeed));
        return trajectoryOf(simulateRoll(true, false, std::nullopt, launch, random, reducedMotion,
                                         1.0, spec, cancel));
    }

    const std::optional<std::vector<int>> ticketFaces = ticketOutcome.faces();
    const auto runTry = [&](int i, const PlanCancelToken* token) {
        const DiceTryConfig config = diceTryConfig(i);
        SeededRandom random(static_cast<std::uint64_t>(throwTrySeed(presentationSeed, i)));
        DiceRollRun run = simulateRoll(
            false, config.gentleDrop, config.startOnTicketFaces ? ticketFaces : std::nullopt,
            launch, random, reducedMotion, config.spinScale, spec, token);
        const bool landed = run.landed;
        return std::make_pair(landed, trajectoryOf(std::move(run)));
    };

    DiceTrySelection selection;
    if (mode == DiceSearchMode::serial) {
        for (int i = 0; i < kDiceSearchTries && !selection.done(); ++i) {
            auto [landed, trajectory] = runTry(i, cancel);
            selection.offer(landed, std::move(trajectory));
        }
        return selection.take();
    }

    // Every try builds its own world from its own seed, so a try gives the same run on any
    // thread. Tries after the first match are skipped when they have not started; the runs are
    // then offered in try order, which keeps the try the serial loop would keep.
    std::vector<std::optional<std::pair<bool, DiceRollTrajectory>>> results(kDiceSearchTries);
    runDiceSearchTries(
        kDiceSearchTries, cancel,
        [&](int i, const PlanCancelToken& token) {
            results[static_cast<std::size_t>(i)] = runTry(i, &token);
        },
        [&](int i) { return results[static_cast<std::size_t>(i)]->second.matchesTicket; });
    for (int i = 0; i < kDiceSearchTries && !selection.done(); ++i) {
        auto& result = results[static_cast<std::size_t>(i)];
        selection.offer(result->first, std::move(result->second));
    }
    return selection.take();
}

}  // namespace vaylo
