#include "app/tactile/plans/dice_roll_planner.h"

#include "app/tactile/plans/dice_roll_simulation.h"
#include "app/tactile/plans/throw_search.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace vaylo {

namespace {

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
    DiceRollSimulation simulation({.spec = spec,
                                   .plan = plan,
                                   .startFaces = startFaces,
                                   .singleRun = singleRun,
                                   .gentleDrop = gentleDrop,
                                   .reducedMotion = reducedMotion,
                                   .spinScale = spinScale},
                                  random, cancel);
    return simulation.run();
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
