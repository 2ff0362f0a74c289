// The 3D coin room view of the coin flip screen. It hosts the stage logic (Coin3dStageState) in a
// scene3d ViewHost rendering at the capped pixel ratio, shows a progress ring until the room is
// set up, and runs the stage's frame step after every drawn frame. Where the machine offers no
// usable OpenGL, the same stage runs in a flat view: the room's backdrop and the coin drawn in 2D
// at its projected place, showing the face that points at the camera.
//
// The view takes no pointer input (the screen's coin area above it does) and is hidden from
// accessibility; the screen gives the area its name.
//
// Frames: the host draws when asked. While the coin, hand or camera moves (a flip, a toss, the
// held thumb, the camera easing) frames follow at the display's pace; at rest only the coin glow
// breathes, in paced ambient frames (scene3d::ViewHost::scheduleFrame) while the view is on
// screen. A call through the controller wakes the stage.
//
// Lifetime: disposal (destruction) ends the scene, detaches from the controller, cancels
// the run and any planning, fails a waiting flip with "3D coin disposed during flip" and releases
// the 3D host once its set-up has settled. Threading: UI thread only.
#pragma once

#include "app/widgets/coin3d/coin3d_controller.h"
#include "app/widgets/coin3d/coin3d_renderer_release.h"
#include "app/widgets/coin3d/coin3d_stage_state.h"
#include "scene3d/view_host.h"
#include "toolkit/base/lifetime_guard.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vaylo {

struct Coin3dStageOptions {
    // False: run the flat view even where GL exists (tests of the host without GL).
    bool wantRenderer = true;
    // The room model; empty: the packaged one.
    QString modelPath;
};

class Coin3dStage : public QWidget {
    Q_OBJECT
public:
    // Planning deadlines run on `scheduler`, which must outlive the stage.
    Coin3dStage(Coin3dController* controller, QColor headsColor, QColor tailsColor,
                std::function<void(QPointF)> onImpact, bool reducedMotion, Scheduler& scheduler,
                QWidget* parent = nullptr, Coin3dStageOptions options = {});
    ~Coin3dStage() override;

    // The owner's rebuild: a new controller re-attaches, the rest is read when used.
    void setController(Coin3dController* controller);
    void setColors(const QColor& heads, const QColor& tails);
    void setReducedMotion(bool reduced);
    // Shares of the view's height the screen covers above and below: the revealed coin shows
    // whole between them.
    void setCoveredShares(double top, double bottom);

    Coin3dStageState* state() const { return m_state; }
    scene3d::ViewHost* host() const { return m_host; }
    bool isReady() const { return m_state && m_state->isReady(); }
    bool setupFailed() const { return m_setupFailed; }

    // Ends the stage now (the destructor does it too). Idempotent.
    void dispose();

signals:
    void ready();

private:
    friend struct Coin3dStageSetup;
    bool sceneIsActive(const RunGuard::Token& scene) const;
    void finishSceneSetup();
    void setupEnvironmentLighting();
    void paintOverlay(QPainter& painter, QSize size);
    void paintFlatRoom(QPainter& painter, QSize size);
    // After a frame step: a motion frame while anything drawn moved, else an ambient one.
    void scheduleNextFrame();
    void followController(Coin3dController* controller);

    // Ended by dispose(), the destructor's first step; every scene lapses with it.
    LifetimeGuard m_lifetime;
    QPointer<Coin3dController> m_controller;
    Coin3dStageState* m_state;
    QPointer<scene3d::ViewHost> m_host;
    std::shared_ptr<Coin3dRendererRelease> m_release;
    // The current scene; disposal ends it, so late callbacks of its set-up change nothing.
    RunGuard m_scenes{m_lifetime};
    int m_frameCallback = 0;
    std::vector<double> m_shownPose;
    QMetaObject::Connection m_inputConnection;
    bool m_setupFailed = false;
    QImage m_heads;
    QImage m_tails;
};

}  // namespace vaylo
