// A coin stage without GL: the real room model, the real planner run inline (or scripted), and
// frames driven by hand at 1/60 s.
#pragma once

#include "app/tactile/plans/coin_flip_planner.h"
#include "app/widgets/coin3d/coin3d_controller.h"
#include "app/widgets/coin3d/coin3d_stage_state.h"
#include "toolkit/base/scheduler.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vaylo::test {

inline QString coinModelPath() {
    return QStringLiteral(VAYLO_SOURCE_ASSETS "/coin3d/vaylo_coin_room_v14.glb");
}

inline QCoro::Task<CoinFlipTrajectory> planInline(CoinPlanRequest request,
                                                  std::shared_ptr<PlanCancelToken> token) {
    co_return planCoinFlip(request.gesture, request.releaseOrientation, request.releasePosition,
                           request.ticket, token.get());
}

struct FlipOutcome {
    std::optional<bool> value;
    std::string error;
    bool done = false;
};

class CoinStage {
public:
    CoinStage() {
        state.attach(&controller);
        state.setPlanRunner(&planInline);
        auto setting = state.setup(1.0, coinModelPath());
        QCoro::waitFor(setting);
        state.markReady();
    }

    // Starts a flip through the controller; the outcome fills in when it completes.
    std::shared_ptr<FlipOutcome> startFlip(const GestureStrength& gesture, bool heads,
                                           std::int64_t seed, double pull = 0.0) {
        auto outcome = std::make_shared<FlipOutcome>();
        run(controller, gesture, OutcomeTicket<bool>{"t", heads, seed}, pull, outcome);
        return outcome;
    }

    // Frames of 1/60 s (events processed between them) until the flip is done or `limit` frames.
    int driveUntilDone(const FlipOutcome& outcome, int limit = 2000) {
        int frames = 0;
        while (!outcome.done && frames < limit) {
            QCoreApplication::processEvents();
            state.animate(1.0 / 60.0);
            ++frames;
        }
        return frames;
    }

    Coin3dController controller;
    Coin3dStageState state{Scheduler::system()};

private:
    static QCoro::Task<> run(Coin3dController& controller, GestureStrength gesture,
                             OutcomeTicket<bool> ticket, double pull,
                             std::shared_ptr<FlipOutcome> outcome) {
        try {
            auto flipping = controller.flip(gesture, std::move(ticket), pull);
            outcome->value = co_await flipping;
        } catch (const std::exception& e) {
            outcome->error = e.what();
        }
        outcome->done = true;
    }
};

// Which face the coin node shows upward.
inline bool coinShowsHeads(Coin3dStageState& state) {
    return state.coinNode()->worldQuaternion().rotate({0, 1, 0}).y > 0;
}

}  // namespace vaylo::test
