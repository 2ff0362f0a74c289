// The 3D view of the dice stage: a scene3d view host with the room, the die objects and their
// contact shadows, the camera and the user's orbit controls. It draws what the stage core holds
// (die poses, camera) and hands the core the user's orbit; it makes no decisions of its own.
//
// The view draws only when asked: the stage pushes a frame after each step of its clock and learns
// whether anything drawn moved; user input on the view (the orbit) is reported through
// interacted() so a stage at rest wakes up.
//
// Ownership: a child widget of the stage; the core outlives it. One view per look: the stage
// makes a new one when the room's colours or look change. Lifetime: dispose() (idempotent, also
// from the destructor) releases the GPU objects with the host's context current.
#pragma once

#include "app/widgets/dice3d/dice3d_models.h"
#include "app/widgets/dice3d/dice3d_room.h"
#include "app/widgets/dice3d/dice3d_stage_core.h"
#include "scene3d/orbit_controls.h"
#include "scene3d/view_host.h"
#include "toolkit/base/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vaylo {

class Dice3dView final : public QWidget {
    Q_OBJECT
public:
    Dice3dView(Dice3dStageCore& core, DieTemplateCache::ModelPath modelPath = {},
               QWidget* parent = nullptr);
    ~Dice3dView() override;

    // Before the core's step: the camera as the user left it. After: the core's camera and dice.
    void pullCamera();
    // Returns true when the dice or the camera moved since the last pushed frame (the room's
    // decorative motion does not count).
    bool pushFrame();
    // Whether the room has decorative motion of its own (drifting particles, street props) that
    // the camera can see where it stands.
    bool hasAmbientMotion() const;
    // How long to wait for the next frame of the room's decorative motion alone: long enough
    // for the fastest part in view to move about a pixel, and at least the room's ambient pace.
    // None when that motion stands still or cannot come into view.
    std::optional<std::chrono::milliseconds> ambientFrameInterval() const;
    // Rebuilds the die objects for the core's current poses and set.
    void rebuildDice();
    // Takes the core's camera as the pose the orbit controls' own reset returns to (after the
    // first placement of the dice and after every view reset).
    void saveCameraHome();

    // Loads the kind's model template now, when it is not loaded yet (the background prewarm).
    void prewarmTemplate(DieKind kind) { m_templates.templateFor(kind); }
    bool isTemplateLoaded(DieKind kind) const { return m_templates.isLoaded(kind); }

    scene3d::ViewHost* host() const { return m_host; }
    int dieObjectCount() const { return static_cast<int>(m_dieObjects.size()); }
    void dispose();

signals:
    void ready();
    // A mouse, wheel or touch event reached the 3D view (the user orbits or zooms).
    void interacted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> setUp(scene3d::ViewHost& host);
    void paintOverlay(QPainter& painter, QSize size);

    // Ended by dispose(), the destructor's first step; declared first, so it goes last.
    LifetimeGuard m_lifetime;
    Dice3dStageCore& m_core;
    QPointer<scene3d::ViewHost> m_host;
    std::shared_ptr<scene3d::Scene> m_scene;
    std::shared_ptr<scene3d::PerspectiveCamera> m_camera;
    std::unique_ptr<scene3d::OrbitControls> m_controls;
    DiceRoomParts m_room;
    DieTemplateCache m_templates;
    std::vector<std::shared_ptr<scene3d::Node>> m_dieObjects;
    std::vector<std::shared_ptr<scene3d::Node>> m_shadows;
    // What the last pushed frame showed, to tell motion from rest.
    std::vector<double> m_shownPose;
    // Whether the room's motion is in view, for the camera matrix it was worked out for.
    mutable std::optional<std::pair<scene3d::Mat4, bool>> m_motionInView;
};

}  // namespace vaylo
