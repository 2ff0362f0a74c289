// The Dazod Avuzod board: the rungs snaking up from the bottom left, each tile in its effect's
// colour, and the two racers' markers gliding to the rungs they are shown on.
//
// Threading: UI thread only.
#pragma once

#include "app/game/dazod_avuzod_rules.h"

#include <QPointF>
#include <QWidget>

#include <vector>

namespace vaylo {

class AnimatedValue;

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

}  // namespace vaylo
