/*
 * Runs the coin flip screen: the 3D coin stage, impact and confetti effects, the top bar, the
 * bottom result panel and the share button. Gestures forwarded by CoinArea become flips, or tosses
 * once a result is in, on the controller. All visible state derives from a few members
 * (m_flipping, m_resultLabel, m_impactCount, m_resultCount, m_faceImage), and rebuild() pushes
 * them into every widget and relays out. flipCoin and loadCoinImage are coroutines that hold
 * lifetime tokens and check m_closed after each await, so a closed screen is left alone.
 * Analytics, audio and history calls are fired without waiting.
 */
#include "app/screens/coin/coin_flip_screen.h"

#include "app/screens/coin/coin_area.h"
#include "app/screens/coin/coin_bottom_panel.h"
#include "app/screens/coin/coin_room_ring.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/shell/app_assets.h"
#include "app/shell/app_fonts.h"
#include "app/widgets/coin3d/coin3d_stage.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/share_fab.h"
#include "app/widgets/stage_hint.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/core/debug_log.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

// This is the height reserved for the Flip Again row in the panel, not counting the button's
// shadow margins.
constexpr int kFlipAgainSlot = 52;
const QString kHeads = QStringLiteral("HEADS");
const QString kTails = QStringLiteral("TAILS");

}  // namespace

// Each setting may be left empty. The defaults are a new Coin3dController, RandomOutcomeEntropy,
// and a clock reading steady_clock in microseconds.
CoinFlipScreen::CoinFlipScreen(AppServices services, CoinFlipScreenSettings settings,
                               QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_controller(settings.controller ? std::move(settings.controller)
                                       : std::make_unique<Coin3dController>()),
      m_entropy(settings.entropy ? std::move(settings.entropy)
                                 : std::make_unique<RandomOutcomeEntropy>()),
      m_micros(settings.micros ? std::move(settings.micros) : [] {
          return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
      }) {
    setAccessibleName(QStringLiteral("Coin Flip"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x07, 0x08, 0x0D));
    setPalette(pal);

    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor heads = QColor::fromRgba(theme.accentHigh);
    const QColor tails = QColor::fromRgba(theme.muted);

    m_area = new CoinArea(this);
    // The impact callback and the controller listener both hold this token, so they do nothing
    // once the destructor ends the lifetime.
    const LifetimeGuard::Token alive = m_lifetime.token();
    auto onImpact = [this, alive](QPointF alignment) {
        if (alive)
            onCoinImpact(alignment);
    };
    if (settings.makeStage) {
        m_stage = settings.makeStage(*m_controller, m_area);
    } else {
        m_stage = new Coin3dStage(m_controller.get(), heads, tails, onImpact, reducedMotion(),
                                  m_services.scheduler, m_area);
    }
    // The stage lets mouse events through, so presses reach CoinArea, which sits under it as its
    // parent.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_burst = new ImpactBurst(m_area, 0, heads, m_effectAnchor, 760ms);
    TactileGestureCueOptions cue;
    cue.mode = TactileGestureCueMode::upwardFlick;
    cue.enabled = true;
    cue.idleDelay = 4000ms;
    cue.alignment = {0, 0.35};
    cue.color = heads;
    m_cue = new TactileGestureCue(m_area, cue, m_services.scheduler);

    m_bar = new QWidget(this);
    m_back = new QToolButton(m_bar);
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setIcon(glyphIcon(MaterialIcon::arrowBack, 24, Qt::white));
    m_back->setIconSize(QSize(24, 24));
    m_back->setFixedSize(48, 48);
    m_back->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    m_title = new JuiceTitle(QStringLiteral("Coin Flip"), heads, m_bar);

    m_panel = new CoinBottomPanel(this);
    m_resultText = new JuicyResultText(m_resultLabel, heads, 46, 2, m_panel);
    m_hint = new StageHint(m_panel);
    m_hint->setWordWrap(true);
    QFont hintFont = m_hint->font();
    hintFont.setPixelSize(16);
    hintFont.setWeight(QFont::DemiBold);
    m_hint->setFont(hintFont);
    m_flipAgain = new JuiceButton([this] { resetForNextFlip(); }, MaterialIcon::replay,
                                  QStringLiteral("Flip Again"), {heads, tails}, m_panel);
    m_flipAgain->setAccessibleName(QStringLiteral("Flip Again"));

    ShareRequest request;
    request.title = QStringLiteral("Coin Flip");
    m_share = new ShareFab(false, request, this, m_services.shares);
    m_confetti = new JuiceConfetti(this, 0, {heads, tails}, m_effectAnchor);

    // Both a theme change and any controller change lead to a full rebuild.
    connect(&m_services.cosmetics, &ChangeNotifier::changed, this, [this] { rebuild(); });
    m_controller->addListener([this, alive] {
        if (alive)
            rebuild();
    });
    rebuild();
    m_area->setFocus();
}

// The lifetime ends and m_closed is set first, so callbacks fired during teardown return early. A
// set m_flipStart means a flip never completed, and it is logged as abandoned.
CoinFlipScreen::~CoinFlipScreen() {
    m_lifetime.end();
    m_closed = true;
    if (m_flipStart) {
        fireAndForget(m_services.analytics.logDecisionAbandoned(QStringLiteral("coin"), 2,
                                                                QStringLiteral("flipping")),
                      "CoinFlipScreen");
    }
    // End the stage while the screen is whole: a flip in flight fails and its routine sees the
    // screen closed.
    if (auto* stage = qobject_cast<Coin3dStage*>(m_stage))
        stage->dispose();
    // The coin area calls back into the screen when it is hidden; it goes while the screen is
    // still whole, not among the children QWidget's destructor hides.
    delete m_area;
    m_area = nullptr;
    m_stage = nullptr;
}

bool CoinFlipScreen::hasResult() const {
    // A result needs no flip in progress and a label of exactly HEADS or TAILS. The ready label
    // and the empty label a flip leaves do not count.
    return !m_flipping && (m_resultLabel == kHeads || m_resultLabel == kTails);
}

bool CoinFlipScreen::isShareVisible() const {
    return m_share->isShown();
}

bool CoinFlipScreen::isFlipAgainVisible() const {
    return m_flipAgain->isVisible();
}

QString CoinFlipScreen::hint() const {
    // The room-failure message wins only when the screen is idle without a result. Otherwise the
    // order is flipping, then result, then the default instructions.
    if (!m_flipping && !hasResult() && m_controller->setupFailed())
        return kRoomFailedHint;
    if (m_flipping)
        return QStringLiteral("Fate is in the air...");
    if (hasResult())
        return QStringLiteral("Toss the coin around, or flip again.");
    return QStringLiteral(
        "Tap for a hop. Pull down and release, or swipe up - harder means higher.");
}

QString CoinFlipScreen::coinAreaLabel() const {
    if (!m_flipping && !hasResult() && m_controller->setupFailed())
        return kRoomFailedHint;
    if (m_flipping)
        return QStringLiteral("Coin flipping");
    if (hasResult()) {
        return QStringLiteral("Result ") + m_resultLabel +
               QStringLiteral(
                   ". Flick to toss the coin around, or use the Flip Again button below.");
    }
    return QStringLiteral("Tap or flick up to flip coin");
}

void CoinFlipScreen::rebuild() {
    // Once closed, the screen ignores late theme or controller notices.
    if (m_closed)
        return;
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor heads = QColor::fromRgba(theme.accentHigh);
    const QColor tails = QColor::fromRgba(theme.muted);
    const bool result = hasResult();

    if (auto* stage = qobject_cast<Coin3dStage*>(m_stage)) {
        stage->setColors(heads, tails);
        stage->setReducedMotion(reducedMotion());
    }
    // The burst follows the result's colour as soon as the result is shown, also mid-burst.
    m_burst->setColor(m_resultLabel == kTails ? tails : heads);
    m_burst->setAlignment(m_effectAnchor);
    // onCoinImpact raises the impact count by one per heavy impact; it is handed to the burst as
    // its trigger together with the current anchor.
    m_burst->setTrigger(m_impactCount);
    m_cue->setCueEnabled(!m_flipping);
    m_cue->setColor(heads);
    m_title->setAccentColor(heads);

    // No text while flipping; otherwise the label, which may be the ready label.
    m_resultText->setText(m_flipping ? std::optional<QString>() : std::optional(m_resultLabel));
    // The ready label goes the moment the coin leaves, not over the swap's fade under the hint.
    m_resultText->setVisible(!m_flipping);
    m_resultText->setGlowColor(m_resultLabel == kTails ? tails : heads);
    m_hint->setText(hint());
    // A control about to hide would pass its focus down the Tab chain (to Back): the coin room,
    // where Space and Enter flip, takes it instead.
    if ((!result && (m_flipAgain->hasFocus() || m_share->hasFocus())) ||
        (m_flipping && m_flipAgain->hasFocus()))
        m_area->setFocus(Qt::OtherFocusReason);
    m_flipAgain->setColors({heads, tails});
    m_flipAgain->setVisible(result);
    m_flipAgain->setEnabled(!m_flipping);
    // With a result the panel takes the input over its own region; otherwise it lets it through.
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents, !result);
    m_area->setAccessibleName(coinAreaLabel());

    ShareRequest request;
    request.title = QStringLiteral("Coin Flip");
    request.result = m_resultLabel;
    request.colors = {heads, tails};
    request.featureImage = m_faceImage;
    request.label = theme.name;
    m_share->setRequest(std::move(request));
    // Only a shown result is shareable: never the empty label a failed flip leaves.
    m_share->setShown(result);

    m_confetti->setColors(
        {heads, tails, QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)});
    m_confetti->setAlignment(m_effectAnchor);
    // m_resultCount rises once per completed flip and is handed to the confetti as its trigger.
    m_confetti->setTrigger(m_resultCount);
    layoutChildren();
    emit rebuilt();
}

void CoinFlipScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// The panel height is the sum of its rows. For example, textHeight 56 and hintHeight 22 give
// 16+56+8+22+12+52+20 = 186 px, anchored to the bottom edge.
void CoinFlipScreen::layoutChildren() {
    const int w = width();
    const int h = height();
    m_area->setGeometry(0, 0, w, h);
    m_stage->setGeometry(m_area->rect());
    static_cast<CoinArea*>(m_area)->placeRing();
    m_bar->setGeometry(0, 0, w, kCoinBarHeight);
    m_back->move(4, 4);
    const QSize titleSize = m_title->sizeHint();
    m_title->setGeometry((w - titleSize.width()) / 2, (kCoinBarHeight - titleSize.height()) / 2,
                         titleSize.width(), titleSize.height());

    const int inner = std::max(0, w - 32);
    const int textHeight = std::max(56, m_resultText->heightForWidth(inner));
    // heightForWidth gives -1 when the label has no height-for-width, and then 22 px is used.
    const int hintHeight = m_hint->heightForWidth(inner) > 0 ? m_hint->heightForWidth(inner) : 22;
    // The button is taller than its slot by a shadow margin on each side and starts one margin
    // above y, so its visible face fills the 52 px slot.
    const int buttonHeight = kFlipAgainSlot + 2 * JuiceButton::kShadowMargin;
    const int panelHeight = 16 + textHeight + 8 + hintHeight + 12 + kFlipAgainSlot + 20;
    m_panel->setGeometry(0, h - panelHeight, w, panelHeight);
    // The h > 0 guard avoids dividing by zero before the first resize. The shares tell the stage
    // what fractions of the height the bar and panel cover; for example, a 186 px panel on 800 px
    // gives 0.2325.
    if (auto* stage = qobject_cast<Coin3dStage*>(m_stage); stage && h > 0)
        stage->setCoveredShares(double(kCoinBarHeight) / h, double(panelHeight) / h);
    int y = 16;
    m_resultText->setGeometry(16, y, inner, textHeight);
    y += textHeight + 8;
    m_hint->setGeometry(16, y, inner, hintHeight);
    y += hintHeight + 12;
    const int buttonWidth = std::min(inner, m_flipAgain->sizeHint().width());
    m_flipAgain->setGeometry((w - buttonWidth) / 2, y - JuiceButton::kShadowMargin, buttonWidth,
                             buttonHeight);

    const QSize fab = m_share->sizeHint();
    m_share->setGeometry(w - 20 - fab.width(), h - 20 - fab.height(), fab.width(), fab.height());
    // The raise order leaves confetti on top, then the bar, then the share button.
    m_share->raise();
    m_bar->raise();
    m_confetti->raise();
    // The result's confetti falls around the result word, which stays readable under it.
    const QRect word(m_resultText->mapTo(this, QPoint(0, 0)), m_resultText->size());
    // The confetti's mask cuts out the result text's rectangle in screen coordinates, recomputed
    // on every layout.
    m_confetti->setMask(QRegion(rect()) - QRegion(word));
}

void CoinFlipScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Pushed over the hub, the focus would stay on the hub's card (hidden now, Space reopening
    // this page); the coin room takes it so that Space and Enter flip from the start.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_area->setFocus(Qt::OtherFocusReason);
}

void CoinFlipScreen::keyPressEvent(QKeyEvent* event) {
    // Escape closes the screen only when a Navigator is found; otherwise the key goes to QWidget.
    if (event->key() == Qt::Key_Escape) {
        if (Navigator* nav = Navigator::of(this)) {
            nav->close(this);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

std::chrono::microseconds CoinFlipScreen::elapsed() const {
    // Elapsed time is zero when no gesture has started.
    return std::chrono::microseconds(m_gestureStart ? m_micros() - *m_gestureStart : 0);
}

void CoinFlipScreen::clearGesture() {
    m_pointer.reset();
    m_gestureStart.reset();
    m_gesture.reset();
}

void CoinFlipScreen::startGesture(int pointer, QPointF position) {
    // Only one gesture runs at a time and none starts while flipping. A second pointer is ignored
    // until the first one finishes or is cancelled.
    if (m_pointer || m_flipping)
        return;
    m_pointer = pointer;
    m_gestureStart = m_micros();
    m_gesture.emplace(GesturePoint{position.x(), position.y()});
}

void CoinFlipScreen::updateGesture(int pointer, QPointF position, QSizeF area) {
    // Events from another pointer, or with no open gesture, are dropped.
    if (m_pointer != pointer || !m_gestureStart || !m_gesture)
        return;
    m_gesture->addSample({position.x(), position.y()}, elapsed());
    if (m_flipping || m_controller->canToss())
        return;  // the playground collects samples but does not bend or aim
    // When followPull gives a hold, the coin bends and aims with the pull during the drag.
    if (const auto hold = m_gesture->followPull({area.width(), area.height()})) {
        m_controller->holdBend(hold->bend);
        m_controller->holdAim(hold->aim);
    }
}

void CoinFlipScreen::finishGesture(int pointer, QPointF position, QSizeF area) {
    if (m_pointer != pointer || !m_gestureStart || !m_gesture)
        return;
    m_gesture->addSample({position.x(), position.y()}, elapsed());
    // The gesture is moved out and the state cleared before acting, so a new gesture can start as
    // soon as this one is handed over.
    const CoinLaunchGesture gesture = std::move(*m_gesture);
    clearGesture();

    const GestureSize size{area.width(), area.height()};
    // Once a result is in, the controller can toss, and a release tosses the coin around instead
    // of flipping.
    if (m_controller->canToss()) {
        m_controller->toss(gesture.toss(size));
        return;
    }
    // Aim is reset before launch. flipCoin then runs on its own while this handler returns.
    m_controller->holdAim(0);
    const CoinLaunch launch = gesture.launch(size);
    fireAndForget(flipCoin(launch.strength, launch.pull), "CoinFlipScreen");
}

void CoinFlipScreen::cancelGesture(int pointer) {
    // Only the owning pointer can cancel. Bend and aim are reset so that the coin is not left
    // held.
    if (m_pointer != pointer)
        return;
    clearGesture();
    m_controller->holdBend(0);
    m_controller->holdAim(0);
}

QCoro::Task<> CoinFlipScreen::flipCoin(GestureStrength strength, double pullBack) {
    // A second flip while flipping, or a flip before the controller is ready, does nothing.
    if (m_flipping || !m_controller->isReady())
        co_return;
    const LifetimeGuard::Token alive = m_lifetime.token();
    // The service pointers are taken before the first await; stopCoinFlip after the await uses
    // them without going through the screen's members.
    HistoryService* history = &m_services.history;
    AnalyticsService* analytics = &m_services.analytics;
    AudioService* audio = &m_services.audio;

    m_flipping = true;
    // Clearing the label makes hasResult false and hides Share for the whole flight.
    m_resultLabel.clear();
    rebuild();
    m_flipStart = m_services.clock.monotonicMs();
    fireAndForget(analytics->logDecisionStarted(QStringLiteral("coin"), 2), "CoinFlipScreen");
    haptics::mediumImpact();
    fireAndForget(audio->playCoinFlip(), "CoinFlipScreen");

    // The outcome is drawn from the entropy source before the animation starts, and the
    // controller's flip receives that ticket.
    const OutcomeTicket<bool> ticket = m_entropy->choose<bool>({true, false});
    try {
        auto flipping = m_controller->flip(strength, ticket, pullBack);
        const bool value = co_await flipping;
        // After the await the screen may have been closed, so nothing on it is touched unless it
        // is still alive and open.
        if (alive && !m_closed) {
            fireAndForget(audio->playCoinLand(), "CoinFlipScreen");
            const QString label = value ? kHeads : kTails;
            // Time from start to landing in ms, or 0 when no start was recorded.
            const qint64 timeMs = m_flipStart ? m_services.clock.monotonicMs() - *m_flipStart : 0;
            m_flipStart.reset();
            fireAndForget(analytics->logDecisionCompleted(QStringLiteral("coin"), 2, timeMs),
                          "CoinFlipScreen");
            fireAndForget(
                loadCoinImage(value ? QStringLiteral("heads.png") : QStringLiteral("tails.png")),
                "CoinFlipScreen");
            m_flipping = false;
            m_resultLabel = label;
            ++m_resultCount;
            // Focus is read before rebuild, because rebuild may move it.
            const bool roomFocused = m_area->hasFocus();
            rebuild();
            // Flip Again is the result's main action: the next Space or Enter presses it.
            if (roomFocused && m_flipAgain->isVisible())
                m_flipAgain->setFocus(Qt::OtherFocusReason);
            fireAndForget(history->addEntry(QStringLiteral("coin"), label), "CoinFlipScreen");
        }
    } catch (const std::exception&) {
        // A failed flip is only logged. The code below still stops the sound and clears
        // m_flipping, and the label stays empty, so no result or Share is shown.
        debugPrint("[Coin] flip failed: " + describe(std::current_exception()));
    }
    // The flip sound is stopped on every path. The reset below only runs when the flip ended
    // without a result.
    fireAndForget(audio->stopCoinFlip(), "CoinFlipScreen");
    if (alive && !m_closed && m_flipping) {
        m_flipping = false;
        rebuild();
    }
}

QCoro::Task<> CoinFlipScreen::loadCoinImage(QString assetName) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    const QString path = appAssetPath(assetName);
    // The image is decoded on the thread pool. An empty asset path yields a null image, which is
    // then ignored.
    QFuture<QImage> decoding = QtConcurrent::run([path] {
        QImage image;
        if (!path.isEmpty())
            image.load(path);
        return image;
    });
    QImage image = co_await decoding;
    if (!alive || m_closed || image.isNull())
        co_return;  // a failed load keeps the previous picture
    m_faceImage = std::move(image);
    rebuild();
}

// In toss mode an impact gives only a light haptic. During a flip it gives a heavy haptic, moves
// the effects' anchor and raises the impact count for the burst.
void CoinFlipScreen::onCoinImpact(QPointF alignment) {
    if (m_closed)
        return;
    if (m_controller->canToss()) {
        haptics::lightImpact();
        return;
    }
    haptics::heavyImpact();
    m_effectAnchor = alignment;
    ++m_impactCount;
    rebuild();
}

// The controller is reset and the ready label set, so hasResult turns false and Flip Again and
// Share hide on rebuild.
void CoinFlipScreen::resetForNextFlip() {
    m_controller->reset();
    m_resultLabel = kReadyLabel;
    rebuild();
}

}  // namespace vaylo
