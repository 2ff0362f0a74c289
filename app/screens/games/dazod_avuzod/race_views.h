// The views the Dazod Avuzod screen places: the racer cards, the guide strip, the snaking board
// with its two gliding markers, the status panel with the reward, the turn and launch badges and
// the rules sheet's content. Each shows values of the race and keeps no game state.
//
// Colours: teal accent is the player ("You", "Y"), pink accent is Fate ("Fate", "F").
//
// Threading: UI thread only.
#pragma once

#include "app/game/dazod_avuzod_rules.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <vector>

namespace vaylo {

class AnimatedValue;

struct RaceEffectStyle {
    QColor color;
    char32_t icon;
};
RaceEffectStyle raceEffectStyle(RaceTileEffect effect);
QColor raceActorColor(RaceActor actor);

// Rungs in display order: rows from the top (highest rungs) down, even rows left to right and
// odd rows right to left, so the race snakes up from the bottom left to the top right.
std::vector<int> raceDisplayOrder(int tileCount, int columns);

// Top-left corner of a 22 x 22 marker for display slot `slot` on a board of side `side` with
// 6-pixel gaps, moved sideways by `shift`; always inside the board (at 0 on a board narrower
// than the marker).
QPointF raceMarkerPosition(int slot, int columns, double side, double shift);

// The launch badge's word: "CHARGING", "POWER <n>", "YOU ROLL", "FATE ROLLS" or "TAP / FLICK".
QString dieLaunchBadgeText(bool available, bool rolling, RaceActor turn, bool holding,
                           double power);

// One racer's standing for the cards.
struct RacerCardState {
    int rung = 0;
    int shields = 0;
    bool doubleNext = false;
    bool snared = false;
};

class RaceHeader : public QWidget {
    Q_OBJECT
public:
    explicit RaceHeader(QWidget* parent = nullptr);
    void setState(RacerCardState player, RacerCardState fate, int target);
    // The icons a card shows, in order: "shield", "double", "snare".
    static QStringList iconsFor(const RacerCardState& state);
    QSize sizeHint() const override { return {360, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RacerCardState m_player;
    RacerCardState m_fate;
    int m_target = DazodAvuzodRules::kFinishRung;
};

class RaceGuide : public QWidget {
    Q_OBJECT
public:
    explicit RaceGuide(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class RaceBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    static constexpr double kGap = 6;
    static constexpr double kMarker = 22;

    explicit RaceBoard(QWidget* parent = nullptr);
    void setShownRungs(int player, int fate);
    // The square's side and its top-left corner in the widget (centred, at most 430 wide).
    double side() const;
    QPointF origin() const;
    // The marker's current (animated) and target positions on the board.
    QPointF markerPosition(RaceActor actor) const;
    QPointF markerTarget(RaceActor actor) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retarget(bool animate);

    int m_player = 0;
    int m_fate = 0;
    std::vector<int> m_slotOfRung;
    AnimatedValue* m_px;
    AnimatedValue* m_py;
    AnimatedValue* m_fx;
    AnimatedValue* m_fy;
};

class RaceStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit RaceStatusPanel(QWidget* parent = nullptr);
    void setState(bool finished, const QString& message, const QString& winner,
                  const QString& prize, bool compact);
    QColor panelColor() const;
    // What the panel shows: the message while the race runs, else the reward's two lines.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_finished = false;
    QString m_message;
    QString m_winner;
    QString m_prize;
    bool m_compact = false;
    AnimatedValue* m_fade;  // 0 message, 1 reward
};

// The turn pill and the launch badge, drawn over the die.
class DieAreaOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DieAreaOverlay(QWidget* parent = nullptr);
    void setState(RaceActor turn, int lastRoll, bool available, bool rolling, bool holding,
                  double power);
    QString launchText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RaceActor m_turn = RaceActor::player;
    int m_lastRoll = 0;
    bool m_available = false;
    bool m_rolling = false;
    bool m_holding = false;
    double m_power = 0.18;
};

// The rules sheet's content: title, summary and one card per effect.
QWidget* makeRaceRulesContent(QColor titleColor);

struct RaceRuleCard {
    RaceTileEffect effect;
    QString name;
    QString description;
};
const std::vector<RaceRuleCard>& raceRuleCards();

}  // namespace vaylo
