// The scout's compass hero at the top of its intro.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_scout_style.h"

#include <QPointer>
#include <QWidget>

namespace vaylo {

class AnimationController;

// The 112 x 112 compass with route rings and three orbiting badges. It makes one 3600 ms turn
// whenever it comes into view and then rests; hidden or minimised it rests at once; under reduced
// motion it is held at 0.18.
class AdventureHero : public QWidget {
public:
    static constexpr double kRestingProgress = 0.18;

    explicit AdventureHero(QWidget* parent = nullptr);
    ~AdventureHero() override;
    void setColors(const ScoutColors& colors);
    double progress() const;
    bool isTurning() const;
    // Reads the reduced-motion setting and the window's state again and starts or stops the turn.
    void refreshMotion();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();

    ScoutColors m_colors;
    AnimationController* m_controller;
    QPointer<QWidget> m_watchedWindow;
};

}  // namespace vaylo
