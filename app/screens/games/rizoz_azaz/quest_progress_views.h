// The run's progress views: the stats bar of pills and the map of the five rooms.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <QWidget>

#include <vector>

namespace vaylo {

namespace quest {

// Laid out at its design height and the full width, then scaled down (never up) to its size.
class StatsBar : public QWidget {
public:
    explicit StatsBar(QWidget* parent = nullptr);
    void setState(std::vector<Pill> pills, double designHeight);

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

}  // namespace quest
}  // namespace vaylo
