// A one-shot burst of 80 confetti pieces over the parent, lasting 1900 ms. It plays only when the
// screen changes `trigger` (a counter bumped on each result reveal): creating the overlay or
// setting the same trigger again plays nothing. The pieces of one trigger value are fixed
// (generator seeded with trigger * 31 + 7), so the same trigger always gives the same figure.
// Nothing is drawn under reduced motion.
//
// Threading: UI thread only. The animation stops when the overlay is destroyed.
#pragma once

#include "app/widgets/decorative_overlay.h"
#include "toolkit/ui/animation_controller.h"

#include <QColor>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace vaylo {

class JuiceConfetti : public DecorativeOverlay {
    Q_OBJECT
public:
    enum class Shape { strip, disc, triangle, glow };

    // One confetti piece, fixed once spawned.
    struct Particle {
        QPointF velocity;
        double fall = 0;
        double drag = 0;
        double size = 0;
        QColor color;
        double spin = 0;
        double flip = 0;
        double phase = 0;
        double sway = 0;
        Shape shape = Shape::strip;
        bool operator==(const Particle&) const = default;
    };

    static constexpr int kParticleCount = 80;
    static constexpr std::chrono::milliseconds kDuration{1900};
    static constexpr QRgb kGold = 0xFFFFD469;

    JuiceConfetti(QWidget* parent, std::int64_t trigger, std::vector<QColor> colors = {},
                  QPointF alignment = {0, 0});
    ~JuiceConfetti() override;

    // Each change spawns a new set of pieces and plays them from the start.
    void setTrigger(std::int64_t trigger);
    void setColors(std::vector<QColor> colors);
    void setAlignment(QPointF alignment);

    std::int64_t trigger() const { return m_trigger; }
    const std::vector<Particle>& particles() const { return m_particles; }
    double progress() const { return m_controller->value(); }
    bool isPlaying() const { return m_controller->isAnimating(); }

    static std::uint64_t seedForTrigger(std::int64_t trigger);
    // The pieces of one burst: the palette is `colors`, white and gold.
    static std::vector<Particle> spawn(std::uint64_t seed, const std::vector<QColor>& colors);
    static Shape shapeFor(double u);
    // Paints the pieces at progress t; nothing at t <= 0 or t >= 1.
    static void paintFrame(QPainter& painter, QSizeF size, double t,
                           const std::vector<Particle>& particles, QPointF alignment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void maybeRepaint();

    AnimationController* m_controller;
    std::int64_t m_trigger;
    std::vector<QColor> m_colors;
    QPointF m_alignment;
    std::vector<Particle> m_particles;
    // What the last paint showed; the particle list only changes with the trigger.
    double m_paintedT = -1;
    QPointF m_paintedAlignment;
    std::int64_t m_paintedTrigger = 0;
};

}  // namespace vaylo
