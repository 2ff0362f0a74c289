// The physics of the celebration confetti, kept apart from the widget so it can be stepped and
// checked without a window. Time advances in fixed frames of 1/60 s; every quantity below is per
// frame, in logical pixels.
//
// Settings (the names the screens configure):
// - directionality: `directional` throws each piece along `blastDirection` give or take
//   kDirectionalSpread; `explosive` throws in any direction.
// - blastDirection: radians, 0 = right, pi/2 = straight down (y grows downward).
// - emissionFrequency: chance (0..1) that a frame of a play emits a batch; the first frame of a
//   play always emits.
// - particlesPerEmission: pieces in one batch.
// - minBlastForce..maxBlastForce: initial speed of a piece, uniform, pixels per frame.
// - gravity: added to the vertical speed every frame (pixels per frame squared).
// - particleDrag: fraction of the speed lost every frame (0 keeps it, 1 stops at once). With
//   gravity this gives a terminal fall speed of gravity / drag (1 - drag).
// - minimumSize..maximumSize: width and height of a piece, each uniform in its range.
// - colors: the palette (empty: kDefaultColors).
// - shouldLoop: keep emitting until stopped instead of for one play's duration.
//
// Threading: any, one thread at a time.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRgb>
#include <QSizeF>

#include "toolkit/core/seeded_random.h"

#include <cstdint>
#include <numbers>
#include <vector>

namespace vaylo {

enum class BlastDirectionality { directional, explosive };

struct ConfettiEmitterSettings {
    BlastDirectionality directionality = BlastDirectionality::directional;
    double blastDirection = std::numbers::pi / 2;
    double emissionFrequency = 0.02;
    int particlesPerEmission = 10;
    double minBlastForce = 5;
    double maxBlastForce = 20;
    double gravity = 0.2;
    QSizeF minimumSize{20, 10};
    QSizeF maximumSize{30, 15};
    double particleDrag = 0.05;
    std::vector<QColor> colors;
    bool shouldLoop = false;
};

class ConfettiSimulation {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    static constexpr double kDirectionalSpread = std::numbers::pi / 8;
    static inline const std::vector<QRgb> kDefaultColors = {0xFF4CAF50, 0xFF2196F3, 0xFFE91E63,
                                                            0xFFFF9800, 0xFF9C27B0};

    struct Piece {
        QPointF position;
        QPointF velocity;
        QSizeF size;
        QColor color;
        double rotation = 0;       // radians
        double rotationSpeed = 0;  // radians per frame
        double flipPhase = 0;      // tumbling about the long axis
        double flipSpeed = 0;
    };

    ConfettiSimulation(ConfettiEmitterSettings settings, std::uint64_t seed);

    const ConfettiEmitterSettings& settings() const { return m_settings; }
    void setSettings(ConfettiEmitterSettings settings) { m_settings = std::move(settings); }

    // Throws one batch from `origin`.
    void emitBatch(QPointF origin);
    // One frame: when `emitting`, maybe a batch from `origin` (always on a play's first frame),
    // then every piece moves; pieces that left `bounds` below or to the sides are dropped.
    void step(QPointF origin, bool emitting, const QSizeF& bounds);
    // Marks the next emitting frame as a play's first.
    void startPlay() { m_firstFrame = true; }
    void clear() { m_pieces.clear(); }

    const std::vector<Piece>& pieces() const { return m_pieces; }

private:
    ConfettiEmitterSettings m_settings;
    SeededRandom m_random;
    std::vector<Piece> m_pieces;
    bool m_firstFrame = true;
};

}  // namespace vaylo
