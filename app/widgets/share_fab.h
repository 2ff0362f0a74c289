// The small floating share button in the bottom-right corner of the coin, dice and duel screens.
// A tap (only while visible and not already sharing) shows a spinner, gives a selection haptic and
// shares the result as a card; the button returns to normal when the share ends, if it still
// exists. Hidden, it shrinks to nothing (300 ms, ease-out-back), ignores taps and takes no focus
// (the screen moves a focus it held elsewhere).
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/animated_value.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/share_request.h"
#include "toolkit/base/lifetime_guard.h"

#include <QAbstractButton>

namespace vaylo {

class ShareFab : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 40;
    static inline const QString kShareResultTooltip = QStringLiteral("Share result");

    // `service` must outlive the button.
    ShareFab(bool visible, ShareRequest request, QWidget* parent, ShareCardService& service);
    ~ShareFab() override;

    void setShown(bool visible);
    void setRequest(ShareRequest request);

    bool isShown() const { return m_visible; }
    bool isBusy() const { return m_busy; }
    double currentScale() const { return m_scale->value(); }
    const ShareRequest& request() const { return m_request; }

    // The tap: does nothing while hidden or busy.
    void share();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    static QCoro::Task<> run(ShareFab* self, LifetimeGuard::Token alive, ShareCardService& service,
                             ShareRequest request);
    void setBusy(bool busy);

    ShareRequest m_request;
    ShareCardService& m_service;
    bool m_visible;
    bool m_busy = false;
    AnimatedValue* m_scale;
    AnimatedValue* m_fade;  // 0: share icon, 1: spinner
    BusySpinner* m_spinner;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
