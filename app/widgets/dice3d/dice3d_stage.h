// The dice stage widget: the 3D dice room where the machine can draw it, a flat view of the dice
// where it cannot. It owns the stage core (roll entry, replay, settle, pickup, camera) and drives
// it from its own timer, so a roll finishes and is revealed even while the window is hidden.
//
// Ownership: a child of its owner's view; the controller in its settings is not owned.
// Lifetime: destroying the stage ends it (a roll in progress fails with "3D dice disposed during
// roll" and its planning is cancelled); dispose() does the same earlier and is idempotent.
#pragma once

#include "app/widgets/dice3d/dice3d_controller.h"
#include "app/widgets/dice3d/dice3d_stage_core.h"
#include "app/widgets/dice3d/dice3d_view.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vaylo {

class Dice3dStage final : public Dice3dStageView {
    Q_OBJECT
public:
    struct Options {
        Scheduler* scheduler = nullptr;
        Dice3dPlanner planner;
        // Force the flat view (tests, machines without GL); otherwise decided by the platform.
        std::optional<bool> renderFallback;
        // Where the die models are read from; the packaged assets when empty.
        DieTemplateCache::ModelPath modelPath;
    };

    Dice3dStage(Dice3dStageSettings settings, QWidget* parent = nullptr);
    Dice3dStage(Dice3dStageSettings settings, Options options, QWidget* parent = nullptr);
    ~Dice3dStage() override;

    void setSettings(Dice3dStageSettings settings) override;
    const Dice3dStageSettings& settings() const override { return m_core->settings(); }

    Dice3dStageCore& core() { return *m_core; }
    bool rendersFallback() const { return m_core->renderFallback(); }
    Dice3dView* view() const { return m_view; }
    // "Ready to roll" before the first reveal, then the last total.
    QString accessibleValue() const;

    // Ends the stage now: detach, cancel, fail a pending roll, release the 3D view. Idempotent.
    void dispose();

    // True when this process cannot show a 3D surface (display-less platform or no GL).
    static bool headless();
    // The flat view's text: "D20" for one die, the set's label in capitals otherwise.
    static QString flatLabel(const DiceSpec& spec);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onClock();
    void createView();
    void destroyView();

    std::unique_ptr<Dice3dStageCore> m_core;
    QPointer<Dice3dView> m_view;
    DieTemplateCache::ModelPath m_modelPath;
    QTimer m_clock;
    QElapsedTimer m_elapsed;
    double m_badgeScale = 1.0;
    DicePhase m_paintedPhase = DicePhase::idle;
    bool m_disposed = false;
};

}  // namespace vaylo
