#include "app/screens/wheel/wheel_screen.h"

#include "app/screens/wheel/option_workshop_model.h"

#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/config/site_links.h"
#include "app/data/adventure_catalog.h"
#include "app/screens/wheel/wheel_screen_views.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pulse_glow.h"
#include "app/widgets/share_request.h"
#include "app/widgets/swap_transition.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "app/widgets/transient_scroll_bar.h"
#include "app/widgets/wheel3d/wheel3d_face.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

namespace vaylo {
namespace {

constexpr int kNarrowPanelHeight = 270;
constexpr std::chrono::milliseconds kSwapDuration{420};
constexpr int kTopBarHeight = 56;

// One option of the list: its number, its text and a remove button.
class OptionRow : public QWidget {
public:
    OptionRow(int index, const QString& text, const QColor& primary, const QColor& accent,
              QWidget* parent)
        : QWidget(parent), m_index(index), m_primary(primary), m_accent(accent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(46, 4, 4, 4);
        auto* label = plainLabel(text, this);
        label->setFont(weightedFont(16, 500));
        label->setWordWrap(true);
        setTextColor(label, Qt::white);
        row->addWidget(label, 1);
        remove = wheelIconButton(this, MaterialIcon::close,
                                 QStringLiteral("Remove option %1").arg(index + 1),
                                 withOpacity(Qt::white, 0.54), 20);
        row->addWidget(remove);
        setMinimumHeight(52);
    }
    QToolButton* remove;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(Qt::white, 0.10), 1));
        p.setBrush(withOpacity(Qt::white, 0.05));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QRectF circle(10, height() / 2.0 - 12, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_primary, 0.20));
        p.drawEllipse(circle);
        p.setFont(weightedFont(12, 700));
        p.setPen(m_accent);
        p.drawText(circle, Qt::AlignCenter, QString::number(m_index + 1));
    }

private:
    int m_index;
    QColor m_primary;
    QColor m_accent;
};

// The panel's translucent black and its border line.
class PanelFrame : public QWidget {
public:
    explicit PanelFrame(QWidget* parent) : QWidget(parent) {}
    bool wide = false;
    QColor tertiary;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 66));
        if (wide)
            p.fillRect(QRect(0, 0, 1, height()), withOpacity(tertiary, 0.24));
        else
            p.fillRect(QRect(0, 0, width(), 1), withOpacity(Qt::white, 0.10));
    }
};

// The option list's darker well.
class ListWell : public QWidget {
public:
    explicit ListWell(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 31));
    }
};

}  // namespace

WheelScreenServices WheelScreenServices::app() {
    return {HistoryService::instance(), AnalyticsService::instance(), AudioService::instance(),
            ShareCardService::instance(), CosmeticService::instance()};
}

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

WheelScreen::WheelScreen(QStringList options, QString decisionType, WheelScreenServices services,
                         WheelScreenSettings settings, QWidget* parent)
    : QWidget(parent),
      m_decisionType(std::move(decisionType)),
      m_services(services),
      m_settings(std::move(settings)),
      m_clock(m_settings.clock ? *m_settings.clock : Clock::system()),
      m_scheduler(m_settings.scheduler ? *m_settings.scheduler : Scheduler::system()),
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
    ++m_faceGeneration;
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
// Face picture and materials

void WheelScreen::prepareFaceMaterials() {
    std::vector<scene3d::MaterialPtr> materials;
    materials.reserve(static_cast<std::size_t>(m_options.size()));
    for (int i = 0; i < m_options.size(); ++i) {
        const QColor c = QColor::fromRgba(theme().wheelColorValue(i));
        auto material = scene3d::Material::phong(
            scene3d::Color::fromHex(static_cast<std::uint32_t>(c.rgb() & 0xFFFFFF)));
        material->shininess = 24;
        material->flatShading = true;
        materials.push_back(std::move(material));
    }
    std::vector<scene3d::MaterialPtr> old = std::move(m_faceMaterials);
    m_faceMaterials = std::move(materials);
    ++m_materialRevision;
    if (!old.empty())
        retireAfterRendererFrames([old = std::move(old)]() mutable { old.clear(); });
}

void WheelScreen::invalidateFaceTexture() {
    std::shared_ptr<scene3d::Texture> old = std::move(m_faceTexture);
    m_faceTexture.reset();
    if (old)
        retireAfterRendererFrames([old = std::move(old)]() mutable { old.reset(); });
}

void WheelScreen::retireAfterRendererFrames(std::function<void()> action) {
    auto guarded = [action = std::move(action)] {
        try {
            action();
        } catch (...) {
            // Releasing is best effort.
        }
    };
    if (m_stage)
        m_stage->afterRendererFrames(std::move(guarded));
    else
        QTimer::singleShot(0, std::move(guarded));
}

void WheelScreen::settleTextureSize() {
    const QScreen* s = screen();
    const double ratio = s ? s->devicePixelRatio() : 1.0;
    const double shorter = s ? std::min(s->size().width(), s->size().height()) : 0.0;
    const int side = wheelFaceTextureSide(ratio, shorter);
    if (!m_faceSizeKnown || side != m_faceTextureSize) {
        m_faceSizeKnown = true;
        m_faceTextureSize = side;
        fireAndForget(rebuildFaceTexture(), "WheelFace");
    }
}

QCoro::Task<> WheelScreen::rebuildFaceTexture() {
    const int n = static_cast<int>(m_options.size());
    if (n < kMinOptions)
        co_return;
    const int generation = ++m_faceGeneration;
    QStringList labels;
    std::vector<QColor> colors;
    for (int j = 0; j < n; ++j) {
        labels << wheelFaceLabel(m_options[j], n);
        colors.push_back(QColor::fromRgba(theme().wheelColorValue(j)));
    }
    const int side = m_faceTextureSize;
    QPointer<WheelScreen> self(this);
    // Painted on a later turn of the event loop: a burst of edits paints only the last one.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || self->m_disposing || self->m_faceGeneration != generation)
        co_return;
    const QImage face = paintWheelFace(colors, labels, side);
    std::shared_ptr<scene3d::Texture> texture = scene3d::Texture::fromImage(face);
    if (!texture)
        co_return;
    texture->mipmaps = true;
    texture->minFilter = scene3d::Texture::Filter::Linear;
    texture->magFilter = scene3d::Texture::Filter::Linear;
    // The face is seen at an angle: keep the labels sharp across the tilted disc.
    texture->anisotropy = 4;
    for (const scene3d::MaterialPtr& material : m_faceMaterials) {
        material->color = scene3d::Color{1, 1, 1};
        material->map = texture;
    }
    std::shared_ptr<scene3d::Texture> previous = std::move(m_faceTexture);
    m_faceTexture = texture;
    if (previous)
        retireAfterRendererFrames([previous = std::move(previous)]() mutable { previous.reset(); });
    if (m_stage)
        m_stage->update();
    emit faceTextureApplied();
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

QString WheelScreen::shareTitle() const {
    if (m_settings.title)
        return *m_settings.title;
    return m_decisionType == QStringLiteral("adventure") ? QStringLiteral("Adventure Pick")
                                                         : QStringLiteral("Wheel Spin");
}

QString WheelScreen::shareDetail() const {
    if (m_settings.shareSubtitle)
        return *m_settings.shareSubtitle;
    return QString::number(m_options.size()) + (m_decisionType == QStringLiteral("adventure")
                                                    ? QStringLiteral(" adventures")
                                                    : QStringLiteral(" options"));
}

void WheelScreen::shareWinner() {
    if (!m_winner)
        return;
    const CosmeticTheme& t = theme();
    ShareOptions options;
    QPointer<WheelScreen> self(this);
    options.captureWidget = [self]() -> QCoro::Task<QImage> {
        if (!self)
            co_return QImage();
        auto capture = self->captureWheel();
        co_return co_await std::move(capture);
    };
    const QString title = shareTitle();
    options.fallbackText = title + QStringLiteral(": ") + *m_winner +
                           QStringLiteral("! \u2014 Vaylo\n") + site_links::kProductSite;
    WheelWinnerBanner* banner = currentBanner();
    QWidget* anchor = banner ? static_cast<QWidget*>(banner) : m_wheelArea;
    fireAndForget(
        m_services.shares.shareResult(shareContextFor(anchor),
                                      {QColor::fromRgba(t.accent), QColor::fromRgba(t.tertiary)},
                                      *m_winner, shareDetail(), t.name, title, std::move(options)),
        "WheelShare");
}

QCoro::Task<QImage> WheelScreen::captureWheel() {
    if (!m_stageBox || m_stageBox->size().isEmpty())
        co_return QImage();
    try {
        QImage image = m_stageBox->grab().toImage();
        if (image.isNull())
            co_return QImage();
        if (image.devicePixelRatio() != 1.0) {
            image =
                image.scaled(m_stageBox->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setDevicePixelRatio(1.0);
        }
        co_return image;
    } catch (...) {
        co_return QImage();
    }
}

// ---------------------------------------------------------------------------------------------
// View

void WheelScreen::buildUi() {
    const QColor colour = tertiary();
    m_back = wheelIconButton(this, MaterialIcon::arrowBack, QStringLiteral("Back"));
    connect(m_back, &QToolButton::clicked, this, [this] { goBack(); });
    m_title = new JuiceTitle(kScreenTitle, colour, this);

    m_content = new QWidget(this);
    m_wheelArea = new QWidget(m_content);
    m_glow = new PulseGlow(nullptr, colour, true, 0.97, 1.05, std::chrono::milliseconds(1150),
                           m_wheelArea);
    DecorativeOverlay::markDecorative(m_glow);
    m_stageBox = new QWidget(m_wheelArea);
    m_backdrop = new WheelWorkshopBackdrop(m_stageBox);
    TactileGestureCueOptions cue;
    cue.mode = TactileGestureCueMode::circularSpin;
    cue.idleDelay = std::chrono::seconds(2);
    cue.loopPeriod = std::chrono::seconds(3);
    cue.alignment = QPointF(0, -0.12);
    cue.color = QColor(0xFF00E5FF);  // a fixed bright cyan, whatever the theme
    m_cue = new TactileGestureCue(m_stageBox, cue, m_gestureCue, &m_scheduler);
    m_needsOptions = plainLabel(kNeedsOptionsText, m_wheelArea);
    m_needsOptions->setAlignment(Qt::AlignCenter);
    m_needsOptions->setFont(weightedFont(16, 800));
    setTextColor(m_needsOptions, withOpacity(Qt::white, 0.54));
    m_burst = new ImpactBurst(m_wheelArea, m_burstTrigger, colour);
    m_readout = new WheelPointerReadout(m_wheelArea);

    m_panel = new PanelFrame(m_content);
    m_panelTop = new SwapTransition(kSwapDuration, 0.88, m_panel);
    m_areaBottom = new SwapTransition(kSwapDuration, 0.82, m_wheelArea);
    for (SwapTransition* swap : {m_panelTop, m_areaBottom})
        connect(swap, &SwapTransition::layoutChanged, this, [this] { layoutContent(); });
    m_counter = plainLabel(QString(), m_panel);
    m_counter->setFont(weightedFont(16, 600));
    setTextColor(m_counter, withOpacity(Qt::white, 0.70));
    struct Tool {
        char32_t icon;
        QString tooltip;
        QColor color;
        std::function<void()> action;
    };
    const std::vector<Tool> tools = {
        {MaterialIcon::shuffle, QStringLiteral("Shuffle"), Qt::white, [this] { shuffleOptions(); }},
        {MaterialIcon::sort, QStringLiteral("Sort A-Z"), Qt::white, [this] { sortOptions(); }},
        {MaterialIcon::contentPaste, QStringLiteral("Paste from Clipboard"), Qt::white,
         [this] { fireAndForget(pasteFromClipboard(), "WheelPaste"); }},
        {MaterialIcon::addCircle, QStringLiteral("Add Option"), Qt::white,
         [this] { fireAndForget(openOptionWorkshop(), "WheelWorkshop"); }},
        {MaterialIcon::deleteSweep, QStringLiteral("Clear All"), QColor(0xEF, 0x53, 0x50),
         [this] { clearAll(); }},
    };
    for (const Tool& tool : tools) {
        QToolButton* b = wheelIconButton(m_panel, tool.icon, tool.tooltip, tool.color);
        connect(b, &QToolButton::clicked, this, tool.action);
        m_tools.push_back(b);
    }
    m_switch = new QCheckBox(kRemoveWinnerText, m_panel);
    m_switch->setFont(weightedFont(14, 600));
    setTextColor(m_switch, withOpacity(Qt::white, 0.70));
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        setRemoveWinnerAfterSpin(on);
        if (m_switch->isChecked() != m_removeWinnerAfterSpin)
            m_switch->setChecked(m_removeWinnerAfterSpin);
    });
    m_list = new QScrollArea(m_panel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listBody = new ListWell(m_list);
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(16, 4, 16, 4);
    m_listLayout->setSpacing(8);
    m_list->setWidget(m_listBody);
    m_list->viewport()->setAutoFillBackground(false);
    // The list's thumb shows only while it scrolls.
    new TransientScrollBar(m_list, m_scheduler);
    m_listBody->setAutoFillBackground(false);

    m_vortex = new MatrixVortex(this);
    m_vortex->setSeed(7);
    m_vortex->setColor(colour);
    // The vortex follows every notification of the wheel, between the screen's own rebuilds.
    m_controller->addListener([this] { syncVortex(); });
    m_confetti = new JuiceConfetti(this, m_confettiTrigger, {}, QPointF(0, -0.35));
    rebuildOptionRows();
}

void WheelScreen::rebuildOptionRows() {
    for (QToolButton* b : m_removeButtons)
        b->parentWidget()->deleteLater();
    m_removeButtons.clear();
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    const AppTheme scheme = AppTheme::fromCosmetic(theme());
    for (int i = 0; i < m_options.size(); ++i) {
        auto* row = new OptionRow(i, m_options[i], scheme.primary, QColor::fromRgba(theme().accent),
                                  m_listBody);
        connect(row->remove, &QToolButton::clicked, this, [this, i] { removeOption(i); });
        m_listLayout->addWidget(row);
        m_removeButtons.push_back(row->remove);
    }
    m_listLayout->addStretch(1);
}

Wheel3dStageParams WheelScreen::stageParams() {
    Wheel3dStageParams params;
    for (int i = 0; i < m_options.size(); ++i)
        params.slices.push_back({"option-" + std::to_string(i), m_options[i].toStdString(),
                                 theme().wheelColorValue(i)});
    if (!m_winner)
        params.outcome = m_nextOutcome;
    const std::vector<scene3d::MaterialPtr> materials = m_faceMaterials;
    params.sliceMaterialBuilder = [materials](const Wheel3dSliceMaterialContext& context) {
        const auto i = static_cast<std::size_t>(context.index);
        return i < materials.size() ? materials[i] : nullptr;
    };
    params.materialRevision = m_materialRevision;
    QPointer<WheelScreen> self(this);
    params.onDetent = [self](const Wheel3dDetentEvent& e) {
        if (self)
            self->onWheelDetent(e);
    };
    params.onSettled = [self](const Wheel3dSettleEvent& e) {
        if (self)
            self->onWheelSettled(e);
    };
    params.onMotionChanged = [self](Wheel3dMotionPhase phase) {
        if (self)
            self->onWheelMotionChanged(phase);
    };
    params.onReadyChanged = [self](bool ready) {
        if (self)
            self->onWheelReadyChanged(ready);
    };
    params.semanticLabel = QStringLiteral("Decision wheel");
    params.backgroundColor = Qt::transparent;
    return params;
}

void WheelScreen::refreshStage() {
    const bool showStage = m_options.size() >= kMinOptions && !m_workshopOpen && !m_disposing;
    if (!showStage) {
        if (m_stage)
            delete m_stage.data();
        return;
    }
    if (!m_stage) {
        Wheel3dStageParams params = stageParams();
        Wheel3dStageView* stage =
            m_settings.makeStage
                ? m_settings.makeStage(*m_controller, std::move(params), m_stageBox)
                : new Wheel3dStage(*m_controller, std::move(params), m_stageBox);
        m_stage = stage;
        stage->setGeometry(m_stageBox->rect());
        stage->show();
    } else {
        m_stage->setParams(stageParams());
    }
    const QColor page = QColor::fromRgba(theme().background);
    m_stage->setBackdrop(lerpColor(page, withOpacity(QColor::fromRgba(theme().accent), 1), 0.08),
                         lerpColor(page, QColor::fromRgba(theme().secondary), 0.05));
}

WheelWinnerBanner* WheelScreen::currentBanner() const {
    return qobject_cast<WheelWinnerBanner*>((m_wide ? m_panelTop : m_areaBottom)->current());
}

void WheelScreen::refreshWinnerSwaps(const QColor& colour, bool busy) {
    // Made inside their box, so that the banner's live-region announcement reaches assistive
    // technology from where it will show.
    auto makeBanner = [this, colour](QWidget* box) -> QWidget* {
        WheelWinnerBanner::Actions actions;
        QPointer<WheelScreen> self(this);
        actions.share = [self] {
            if (self)
                self->shareWinner();
        };
        if (m_settings.onAcceptWinner) {
            actions.main = [self] {
                if (self)
                    self->acceptWinner();
            };
            actions.spinAgain = [self] {
                if (self)
                    self->spinAgain();
            };
        } else {
            actions.main = [self] {
                if (self)
                    self->spinAgain();
            };
        }
        return new WheelWinnerBanner(*m_winner, colour,
                                     static_cast<bool>(m_settings.onAcceptWinner),
                                     std::move(actions), box);
    };
    // Winner keys carry a prefix so that no option text can pass for the empty keys.
    const QString winnerKey = m_winner ? QStringLiteral("winner:") + *m_winner : QString();
    // A change of layout fills the other box at once; only changes within one layout animate.
    const bool animate = m_swapsFilledWide == m_wide;
    m_swapsFilledWide = m_wide;
    SwapTransition* active = m_wide ? m_panelTop : m_areaBottom;
    SwapTransition* inactive = m_wide ? m_areaBottom : m_panelTop;
    inactive->setChild(nullptr, QString(), false);
    inactive->hide();
    if (m_wide) {
        const QString key = m_winner ? winnerKey : QStringLiteral("wheel-ready-card");
        if (key != active->currentKey())
            active->setChild(m_winner ? makeBanner(active) : new WheelReadyCard(active), key,
                             animate);
    } else {
        const QString key = m_winner ? winnerKey : QStringLiteral("no-wheel-winner");
        if (key != active->currentKey())
            active->setChild(m_winner ? makeBanner(active) : nullptr, key, animate);
    }
    active->show();
    if (auto* card = qobject_cast<WheelReadyCard*>(active->current()))
        card->setValues(colour, busy);
    if (WheelWinnerBanner* banner = currentBanner())
        banner->setActionsEnabled(!busy);
}

void WheelScreen::refresh() {
    if (m_disposing)
        return;
    const QColor colour = tertiary();
    const int n = static_cast<int>(m_options.size());
    const bool busy = isBusy();
    const bool hasWheel = n >= kMinOptions;

    refreshStage();
    m_cue->setVisible(hasWheel);
    m_cue->setCueEnabled(hasWheel && !m_winner && !busy);
    m_cue->raise();
    m_backdrop->setVisible(hasWheel && m_workshopOpen);
    static_cast<WheelWorkshopBackdrop*>(m_backdrop)->setColor(colour);
    m_needsOptions->setVisible(!hasWheel);
    m_glow->setVisible(m_winner.has_value());
    m_glow->setActive(m_winner.has_value());
    m_burst->setTrigger(m_burstTrigger);
    m_confetti->setTrigger(m_confettiTrigger);
    std::vector<QColor> confettiColours;
    for (std::size_t i = 0; i < std::min<std::size_t>(6, theme().wheelColors.size()); ++i)
        confettiColours.push_back(QColor::fromRgba(theme().wheelColors[i]));
    m_confetti->setColors(confettiColours);

    const bool showReadout = !m_winner && hasWheel;
    m_readout->setVisible(showReadout);
    if (showReadout) {
        const int v = std::clamp(m_pointerIndex, 0, n - 1);
        static_cast<WheelPointerReadout*>(m_readout)->setValues(v + 1, m_options[v], colour);
    }

    refreshWinnerSwaps(colour, busy);

    m_counter->setText(QStringLiteral("Options (%1/%2)").arg(n).arg(kMaxOptions));
    const bool enabledTools[] = {n >= 2, n >= 2, n < kMaxOptions,
                                 n < kMaxOptions && static_cast<bool>(m_settings.optionWorkshop),
                                 n >= 1};
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        m_tools[i]->setEnabled(!busy && enabledTools[i]);
    m_tools[3]->setVisible(static_cast<bool>(m_settings.optionWorkshop));
    {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_removeWinnerAfterSpin);
    }
    m_switch->setEnabled(!busy);
    for (QToolButton* b : m_removeButtons)
        b->setEnabled(!busy);
    syncVortex();
    static_cast<PanelFrame*>(m_panel)->wide = m_wide;
    static_cast<PanelFrame*>(m_panel)->tertiary = colour;
    layoutContent();
    update();
}

void WheelScreen::layoutContent() {
    const int W = width();
    const int H = std::max(0, height() - kTopBarHeight);
    m_back->move(8, (kTopBarHeight - m_back->height()) / 2);
    const QSize titleSize = m_title->sizeHint();
    m_title->setGeometry((W - titleSize.width()) / 2, (kTopBarHeight - titleSize.height()) / 2,
                         titleSize.width(), titleSize.height());
    m_content->setGeometry(0, kTopBarHeight, W, H);
    m_vortex->setGeometry(m_content->geometry());
    m_vortex->raise();
    m_confetti->raise();
    const bool wide = isWideLayout(W, H);
    if (wide != m_wide) {
        m_wide = wide;
        refresh();  // the banner moves between the panel and the wheel area
        return;
    }
    QRect area, panel;
    if (m_wide) {
        const int panelWidth = std::clamp(static_cast<int>(0.4 * W), 320, 470);
        area = QRect(0, 0, W - panelWidth, H);
        panel = QRect(W - panelWidth, 0, panelWidth, H);
    } else {
        area = QRect(0, 0, W, std::max(0, H - kNarrowPanelHeight));
        panel = QRect(0, area.height(), W, std::min(H, kNarrowPanelHeight));
    }
    m_wheelArea->setGeometry(area);
    m_panel->setGeometry(panel);

    // Wheel area.
    const QRect inner = QRect(QPoint(0, 0), area.size()).adjusted(18, 8, -18, -12);
    m_stageBox->setGeometry(inner);
    if (m_stage)
        m_stage->setGeometry(m_stageBox->rect());
    m_backdrop->setGeometry(m_stageBox->rect());
    m_needsOptions->setGeometry(inner);
    const QSize glowSize(static_cast<int>(area.width() * 0.7),
                         static_cast<int>(area.height() * 0.7));
    m_glow->setGeometry(QRect(
        QPoint((area.width() - glowSize.width()) / 2, (area.height() - glowSize.height()) / 2),
        glowSize));
    m_glow->lower();
    const int readoutWidth = std::min(430, area.width() - 40);
    m_readout->setGeometry((area.width() - readoutWidth) / 2, area.height() - 14 - 60, readoutWidth,
                           60);
    m_readout->raise();
    if (!m_wide) {
        const int w = std::max(0, area.width() - 32);
        const int h = m_areaBottom->contentHeightForWidth(w);
        m_areaBottom->placeContent(QRect(16, area.height() - 8 - h, w, h));
        m_areaBottom->raise();
    }
    m_burst->raise();

    // Panel.
    int y = 0;
    const int pw = panel.width();
    if (m_wide) {
        const int h = m_panelTop->contentHeightForWidth(pw - 24);
        m_panelTop->placeContent(QRect(12, 12, pw - 24, h));
        y = 12 + h + 4;
    }
    const bool stacked = pw < 600;
    const int side = stacked ? 16 : 24;
    const int toolWidth = m_tools.front()->width();
    int visibleTools = 0;
    for (QToolButton* b : m_tools)
        visibleTools += b->isVisibleTo(m_panel) || !b->isHidden() ? 1 : 0;
    if (stacked) {
        y += 6;
        m_counter->setGeometry(side, y, pw - 2 * side, 24);
        y += 26;
        const double step =
            visibleTools > 1 ? double(pw - 2 * side - toolWidth) / (visibleTools - 1) : 0;
        int k = 0;
        for (QToolButton* b : m_tools) {
            if (b->isHidden())
                continue;
            b->move(side + static_cast<int>(k * step), y);
            ++k;
        }
        y += toolWidth + 2;
    } else {
        y += 12;
        m_counter->setGeometry(side, y, pw / 2, toolWidth);
        int x = pw - side;
        for (auto it = m_tools.rbegin(); it != m_tools.rend(); ++it) {
            if ((*it)->isHidden())
                continue;
            x -= toolWidth;
            (*it)->move(x, y);
        }
        y += toolWidth + 12;
    }
    m_switch->setGeometry(20, y, pw - 40, 32);
    y += 36;
    m_list->setGeometry(0, y, pw, std::max(0, panel.height() - y));
}

void WheelScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void WheelScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    settleTextureSize();
}

void WheelScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CosmeticTheme& t = theme();
    QLinearGradient g(0, 0, 0, height());
    const QColor page = QColor::fromRgba(t.background);
    g.setColorAt(0, page);
    g.setColorAt(0.5, lerpColor(page, withOpacity(QColor::fromRgba(t.accent), 1), 0.14));
    g.setColorAt(1, lerpColor(page, QColor::fromRgba(t.secondary), 0.08));
    p.fillRect(rect(), g);
}

void WheelScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        goBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WheelScreen::syncVortex() {
    if (m_disposing || !m_vortex)
        return;
    const double velocity = m_controller->snapshot().velocity;
    m_vortex->setIntensity(m_matrixActive ? std::clamp(std::abs(velocity) / 14, 0.0, 1.0) : 0.0);
    m_vortex->setDirection(velocity >= 0 ? 1 : -1);
    m_vortex->setColor(tertiary());
}

void WheelScreen::goBack() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

}  // namespace vaylo
