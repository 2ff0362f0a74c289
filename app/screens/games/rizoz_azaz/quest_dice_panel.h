// The dice panel: the dark box holding the quest's 3D die, its pills, the roll toast, the status
// strip and the reset-view button.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"
#include "app/widgets/dice3d/dice3d_controller.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace vaylo {

struct CosmeticTheme;
class RollResultToast;

namespace quest {

// The single die the quest throws for a side count: d8, d12 or d20, a d6 for anything else.
DiceSpec diceSpecForSides(int sides);

// The dark box holding the 3D die, its pills, the roll toast, the status strip and the
// reset-view button. A tap anywhere (or Enter/Space with focus) calls the roll callback.
class DicePanel : public QWidget {
public:
    struct State {
        int dieSides = 6;
        std::string approachDie = "d6";
        std::string foe;
        Rolls rolls;
        bool rolling = false;
        bool stageReady = false;
        std::string status;
        std::optional<QString> toastText;
        bool toastFromPlayer = true;
        std::function<void()> onRoll;  // empty: taps do nothing
    };
    DicePanel(Dice3dController& controller, const CosmeticTheme& theme,
              const Dice3dStageFactory& stageFactory, int dieSides,
              std::function<void(bool)> onStageReady, QWidget* parent = nullptr);
    ~DicePanel() override;

    // The 3D die's settings for a side count under the theme.
    static Dice3dStageSettings stageSettings(const CosmeticTheme& theme, int dieSides,
                                             bool reducedMotion);

    // The value the die last landed on and who threw it: the die is small and the quest swaps it
    // for the foe's right after the player's throw, so the panel also shows it as a label.
    struct Landed {
        int value = 0;
        QString thrower;  // "You" or the foe
        bool fromPlayer = true;
    };
    std::optional<Landed> landed() const;
    // Where the landed value is drawn (bottom right, beside the status strip); empty when none.
    QRectF landedBadge() const;

    void setState(State state);
    const State& state() const { return m_state; }
    QString statusText() const;
    QString leftPillText() const;
    QString rightPillText() const;
    bool acceptsTaps() const { return static_cast<bool>(m_state.onRoll); }
    Dice3dStageView* stageView() const { return m_stage; }
    RollResultToast* toast() const { return m_toast; }
    QToolButton* resetButton() const { return m_reset; }
    // A tap on the panel.
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Overlay;
    void placeToast();
    Dice3dController& m_controller;
    const CosmeticTheme& m_theme;
    State m_state;
    QPointer<Dice3dStageView> m_stage;
    Overlay* m_overlay;
    RollResultToast* m_toast;
    QToolButton* m_reset;
    bool m_reducedMotion = false;
};

}  // namespace quest
}  // namespace vaylo
