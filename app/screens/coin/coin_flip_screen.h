// The coin tool. The 3D coin room fills the page; pointer gestures over it become a flip: a short
// tap a small hop, an upward swipe a flick whose strength follows its speed, a pull down and
// release a spring-loaded launch. The outcome is drawn from the secure source before the coin
// moves; the stage presents that ticket and hands its value back. After the result the coin stays
// a live body that further gestures toss around until "Flip Again". Each completed flip logs an
// analytics pair, writes one "coin" history entry and can be shared as a card with the coin face.
//
// Ownership: owns its coin controller (handed to the stage) and its outcome source; the services
// must outlive the screen. Threading: UI thread only.
#pragma once

#include "app/services/app_services.h"
#include "app/tactile/coin_launch_gesture.h"
#include "app/tactile/gesture.h"
#include "app/tactile/random_outcome_entropy.h"
#include "app/widgets/coin3d/coin3d_controller.h"
#include "toolkit/base/lifetime_guard.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace vaylo {

class AnalyticsService;
class AudioService;
class CosmeticService;
class HistoryService;
class ImpactBurst;
class JuiceButton;
class JuiceConfetti;
class JuiceTitle;
class JuicyResultText;
class ShareCardService;
class ShareFab;
class TactileGestureCue;

// What the screen is built with beyond the shared services; tests stand doubles in.
struct CoinFlipScreenSettings {
    // Builds the coin room over the controller (null: the 3D coin stage). Tests stand a plain
    // widget in.
    std::function<QWidget*(Coin3dController& controller, QWidget* parent)> makeStage;
    // The controller (null: a real one). Tests pass a fake.
    std::unique_ptr<Coin3dController> controller;
    // The outcome source (null: the secure one).
    std::unique_ptr<RandomOutcomeEntropy> entropy;
    // Microseconds of a monotonic clock for gesture timing (empty: the steady clock).
    std::function<std::int64_t()> micros;
};

class CoinFlipScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kReadyLabel = QStringLiteral("Tap or Swipe");
    // Shown in place of the hint when the coin room could not be set up (flips cannot start).
    static inline const QString kRoomFailedHint =
        QStringLiteral("The coin room could not be loaded. Go back and open Coin Flip again.");

    explicit CoinFlipScreen(AppServices services, CoinFlipScreenSettings settings = {},
                            QWidget* parent = nullptr);
    ~CoinFlipScreen() override;

    QString resultLabel() const { return m_resultLabel; }
    bool isFlipping() const { return m_flipping; }
    // Not flipping and the label is HEADS or TAILS.
    bool hasResult() const;
    bool isShareVisible() const;
    bool isFlipAgainVisible() const;
    QString hint() const;
    QString coinAreaLabel() const;
    std::int64_t impactCount() const { return m_impactCount; }
    std::int64_t resultCount() const { return m_resultCount; }
    QPointF effectAnchor() const { return m_effectAnchor; }
    Coin3dController& controller() const { return *m_controller; }
    QWidget* coinArea() const { return m_area; }

    // Pointer routines of the coin area, in its local logical pixels.
    void startGesture(int pointer, QPointF position);
    void updateGesture(int pointer, QPointF position, QSizeF area);
    void finishGesture(int pointer, QPointF position, QSizeF area);
    void cancelGesture(int pointer);
    // The stage's impact callback.
    void onCoinImpact(QPointF alignment);
    // Flip Again.
    void resetForNextFlip();
    // Starts a flip; does nothing while flipping or before the stage is ready.
    QCoro::Task<> flipCoin(GestureStrength strength, double pullBack = 0.0);

signals:
    // After each state change that rebuilds the page.
    void rebuilt();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> loadCoinImage(QString assetPath);
    void rebuild();
    void layoutChildren();
    void clearGesture();
    std::chrono::microseconds elapsed() const;

    AppServices m_services;
    std::unique_ptr<Coin3dController> m_controller;
    std::unique_ptr<RandomOutcomeEntropy> m_entropy;
    std::function<std::int64_t()> m_micros;

    // Gesture state.
    std::optional<int> m_pointer;
    std::optional<std::int64_t> m_gestureStart;
    std::optional<CoinLaunchGesture> m_gesture;

    QString m_resultLabel = kReadyLabel;
    bool m_flipping = false;
    bool m_closed = false;
    std::int64_t m_impactCount = 0;
    std::int64_t m_resultCount = 0;
    QPointF m_effectAnchor{0, 0};
    QImage m_faceImage;
    // When the current flip began, on the services' monotonic clock.
    std::optional<qint64> m_flipStart;

    QWidget* m_area;
    QWidget* m_stage;
    ImpactBurst* m_burst;
    TactileGestureCue* m_cue;
    QWidget* m_bar;
    QToolButton* m_back;
    JuiceTitle* m_title;
    QWidget* m_panel;
    JuicyResultText* m_resultText;
    QLabel* m_hint;
    JuiceButton* m_flipAgain;
    ShareFab* m_share;
    JuiceConfetti* m_confetti;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
