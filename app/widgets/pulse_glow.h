// A breathing glow and scale pulse around a control that waits to be used. While `active` and
// motion is allowed, the child swings between `minScale` and `maxScale` (ease-in-out, back and
// forth, `period` per swing) over a circular glow that brightens and widens with it. Inactive or
// under reduced motion the child sits at scale 1 without a glow.
//
// The pulse is a paint transform, never a geometry change: the child keeps the box it was laid
// out in (a resize every frame would make views that own GPU surfaces rebuild them). Widgets
// cannot be transformed by their parent, so the scale is handed out through scaleChanged(); an
// owner whose child can draw itself scaled (a 3D view scales its picture) follows it. The glow is
// painted at the scale. It needs room outside the child: the component reserves kGlowMargin on
// every side (its contents margins: the child's box is its contents rect) and clips beyond it.
//
// The pulse is brought in step when the component is shown, on every setter (a rebuild), when
// the platform's theme settings change (QEvent::ThemeChange) and on every frame, so turning
// reduced motion on stops a running pulse at once.
//
// Threading: UI thread only. The animation stops when the component is destroyed.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace vaylo {

class PulseGlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlowMargin = 28;
    static constexpr std::chrono::milliseconds kDefaultPeriod{1150};

    // Takes ownership of `child` (may be null and set later).
    PulseGlow(QWidget* child, QColor color, bool active, double minScale, double maxScale,
              std::chrono::milliseconds period = kDefaultPeriod, QWidget* parent = nullptr);
    ~PulseGlow() override;

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    void setColor(const QColor& color);
    void setActive(bool active);

    // True when the pulse runs: active and motion allowed.
    bool isPulsing() const;
    bool isAnimating() const { return m_controller->isAnimating(); }
    // The eased pulse value e (0 when not pulsing), the child's current scale and the glow's
    // opacity (0 when there is none).
    double pulseValue() const;
    double currentScale() const;
    double glowOpacity() const;

    // Starts or stops the pulse to match `active` and the reduced-motion setting.
    void syncAnimation();

signals:
    // The child's scale about its centre changed (1 when the pulse stops).
    void scaleChanged(double scale);

public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF childBox() const;
    void layoutChild();
    void reportScale();

    QPointer<QWidget> m_child;
    QColor m_color;
    bool m_active;
    double m_minScale;
    double m_maxScale;
    AnimationController* m_controller;
    double m_reportedScale = 1.0;
};

}  // namespace vaylo
