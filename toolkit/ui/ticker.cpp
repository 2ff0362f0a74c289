/*
 * One process-wide frame clock drives every ticker. A ticker is on the clock's list only while it
 * is active and not muted; updateSubscription keeps m_subscribed in step and calls subscribe or
 * unsubscribe only when that changes. The clock runs its timer only while the list is non-empty
 * and manual mode is off. Each frame hands every listed ticker the same now(), and the ticker
 * reports it minus its start time. Muting is tracked through event filters on the owner and on its
 * top-level window.
 */
#include "toolkit/ui/ticker.h"

#include <QEvent>

#include <algorithm>

namespace vaylo {

FrameClock& FrameClock::instance() {
    // Never deleted, so instance() stays usable for the whole run.
    static FrameClock* clock = new FrameClock();  // lives for the whole run
    return *clock;
}

FrameClock::FrameClock() {
    m_realTime.start();
    m_timer.setInterval(kFrameInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::deliverFrame);
}

std::chrono::milliseconds FrameClock::now() const {
    return m_manual ? m_virtualNow : std::chrono::milliseconds(m_realTime.elapsed());
}

void FrameClock::setManualForTesting(bool manual) {
    // Switching in either direction resets virtual time to 0; leaving manual mode restarts the
    // timer only if tickers are waiting.
    m_manual = manual;
    m_virtualNow = std::chrono::milliseconds{0};
    if (m_manual)
        m_timer.stop();
    else if (!m_tickers.empty())
        m_timer.start();
}

void FrameClock::advance(std::chrono::milliseconds by) {
    while (by.count() > 0) {
        // Worked case: advance(40ms) takes steps of 16, 16 and 8, delivering frames at 16, 32 and
        // 40.
        const auto step = std::min(by, kFrameInterval);
        m_virtualNow += step;
        by -= step;
        deliverFrame();
    }
}

void FrameClock::subscribe(Ticker* ticker) {
    // A second subscribe of the same ticker adds no duplicate.
    if (std::find(m_tickers.begin(), m_tickers.end(), ticker) == m_tickers.end())
        m_tickers.push_back(ticker);
    if (!m_manual && !m_timer.isActive())
        m_timer.start();
}

void FrameClock::unsubscribe(Ticker* ticker) {
    std::erase(m_tickers, ticker);
    if (m_tickers.empty())
        m_timer.stop();
}

void FrameClock::deliverFrame() {
    // Read once, so every ticker in one frame sees the same time.
    const auto time = now();
    // A callback may start or stop tickers, itself included.
    const auto snapshot = m_tickers;
    for (Ticker* ticker : snapshot) {
        // A ticker removed by an earlier callback in this frame is skipped; one added during the
        // frame waits for the next.
        if (std::find(m_tickers.begin(), m_tickers.end(), ticker) != m_tickers.end())
            ticker->onFrame(time);
    }
}

Ticker::Ticker(QWidget* owner, Callback onTick, QObject* parent)
    : QObject(parent), m_owner(owner), m_hasOwner(owner != nullptr), m_onTick(std::move(onTick)) {
    if (owner) {
        owner->installEventFilter(this);
        watchWindow();
        connect(owner, &QObject::destroyed, this, [this] {
            // Without its page the ticker has nothing left to animate.
            stop();
        });
    }
}

Ticker::~Ticker() {
    // Leaving the list here keeps the clock from calling into a destroyed ticker.
    if (m_subscribed)
        FrameClock::instance().unsubscribe(this);
}

bool Ticker::isMuted() const {
    if (!m_active || !m_hasOwner)
        return false;
    return !m_owner || !m_owner->isVisible() ||
           (m_owner->window()->windowState() & Qt::WindowMinimized);
}

void Ticker::watchWindow() {
    QWidget* window = m_owner ? m_owner->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window && m_window != m_owner)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window && window != m_owner)
        window->installEventFilter(this);
}

void Ticker::start() {
    m_active = true;
    // A restart resets elapsed() to zero.
    m_startedAt = FrameClock::instance().now();
    updateSubscription();
}

void Ticker::stop() {
    m_active = false;
    updateSubscription();
}

std::chrono::milliseconds Ticker::elapsed() const {
    return m_active ? FrameClock::instance().now() - m_startedAt : std::chrono::milliseconds{0};
}

void Ticker::updateSubscription() {
    const bool want = m_active && !isMuted();
    if (want == m_subscribed)
        return;
    m_subscribed = want;
    if (want)
        FrameClock::instance().subscribe(this);
    else
        FrameClock::instance().unsubscribe(this);
}

bool Ticker::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // ParentChange can move the owner into another window, so the watched window is refreshed
    // first.
    if (watched == m_owner &&
        (type == QEvent::Show || type == QEvent::Hide || type == QEvent::ParentChange)) {
        // isVisible() is already updated when these arrive; covered pages get Hide too.
        watchWindow();
        updateSubscription();
    } else if (watched == m_window && type == QEvent::WindowStateChange) {
        updateSubscription();
    }
    return QObject::eventFilter(watched, event);
}

void Ticker::onFrame(std::chrono::milliseconds now) {
    if (!m_active)
        return;
    if (m_onTick)
        m_onTick(now - m_startedAt);
}

}  // namespace vaylo
