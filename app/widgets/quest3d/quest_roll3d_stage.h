// The battle scene inside the quest's battle card: the torch-lit room with the hero on the left
// and the room's foe on the right, each playing the clip of the current battle moment, with the
// strike arc and impact burst drawn over it. Until both actors are in place (or when one cannot
// be loaded) the 2D stage is painted over the 3D view: faint (0.28) while they load, opaque when
// one is missing, easing between the two over 180 ms. Where the process cannot show 3D (the test
// host, no GL) the stage is the 2D stage alone. The owner drives it only through setInputs(); a
// new moment serial replays the moment. The orbit camera is the only control.
//
// Loads: model files are parsed on a pool thread and cached per path (QuestModelCache); the
// actors are made and swapped in on the UI thread, hero and villain together, and only by the
// newest load: a new moment, a new size or the stage's teardown makes every load in flight stale.
//
// Threading: UI thread only. Lifetime: loads in flight end without effect once the stage is gone.
#pragma once

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

#include "app/widgets/quest3d/quest_actor_models.h"
#include "app/widgets/quest3d/quest_fallback_stage.h"
#include "app/widgets/quest3d/quest_stage_scene.h"
#include "toolkit/base/lifetime_guard.h"

namespace vaylo {

class AnimatedValue;
class AnimationController;

namespace scene3d {
class ViewHost;
class OrbitControls;
}  // namespace scene3d

class QuestRoll3dStage : public QWidget {
public:
    // The 3D stage always stages both actors and hands `both` to its 2D stage.
    using Inputs = QuestStageInputs;
    struct Options {
        bool wantRenderer = true;
        // Override folders and the packaged-file lookup; the defaults are the app's.
        std::optional<QStringList> overrideFolders;
        std::function<QString(const QString&)> packaged;
        // Only the 2D stage, nothing 3D created or loaded. By default where the process cannot
        // show 3D (display-less platform, as under the test host, or no GL).
        std::optional<bool> renderFallback;
        // How a model file is parsed; by default on a pool thread.
        QuestModelCache::Parser parseModel;
        // Where the "ready" and "missing" lines of each scene load go. Empty: the developer log
        // category "vaylo.quest.stage" at debug level, silent unless enabled (QT_LOGGING_RULES),
        // so a session's hundreds of battle moments do not flood standard error.
        std::function<void(std::string_view)> developerLog;
    };

    explicit QuestRoll3dStage(Options options, QWidget* parent = nullptr);
    ~QuestRoll3dStage() override;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    const QuestStageScene& stageScene() const { return *m_stage; }
    // The 3D view; null for the 2D stage alone.
    const scene3d::ViewHost* viewHost() const;
    // Advances the stage as one drawn frame would (the view host calls this every frame).
    void advance(double dt);

    bool rendersFallback() const { return m_renderFallback; }
    // The 2D stage's opacity as painted now: 0 when it is hidden.
    double fallbackOpacity() const;
    const QuestFallbackStage& fallbackStage() const { return *m_fallback; }
    // The overlays' animation values (eased, 0 to 1).
    double strikeProgress() const;
    double impactProgress() const;

    // The joined inputs that decide whether a new load is needed: mode, serial, and each actor's
    // model id and clip for the moment.
    static QString sceneLoadKey(const Inputs& inputs);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a frame: display-paced frames while a moment plays, the room eases to rest or the
    // camera moves; none once it rests.
    void scheduleNextFrame(bool cameraMoved);
    // A moment (or the newest actors' lunge) is still playing.
    bool inMoment() const;
    void onHostResized(QSize size);
    void startLoad();
    QCoro::Task<> loadScene(RunGuard::Token load);
    void updateFallback();
    void restartOverlays();
    void repaintStage();
    void paintOverlay(QPainter& p, QSize size);
    void passInputsToFallback();

    Options m_options;
    Inputs m_inputs;
    bool m_renderFallback = false;
    std::shared_ptr<QuestStageScene> m_stage;
    QuestModelCache m_cache;
    QPointer<scene3d::ViewHost> m_host;
    std::unique_ptr<scene3d::OrbitControls> m_orbit;
    // A new moment's lunges and one-shot clips run for at most a second after it arrives.
    QElapsedTimer m_sinceMoment;
    // Since the newest actors were swapped in (their lunge plays then).
    QElapsedTimer m_sinceActors;
    // How lively the room is: 1 through a moment, easing to 0 when it rests between moments,
    // when nothing moves and no frame is drawn.
    double m_liveliness = 1.0;
    QuestFallbackStage* m_fallback = nullptr;
    AnimatedValue* m_fallbackOpacity = nullptr;
    AnimationController* m_strike = nullptr;
    AnimationController* m_impact = nullptr;
    QString m_strikeKey, m_impactKey;
    QSize m_size;
    bool m_ready = false;
    bool m_fallbackShown = true;
    // Ended first thing in the destructor; checked after every wait, and by startLoad().
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
