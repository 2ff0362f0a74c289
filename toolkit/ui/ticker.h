// Tickers: a callback once per frame with the time elapsed since the ticker started.
//
// All tickers share one frame clock (a ~60 Hz timer that runs only while a ticker needs it).
// Tests switch the clock to manual mode and advance it by hand, in virtual time.
//
// A ticker may belong to a widget (normally its page). While that widget is not shown, because
// its page is covered by another page or hidden, or its window is minimised, the ticker is
// muted: no callbacks, and it costs nothing; time keeps elapsing, so it resumes where the clock
// is when shown again.
//
// Threading: UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

namespace vaylo {

class Ticker;

class FrameClock : public QObject {
    Q_OBJECT
public:
    static FrameClock& instance();

    static constexpr std::chrono::milliseconds kFrameInterval{16};

    // Monotonic time of the clock (real time, or the virtual time in manual mode).
    std::chrono::milliseconds now() const;

    // Manual mode: frames arrive only through advance(); now() starts at 0.
    void setManualForTesting(bool manual);
    // Moves virtual time forward in frame-sized steps (the last one shorter), delivering a frame
    // after each step.
    void advance(std::chrono::milliseconds by);

private:
    friend class Ticker;
    FrameClock();
    void subscribe(Ticker* ticker);
    void unsubscribe(Ticker* ticker);
    void deliverFrame();

    QTimer m_timer;
    QElapsedTimer m_realTime;
    bool m_manual = false;
    std::chrono::milliseconds m_virtualNow{0};
    std::vector<Ticker*> m_tickers;
};

class Ticker : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(std::chrono::milliseconds elapsed)>;

    // `owner` (may be null) decides muting; the ticker stops following it when it dies.
    Ticker(QWidget* owner, Callback onTick, QObject* parent = nullptr);
    ~Ticker() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    // Active, but its owner is not shown (or its window is minimised).
    bool isMuted() const;
    // Time since start() on the frame clock (zero when not active).
    std::chrono::milliseconds elapsed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FrameClock;
    void onFrame(std::chrono::milliseconds now);
    void updateSubscription();
    // Follows the owner's top-level window, whose state says whether it is minimised.
    void watchWindow();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_window;
    bool m_hasOwner;
    Callback m_onTick;
    bool m_active = false;
    bool m_subscribed = false;
    std::chrono::milliseconds m_startedAt{0};
};

}  // namespace vaylo
