// The battle room without GL: the torch-lit scene and camera, the two actor holders, the run of
// loads that keeps a stale load out of the scene, and the per-frame motion (lunge, sway,
// mixers). The stage view hosts it; tests drive it directly.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/widgets/quest3d/quest_actor_models.h"
#include "scene3d/camera.h"
#include "scene3d/scene.h"
#include "toolkit/base/lifetime_guard.h"

namespace vaylo {

class QuestStageScene {
public:
    explicit QuestStageScene(double aspect);

    scene3d::Scene& scene() { return m_scene; }
    scene3d::PerspectiveCamera& camera() { return m_camera; }

    // Starts a load of both actors; the returned token is handed back to finishLoad.
    RunGuard::Token beginLoad() {
        ++m_loadCount;
        return m_loads.beginRun();
    }
    // Makes the loaded pair the stage's actors. A load that is no longer the newest is dropped
    // and changes nothing (false). When either actor is missing, both new ones are dropped, the
    // earlier actors stay and actorsMissing() turns true.
    bool finishLoad(const RunGuard::Token& load, std::optional<LoadedQuestActor> hero,
                    std::optional<LoadedQuestActor> villain);
    // A size change or teardown: forgets the actors and makes every load in flight stale.
    void reset();

    // One frame of dt seconds. `liveliness` (0..1) scales the sway and the clips' pace: at 0 the
    // actors hold still (the room at rest between moments).
    void frame(double dt, double liveliness = 1.0);

    bool sceneReady() const { return m_sceneReady; }
    bool actorsMissing() const { return m_actorsMissing; }
    double clock() const { return m_clock; }
    // Loads begun plus resets (each makes the loads in flight stale): what tests follow.
    int loadGeneration() const { return m_loadCount; }
    const std::vector<LoadedQuestActor>& actors() const { return m_actors; }

private:
    void addProps();
    void addTorch(double x, double z);

    scene3d::Scene m_scene;
    scene3d::PerspectiveCamera m_camera;
    std::vector<LoadedQuestActor> m_actors;  // hero first, villain second
    bool m_sceneReady = false;
    bool m_actorsMissing = false;
    int m_loadCount = 0;
    RunGuard m_loads;  // a plain model: nothing waits inside its teardown
    double m_clock = 0;
};

}  // namespace vaylo
