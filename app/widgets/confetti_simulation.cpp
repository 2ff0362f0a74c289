/*
 * Creates and moves confetti pieces with a seeded random source, so the same seed, settings and
 * sequence of calls give the same pieces. step() is the per-frame entry: it may call emitBatch,
 * advances every piece and drops those that have left the area. startPlay() forces the next
 * emitting step to emit a batch.
 */
#include "app/widgets/confetti_simulation.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

ConfettiSimulation::ConfettiSimulation(ConfettiEmitterSettings settings, std::uint64_t seed)
    : m_settings(std::move(settings)), m_random(seed) {}

void ConfettiSimulation::emitBatch(QPointF origin) {
    const ConfettiEmitterSettings& s = m_settings;
    // A negative count emits nothing instead of wrapping around in the reserve below.
    const int count = std::max(0, s.particlesPerEmission);
    m_pieces.reserve(m_pieces.size() + static_cast<std::size_t>(count));
    // All values come from m_random in a fixed order, so reordering these draws changes what a
    // given seed produces.
    auto uniform = [this](double lo, double hi) { return lo + (hi - lo) * m_random.nextDouble(); };
    for (int i = 0; i < count; ++i) {
        Piece piece;
        piece.position = origin;
        const double angle =
            s.directionality == BlastDirectionality::explosive
                ? uniform(0, 2 * std::numbers::pi)
                : s.blastDirection + uniform(-kDirectionalSpread, kDirectionalSpread);
        const double speed = uniform(s.minBlastForce, s.maxBlastForce);
        piece.velocity = QPointF(std::cos(angle), std::sin(angle)) * speed;
        piece.size = QSizeF(uniform(s.minimumSize.width(), s.maximumSize.width()),
                            uniform(s.minimumSize.height(), s.maximumSize.height()));
        // An empty palette falls back to the built-in colours; the drawn index selects an entry of
        // whichever list is used.
        if (s.colors.empty()) {
            piece.color = QColor::fromRgba(kDefaultColors[static_cast<std::size_t>(
                m_random.nextInt(static_cast<int>(kDefaultColors.size())))]);
        } else {
            piece.color = s.colors[static_cast<std::size_t>(
                m_random.nextInt(static_cast<int>(s.colors.size())))];
        }
        piece.rotation = uniform(0, 2 * std::numbers::pi);
        piece.rotationSpeed = uniform(-0.15, 0.15);
        piece.flipPhase = uniform(0, 2 * std::numbers::pi);
        piece.flipSpeed = uniform(0.08, 0.25);
        m_pieces.push_back(piece);
    }
}

void ConfettiSimulation::step(QPointF origin, bool emitting, const QSizeF& bounds) {
    if (emitting) {
        const bool first = m_firstFrame;
        m_firstFrame = false;
        // The first-frame check comes before the random draw, so a play's first frame draws no
        // number for this test.
        if (first || m_random.nextDouble() < m_settings.emissionFrequency)
            emitBatch(origin);
    }
    const double keep = 1.0 - std::clamp(m_settings.particleDrag, 0.0, 1.0);
    for (Piece& piece : m_pieces) {
        // Gravity, then drag, then movement. With gravity 0.2 and drag 0.05, a piece at rest moves
        // down 0.19 px in its first frame, and its fall speed tends to 3.8 px per frame.
        piece.velocity.ry() += m_settings.gravity;
        piece.velocity *= keep;
        piece.position += piece.velocity;
        piece.rotation += piece.rotationSpeed;
        piece.flipPhase += piece.flipSpeed;
    }
    // A piece is gone once it is wholly below or beside the area (pieces start at the top edge,
    // so the top is not a limit).
    const double margin = std::max(m_settings.maximumSize.width(), m_settings.maximumSize.height());
    std::erase_if(m_pieces, [&](const Piece& piece) {
        return piece.position.y() > bounds.height() + margin || piece.position.x() < -margin ||
               piece.position.x() > bounds.width() + margin;
    });
}

}  // namespace vaylo
