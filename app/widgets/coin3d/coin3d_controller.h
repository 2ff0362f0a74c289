// The coin screen's only handle on its coin stage. A stage attaches itself when it starts and
// detaches when it goes; every call forwards to the attached stage and does nothing (or answers
// false) without one, except flip, which fails with "3D coin is not ready".
//
// Listeners are notified when a stage attaches, when its set-up completes or fails, when a flip
// starts, when a flip is revealed and when the stage returns to ready.
//
// The operations are virtual so a screen test can stand a fake in for the stage.
// Threading: UI thread only.
#pragma once

#include "app/tactile/gesture.h"
#include "app/tactile/outcome_ticket.h"
#include "app/widgets/coin3d/coin3d_stage_state.h"
#include "toolkit/base/change_notifier.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace vaylo {

class Coin3dController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit Coin3dController(QObject* parent = nullptr);
    ~Coin3dController() override;

    // A stage is attached and its scene is set up.
    virtual bool isReady() const;
    // The attached stage's set-up failed: it will never be ready.
    virtual bool setupFailed() const;
    // The coin has been revealed and lies in the room as a live body.
    virtual bool canToss() const;
    // The revealed face (true is heads), once the coin has landed, settled and been revealed.
    virtual QCoro::Task<bool> flip(GestureStrength gesture, OutcomeTicket<bool> ticket,
                                   double pull);
    virtual void toss(const GestureStrength& gesture);
    virtual void holdAim(double angle);
    virtual void holdBend(double amount);
    virtual void reset();

    Coin3dStageState* attached() const { return m_state; }
    void attach(Coin3dStageState* state);
    // Clears the attachment only when `state` is the attached one.
    void detach(Coin3dStageState* state);

signals:
    // A call reached the attached stage (a flip, a toss, the held aim or bend, a reset): the
    // stage draws again. Listeners are not notified for these.
    void stageInput();

public:
private:
    QPointer<Coin3dStageState> m_state;
};

}  // namespace vaylo
