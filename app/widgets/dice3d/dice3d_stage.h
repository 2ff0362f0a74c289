// The dice stage widget: the 3D dice room where the machine can draw it, a flat view of the dice
// where it cannot. It owns the stage core (roll entry, replay, settle, pickup, camera) and drives
// it from its own timer, so a roll finishes and is revealed even while the window is hidden.
//
// The 3D view is made once the stage is shown, at the size it is shown at, and made anew when
// that size has changed by 4 px or more on either side and stayed so for kViewSizeSettle (the
// view follows the size meanwhile, so a size the stage has again a moment later costs no new
// view and no lost readiness), or at once when the room's look or colours change; the owner
// hears onReadyChanged(false) a turn later and (true) once the new scene and its dice are up.
// 650 ms after a scene is ready the other die models load in the background.
//
// Frames: the stage's clock steps the core every 16 ms only while something moves (a roll, a
// held die, the camera easing or shaking, the user orbiting); at rest it stops, and a room whose
// decorative motion the camera can see draws paced ambient frames
// (scene3d::ViewHost::scheduleFrame) while it is on screen. Controller notifications, settings,
// size changes and input on the view wake it.
//
// Accessibility: one button node, "Dice roller", whose value is "Ready to roll" before the first
// reveal and the last total after it; its press action throws the current set with the tap
// gesture when the stage is ready and idle.
//
// Ownership: a child of its owner's view; the controller in its settings is not owned.
// Lifetime: destroying the stage ends it (a roll in progress fails with "3D dice disposed during
// roll" and its planning is cancelled); dispose() does the same earlier and is idempotent.
#pragma once

#include "app/widgets/dice3d/dice3d_controller.h"
#include "app/widgets/dice3d/dice3d_stage_core.h"
#include "app/widgets/dice3d/dice3d_view.h"
#include "app/widgets/dice3d/die_model_prewarm.h"
#include "toolkit/base/lifetime_guard.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace vaylo {

class Dice3dStage final : public Dice3dStageView {
    Q_OBJECT
public:
    struct Options {
        Dice3dPlanner planner;
        // Force the flat view (tests, machines without GL); otherwise decided by the platform.
        std::optional<bool> renderFallback;
        // Where the die models are read from; the packaged assets when empty.
        DieTemplateCache::ModelPath modelPath;
    };

    // The scheduler times the core's planning and reveals and the models' background loading; it
    // must outlive the stage.
    Dice3dStage(Dice3dStageSettings settings, Scheduler& scheduler, QWidget* parent = nullptr);
    Dice3dStage(Dice3dStageSettings settings, Scheduler& scheduler, Options options,
                QWidget* parent = nullptr);
    ~Dice3dStage() override;

    static constexpr std::chrono::milliseconds kViewSizeSettle{250};

    void setSettings(Dice3dStageSettings settings) override;
    const Dice3dStageSettings& settings() const override { return m_core->settings(); }
    void setPictureScale(double scale) override;
    void setOverlayInsets(QMargins insets) override;
    double pictureScale() const { return m_pictureScale; }
    // Whether the stage's clock is stepping the core (something moves).
    bool isStepping() const { return m_clock.isActive(); }
    // Whether a size 4 px or more from the view's waits to settle before a new view is made.
    bool isSettlingSize() const { return m_sizeSettle.isActive(); }

    Dice3dStageCore& core() { return *m_core; }
    bool rendersFallback() const { return m_core->renderFallback(); }
    Dice3dView* view() const { return m_view; }
    // "Ready to roll" before the first reveal, then the last total.
    QString accessibleValue() const;

    // Ends the stage now: detach, cancel, fail a pending roll, release the 3D view. Idempotent.
    void dispose();

    // The accessibility tap (see above). Returns whether a roll started.
    bool semanticsTap();
    // The current 3D view's run: lapses each time a view is torn down.
    RunGuard::Token viewRun() const { return m_views.current(); }

    // True when this process cannot show a 3D surface (display-less platform or no GL).
    static bool headless();
    // The flat view's text: "D20" for one die, the set's label in capitals otherwise.
    static QString flatLabel(const DiceSpec& spec);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onClock();
    // Starts the clock when it rests; the first step after a rest counts no time.
    void wake();
    // After a step: keep stepping, pace ambient frames or rest.
    void scheduleAfterStep(bool moved);
    void followController(Dice3dController* controller);
    // Makes the 3D view for the stage's size when there is none or the size moved by 4 px or
    // more; `force` makes a new one regardless (a new look).
    void ensureView(bool force = false);
    void destroyView();

    // Ended by dispose(), the destructor's first step: timers and views' callbacks that come
    // later leave the stage alone.
    LifetimeGuard m_lifetime;
    std::unique_ptr<Dice3dStageCore> m_core;
    QPointer<Dice3dView> m_view;
    QSize m_viewSize;  // the size the current view was made for
    // A torn-down view's late callbacks are dropped, and every view's once the stage has ended.
    RunGuard m_views{m_lifetime};
    DieTemplateCache::ModelPath m_modelPath;
    DieModelPrewarm m_prewarm;
    QTimer m_clock;
    QTimer m_sizeSettle;
    QElapsedTimer m_elapsed;
    double m_pictureScale = 1.0;
    QPointer<Dice3dController> m_followed;
    QMetaObject::Connection m_followConnection;
    double m_badgeScale = 1.0;
    DicePhase m_paintedPhase = DicePhase::idle;
};

}  // namespace vaylo
