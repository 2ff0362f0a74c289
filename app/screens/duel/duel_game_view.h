// The duel's playing field: the two tap halves, the arena, the puck and its trail, the players'
// banners and the rally label, painted every frame from a DuelRally. No title bar, no buttons.
//
// Input: every touch point that goes down strikes for the half it lands in, so two players can
// strike at the same moment; with a mouse, a press strikes for the half it lands in (both sides
// are usable). Presses on the side rails and the goal bars strike nothing.
//
// Frames come from the injected scheduler every kFrameMs and read the injected clock, so tests
// play whole games in virtual time. The game-over callback fires once, from its own scheduler
// turn after the frame that scored, never from inside a frame: the callback may delete the view.
//
// Threading: UI thread only. Ownership: clock, scheduler and audio must outlive the view.
#pragma once

#include "app/game/duel_rally.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace vaylo {

class AudioService;
class Clock;
class AnimatedValue;
class ImpactBurst;
class Scheduler;

class DuelGameView : public QWidget {
    Q_OBJECT
public:
    using GameOver = std::function<void(bool firstOptionWon, int hits, double duration)>;
    static constexpr qint64 kFrameMs = 16;

    DuelGameView(QString firstName, QString secondName, const Clock& clock, Scheduler& scheduler,
                 AudioService& audio, std::uint64_t seed, GameOver onGameOver,
                 QWidget* parent = nullptr);
    ~DuelGameView() override;

    const DuelRally& rally() const { return m_rally; }
    DuelRally& rallyForTesting() { return m_rally; }
    QString firstName() const { return m_first; }
    QString secondName() const { return m_second; }
    // "SERVE" or "RALLY " + hits.
    QString rallyLabel() const;
    // The banner text of a side: the name, with " · STUNNED" while stunned.
    QString bannerText(DuelSide side) const;

    // A pointer going down at `pos` (view pixels): strikes for the half it lands in.
    DuelTapResult pointerDown(QPointF pos);
    // The arena position of a view point, and whether the point lies on a rail or a goal bar.
    QPointF arenaPoint(QPointF pos) const;
    bool isOnFrame(QPointF pos) const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame();
    void afterChange(std::int64_t burstsBefore);
    void paintArena(QPainter& p, double intensity);
    void paintBanner(QPainter& p, DuelSide side);

    QString m_first;
    QString m_second;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    AudioService& m_audio;
    SeededRandom m_random;
    DuelRally m_rally;
    GameOver m_onGameOver;
    bool m_reported = false;
    double m_shownPuckSize = DuelRally::kBasePuckSize;
    ImpactBurst* m_burst;
    AnimatedValue* m_stunA;  // 0: the side's colour, 1: amber (140 ms)
    AnimatedValue* m_stunB;
    QPixmap m_arenaCache;
    double m_cachedIntensity = -1;
};

}  // namespace vaylo
