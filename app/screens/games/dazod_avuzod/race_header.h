// The top of the Dazod Avuzod screen: the two racer cards (rung out of the target, with shield,
// double and snare icons) and the guide strip under them. They show what they are given.
//
// Threading: UI thread only.
#pragma once

#include "app/game/dazod_avuzod_rules.h"

#include <QStringList>
#include <QWidget>

namespace vaylo {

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

}  // namespace vaylo
