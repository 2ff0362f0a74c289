// A one-shot impact burst over the parent: a flash, two squashed rings, sharp shards and falling
// embers centred on an alignment point. It plays only when the screen changes `trigger` (a
// counter it bumps on each impact); creating the overlay or setting the same trigger again plays
// nothing. Each trigger value gives its own figure (seed trigger * 7349 + 17), identical on every
// frame of that burst. Nothing is drawn under reduced motion.
//
// Threading: UI thread only. The animation stops when the overlay is destroyed.
#pragma once

#include "app/widgets/decorative_overlay.h"
#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QPointF>

#include <chrono>
#include <cstdint>

namespace vaylo {

class ImpactBurst : public DecorativeOverlay {
    Q_OBJECT
public:
    ImpactBurst(QWidget* parent, std::int64_t trigger, QColor color, QPointF alignment = {0, 0},
                std::chrono::milliseconds duration = std::chrono::milliseconds(760));
    ~ImpactBurst() override;

    // Each change replays the burst from the start with a new figure.
    void setTrigger(std::int64_t trigger);
    void setColor(const QColor& color);
    // x and y each from -1 to 1; (0, 0) is the centre, (-1, -1) the top-left corner.
    void setAlignment(QPointF alignment);
    void setDuration(std::chrono::milliseconds duration);

    std::int64_t trigger() const { return m_trigger; }
    std::uint64_t seed() const { return m_seed; }
    double progress() const { return m_controller->value(); }
    bool isPlaying() const { return m_controller->isAnimating(); }

    static std::uint64_t seedForTrigger(std::int64_t trigger);

    // Paints one frame at progress t into an area of `size`. Draws nothing at t <= 0 or t >= 1.
    static void paintFrame(QPainter& painter, QSizeF size, double t, const QColor& color,
                           QPointF alignment, std::uint64_t seed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct FrameKey {
        double t = 0;
        QRgb color = 0;
        QPointF alignment;
        std::uint64_t seed = 0;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey currentKey() const;
    void maybeRepaint();

    AnimationController* m_controller;
    std::int64_t m_trigger;
    std::uint64_t m_seed = 0;
    QColor m_color;
    QPointF m_alignment;
    FrameKey m_painted;
};

}  // namespace vaylo
