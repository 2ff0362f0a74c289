/*
 * Drives the bracket screen. The model's onChanged rebuilds the view for the current phase, round
 * and match through showView, and onEvent plays the sounds and, at the champion, records the
 * decision and fires the confetti. The setup form keeps the typed choices across views;
 * startBracket hands them to the model, whose own changed() builds the battle view before
 * startBracket returns. Each rebuild notes which role had the focus, drops the old view with an
 * optional cross-fade, and gives the focus and the page's main action to the new view's controls.
 * Analytics, history and audio calls are fired without waiting for their result.
 */
#include "app/screens/bracket/bracket_screen.h"

#include "app/screens/bracket/bracket_battle_view.h"
#include "app/screens/bracket/bracket_champion_view.h"
#include "app/screens/bracket/bracket_fading_snapshot.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/shell/material_colors.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/main_action.h"
#include "app/widgets/screen_parts.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QToolButton>

#include <numbers>

namespace vaylo {
namespace {

using namespace material;

// The type name of both the analytics events and the history entry.
const QString kDecisionType = QStringLiteral("bracket");
// The top bar's height; the phase view fills the rest, and the battle layout turns tight when that
// rest is under 720 pixels.
constexpr int kBarHeight = 56;

}  // namespace

BracketScreen::BracketScreen(AppServices services, std::optional<std::uint64_t> seed,
                             QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_random(seed.value_or(QRandomGenerator::global()->generate64())),
      m_model(services.scheduler, m_random),
      m_setup(new BracketSetupForm(
          m_random, [this] { startBracket(); },
          [this](const QString& message) { showMessage(message); }, this)),
      m_bar(new QWidget(this)) {
    setAccessibleName(QStringLiteral("Bracket"));
    // The screen takes the focus when it opens or is clicked, and hands it to its phase's main
    // action; it is no Tab stop itself.
    setFocusPolicy(Qt::ClickFocus);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 4, 4, 4);
    auto* back = barIconButton(MaterialIcon::arrowBack, QStringLiteral("Back"), m_bar);
    connect(back, &QToolButton::clicked, this, &BracketScreen::leave);
    bar->addWidget(back);
    bar->addWidget(new JuiceTitle(QStringLiteral("Bracket"), color(deepOrangeAccent), m_bar), 1);
    m_newBracket = barIconButton(MaterialIcon::refresh, QStringLiteral("New bracket"), m_bar);
    connect(m_newBracket, &QToolButton::clicked, this, &BracketScreen::reset);
    bar->addWidget(m_newBracket);

    // WidgetWithChildrenShortcut lets Escape leave while the focus is anywhere inside the screen,
    // not only on the screen itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &BracketScreen::leave);

    ConfettiEmitterSettings confetti;
    confetti.blastDirection = std::numbers::pi / 2;
    confetti.emissionFrequency = 0.04;
    confetti.particlesPerEmission = 45;
    confetti.minBlastForce = 4;
    confetti.maxBlastForce = 10;
    confetti.gravity = 0.18;
    confetti.minimumSize = {20, 10};
    confetti.maximumSize = {30, 15};
    confetti.particleDrag = 0.05;
    // Played only by recordChampion, for 3000 ms.
    m_confetti = new ConfettiEmitter(this, confetti, std::chrono::milliseconds(3000), {0, -1});

    // Wired before the first showView, so every later model change reaches the screen.
    m_model.onChanged = [this] { onModelChanged(); };
    m_model.onEvent = [this](BracketEvent event) { onModelEvent(event); };

    m_setup->loadPreset(BracketPreset::foods);
    showView();
}

BracketScreen::~BracketScreen() {
    // Cleared first, so nothing the model does while it is destroyed calls back into a screen that
    // is going.
    m_model.onChanged = nullptr;
    m_model.onEvent = nullptr;
    // m_startedAt is set only after a successful start and cleared by reset and recordChampion, so
    // an abandon is logged only for a battle this screen began, at a stage such as round_2.
    if (m_model.phase() == BracketPhase::battle && m_startedAt) {
        fireAndForget(m_services.analytics.logDecisionAbandoned(
                          kDecisionType, m_model.entries().size(),
                          QStringLiteral("round_%1").arg(m_model.round())),
                      "BracketAbandoned");
    }
}

QString BracketScreen::heading() const {
    return m_model.phase() == BracketPhase::battle ? m_model.heading() : QString();
}

void BracketScreen::showMessage(const QString& message) {
    if (SnackBarHost* snacks = SnackBarHost::of(this))
        snacks->showMessage(message);
}

QStringList BracketScreen::parseOptions() const {
    return m_setup->parseOptions();
}

void BracketScreen::loadPreset(BracketPreset preset) {
    m_setup->loadPreset(preset);
}

void BracketScreen::setTargetSize(int size) {
    m_setup->setTargetSize(size);
}

void BracketScreen::pasteOptions() {
    m_setup->pasteOptions();
}

void BracketScreen::shuffleEntries() {
    m_setup->shuffleEntries();
}

void BracketScreen::startBracket() {
    if (m_model.phase() != BracketPhase::setup)
        return;
    const QStringList choices = parseOptions();
    // On failure the model is unchanged and the message goes to the snack bar.
    if (const std::optional<QString> error = m_model.start(choices, m_setup->targetSize())) {
        showMessage(*error);
        return;
    }
    // Set after start returns, when the first match's view is already built.
    m_startedAt = m_services.clock.nowUtc();
    fireAndForget(m_services.analytics.logDecisionStarted(kDecisionType, m_model.entries().size()),
                  "BracketStarted");
}

void BracketScreen::advance(bool right) {
    m_model.advance(right);
}

void BracketScreen::letFatePick() {
    m_model.letFatePick();
}

void BracketScreen::reset() {
    // Cleared before the model's changed() rebuilds the view, so a later champion's time counts
    // only from the next start.
    m_startedAt.reset();
    m_model.reset();
}

void BracketScreen::leave() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

void BracketScreen::onModelEvent(BracketEvent event) {
    switch (event) {
        case BracketEvent::clash:
            fireAndForget(m_services.audio.playBracketClash(), "BracketClash");
            break;
        case BracketEvent::advance:
            fireAndForget(m_services.audio.playBracketAdvance(), "BracketAdvance");
            break;
        case BracketEvent::champion:
            recordChampion();
            break;
    }
}

void BracketScreen::recordChampion() {
    const QString champion = m_model.champion().value_or(QString());
    // Without a start time, the elapsed time reported is 0.
    const qint64 elapsed = m_startedAt ? m_startedAt->msecsTo(m_services.clock.nowUtc()) : 0;
    m_startedAt.reset();
    fireAndForget(
        m_services.analytics.logDecisionCompleted(kDecisionType, m_model.entries().size(), elapsed),
        "BracketCompleted");
    fireAndForget(m_services.history.addEntry(kDecisionType, champion, m_model.entries()),
                  "BracketHistory");
    // The champion event comes before the model's changed(), so the confetti starts before the
    // champion view is built; showView raises it above that view.
    m_confetti->play();
    fireAndForget(m_services.audio.playBracketChampion(), "BracketChampion");
}

void BracketScreen::onModelChanged() {
    showView();
}

BracketScreen::FocusRole BracketScreen::focusRole() const {
    // Reads the application-wide focus widget, so a focus outside this screen counts as elsewhere.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return FocusRole::elsewhere;
    if (focused == m_left)
        return FocusRole::leftCard;
    if (focused == m_right)
        return FocusRole::rightCard;
    // While the fate button is disabled, its focus is parked on the view, and that still counts as
    // the fate button's.
    if (focused == m_fate || (m_fateFocusParked && focused == m_view))
        return FocusRole::fateButton;
    // The bar's "New bracket" hides in setup: the focus it had goes with the view.
    if ((m_view && m_view->isAncestorOf(focused)) || focused == m_newBracket)
        return FocusRole::otherInView;
    return FocusRole::elsewhere;
}

void BracketScreen::restoreFocus(FocusRole role) {
    if (role == FocusRole::elsewhere)
        return;  // Back, or another route: not this view's to move
    QWidget* target = nullptr;
    // The role is mapped onto the new phase's controls: in a battle the same card or the fate
    // button, any other role the left card; in setup and complete every role goes to START BRACKET
    // or Again.
    switch (m_model.phase()) {
        case BracketPhase::setup:
            target = m_start;
            break;
        case BracketPhase::battle:
            target = role == FocusRole::rightCard    ? m_right.data()
                     : role == FocusRole::fateButton ? static_cast<QWidget*>(m_fate.data())
                                                     : m_left.data();
            break;
        case BracketPhase::complete:
            target = m_again;
            break;
    }
    if (target)
        target->setFocus(role == FocusRole::otherInView ? Qt::OtherFocusReason
                                                        : Qt::TabFocusReason);
}

void BracketScreen::showView() {
    const ViewKey key{m_model.phase(), m_model.round(), m_model.matchIndex()};
    // Same phase, round and match of the same bracket, with the view still alive: only the
    // battling flags change, as when a fate pick starts. An equal key still rebuilds once the
    // stored token no longer holds.
    if (m_shownKey && *m_shownKey == key && m_shownBracket && m_view) {
        updateBattling();
        return;
    }
    m_shownKey = key;
    m_shownBracket = m_model.bracketToken();
    // Read before the old view goes, while its controls still hold the focus.
    const FocusRole role = focusRole();
    // Cleared only after focusRole has counted a parked focus as the fate button's.
    m_fateFocusParked = false;
    QPixmap outgoing;
    if (m_view) {
        // The snapshot is taken only when motion is allowed and the view is on screen; otherwise
        // the switch is instant.
        if (!reducedMotion() && m_view->isVisible())
            outgoing = m_view->grab();
        // The setup form's field is released before the old view is hidden and deleted.
        m_setup->releaseField();
        m_view->hide();
        // deleteLater defers the deletion to the event loop, as this often runs from a signal of
        // one of the old view's own controls.
        m_view->deleteLater();
    }
    // Every control pointer is cleared, so the accessors give null for controls the new phase does
    // not build.
    m_map = nullptr;
    m_left = nullptr;
    m_right = nullptr;
    m_fate = nullptr;
    m_vs = nullptr;
    m_start = nullptr;
    m_again = nullptr;
    switch (m_model.phase()) {
        case BracketPhase::setup:
            m_view = buildSetup();
            break;
        case BracketPhase::battle:
            m_view = buildBattle();
            break;
        case BracketPhase::complete:
            m_view = buildChampion();
            break;
    }
    // New bracket shows only in battle and complete.
    m_newBracket->setVisible(m_model.phase() != BracketPhase::setup);
    // Laid out before it is shown, so the view appears below the bar and the fade is placed at its
    // position.
    layoutChildren();
    m_view->show();
    if (!outgoing.isNull()) {
        // Cross-fade: the last picture of the old view fades out over the new one.
        auto* fade = new FadingSnapshot(std::move(outgoing), m_view->pos(), this);
        fade->show();
        fade->raise();
    }
    // Raised after the fade, so the confetti stays above both views.
    m_confetti->raise();
    updateBattling();
    restoreFocus(role);
    setPageMainAction(this, mainAction());
}

QWidget* BracketScreen::mainAction() const {
    switch (m_model.phase()) {
        case BracketPhase::setup:
            return m_start;
        case BracketPhase::battle:
            return m_left;
        case BracketPhase::complete:
            return m_again;
    }
    return nullptr;
}

void BracketScreen::updateBattling() {
    const bool battling = m_model.isBattling();
    if (m_left)
        m_left->setBattling(battling);
    if (m_right)
        m_right->setBattling(battling);
    if (m_fate) {
        // A disabled button loses the focus to whatever comes next (Back, often): park it on
        // the view until the battle is decided.
        if (battling && m_fate->hasFocus() && m_view) {
            m_view->setFocus(Qt::OtherFocusReason);
            m_fateFocusParked = true;
        }
        static_cast<FateButton*>(m_fate.data())->setBusy(battling);
    }
    if (m_vs)
        static_cast<ClashSign*>(m_vs.data())->setClash(battling);
}

QWidget* BracketScreen::buildSetup() {
    const BracketSetupView setup =
        m_setup->buildView(darkLabelColor(m_services.cosmetics.activeTheme()));
    m_start = setup.start;
    return setup.view;
}

QWidget* BracketScreen::buildBattle() {
    // A screen 760 high leaves 704 below the bar, under 720, so the battle view is built tight.
    const bool tight = height() - kBarHeight < 720;
    const BracketBattleView battle = buildBracketBattleView(
        m_model, tight, [this](bool right) { advance(right); }, [this] { letFatePick(); }, this);
    m_left = battle.left;
    m_right = battle.right;
    m_vs = battle.sign;
    m_fate = battle.fate;
    m_map = battle.map;
    return battle.view;
}

QWidget* BracketScreen::buildChampion() {
    // The champion view gets the height below the bar and a reset callback for Again.
    const BracketChampionView champion = buildBracketChampionView(
        m_model, height() - kBarHeight, m_services.cosmetics.activeTheme(), m_services.shares,
        m_services.clock, [this] { reset(); }, this);
    m_map = champion.map;
    m_again = champion.again;
    return champion.view;
}

void BracketScreen::layoutChildren() {
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    // max(0, ...) keeps the view's height from going negative when the screen is shorter than the
    // bar.
    if (m_view)
        m_view->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
}

void BracketScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BracketScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    // The gradient runs from the theme background at the top to a deep orange tone at the bottom;
    // the solid fill under it makes any translucent part of the gradient show the theme
    // background, not what lies behind the widget.
    g.setColorAt(0, QColor::fromRgba(m_services.cosmetics.activeTheme().background));
    g.setColorAt(1, color(deepOrange900, 0.25));
    p.fillRect(rect(), QColor::fromRgba(m_services.cosmetics.activeTheme().background));
    p.fillRect(rect(), g);
}

}  // namespace vaylo
