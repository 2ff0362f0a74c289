// The views the quest screen builds its phases from. Each one draws exactly what the screen
// hands it (a state value) and reports taps through the callback it was given; none keeps game
// state. Text is always drawn as plain text.
//
// Threading: UI thread only.
#pragma once

#include "app/game/rizoz_azaz_rules.h"
#include "app/screens/games/rizoz_azaz/quest_view_model.h"
#include "app/widgets/dice3d/dice3d_controller.h"
#include "app/widgets/quest3d/quest_roll3d_stage.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QToolButton;

namespace vaylo {

struct CosmeticTheme;
class RollResultToast;

namespace quest {

// The single die the quest throws for a side count: d8, d12 or d20, a d6 for anything else.
DiceSpec diceSpecForSides(int sides);

// A fully rounded pill; highlighted pills are cyan accent, plain ones dim white.
void paintPill(QPainter& p, const QRectF& rect, const QString& text, bool highlighted,
               const QFont& font);
// Pills in centred rows that wrap inside `width`; returns the height used. Paints when `p` is
// given, at `origin`.
double layoutPills(QPainter* p, QPointF origin, double width, const std::vector<Pill>& pills,
                   const QFont& font, double gap = 6);

class HeaderCard : public QWidget {
public:
    struct State {
        QString title;
        QString subtitle;
        QString emoji;
        bool won = false;
        bool compact = false;
    };
    explicit HeaderCard(State state, QWidget* parent = nullptr);
    const State& state() const { return m_state; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList subtitleLines(double width) const;
    State m_state;
};

class HeroChoiceCard : public QAbstractButton {
public:
    HeroChoiceCard(const QuestHero& hero, bool selected, bool compact, QWidget* parent = nullptr);
    const QuestHero& hero() const { return m_hero; }
    bool isSelectedHero() const { return m_selected; }
    void setSelectedHero(bool selected);
    // The dim line under the name: the summary when compact, else the blurb.
    QString detailLine() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuestHero m_hero;
    bool m_selected;
    bool m_compact;
};

// Laid out at its design height and the full width, then scaled down (never up) to its size.
class StatsBar : public QWidget {
public:
    explicit StatsBar(QWidget* parent = nullptr);
    void setState(std::vector<Pill> pills, double designHeight);
    const std::vector<Pill>& pills() const { return m_pills; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Pill> m_pills;
    double m_design = 74;
};

class QuestMap : public QWidget {
public:
    struct State {
        int roomIndex = 0;
        QuestHero hero;
        bool won = false;
        bool compact = false;
        double designHeight = 92;
    };
    explicit QuestMap(QWidget* parent = nullptr);
    void setState(State state);
    const State& state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state;
};

class BattleCard : public QWidget {
public:
    struct State {
        QuestHero hero;
        QuestRoom room;
        int hp = 0;
        int maxHp = 0;
        int enemyHp = 0;
        int enemyMaxHp = 0;
        int turn = 1;
        bool compact = false;
        QString moment = QStringLiteral("idle");
        int momentSerial = 0;
        double stageHeight = 150;  // preferred
    };
    // `stage` becomes a child of the card.
    BattleCard(QuestRoll3dStage* stage, QWidget* parent = nullptr);
    void setState(State state);
    const State& state() const { return m_state; }
    QuestRoll3dStage* stage() const { return m_stage; }
    QRect stageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Labels;
    void place();
    State m_state;
    QuestRoll3dStage* m_stage;
    Labels* m_labels;
};

class ApproachCard : public QAbstractButton {
public:
    ApproachCard(const QuestApproach& approach, QWidget* parent = nullptr);
    // `onTap` empty: the card is inert.
    void setState(bool selected, bool compact, bool landscape, std::function<void()> onTap);
    const QuestApproach& approach() const { return m_approach; }
    bool isSelectedApproach() const { return m_selected; }
    bool isInert() const { return !m_onTap; }
    bool showsBlurb() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuestApproach m_approach;
    bool m_selected = false;
    bool m_compact = false;
    bool m_landscape = false;
    std::function<void()> m_onTap;
};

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
    Dice3dController& m_controller;
    const CosmeticTheme& m_theme;
    State m_state;
    QPointer<Dice3dStageView> m_stage;
    Overlay* m_overlay;
    RollResultToast* m_toast;
    QToolButton* m_reset;
    bool m_reducedMotion = false;
};

class DiceResultPanel : public QWidget {
public:
    DiceResultPanel(Rolls rolls, int threatDie, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The text a readout shows: its value, or "-".
    QString valueText(const std::string& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Rolls m_rolls;
    int m_threatDie;
};

// The quest log: one line per entry; nothing at all when empty.
class QuestLog : public QWidget {
public:
    QuestLog(QStringList lines, QWidget* parent = nullptr);
    const QStringList& lines() const { return m_lines; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList wrapped(double width) const;
    QStringList m_lines;
};

}  // namespace quest
}  // namespace vaylo
