// The race's die drawn flat: one six-sided die in the theme's die colour on a dark table. A
// throw draws its face from the secure random source first, then tumbles through random faces
// for a short while (shorter under reduced motion) with two impacts and settles on the drawn
// face. Held, the die lifts under the pointer. Ready as soon as it exists.
//
// Threading: UI thread only; the tumble waits on the given scheduler.
#pragma once

#include "app/screens/games/dazod_avuzod/race_die.h"

#include <QColor>

namespace vaylo {

class Scheduler;

class FlatRaceDie final : public QWidget, public RaceDie {
    Q_OBJECT
public:
    FlatRaceDie(Scheduler& scheduler, QColor dieColor, QColor tableColor,
                QWidget* parent = nullptr);
    ~FlatRaceDie() override;

    QWidget* view() override { return this; }
    bool isReady() const override { return true; }
    QCoro::Task<int> roll(GestureStrength gesture, bool reducedMotion) override;
    void beginPickup(QPointF point) override;
    void movePickup(QPointF point) override;
    void releasePickupForRoll() override;
    void cancelPickup() override;
    void resetView() override;

    int face() const { return m_face; }
    bool isRolling() const { return m_rolling; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Scheduler& m_scheduler;
    QColor m_dieColor;
    QColor m_tableColor;
    int m_face = 6;
    bool m_rolling = false;
    bool m_holding = false;
    QPointF m_hold;     // normalised
    QPointF m_offset;   // where the die rests, normalised
    double m_tilt = 0;  // degrees
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vaylo
