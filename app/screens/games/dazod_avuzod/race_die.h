// The race's die as the screen sees it: a view to place in the die area, a ready flag, a throw
// that gives the face 1..6 (or throws when the die cannot roll), holding the die before a throw
// and the camera reset. The screen owns one and never reaches past this handle, so a test can
// script it.
//
// Threading: UI thread only.
#pragma once

#include "app/tactile/gesture.h"

#include <QPointF>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace vaylo {

class RaceDie {
public:
    virtual ~RaceDie() = default;

    // The die's widget; the screen reparents it into its die area.
    virtual QWidget* view() = 0;
    virtual bool isReady() const = 0;
    // Throws one six-sided die with the gesture; completes with the face when it settles, and
    // fails (throws) when the die cannot roll.
    virtual QCoro::Task<int> roll(GestureStrength gesture, bool reducedMotion) = 0;
    // Holding before a throw; points are normalised over the die area (-1..1 on both axes).
    virtual void beginPickup(QPointF point) = 0;
    virtual void movePickup(QPointF point) = 0;
    virtual void releasePickupForRoll() = 0;
    virtual void cancelPickup() = 0;
    virtual void resetView() = 0;
    // The die area's pulse: the die's picture drawn scaled about its centre (1: as it is).
    virtual void setPictureScale(double scale) { (void)scale; }

    // Told on readiness changes, and with the speed of each impact of a throw.
    std::function<void(bool ready)> onReadyChanged;
    std::function<void(double impactSpeed)> onImpact;
};

}  // namespace vaylo
