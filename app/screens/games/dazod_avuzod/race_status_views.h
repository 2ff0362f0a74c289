// The Dazod Avuzod status views: the panel under the board (the message while the race runs,
// fading to the reward once it is over) and the turn pill and launch badge over the die.
//
// Threading: UI thread only.
#pragma once

#include "app/game/dazod_avuzod_rules.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vaylo {

class AnimatedValue;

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

}  // namespace vaylo
