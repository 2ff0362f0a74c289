/*
 * Runs a ConfettiSimulation from a Ticker on a full-size decorative overlay and paints its pieces.
 * play() resets the frame count, marks the simulation's first frame and starts the ticker. Each
 * tick steps the simulation once for every fixed frame that has become due. It turns emission off
 * once the play's duration passes, unless the settings loop, and stops the ticker when emission is
 * off and no piece is left. Reduced motion is checked on play, on every tick and on every paint,
 * so turning it on mid-play clears the pieces and stops the ticker.
 */
#include "app/widgets/confetti_emitter.h"

#include "toolkit/ui/reduced_motion.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace vaylo {

ConfettiEmitter::ConfettiEmitter(QWidget* parent, ConfettiEmitterSettings settings,
                                 std::chrono::milliseconds duration, QPointF origin,
                                 std::optional<std::uint64_t> seed)
    : DecorativeOverlay(parent),
      m_simulation(std::move(settings), seed ? *seed : QRandomGenerator::global()->generate64()),
      m_duration(duration),
      m_origin(origin),
      m_ticker(new Ticker(
          this, [this](std::chrono::milliseconds e) { onTick(e); }, this)) {}

ConfettiEmitter::~ConfettiEmitter() {
    m_ticker->stop();
}

void ConfettiEmitter::setSettings(ConfettiEmitterSettings settings) {
    m_simulation.setSettings(std::move(settings));
}

QPointF ConfettiEmitter::originPoint() const {
    // Maps the alignment to pixels: (0, -1) on a 400 x 300 overlay gives (200, 0), and (1, 1)
    // gives the bottom-right corner.
    return QPointF(width() / 2.0 + m_origin.x() * width() / 2.0,
                   height() / 2.0 + m_origin.y() * height() / 2.0);
}

void ConfettiEmitter::play() {
    if (reducedMotion())
        return;
    // Stopping first lets a running play restart cleanly, with the frame count back at 0 as the
    // ticker starts again.
    m_ticker->stop();
    m_framesDone = 0;
    m_emitting = true;
    m_simulation.startPlay();
    m_ticker->start();
}

void ConfettiEmitter::stop() {
    // Only emission ends here; the ticker keeps stepping until onTick finds no pieces left.
    m_emitting = false;
}

void ConfettiEmitter::onTick(std::chrono::milliseconds elapsed) {
    if (reducedMotion()) {
        m_emitting = false;
        m_simulation.clear();
        m_ticker->stop();
        update();
        return;
    }
    // Fixed frames of 1/60 s however the clock ticks.
    const auto due = static_cast<std::int64_t>(std::floor(
        std::chrono::duration<double>(elapsed).count() / ConfettiSimulation::kFrameSeconds));
    // elapsed is treated as time since the ticker started. At 50 ms frames 0, 1 and 2 are due, and
    // a later tick at 70 ms runs only frame 3.
    for (; m_framesDone < due; ++m_framesDone) {
        const double at = static_cast<double>(m_framesDone) * ConfettiSimulation::kFrameSeconds;
        // With a 1000 ms duration, frame 60 (at = 1.0 s) is the first that does not emit, so only
        // frames 0 to 59 may emit.
        if (m_emitting && !m_simulation.settings().shouldLoop &&
            at >= std::chrono::duration<double>(m_duration).count())
            m_emitting = false;
        m_simulation.step(originPoint(), m_emitting, size());
    }
    if (!m_emitting && m_simulation.pieces().empty())
        m_ticker->stop();
    update();
}

void ConfettiEmitter::paintPieces(QPainter& p,
                                  const std::vector<ConfettiSimulation::Piece>& pieces) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const ConfettiSimulation::Piece& piece : pieces) {
        p.save();
        p.translate(piece.position);
        // Piece rotation is kept in radians, while QPainter::rotate takes degrees.
        p.rotate(piece.rotation * 180.0 / std::numbers::pi);
        // Tumbling: the piece narrows and widens as it turns about its long axis.
        p.scale(1.0, std::max(0.1, std::abs(std::cos(piece.flipPhase))));
        p.setBrush(piece.color);
        const QSizeF s = piece.size;
        p.drawRect(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()));
        p.restore();
    }
    p.restore();
}

void ConfettiEmitter::paintEvent(QPaintEvent*) {
    if (reducedMotion() || m_simulation.pieces().empty())
        return;
    QPainter p(this);
    paintPieces(p, m_simulation.pieces());
}

}  // namespace vaylo
