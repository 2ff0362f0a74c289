// The roller's arena: the rounded panel that holds the 3D dice stage in its scene box and the
// layers over it (room tint, atmosphere, impact burst, glyph storm, vortex, the pickup guide),
// the mode badge, the reset-view button and the hint line. It owns the stage and those widgets,
// hands only changed settings on to the stage, frames the resting dice clear of its overlays
// (and of the corner widget the body places over its bottom right corner), turns pointer events
// over the stage into toss events in scene coordinates, and takes the scene's picture.
//
// Reads the screen's session and toss input, which must outlive it.
// Threading: UI thread only.
#pragma once

#include "app/screens/dice/dice_toss_input.h"
#include "app/widgets/dice3d/dice3d_controller.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vaylo {

class AnimatedValue;
struct CosmeticTheme;
class DiceGlyphStorm;
class DiceRollSession;
class DiceRoomAtmosphere;
class ImpactBurst;
class MatrixVortex;
class StageHint;

class DiceRollArena : public QWidget {
    Q_OBJECT
public:
    // `makeStage` makes the stage (the screen's real one or a test's).
    DiceRollArena(const DiceRollSession& session, const DiceTossInput& toss,
                  const Dice3dStageFactory& makeStage, Dice3dStageSettings settings,
                  QWidget* parent);

    Dice3dStageView* stage() const { return m_stage; }
    // Hands the settings to the stage when its look or set differ from the applied ones.
    void applyStageSettings(Dice3dStageSettings settings);
    // Ends the stage first, while the controller it reports to still exists.
    void closeStage();

    // The layers, badge and hint for this state of the session and the pickup.
    void showState(const CosmeticTheme& theme, bool reducedMotion);
    // The pickup guide follows the toss input.
    void showPickup();
    // An impact burst at this alignment (-1..1 on both axes); `count` replays it.
    void showImpact(QPointF alignment, int count);

    // A widget of the parent, placed in the arena's bottom right corner above the hint line.
    void setCornerWidget(QWidget* widget) { m_corner = widget; }
    void placeCornerWidget();

    // The middle of the scene as a picture, or a null picture while it is not shown.
    QImage captureScene() const;

signals:
    // A pointer event over the stage, in scene coordinates (TouchBegin, TouchUpdate, TouchEnd
    // or TouchCancel).
    void tossEvent(QEvent::Type type, const DiceTossPointerEvent& event);
    // The scene's laid-out size; empty while it is not laid out.
    void sceneResized(QSize size);
    void resetViewClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class SceneBox;
    class RoomTint;
    class PickupTossGuide;

    void watchStageInput(QWidget* widget);
    void layoutSceneOverlays();

    const DiceRollSession& m_session;
    const DiceTossInput& m_toss;
    SceneBox* m_sceneBox = nullptr;
    Dice3dStageView* m_stage = nullptr;
    Dice3dStageSettings m_appliedSettings;
    RoomTint* m_tint = nullptr;
    DiceRoomAtmosphere* m_atmosphere = nullptr;
    ImpactBurst* m_burst = nullptr;
    DiceGlyphStorm* m_storm = nullptr;
    MatrixVortex* m_vortex = nullptr;
    PickupTossGuide* m_guide = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_badgeIcon = nullptr;
    QLabel* m_badgeText = nullptr;
    QToolButton* m_resetButton = nullptr;
    StageHint* m_hint = nullptr;
    AnimatedValue* m_hintOpacity = nullptr;
    QWidget* m_corner = nullptr;
};

}  // namespace vaylo
