/*
 * Runs the Rizoz Azaz quest page. It owns the rules and a phase (setup, running or complete), and
 * shows exactly one phase view inside m_host. syncPhaseView rebuilds that view whenever the key
 * from wantedViewKey changes, meaning the phase, the layout or the shown room. refresh then pushes
 * the current state into the live view's widgets. A roll is a coroutine: the hero's die, a pause,
 * the foe's threat die, silent draws for the other dice, then resolveTurn. Run tokens from m_runs
 * drop results that land after a new start or a reset. Tokens from m_panels drop stage reports
 * from replaced views, and the lifetime token drops rolls that land after destruction.
 */
#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_confetti.h"
#include "app/screens/games/rizoz_azaz/quest_phase_views.h"
#include "app/screens/games/rizoz_azaz/quest_run_view.h"
#include "app/screens/games/rizoz_azaz/quest_views.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/impact_burst.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/secure_random.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>

#include "toolkit/core/debug_log.h"

#include <algorithm>

namespace vaylo {

using namespace quest;

namespace {

QString upper(const std::string& text) {
    return qs(text).toUpper();
}

}  // namespace

// A seed in the options makes every roll repeat exactly; without one the seed comes from the
// system's secure random source.
QuestRollScreen::QuestRollScreen(AppServices services, Options options, QWidget* parent)
    : GamePage(QStringLiteral("Rizoz Azaz"),
               QColor::fromRgba(services.cosmetics.activeTheme().accent), parent),
      m_services(services),
      m_options(std::move(options)),
      m_random(m_options.seed ? *m_options.seed : SecureRandom::system().nextU64()) {
    if (!m_options.diceStage)
        m_options.diceStage = dice3dStageFactory(m_services.scheduler);
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    m_barButton = barIconButton(game_icons::kRefresh, QStringLiteral("New quest"), this);
    // While a run is going, the bar button leaves it and goes back to setup. In every other phase
    // it starts a new run.
    connect(m_barButton, &QToolButton::clicked, this, [this] {
        if (m_phase == Phase::running)
            reset();
        else
            start();
    });
    addBarAction(m_barButton);

    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("questBody"));
    body()->addWidget(m_host, 1);
    // The filter catches host resizes, so the view can switch layout and keep its geometry.
    m_host->installEventFilter(this);

    m_confetti =
        makeGameConfetti(this, 0.05,
                         {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.secondary),
                          QColor::fromRgba(theme.tertiary), Qt::white},
                         /*particlesPerEmission=*/45, /*maxBlastForce=*/9);
    m_burst = new ImpactBurst(this, 0, Qt::white, QPointF(0, 0), std::chrono::milliseconds(560));

    // The die sides are set from the rules before the first view is built, because the run view is
    // created with m_dieSides.
    m_dieSides = RizozAzazRules::sidesForDieLabel(m_rules.approach().die);
    syncPhaseView();
}

QuestRollScreen::~QuestRollScreen() {
    // Ending the lifetime first makes any roll still in flight return nullopt instead of touching
    // a page that is being torn down.
    m_lifetime.end();
    // An abandon is logged only for a run that is still going and was started through start(). The
    // room is reported 1-based.
    if (m_phase == Phase::running && m_startedAtMs)
        logGameAbandoned(m_services, kDecisionType, kOptionCount,
                         QStringLiteral("room_%1").arg(m_rules.roomIndex() + 1));
    m_timers.cancelAll();
    // The dice panel's stage goes before the controller it is attached to; what it reports on
    // its way out reaches no view.
    m_panels.endRun();
    m_run = nullptr;
    m_heroCards.clear();
    delete m_view.data();
    // A view replaced a moment ago may still wait for its deferred delete; every child goes now,
    // while the controller its dice stage detaches from is still alive.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Every direct child is deleted before m_dice is disposed, because the dice stages detach from
    // that controller as they go.
    for (QWidget* child : children)
        delete child;
    m_dice.dispose();
}

// ---- flow

void QuestRollScreen::start() {
    // A new run token invalidates every roll coroutine and advance timer that captured the old
    // one.
    m_runs.beginRun();
    m_rules.start();
    m_phase = Phase::running;
    m_status = m_rules.status();
    m_lastRolls.clear();
    m_rolling = false;
    m_advance.reset();
    m_dieSides = RizozAzazRules::sidesForDieLabel(m_rules.approach().die);
    m_timers.toIdle(/*newRun=*/true);
    m_won = false;
    m_resultTitle.clear();
    m_startedAtMs = gameNowMs(m_services);
    logGameStarted(m_services, kDecisionType, kOptionCount);
    syncPhaseView();
}

// Goes back to setup and keeps the chosen hero. Clearing the start time stops the destructor from
// logging an abandon.
void QuestRollScreen::reset() {
    m_runs.beginRun();
    m_phase = Phase::setup;
    m_lastRolls.clear();
    m_rolling = false;
    m_advance.reset();
    m_dieSides = RizozAzazRules::sidesForDieLabel(m_rules.approach().die);
    m_timers.toIdle(/*newRun=*/false);
    m_startedAtMs.reset();
    syncPhaseView();
}

void QuestRollScreen::selectHero(const QuestHero& hero) {
    m_rules.selectHero(hero);
    refresh();
    fireAndForget(
        m_services.analytics.logCosmeticSelected(QStringLiteral("quest_hero"), qs(hero.id),
                                                 qs(hero.name), QStringLiteral("quest_setup")),
        "QuestAnalytics");
}

void QuestRollScreen::selectApproach(const QuestApproach& approach) {
    // The approach cannot change during a roll, since the roll already captured its die.
    if (m_rolling)
        return;
    m_rules.selectApproach(approach);
    m_dieSides = RizozAzazRules::sidesForDieLabel(approach.die);
    // The last turn's silent draws include the new die: shown as "You rolled", they would name
    // a throw that never happened. The status line tells the new die until it is thrown.
    m_lastRolls.clear();
    m_status = approach.name + " uses " + upper(approach.die).toStdString() + ". Tap the die.";
    refresh();
    // The dice stage switches to the new approach's die at once.
    m_dice.show(diceSpecForSides(m_dieSides));
}

bool QuestRollScreen::canRoll() const {
    // A roll needs a running phase, no roll in progress, a ready stage, and no pending move to the
    // next room.
    return m_phase == Phase::running && !m_rolling && m_stageReady && !m_advance;
}

RunGuard::Token QuestRollScreen::liveRun() const {
    if (m_phase == Phase::running)
        return m_runs.current();
    return {};
}

int QuestRollScreen::shownRoomIndex() const {
    // During the pause after a foe is beaten, the cleared room stays on screen until advanceRoom
    // runs.
    return m_advance ? m_advance->roomIndex : m_rules.roomIndex();
}

QCoro::Task<> QuestRollScreen::rollRoom() {
    if (!canRoll())
        co_return;
    const RunGuard::Token run = m_runs.current();
    // Room and approach are copied before the first await, so the turn keeps its die even if state
    // changes while it waits.
    const QuestRoom room = m_rules.room();
    const QuestApproach approach = m_rules.approach();
    const int sides = RizozAzazRules::sidesForDieLabel(approach.die);

    m_rolling = true;
    m_dieSides = sides;
    m_lastRolls.clear();
    m_status = m_rules.hero().name + " rolls " + upper(approach.die).toStdString() + ".";
    m_timers.setMoment(approach.id == "wonder" ? QStringLiteral("hero_spell")
                                               : QStringLiteral("hero_attack"));
    refresh();
    fireAndForget(m_services.audio.playDiceRoll(), "QuestSound");

    auto heroRoll = rollDieOrFallback(sides);
    const std::optional<int> heroValue = co_await std::move(heroRoll);
    // A roll that lands after its page closed, "Leave quest" or a new start is dropped.
    if (!heroValue || !run)
        co_return;
    m_timers.showToast(QStringLiteral("You rolled %1").arg(*heroValue), true);
    // Until the threat die lands, only the hero's die is shown, and the panel switches to the
    // threat die's sides.
    m_lastRolls = {{approach.die, *heroValue}};
    m_dieSides = room.threatDie;
    m_status = room.foe + " counters with d" + std::to_string(room.threatDie) + ".";
    m_timers.setMoment(QStringLiteral("villain_attack"));
    refresh();

    auto pause = sleepFor(m_services.scheduler, kThreatDelayMs);
    co_await std::move(pause);
    if (!run)
        co_return;
    fireAndForget(m_services.audio.playDiceRoll(), "QuestSound");
    auto threatRoll = rollDieOrFallback(room.threatDie);
    const std::optional<int> threat = co_await std::move(threatRoll);
    if (!threat || !run)
        co_return;
    m_timers.showToast(qs(room.foe) + QStringLiteral(" rolled %1").arg(*threat), false);

    // The approach's die keeps the thrown value. The three other dice are drawn silently from
    // m_random, and resolveRoom reads all five values.
    Rolls rolls;
    for (const char* die : {"d6", "d8", "d12", "d20"})
        rolls[die] =
            die == approach.die ? *heroValue : rollSides(RizozAzazRules::sidesForDieLabel(die));
    rolls["threat"] = *threat;
    m_lastRolls = rolls;
    m_status = room.foe + " rolled " + std::to_string(*threat) + ".";
    resolveTurn(rolls);
}

QCoro::Task<std::optional<int>> QuestRollScreen::rollDieOrFallback(int sides) {
    // Worked example: a d8 that reports 9, throws, or gives no total is replaced by a plain draw.
    // Only destruction of the page yields nullopt.
    const LifetimeGuard::Token alive = m_lifetime.token();
    std::optional<int> value;
    try {
        auto roll = m_dice.roll(diceSpecForSides(sides));
        const DiceRollOutcome outcome = co_await std::move(roll);
        value = outcome.total();
    } catch (const std::exception&) {
        debugPrint("[QuestRoll] die roll failed, using a plain roll: " +
                   describe(std::current_exception()));
    }
    if (!alive)
        co_return std::nullopt;
    if (!value || *value < 1 || *value > sides)
        value = rollSides(sides);
    co_return value;
}

int QuestRollScreen::rollSides(int sides) {
    // A side count of zero or less is treated as 1.
    return 1 + m_random.nextInt(std::max(1, sides));
}

void QuestRollScreen::resolveTurn(const Rolls& rolls) {
    // Room and turn are taken before resolveRoom, which may move the rules to the next room. The
    // advance then keeps showing the room that was cleared.
    const int clearedRoom = m_rules.roomIndex();
    const int clearedTurn = m_rules.turn();
    QuestRolls values;
    // at() needs all five keys; rollRoom always fills them.
    values.d6 = rolls.at("d6");
    values.d8 = rolls.at("d8");
    values.d12 = rolls.at("d12");
    values.d20 = rolls.at("d20");
    values.threat = rolls.at("threat");
    const QuestTurnResult turn = m_rules.resolveRoom(values);
    if (turn.heroHit)
        fireImpactBurst(QColor::fromRgba(kDeepOrangeAccent));
    m_status = m_rules.status();
    const int approachSides = RizozAzazRules::sidesForDieLabel(m_rules.approach().die);
    switch (turn.outcome) {
        case QuestTurnOutcome::fightGoesOn:
            m_rolling = false;
            m_dieSides = approachSides;
            // The villain_hit moment is set at once when the hero was hit, and with kHitSettleMs
            // otherwise.
            if (turn.heroHit)
                m_timers.setMoment(QStringLiteral("villain_hit"));
            else
                m_timers.setMoment(QStringLiteral("villain_hit"), kHitSettleMs);
            refresh();
            fireAndForget(m_services.audio.playDuelHit(), "QuestSound");
            fireImpactBurst(QColor::fromRgba(kTealAccent));
            if (turn.heroHit)
                m_timers.playSequence({QStringLiteral("hero_hit")});
            break;
        case QuestTurnOutcome::nextRoom: {
            // The cleared foe plays its defeat in its own room; the next room opens after it.
            m_rolling = false;
            m_dieSides = approachSides;
            m_timers.setMoment(QStringLiteral("villain_defeat"));
            // m_advance freezes the shown room and turn until advanceRoom runs. The timer carries
            // the current run token, so a reset in between cancels the move.
            m_advance = Advance{clearedRoom, clearedTurn};
            m_timers.after(kDefeatSettleMs, [this, run = m_runs.current()] { advanceRoom(run); });
            refresh();
            fireAndForget(m_services.audio.playTimeWasterWin(), "QuestSound");
            fireImpactBurst(QColor::fromRgba(kAmberAccent));
            break;
        }
        case QuestTurnOutcome::won:
        case QuestTurnOutcome::lost: {
            const bool won = turn.outcome == QuestTurnOutcome::won;
            m_timers.setMoment(won ? QStringLiteral("hero_victory")
                                   : QStringLiteral("hero_defeat"));
            // Won and lost both hand over to finish, which leaves the running phase.
            finish(won);
            break;
        }
    }
}

void QuestRollScreen::advanceRoom(const RunGuard::Token& run) {
    // This does nothing if the run changed, the phase left running, or the advance was already
    // cleared.
    if (!run || m_phase != Phase::running || !m_advance)
        return;
    m_advance.reset();
    // The new room's foe has thrown nothing yet and its die is rebuilt at rest: the status line
    // names the room until the next throw instead of the cleared foe's roll under the new name.
    m_lastRolls.clear();
    m_timers.toIdle(/*newRun=*/false);
    // With m_advance cleared, the shown room index changes, so the view key changes and a fresh
    // view is built for the new room.
    syncPhaseView();
}

void QuestRollScreen::finish(bool won) {
    // The start time is copied before it is cleared, so the completion log can still measure the
    // run's length.
    const std::optional<std::int64_t> startedAt = m_startedAtMs;
    const QString title = qs(RizozAzazRules::finalTitle(won, m_rules.renown()));
    m_startedAtMs.reset();
    m_phase = Phase::complete;
    m_won = won;
    m_resultTitle = title;
    m_rolling = false;
    m_advance.reset();
    // The complete phase is set before syncPhaseView, so the complete view is built from this
    // run's title, result and last rolls.
    syncPhaseView();
    if (won) {
        // The confetti is raised above the freshly built view before it plays.
        m_confetti->raise();
        m_confetti->play();
        fireAndForget(m_services.audio.playTimeWasterWin(), "QuestSound");
    } else {
        fireAndForget(m_services.audio.playDuelHit(), "QuestSound");
    }
    logGameCompleted(m_services, kDecisionType, kOptionCount, startedAt);
    addGameHistory(m_services, kDecisionType, historyResult(title, m_rules.renown()),
                   historyOptions(m_rules.hero(), m_rules.counters()));
}

// ---- bursts and the stage

void QuestRollScreen::fireImpactBurst(QColor color) {
    // The serial always goes up, so the burst fires again even when the colour repeats.
    ++m_impactSerial;
    m_impactColor = color;
    m_burst->setColor(color);
    m_burst->setTrigger(m_impactSerial);
    m_burst->raise();
}

void QuestRollScreen::onStageReady(bool ready) {
    m_stageReady = ready;
    refresh();
}

// ---- layout

QString QuestRollScreen::wantedViewKey() const {
    // Worked example: the third room shown on a landscape host gives "run-landscape-2", so each
    // room and each orientation gets its own view.
    const QSize size = m_host->size();
    switch (m_phase) {
        case Phase::setup:
            return setupCompact(size.width(), size.height()) ? QStringLiteral("setup-compact")
                                                             : QStringLiteral("setup");
        case Phase::running:
            return (usesLandscape(size.width(), size.height()) ? QStringLiteral("run-landscape-%1")
                                                               : QStringLiteral("run-%1"))
                .arg(shownRoomIndex());
        case Phase::complete:
            return QStringLiteral("complete");
    }
    return {};
}

void QuestRollScreen::syncPhaseView() {
    const QString key = wantedViewKey();
    // The view is rebuilt only when the key changes, or when there is no view at all.
    if (key != m_viewKey || !m_view) {
        // A new view replaces the one that holds the focus (a cleared room's dice panel, the
        // last turn's): the focus moves to the new view's next natural action, not out of the
        // page where Enter would do nothing.
        QWidget* focused = QApplication::focusWidget();
        // The focus moves to the new view only if the page is visible and the focus was nowhere,
        // on the page itself, or inside the old view.
        const bool hadFocus =
            m_view && isVisible() && (!focused || focused == this || m_view->isAncestorOf(focused));
        if (m_view) {
            // The old view may hold the button that got us here: it goes on the next turn.
            m_view->hide();
            // The old view is hidden now and deleted later, because the click that led here may
            // still be running inside it.
            m_view->deleteLater();
        }
        m_run = nullptr;
        m_heroCards.clear();
        // A new panel token, captured by the stage callback, makes reports from any older run
        // view's stage be ignored.
        const RunGuard::Token panel = m_panels.beginRun();
        m_viewKey = key;
        const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
        switch (m_phase) {
            case Phase::setup: {
                SetupView setup = buildSetupView(
                    m_host, theme, m_rules.hero(), key == QStringLiteral("setup-compact"),
                    {.selectHero = [this](const QuestHero& hero) { selectHero(hero); },
                     .start = [this] { start(); }});
                m_heroCards = std::move(setup.heroCards);
                m_view = setup.view;
                break;
            }
            case Phase::running: {
                // Every room and every layout switch starts the panel over: it waits again for
                // its stage, and reports of an older panel's stage are ignored.
                m_stageReady = false;
                auto* run = new RunView(
                    key.startsWith(QStringLiteral("run-landscape")), m_dice, theme,
                    m_options.diceStage, m_options.battleStage, m_dieSides,
                    [this, panel](bool ready) {
                        if (panel)
                            onStageReady(ready);
                    },
                    [this] { refresh(); }, m_host);
                // The dice may already be ready once the view exists, and waiting for a report
                // would then leave rolling disabled.
                m_stageReady = m_dice.isReady();
                m_run = run;
                m_view = run;
                break;
            }
            case Phase::complete: {
                m_view = buildCompleteView(
                    m_host, theme, m_rules, m_resultTitle, m_won, m_lastRolls, m_services.shares,
                    {.again = [this] { start(); }, .hero = [this] { reset(); }});
                // The complete view fades in over 220 ms unless reduced motion is on. Its opacity
                // effect is removed when the fade ends.
                if (!reducedMotion()) {
                    auto* fade = new QGraphicsOpacityEffect(m_view);
                    fade->setOpacity(0);
                    m_view->setGraphicsEffect(fade);
                    auto* animation = new QPropertyAnimation(fade, "opacity", m_view);
                    animation->setDuration(220);
                    animation->setStartValue(0.0);
                    animation->setEndValue(1.0);
                    QPointer<QWidget> view = m_view;
                    // The QPointer skips removing the effect if the view was destroyed before the
                    // animation finished.
                    connect(animation, &QPropertyAnimation::finished, m_view, [view] {
                        if (view)
                            view->setGraphicsEffect(nullptr);
                    });
                    animation->start(QAbstractAnimation::DeleteWhenStopped);
                }
                break;
            }
        }
        m_view->show();
        if (m_view->geometry() != m_host->rect())
            m_view->setGeometry(m_host->rect());
        if (hadFocus)
            focusNaturalAction();
        // The page's main action follows the new view: start, the dice panel, or Again.
        setMainAction(naturalAction());
    }
    // This also covers resizes that keep the same key, so the view always fills the host.
    if (m_view->geometry() != m_host->rect())
        m_view->setGeometry(m_host->rect());
    refresh();
}

void QuestRollScreen::focusNaturalAction() {
    if (QWidget* target = naturalAction())
        target->setFocus(Qt::OtherFocusReason);
}

QWidget* QuestRollScreen::naturalAction() const {
    QWidget* target = nullptr;
    switch (m_phase) {
        case Phase::setup:
            target = m_view->findChild<QWidget*>(QStringLiteral("startQuest"));
            break;
        case Phase::running:
            target = m_run ? m_run->dicePanel : nullptr;
            break;
        case Phase::complete:
            target = m_view->findChild<QWidget*>(QStringLiteral("again"));
            break;
    }
    return target;
}

void QuestRollScreen::keyPressEvent(QKeyEvent* event) {
    // In setup, Return or Enter starts the quest. Every other key goes to GamePage.
    if (m_phase == Phase::setup &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        start();
        return;
    }
    GamePage::keyPressEvent(event);
}

void QuestRollScreen::refresh() {
    const bool running = m_phase == Phase::running;
    m_barButton->setIcon(
        glyphIcon(running ? MaterialIcon::close : game_icons::kRefresh, 24, Qt::white));
    m_barButton->setToolTip(running ? QStringLiteral("Leave quest") : QStringLiteral("New quest"));
    m_barButton->setAccessibleName(m_barButton->toolTip());
    for (HeroChoiceCard* card : m_heroCards)
        card->setSelectedHero(card->hero().id == m_rules.hero().id);
    // Outside a running phase only the bar button and the hero cards need updating.
    if (!m_run)
        return;

    const int shown = shownRoomIndex();
    const QuestRoom& room = RizozAzazRules::roomAt(shown);
    const QuestCounters& c = m_rules.counters();
    // During the advance pause, the turn shown is the one that cleared the room.
    const int turn = m_advance ? m_advance->turn : c.turn;
    const bool compact = m_run->compact;

    m_run->stats->setState(
        statsPills({shown + 1, 5, turn, c.hp, c.supplies, c.spark, c.renown, c.clues, c.guard},
                   compact),
        m_run->statsDesign);
    m_run->map->setState({shown, m_rules.hero(), m_won, compact, m_run->mapDesign});
    BattleCard::State battle;
    battle.hero = m_rules.hero();
    battle.room = room;
    battle.hp = c.hp;
    battle.maxHp = m_rules.maxHp();
    // The foe shows zero HP during the advance, so the cleared foe is drawn as beaten.
    battle.enemyHp = m_advance ? 0 : c.enemyHp;
    battle.enemyMaxHp = room.foeHp;
    battle.turn = turn;
    battle.compact = compact;
    battle.moment = m_timers.moment();
    battle.momentSerial = m_timers.momentSerial();
    battle.stageHeight = m_run->stagePreferred;
    m_run->battle->setState(std::move(battle));
    for (ApproachCard* card : m_run->approaches) {
        const QuestApproach approach = card->approach();
        card->setState(
            approach.id == m_rules.approach().id, compact, m_run->landscape,
            m_rolling ? std::function<void()>() : [this, approach] { selectApproach(approach); });
    }
    DicePanel::State dice;
    dice.dieSides = m_dieSides;
    dice.approachDie = m_rules.approach().die;
    dice.foe = room.foe;
    dice.rolls = m_lastRolls;
    dice.rolling = m_rolling;
    dice.stageReady = m_stageReady;
    dice.status = m_status;
    dice.toastText = m_timers.toastText();
    dice.toastFromPlayer = m_timers.toastFromPlayer();
    // The dice panel is given a roll callback only when a roll is allowed, so it cannot start a
    // second roll.
    if (canRoll())
        dice.onRoll = [this] { fireAndForget(rollRoom(), "QuestRollScreen"); };
    m_run->dicePanel->setState(std::move(dice));
}

bool QuestRollScreen::eventFilter(QObject* watched, QEvent* event) {
    // Every host resize re-checks the view key, which can switch between portrait and landscape
    // views.
    if (watched == m_host && event->type() == QEvent::Resize)
        syncPhaseView();
    return GamePage::eventFilter(watched, event);
}

void QuestRollScreen::paintEvent(QPaintEvent*) {
    // The page colour at the top into the theme's secondary (22 %) and tertiary (14 %) tints.
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor page = QColor::fromRgba(theme.background);
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, page);
    gradient.setColorAt(0.55, lerpColor(page, QColor::fromRgba(theme.secondary), 0.22));
    gradient.setColorAt(1, lerpColor(page, QColor::fromRgba(theme.tertiary), 0.14));
    p.fillRect(rect(), gradient);
}

void QuestRollScreen::resizeEvent(QResizeEvent* event) {
    GamePage::resizeEvent(event);
    // The confetti and burst overlays always cover the whole page.
    m_confetti->setGeometry(rect());
    m_burst->setGeometry(rect());
}

// ---- views on the page

DicePanel* QuestRollScreen::dicePanel() const {
    // These accessors return null or empty outside the running phase, because m_run is cleared
    // whenever the view is replaced.
    return m_run ? m_run->dicePanel : nullptr;
}

BattleCard* QuestRollScreen::battleCard() const {
    return m_run ? m_run->battle : nullptr;
}

QuestMap* QuestRollScreen::questMap() const {
    return m_run ? m_run->map : nullptr;
}

std::vector<ApproachCard*> QuestRollScreen::approachCards() const {
    return m_run ? m_run->approaches : std::vector<ApproachCard*>{};
}

std::vector<HeroChoiceCard*> QuestRollScreen::heroCards() const {
    return m_heroCards;
}

}  // namespace vaylo
