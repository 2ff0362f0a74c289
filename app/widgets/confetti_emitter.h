// The celebration confetti: an overlay over its parent that throws batches of paper pieces from
// an origin point (the top centre unless told otherwise) while a play lasts, then lets the pieces
// fall out of view. The physics and its settings are in ConfettiSimulation.
//
// play() starts a play of `duration` (restarting one that runs); with shouldLoop it emits until
// stop(). Under reduced motion a play does nothing and nothing is drawn. Like every decorative
// layer it takes no pointer input and is hidden from assistive technology.
//
// Threading: UI thread only. The ticker stops when the overlay is destroyed.
#pragma once

#include "app/widgets/confetti_simulation.h"
#include "app/widgets/decorative_overlay.h"
#include "toolkit/ui/ticker.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace vaylo {

class ConfettiEmitter : public DecorativeOverlay {
    Q_OBJECT
public:
    // `origin` is an alignment in the overlay ((0, -1): top centre). `seed` null: a fresh seed.
    ConfettiEmitter(QWidget* parent, ConfettiEmitterSettings settings,
                    std::chrono::milliseconds duration, QPointF origin = {0, -1},
                    std::optional<std::uint64_t> seed = std::nullopt);
    ~ConfettiEmitter() override;

    void play();
    // Ends emission at once; pieces in the air fall out.
    void stop();

    bool isEmitting() const { return m_emitting; }
    bool isRunning() const { return m_ticker->isActive(); }
    const ConfettiSimulation& simulation() const { return m_simulation; }
    void setSettings(ConfettiEmitterSettings settings);
    std::chrono::milliseconds duration() const { return m_duration; }
    QPointF originPoint() const;

    static void paintPieces(QPainter& painter,
                            const std::vector<ConfettiSimulation::Piece>& pieces);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTick(std::chrono::milliseconds elapsed);

    ConfettiSimulation m_simulation;
    std::chrono::milliseconds m_duration;
    QPointF m_origin;
    Ticker* m_ticker;
    bool m_emitting = false;
    std::int64_t m_framesDone = 0;
};

}  // namespace vaylo
