#include "app/screens/wheel/wheel_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/screens/wheel/option_workshop_model.h"
#include "app/screens/wheel/wheel_screen_layout.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/main_action.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

// The screen's wiring: creation and disposal, the option edits, the stage's reports, the winner
// actions, and the view rebuilt from the parts' state after each change.

namespace vaylo {

bool WheelScreen::isWideLayout(double width, double height) {
    return WheelScreenLayout::isWide(width, height);
}

WheelScreen::WheelScreen(AppServices services, QStringList options, QString decisionType,
                         WheelScreenSettings settings, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_settings(std::move(settings)),
      m_options(std::move(options)),
      m_controller(std::make_unique<Wheel3dController>(
          std::max(m_options.count(), WheelOptions::kMinOptions))),
      m_flow(m_options, m_services.clock,
             m_settings.seed ? *m_settings.seed : QRandomGenerator::system()->generate64()),
      m_reports(std::move(decisionType), m_settings.title, m_settings.shareSubtitle,
                {.analytics = m_services.analytics,
                 .history = m_services.history,
                 .shares = m_services.shares},
                m_services.clock),
      m_feedback(m_services.audio, m_services.clock),
      m_face(
          m_services.cosmetics,
          [this](std::function<void()> release) {
              if (m_area)
                  m_area->afterRendererFrames(std::move(release));
              else
                  QTimer::singleShot(0, std::move(release));
          },
          [this] {
              if (Wheel3dStageView* stage = m_area ? m_area->stage() : nullptr)
                  stage->refreshPicture();
              emit faceTextureApplied();
          }),
      m_hint(this, m_services.scheduler) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    m_flow.start(m_controller->selectedIndex());
    m_face.prepareMaterials(m_options.count());
    buildUi();
    refresh();
}

WheelScreen::~WheelScreen() {
    m_lifetime.end();
    m_disposing = true;
    m_reports.closing(isBusy(), m_options.count());
    m_feedback.stopped();
    // The stage detaches from the controller: it goes first.
    m_area->removeStage();
    m_controller->dispose();
    m_face.dispose();
}

void WheelScreen::buildUi() {
    const QColor colour = tertiary();
    m_back = wheelIconButton(this, MaterialIcon::arrowBack, QStringLiteral("Back"));
    connect(m_back, &QToolButton::clicked, this, [this] { goBack(); });
    m_title = new JuiceTitle(kScreenTitle, colour, this);
    m_content = new QWidget(this);
    m_area = new WheelArea(*m_controller, m_settings.makeStage, m_content);
    m_hint.build(m_area->stageBox());

    WheelOptionsPanel::Actions actions;
    actions.shuffle = [this] { shuffleOptions(); };
    actions.sort = [this] { sortOptions(); };
    actions.paste = [this] { fireAndForget(pasteFromClipboard(), "WheelPaste"); };
    actions.add = [this] { fireAndForget(openOptionWorkshop(), "WheelWorkshop"); };
    actions.clear = [this] { clearAll(); };
    actions.remove = [this](int index) { removeOption(index); };
    actions.removeWinnerAfterSpin = [this](bool on) {
        setRemoveWinnerAfterSpin(on);
        return m_options.removeWinnerAfterSpin();
    };
    m_panel = new WheelOptionsPanel(std::move(actions), m_services.scheduler, this, m_content);
    m_winnerSlots.build(m_panel, m_area, this, [this] { layoutContent(); });
    m_effects.build(m_area, this, colour);
    // The vortex follows every notification of the wheel, between the screen's own rebuilds.
    m_controller->addListener([this] { syncVortex(); });
    rebuildOptionRows();
}

const CosmeticTheme& WheelScreen::theme() const {
    return m_services.cosmetics.activeTheme();
}

QColor WheelScreen::tertiary() const {
    return QColor::fromRgba(theme().tertiary);
}

bool WheelScreen::isBusy() const {
    return m_controller->isMoving() || m_controller->isDragging();
}

// ---------------------------------------------------------------------------------------------
// Options

void WheelScreen::syncWheelOptions() {
    m_face.invalidateTexture();
    m_face.prepareMaterials(m_options.count());
    const int n = m_options.count();
    if (n >= kMinOptions && m_controller->sliceCount() != n)
        m_controller->configureSliceCount(n);
    m_flow.optionsChanged(m_controller->selectedIndex());
    fireAndForget(rebuildFaceTexture(), "WheelFace");
}

void WheelScreen::rebuildOptionRows() {
    m_panel->setOptions(m_options.list(), AppTheme::fromCosmetic(theme()).primary,
                        QColor::fromRgba(theme().accent));
}

bool WheelScreen::editOptions(const std::function<void(QStringList&)>& edit) {
    if (isBusy() || m_controller->isDisposed())
        return false;
    m_options.edit(edit);
    syncWheelOptions();
    rebuildOptionRows();
    refresh();
    return true;
}

void WheelScreen::removeOption(int index) {
    if (!m_options.contains(index))
        return;
    editOptions([index](QStringList& options) { options.removeAt(index); });
}

void WheelScreen::shuffleOptions() {
    editOptions([this](QStringList& options) { vaylo::shuffleOptions(options, m_flow.random()); });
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
    auto workshop = m_settings.optionWorkshop(*this);
    co_await std::move(workshop);
}

void WheelScreen::setRemoveWinnerAfterSpin(bool on) {
    if (isBusy() || on == m_options.removeWinnerAfterSpin())
        return;
    m_options.setRemoveWinnerAfterSpin(on);
    refresh();
}

QCoro::Task<> WheelScreen::rebuildFaceTexture() {
    return m_face.repaint(m_options.list());
}

// ---------------------------------------------------------------------------------------------
// Stage reactions

void WheelScreen::onWheelMotionChanged(Wheel3dMotionPhase phase) {
    const Wheel3dSnapshot snapshot = m_controller->snapshot();
    const bool winnerShown = m_flow.winner().has_value();
    m_effects.motionChanged(phase, snapshot.velocity, winnerShown);
    if (phase == Wheel3dMotionPhase::dragging)
        m_hint.noteInteraction();
    refresh();
    // A decision starts as the wheel leaves rest and runs until its winner shows.
    if (phase != Wheel3dMotionPhase::idle && !m_reports.decisionRunning() && !winnerShown) {
        m_feedback.spinStarted(snapshot.energy);
        m_reports.started(m_options.count());
    }
}

void WheelScreen::onWheelDetent(const Wheel3dDetentEvent& event) {
    if (m_flow.pointTo(event.sliceIndex))
        refresh();
    m_feedback.detent(event.energy);
}

void WheelScreen::onWheelSettled(const Wheel3dSettleEvent& event) {
    m_effects.settled();
    m_feedback.stopped();
    // A free settle, or one while a winner shows, shows nothing.
    if (!event.targeted || m_flow.winner())
        return;
    const int i = event.outcome.sliceIndex;
    if (m_options.contains(i))
        showWinner(i);
}

void WheelScreen::showWinner(int i) {
    const QString item = m_options.at(i);
    m_reports.completed(item, m_options.list());
    m_feedback.winner();
    m_flow.showWinner(i);
    m_effects.celebrate();
    refresh();
    emit winnerShown(item);
}

void WheelScreen::onWheelReadyChanged(bool ready) {
    if (!ready)
        return;
    // A new view: the face shows at its size, and its labels are sized to read there.
    if (Wheel3dStageView* stage = m_area->stage();
        stage && m_face.setFaceDiameter(stage->faceDiameter()))
        fireAndForget(rebuildFaceTexture(), "WheelFace");
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_hint.wheelReady(
        [this, alive] { return alive && !m_disposing && !m_flow.winner() && !isBusy(); });
}

// ---------------------------------------------------------------------------------------------
// Winner actions

void WheelScreen::dismissWinner() {
    const std::optional<int> index = m_flow.winnerIndex();
    if (index && m_options.removeWinner(*index)) {
        syncWheelOptions();
        rebuildOptionRows();
    }
    m_flow.dismissWinner();
    refresh();
}

void WheelScreen::spinAgain() {
    // A moving rotor never sees a slice change: the banner's actions wait for the wheel to stop.
    if (!m_flow.winner() || isBusy())
        return;
    dismissWinner();
}

void WheelScreen::acceptWinner() {
    if (!m_flow.winner() || isBusy())
        return;
    const QString winner = *m_flow.winner();
    dismissWinner();
    if (m_settings.onAcceptWinner)
        m_settings.onAcceptWinner(winner);
}

void WheelScreen::shareWinner() {
    if (!m_flow.winner())
        return;
    const LifetimeGuard::Token alive = m_lifetime.token();
    auto capture = [this, alive]() -> QCoro::Task<QImage> {
        if (!alive)
            co_return QImage();
        auto picture = captureWheel();
        co_return co_await std::move(picture);
    };
    WheelWinnerBanner* banner = currentBanner();
    m_reports.share(*m_flow.winner(), m_options.count(), theme(),
                    banner ? static_cast<QWidget*>(banner) : m_area, std::move(capture));
}

QCoro::Task<QImage> WheelScreen::captureWheel() {
    co_return m_area->capture();
}

WheelWinnerBanner::Actions WheelScreen::winnerActions() {
    WheelWinnerBanner::Actions actions;
    const LifetimeGuard::Token alive = m_lifetime.token();
    actions.share = [this, alive] {
        if (alive)
            shareWinner();
    };
    if (m_settings.onAcceptWinner) {
        actions.main = [this, alive] {
            if (alive)
                acceptWinner();
        };
        actions.spinAgain = [this, alive] {
            if (alive)
                spinAgain();
        };
    } else {
        actions.main = [this, alive] {
            if (alive)
                spinAgain();
        };
    }
    return actions;
}

// ---------------------------------------------------------------------------------------------
// The view

Wheel3dStageParams WheelScreen::stageParams() {
    Wheel3dStageParams params;
    for (int i = 0; i < m_options.count(); ++i)
        params.slices.push_back({"option-" + std::to_string(i), m_options.at(i).toStdString(),
                                 theme().wheelColorValue(i)});
    if (!m_flow.winner())
        params.outcome = m_flow.nextOutcome();
    const std::vector<scene3d::MaterialPtr> materials = m_face.materials();
    params.sliceMaterialBuilder = [materials](const Wheel3dSliceMaterialContext& context) {
        const auto i = static_cast<std::size_t>(context.index);
        return i < materials.size() ? materials[i] : nullptr;
    };
    params.materialRevision = m_face.materialRevision();
    const LifetimeGuard::Token alive = m_lifetime.token();
    params.onDetent = [this, alive](const Wheel3dDetentEvent& e) {
        if (alive)
            onWheelDetent(e);
    };
    params.onSettled = [this, alive](const Wheel3dSettleEvent& e) {
        if (alive)
            onWheelSettled(e);
    };
    params.onMotionChanged = [this, alive](Wheel3dMotionPhase phase) {
        if (alive)
            onWheelMotionChanged(phase);
    };
    params.onReadyChanged = [this, alive](bool ready) {
        if (alive)
            onWheelReadyChanged(ready);
    };
    params.onPointerLowChanged = [this, alive](bool) {
        if (alive)
            syncReadout();
    };
    params.semanticLabel = QStringLiteral("Decision wheel");
    params.backgroundColor = Qt::transparent;
    return params;
}

void WheelScreen::refreshStage() {
    if (!m_options.hasWheel() || m_workshopOpen || m_disposing) {
        m_area->removeStage();
        return;
    }
    const QColor page = QColor::fromRgba(theme().background);
    m_area->showStage(stageParams(),
                      lerpColor(page, withOpacity(QColor::fromRgba(theme().accent), 1), 0.08),
                      lerpColor(page, QColor::fromRgba(theme().secondary), 0.05));
}

WheelWinnerBanner* WheelScreen::currentBanner() const {
    return m_winnerSlots.banner(m_wide);
}

void WheelScreen::refresh() {
    if (m_disposing)
        return;
    // Where the keyboard focus was: an action that disables, hides or replaces its own control
    // hands the focus to the next natural action rather than to Qt's next control in the chain,
    // which may be "Clear All".
    QWidget* const focusBefore = window()->focusWidget();
    WheelWinnerBanner* const bannerBefore = currentBanner();
    const bool focusInBanner =
        focusBefore && bannerBefore && bannerBefore->isAncestorOf(focusBefore);
    const bool focusOnPanel = focusBefore && m_panel->isAncestorOf(focusBefore);
    const QColor colour = tertiary();
    const int n = m_options.count();
    const bool busy = isBusy();
    const bool hasWheel = m_options.hasWheel();
    const std::optional<QString>& winner = m_flow.winner();

    refreshStage();
    m_hint.refresh(hasWheel, hasWheel && !winner && !busy);
    m_area->setLook(hasWheel, m_workshopOpen, colour);
    // The glow pulses behind the wheel; the wheel's view paints its backdrop over its whole box,
    // which holds the glow, so while a view is up nothing of the glow shows and it does not run.
    m_effects.refresh(winner.has_value() && !m_area->stage(), theme());
    // The banner's actions wait while the wheel is held or moving: the focus one of them holds
    // waits on the wheel, not on whatever control comes next (which may be Back, or a row the
    // list scrolls to), and comes back once the wheel rests.
    if (busy && focusInBanner && m_area->stage())
        m_area->stage()->setFocus(Qt::OtherFocusReason);
    m_winnerSlots.refresh({.winner = winner,
                           .colour = colour,
                           .busy = busy,
                           .wide = m_wide,
                           .accepts = static_cast<bool>(m_settings.onAcceptWinner)},
                          winnerActions());
    m_panel->refresh({.count = n,
                      .busy = busy,
                      .removeWinnerAfterSpin = m_options.removeWinnerAfterSpin(),
                      .workshop = static_cast<bool>(m_settings.optionWorkshop),
                      .wide = m_wide,
                      .tertiary = colour});
    syncVortex();
    layoutContent();
    applyTabOrder();
    // A dismissed banner fades out before it goes: its buttons lose the focus now.
    const bool focusLost =
        (focusInBanner && currentBanner() != bannerBefore) ||
        (focusOnPanel && (!focusBefore->isEnabled() || !focusBefore->isVisibleTo(this)));
    const bool rowFocusLost = m_panel->takeLostFocus();
    // The wheel does nothing by key while a winner shows: the focus it held goes to the
    // banner's main action.
    const bool wheelFocusIdle =
        winner && !busy && m_area->stage() && window()->focusWidget() == m_area->stage();
    if (rowFocusLost || focusLost || wheelFocusIdle)
        nextActionFocus()->setFocus(Qt::OtherFocusReason);
    // The focus the page takes (a click on no control of its own) goes to its main action.
    QWidget* const main = nextActionFocus();
    setPageMainAction(this, main != this ? main : nullptr);
    update();
}

void WheelScreen::syncReadout() {
    const QColor colour = tertiary();
    // The turn that presented the last slice may have laid the pointer at the bottom of the
    // wheel: where the readout stands over it, the readout waits until the pointer is up again
    // (the wheel swings home for the next spin).
    Wheel3dStageView* stage = m_area->stage();
    const bool covers = stage && stage->pointerLow() && m_area->readoutOverStage();
    if (!m_flow.winner() && m_options.hasWheel() && !covers) {
        const int v = std::clamp(m_flow.pointerIndex(), 0, m_options.count() - 1);
        m_area->showReadout(v + 1, m_options.at(v), colour);
    } else {
        m_area->showReadout(std::nullopt, QString(), colour);
    }
}

void WheelScreen::syncVortex() {
    if (m_disposing || !m_effects.vortex())
        return;
    m_effects.syncVortex(m_controller->snapshot().velocity, tertiary());
}

void WheelScreen::layoutContent() {
    const int W = width();
    const int H = std::max(0, height() - WheelScreenLayout::kTopBarHeight);
    const int bar = WheelScreenLayout::kTopBarHeight;
    m_back->move(8, (bar - m_back->height()) / 2);
    const QSize titleSize = m_title->sizeHint();
    m_title->setGeometry((W - titleSize.width()) / 2, (bar - titleSize.height()) / 2,
                         titleSize.width(), titleSize.height());
    m_content->setGeometry(0, bar, W, H);
    m_effects.placeOverlays(m_content->geometry());
    if (WheelScreenLayout::isWide(W, H) != m_wide) {
        m_wide = !m_wide;
        refresh();  // the banner moves between the panel and the wheel area
        return;
    }
    std::optional<int> bannerHeight;
    if (WheelWinnerBanner* banner = !m_wide && m_flow.winner() ? currentBanner() : nullptr)
        bannerHeight = banner->heightForWidth(std::max(0, W - 32));
    const WheelScreenLayout layout = WheelScreenLayout::forContent(QSize(W, H), bannerHeight);
    m_area->setGeometry(layout.area);
    m_panel->setGeometry(layout.panel);
    // Narrow and short, the winner's banner takes all of the panel's room.
    m_panel->setVisible(!layout.panel.isEmpty());
    m_effects.placeGlow(layout.glow);
    m_area->place(layout);
    syncReadout();
    if (!m_wide)
        m_winnerSlots.placeUnderWheel(layout.area.size());
    m_effects.raiseBurst();
    m_panel->placeContent(m_wide ? m_winnerSlots.placeInPanel(layout.panel.width()) : 0);
}

void WheelScreen::applyTabOrder() {
    // Reading order: back, the wheel, the winner's actions, the toolbar, the switch, the list.
    std::vector<QWidget*> chain{m_back};
    if (Wheel3dStageView* stage = m_area->stage())
        chain.push_back(stage);
    if (WheelWinnerBanner* banner = currentBanner()) {
        chain.push_back(banner->shareButton());
        if (banner->spinAgainButton())
            chain.push_back(banner->spinAgainButton());
        chain.push_back(banner->mainButton());
    }
    const std::vector<QWidget*> panel = m_panel->tabChain();
    chain.insert(chain.end(), panel.begin(), panel.end());
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

QWidget* WheelScreen::nextActionFocus() const {
    // With a winner on show, the banner's main action; with a wheel the next natural action is a
    // spin; without one, adding options.
    if (WheelWinnerBanner* banner = currentBanner(); banner && m_flow.winner())
        return banner->mainButton();
    if (Wheel3dStageView* stage = m_area->stage(); stage && !stage->isHidden())
        return stage;
    if (QWidget* adding = m_panel->addingAction())
        return adding;
    return const_cast<WheelScreen*>(this);
}

void WheelScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void WheelScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_face.settleSize(screen()))
        fireAndForget(rebuildFaceTexture(), "WheelFace");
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

void WheelScreen::goBack() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

}  // namespace vaylo
