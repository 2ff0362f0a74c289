/*
 * Builds the roller's parts in the constructor and wires their signals either to the session or to
 * coroutines run through fireAndForget. refresh() is the single place where every part is brought
 * in line with the session and the active theme. The destructor takes things down in a fixed
 * order: the lifetime guard, the closing flag, the listener, the abandonment report, the timer,
 * and then the stage before the controller. Parts call back into the screen only through these
 * signals and the stage settings' callbacks.
 */
#include "app/screens/dice/dice_roll_screen.h"

#include "app/screens/dice/dice_roll_app_bar.h"
#include "app/screens/dice/dice_roll_arena.h"
#include "app/screens/dice/dice_roll_celebration.h"
#include "app/screens/dice/dice_roll_share.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/share_fab.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

namespace vaylo {

using dice_ui::argb;

// Members are built in declaration order, so m_services is set before the reporter binds to its
// services. The controller also exists before the constructor body calls stageSettings(), which
// stores its pointer.
DiceRollScreen::DiceRollScreen(AppServices services, const DiceRollRequest& request,
                               DiceRollScreenSettings settings, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_settings(std::move(settings)),
      m_session(request.mode, request.spec, request.environment, request.finish),
      m_controller(std::make_unique<Dice3dController>()),
      m_reporter(m_services.analytics, m_services.history, m_services.audio) {
    setAccessibleName(m_session.modeTitle());
    setAutoFillBackground(true);
    m_progressTimer.setInterval(50);
    // The timer only advances the session's clock. The destructor stops it before the stage is
    // closed.
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { m_session.tick(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_appBar = new DiceRollAppBar(m_session, this);
    connect(m_appBar, &DiceRollAppBar::backClicked, this, [this] {
        // With no navigator above the screen, back does nothing. Escape is routed here as well, so
        // both take the same close path.
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    connect(m_appBar, &DiceRollAppBar::roomsClicked, this,
            [this] { fireAndForget(showRooms(), "DiceRoll"); });
    connect(m_appBar, &DiceRollAppBar::themesClicked, this,
            [this] { fireAndForget(showThemes(), "DiceRoll"); });
    root->addWidget(m_appBar);

    m_body = new DiceRollBody(m_session, this);
    root->addWidget(m_body, 1);
    // A factory from the settings wins. An empty one falls back to the real stage, built on the
    // app scheduler.
    const Dice3dStageFactory makeStage =
        m_settings.makeStage ? m_settings.makeStage : dice3dStageFactory(m_services.scheduler);
    m_arena = new DiceRollArena(m_session, m_toss, makeStage, stageSettings(), m_body);
    connect(m_arena, &DiceRollArena::tossEvent, this, &DiceRollScreen::handleTossEvent);
    connect(m_arena, &DiceRollArena::sceneResized, this, [this](QSize size) {
        // An empty scene size, such as 0×300 before layout, clears the arena size so the toss
        // input holds no stale coordinates.
        m_toss.setArenaSize(size.isEmpty() ? std::nullopt
                                           : std::optional<GestureSize>(
                                                 GestureSize{static_cast<double>(size.width()),
                                                             static_cast<double>(size.height())}));
    });
    connect(m_arena, &DiceRollArena::resetViewClicked, this, [this] { m_controller->resetView(); });
    m_deck = new DiceRollCommandDeck(m_session, m_body);
    connect(m_deck, &DiceRollCommandDeck::rollPressed, this,
            [this] { fireAndForget(requestRoll(DiceTossInput::tapThrowGesture()), "DiceRoll"); });
    connect(m_deck, &DiceRollCommandDeck::rulesClicked, this,
            [this] { fireAndForget(showCeeLoRules(), "DiceRoll"); });
    connect(m_deck, &DiceRollCommandDeck::changeSetClicked, this,
            [this] { fireAndForget(changeDiceSet(), "DiceRoll"); });
    m_body->setContent(m_arena, m_deck);

    const QColor roomAccent = argb(m_session.environment().accentColor);
    m_share = std::make_unique<DiceRollShare>(m_body, m_services.shares);
    m_arena->setCornerWidget(m_share->button());
    // The celebration is made last. refresh() returns early while m_celebration is null, so a
    // formChanged or listener call that arrives during construction touches no missing part.
    m_celebration = std::make_unique<DiceRollCelebration>(m_body, activeTheme(), roomAccent);
    m_celebration->keepClearOf(m_deck->resultText());
    m_body->setOverlays(m_celebration->layers());
    connect(m_body, &DiceRollBody::formChanged, this, [this] { refresh(); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WidgetWithChildrenShortcut fires Escape only while focus is inside the screen, so a page
    // stacked over it keeps its own Escape.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_appBar->backButton(), &QToolButton::click);

    // The listener id is kept so the destructor can remove it. Without that, a theme change after
    // close would call refresh() on a destroyed screen.
    m_cosmeticsListener = m_services.cosmetics.addListener([this] { refresh(); });

    m_reporter.prepareSounds();
    // This is the first full refresh. Every part is built by now, so the early-return guard
    // passes.
    refresh();
}

DiceRollScreen::~DiceRollScreen() {
    // Ending the guard first makes every coroutine that wakes after this point see a dead token
    // and return before it touches members.
    m_lifetime.end();
    // Set before the teardown calls, so refresh() and captureScene() return at once if anything
    // reaches them from here on.
    m_closing = true;
    m_services.cosmetics.removeListener(m_cosmeticsListener);
    // The abandonment report reads the session before the stage is closed and the controller is
    // disposed.
    m_reporter.closing(m_session);
    m_progressTimer.stop();
    // The stage goes first: it fails a pending roll and cancels its planning while the
    // controller it reports to still exists. The parts report nothing to the screen after this.
    m_arena->closeStage();
    // Disconnecting the arena stops its tossEvent, sceneResized and button signals from reaching
    // the half-destroyed screen.
    disconnect(m_arena, nullptr, this, nullptr);
    m_controller->dispose();
}

Dice3dStageView* DiceRollScreen::stage() const {
    return m_arena->stage();
}

bool DiceRollScreen::motionReduced() const {
    return reducedMotion();
}

qint64 DiceRollScreen::nowMs() const {
    return m_services.clock.monotonicMs();
}

const CosmeticTheme& DiceRollScreen::activeTheme() const {
    return m_services.cosmetics.activeTheme();
}

// Rebuilt on every refresh from the current theme and room, so a room or theme change reaches the
// stage. The callbacks capture the raw screen pointer, which is why the destructor closes the
// stage before the screen ends.
Dice3dStageSettings DiceRollScreen::stageSettings() {
    const CosmeticTheme& theme = activeTheme();
    const DiceEnvironment& room = m_session.environment();
    Dice3dStageSettings settings = Dice3dStageSettings::forRollScreen();
    settings.controller = m_controller.get();
    settings.spec = m_session.spec();
    settings.antialias = true;
    settings.centerFraming = false;
    settings.cameraDistanceScale = 0.86;
    settings.cameraTargetHeight = 1;
    settings.cameraElevationDegrees = 27;
    settings.tableColor = room.baseColor;
    settings.backdropColor = room.deepColor;
    settings.accentColor = room.accentColor;
    settings.rimColor = theme.secondary;
    // The key joins the room id, theme id and finish, for example "table:neon:themed", so each
    // combination gets its own look.
    settings.lookKey = m_session.lookKey(theme.id).toStdString();
    settings.dieColors = m_session.diceColors(theme);
    settings.reducedMotion = motionReduced();
    settings.semanticsLabel = QStringLiteral("Dice roller");
    settings.onImpact = [this](const DiceImpactEvent& event) { onImpact(event); };
    settings.onReadyChanged = [this](bool ready) { onReadyChanged(ready); };
    settings.onRollingChanged = [this](bool rolling) { onRollingChanged(rolling); };
    settings.onResult = [this](const DiceRollOutcome& outcome) { onResult(outcome); };
    return settings;
}

void DiceRollScreen::refresh() {
    // Guards both the constructor's early signals and any listener or signal call during teardown.
    if (m_closing || !m_celebration)
        return;  // closing, or still being built
    const CosmeticTheme& theme = activeTheme();
    const QColor accent = argb(m_session.environment().accentColor);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, argb(theme.background));
    setPalette(palette);
    m_appBar->showState(m_session, theme);
    m_arena->applyStageSettings(stageSettings());
    m_arena->showState(theme, motionReduced());
    m_body->update();
    m_deck->showState(theme, m_share->leavingWithFocus(m_session));
    // The capture runs later, at the share part's request. The token makes it return a null image
    // once the screen has ended, instead of touching a freed arena.
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_share->showState(m_session, theme, [this, alive]() -> QCoro::Task<QImage> {
        if (!alive)
            co_return QImage();
        co_return co_await captureScene();
    });
    m_celebration->setColors(theme, accent);
}

void DiceRollScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_body->applyLayout();
}

void DiceRollScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Pushed over another page, the focus would stay on that page's hidden button: the roll
    // button takes it, once the stage is ready (the deck holds it until then).
    if (isAncestorOf(QApplication::focusWidget()))
        return;
    m_deck->takeFocus();
}

}  // namespace vaylo
