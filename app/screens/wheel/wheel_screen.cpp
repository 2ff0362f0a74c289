#include "app/screens/wheel/wheel_screen.h"

#include "app/screens/wheel/option_workshop_model.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "app/data/adventure_catalog.h"
#include "app/screens/wheel/wheel_screen_views.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

// The screen's flow: creation and disposal, option edits, the stage's reports and the winner
// actions. The view is built in wheel_screen_layout.cpp, the face in wheel_screen_face.cpp.

namespace vaylo {

bool WheelScreen::shouldTriggerMatrix(double angularVelocity) {
    return std::abs(angularVelocity) >= kMatrixTriggerSpeed;
}

bool WheelScreen::shouldEmitDetentHaptic(qint64 nowUs, std::optional<qint64> lastUs,
                                         double energy) {
    return energy >= 0.04 && (!lastUs || nowUs - *lastUs > 59'999);
}

bool WheelScreen::isWideLayout(double width, double height) {
    return width >= 720 && width > 1.12 * height;
}

WheelScreen::WheelScreen(AppServices services, QStringList options, QString decisionType,
                         WheelScreenSettings settings, QWidget* parent)
    : QWidget(parent),
      m_decisionType(std::move(decisionType)),
      m_services(services),
      m_settings(std::move(settings)),
      m_clock(m_services.clock),
      m_scheduler(m_services.scheduler),
      m_random(m_settings.seed ? *m_settings.seed : QRandomGenerator::system()->generate64()) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    if (!options.isEmpty()) {
        m_options = std::move(options);
    } else {
        // A generator of its own, so the screen's draws stay independent of the start options.
        SeededRandom startRandom(QRandomGenerator::system()->generate64());
        for (const std::string& name : randomActivityOptions(startRandom))
            m_options << QString::fromStdString(name);
    }
    m_controller = std::make_unique<Wheel3dController>(
        std::max(static_cast<int>(m_options.size()), kMinOptions));
    m_pointerIndex = m_controller->selectedIndex();
    m_gestureCue = new TactileGestureCueController(this);
    m_nextOutcome = randomOutcome();
    prepareFaceMaterials();
    buildUi();
    refresh();
}

WheelScreen::~WheelScreen() {
    m_disposing = true;
    if (m_spinStartedAt) {
        fireAndForget(m_services.analytics.logDecisionAbandoned(
                          m_decisionType, m_options.size(),
                          isBusy() ? QStringLiteral("spinning") : QStringLiteral("wheel_screen")),
                      "WheelAbandoned");
    }
    fireAndForget(m_services.audio.stopWheelSpin(), "WheelStopSpin");
    // The stage detaches from the controller: it goes first.
    delete m_stage.data();
    m_controller->dispose();
    m_faceRuns.invalidate();
    m_faceTexture.reset();
    m_faceMaterials.clear();
}

const CosmeticTheme& WheelScreen::theme() const {
    return m_services.cosmetics.activeTheme();
}

QColor WheelScreen::tertiary() const {
    return QColor::fromRgba(theme().tertiary);
}

qint64 WheelScreen::nowUs() const {
    return m_clock.nowUtc().toMSecsSinceEpoch() * 1000;
}

bool WheelScreen::isBusy() const {
    return m_controller->isMoving() || m_controller->isDragging();
}

Wheel3dOutcome WheelScreen::randomOutcome() {
    const int n = static_cast<int>(m_options.size());
    const int index = m_random.nextInt(std::max(n, 1));
    Wheel3dOutcome outcome;
    outcome.sliceIndex = index;
    if (n > 0)
        outcome.label = m_options[index].toStdString();
    outcome.requestId = "wheel-" + std::to_string(nowUs());
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// Options

void WheelScreen::syncWheelOptions() {
    m_winner.reset();
    m_winnerIndex.reset();
    invalidateFaceTexture();
    prepareFaceMaterials();
    const int n = static_cast<int>(m_options.size());
    if (n >= kMinOptions && m_controller->sliceCount() != n)
        m_controller->configureSliceCount(n);
    m_pointerIndex = n > 0 ? std::clamp(m_controller->selectedIndex(), 0, n - 1) : 0;
    m_nextOutcome = randomOutcome();
    fireAndForget(rebuildFaceTexture(), "WheelFace");
}

bool WheelScreen::editOptions(const std::function<void(QStringList&)>& edit) {
    if (isBusy() || m_controller->isDisposed())
        return false;
    edit(m_options);
    if (m_options.size() > kMaxOptions)
        m_options = m_options.mid(0, kMaxOptions);
    syncWheelOptions();
    rebuildOptionRows();
    refresh();
    return true;
}

void WheelScreen::removeOption(int index) {
    if (index < 0 || index >= m_options.size())
        return;
    editOptions([index](QStringList& options) { options.removeAt(index); });
}

void WheelScreen::shuffleOptions() {
    editOptions([this](QStringList& options) { vaylo::shuffleOptions(options, m_random); });
}

void WheelScreen::sortOptions() {
    editOptions([](QStringList& options) { vaylo::sortOptions(options); });
}

void WheelScreen::clearAll() {
    editOptions([](QStringList& options) { options.clear(); });
}

QCoro::Task<> WheelScreen::pasteFromClipboard() {
    if (isBusy())
        co_return;
    const QString text = QGuiApplication::clipboard()->text();
    // Lines trimmed and cut to the manual-entry length, controls dropped, and the scan stops once
    // the wheel is full, so a huge or binary clipboard costs no more than its first lines.
    if (text.trimmed().isEmpty()) {
        if (SnackBarHost* bar = SnackBarHost::of(this))
            bar->showMessage(kNothingToPaste);
        co_return;
    }
    int added = 0;
    if (!editOptions(
            [&](QStringList& options) { added = pasteOptions(options, text).value_or(0); }))
        co_return;
    if (SnackBarHost* bar = SnackBarHost::of(this))
        bar->showMessage(pasteMessage(added));
}

void WheelScreen::setWorkshopOpen(bool open) {
    if (m_workshopOpen == open)
        return;
    m_workshopOpen = open;
    refresh();
}

QCoro::Task<> WheelScreen::openOptionWorkshop() {
    if (isBusy() || !m_settings.optionWorkshop)
        co_return;
    QPointer<WheelScreen> self(this);
    auto workshop = m_settings.optionWorkshop(*this);
    co_await std::move(workshop);
    (void)self;
}

void WheelScreen::setRemoveWinnerAfterSpin(bool on) {
    if (isBusy() || on == m_removeWinnerAfterSpin)
        return;
    m_removeWinnerAfterSpin = on;
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Stage reactions

void WheelScreen::onWheelMotionChanged(Wheel3dMotionPhase phase) {
    const Wheel3dSnapshot snapshot = m_controller->snapshot();
    if (phase == Wheel3dMotionPhase::coasting && !m_winner &&
        shouldTriggerMatrix(snapshot.velocity))
        m_matrixActive = true;
    else if (phase == Wheel3dMotionPhase::dragging || phase == Wheel3dMotionPhase::idle)
        m_matrixActive = false;
    if (phase == Wheel3dMotionPhase::dragging)
        m_gestureCue->noteInteraction();
    refresh();
    if (phase != Wheel3dMotionPhase::idle && !m_spinStartedAt && !m_winner) {
        m_spinStartedAt = nowUs();
        // Medium impact: desktops have no actuator (see haptic_feedback.h).
        const double energy = std::clamp(snapshot.energy, 0.0, 1.0);
        fireAndForget(m_services.audio.playWheelSpin(0.3 + 0.7 * energy), "WheelSpinSound");
        fireAndForget(m_services.analytics.logDecisionStarted(m_decisionType, m_options.size()),
                      "WheelStarted");
    }
}

void WheelScreen::onWheelDetent(const Wheel3dDetentEvent& event) {
    if (event.sliceIndex >= 0 && event.sliceIndex < m_options.size()) {
        m_pointerIndex = event.sliceIndex;
        if (m_readout)
            refresh();
    }
    const qint64 now = nowUs();
    if (shouldEmitDetentHaptic(now, m_lastDetentHapticAt, event.energy)) {
        m_lastDetentHapticAt = now;
        haptics::selectionClick();
    }
    if (event.energy >= 0.03 && (!m_lastTickAt || now - *m_lastTickAt >= 50'000)) {
        m_lastTickAt = now;
        fireAndForget(m_services.audio.playWheelTick(event.energy), "WheelTick");
    }
}

void WheelScreen::onWheelSettled(const Wheel3dSettleEvent& event) {
    m_matrixActive = false;
    fireAndForget(m_services.audio.stopWheelSpin(), "WheelStopSpin");
    if (!event.targeted || m_winner)
        return;
    const int i = event.outcome.sliceIndex;
    if (i < 0 || i >= m_options.size())
        return;
    m_pointerIndex = i;
    showWinner(i);
}

void WheelScreen::showWinner(int i) {
    const QString item = m_options[i];
    const std::optional<qint64> started = m_spinStartedAt;
    m_spinStartedAt.reset();
    const qint64 ms = started ? (nowUs() - *started) / 1000 : 0;
    fireAndForget(m_services.analytics.logDecisionCompleted(m_decisionType, m_options.size(), ms),
                  "WheelCompleted");
    // Heavy impact: desktops have no actuator (see haptic_feedback.h).
    fireAndForget(m_services.audio.playWheelWinner(), "WheelWinnerSound");
    fireAndForget(m_services.history.addEntry(m_decisionType == QStringLiteral("adventure")
                                                  ? QStringLiteral("adventure")
                                                  : QStringLiteral("wheel"),
                                              item, m_options),
                  "WheelHistory");
    m_winner = item;
    m_winnerIndex = i;
    ++m_burstTrigger;
    ++m_confettiTrigger;
    m_nextOutcome = randomOutcome();
    refresh();
    emit winnerShown(item);
}

void WheelScreen::onWheelReadyChanged(bool ready) {
    if (!ready)
        return;
    QPointer<WheelScreen> self(this);
    m_scheduler.scheduleAfter(
        kReadyHintDelayMs,
        [self] {
            if (!self || self->m_disposing || self->m_winner || self->isBusy())
                return;
            self->m_gestureCue->showNow();
        },
        this);
}

// ---------------------------------------------------------------------------------------------
// Winner actions

void WheelScreen::removeWinnerIfNeeded() {
    if (m_removeWinnerAfterSpin && m_winnerIndex && m_options.size() > 2 &&
        *m_winnerIndex < m_options.size()) {
        m_options.removeAt(*m_winnerIndex);
        syncWheelOptions();
        rebuildOptionRows();
    }
}

void WheelScreen::dismissWinner() {
    removeWinnerIfNeeded();
    m_winner.reset();
    m_winnerIndex.reset();
    m_nextOutcome = randomOutcome();
    refresh();
}

void WheelScreen::spinAgain() {
    // A moving rotor never sees a slice change: the banner's actions wait for the wheel to stop.
    if (!m_winner || isBusy())
        return;
    dismissWinner();
}

void WheelScreen::acceptWinner() {
    if (!m_winner || isBusy())
        return;
    const QString winner = *m_winner;
    dismissWinner();
    if (m_settings.onAcceptWinner)
        m_settings.onAcceptWinner(winner);
}

void WheelScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        goBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WheelScreen::goBack() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

}  // namespace vaylo
