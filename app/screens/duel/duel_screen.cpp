/*
 * Drives a two-option duel through three phases, setup, game and winner, showing one body widget
 * at a time. The two name fields belong to the screen and outlive phase changes, so names typed in
 * setup are read again for the game and the result. startDuel, onGameOver and playAgain each check
 * the phase they expect, set m_phase and call showPhase, which retires the old body and builds the
 * new one. Analytics log start, completion or abandonment around m_start, and history gets one
 * entry per finished game.
 */
#include "app/screens/duel/duel_screen.h"

#include "app/screens/duel/duel_game_view.h"
#include "app/screens/duel/duel_setup_view.h"
#include "app/screens/duel/duel_winner_view.h"
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/text_cut.h"
#include "app/widgets/text_limit.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QShortcut>

#include <cmath>

namespace vaylo {
namespace {

// The decision type and option count given to every analytics call here.
const QString kDecisionType = QStringLiteral("duel");
constexpr qint64 kOptionCount = 2;

}  // namespace

DuelScreen::DuelScreen(AppServices services, std::optional<std::uint64_t> seed, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_seed(seed),
      m_first(new QLineEdit(QStringLiteral("Option A"), this)),
      m_second(new QLineEdit(QStringLiteral("Option B"), this)) {
    setAccessibleName(QStringLiteral("Decision Duel"));
    setAutoFillBackground(false);
    for (QLineEdit* field : {m_first, m_second})
        limitCharacters(field, kChoiceTextLimit);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut fires while focus is anywhere inside the screen, including inside the phase
    // bodies.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &DuelScreen::leave);
    showPhase();
}

DuelScreen::~DuelScreen() {
    // Logged only when destroyed mid-game; onGameOver clears m_start, so a finished game is never
    // also counted as abandoned.
    if (m_phase == Phase::game && m_start) {
        fireAndForget(m_services.analytics.logDecisionAbandoned(kDecisionType, kOptionCount,
                                                                QStringLiteral("game")),
                      "DuelAbandoned");
    }
}

QString DuelScreen::firstName() const {
    return trimmedText(m_first->text());
}

QString DuelScreen::secondName() const {
    return trimmedText(m_second->text());
}

DuelSetupView* DuelScreen::setupView() const {
    return qobject_cast<DuelSetupView*>(m_body.data());
}

DuelGameView* DuelScreen::gameView() const {
    return qobject_cast<DuelGameView*>(m_body.data());
}

DuelWinnerView* DuelScreen::winnerView() const {
    return qobject_cast<DuelWinnerView*>(m_body.data());
}

void DuelScreen::startDuel() {
    if (m_phase != Phase::setup)
        return;
    // Names are trimmed first, so a field holding only spaces counts as empty.
    if (firstName().isEmpty() || secondName().isEmpty()) {
        if (SnackBarHost* snacks = SnackBarHost::of(this))
            snacks->showMessage(kNeedNamesMessage);
        return;
    }
    m_start = m_services.clock.nowUtc();
    fireAndForget(m_services.analytics.logDecisionStarted(kDecisionType, kOptionCount),
                  "DuelStarted");
    m_phase = Phase::game;
    showPhase();
}

void DuelScreen::onGameOver(bool firstOptionWon, int hits, double duration) {
    // A report outside the game phase, such as one arriving after the result is shown, is ignored.
    if (m_phase != Phase::game)
        return;
    const QString a = firstName();
    const QString b = secondName();
    const QString winner = firstOptionWon ? a : b;
    // Wall time since start is preferred; without it the rally's seconds are rounded to
    // milliseconds, e.g. 12.3456 s gives 12346.
    const qint64 time = m_start ? m_start->msecsTo(m_services.clock.nowUtc())
                                : static_cast<qint64>(std::llround(duration * 1000));
    m_start.reset();
    fireAndForget(m_services.analytics.logDecisionCompleted(kDecisionType, kOptionCount, time),
                  "DuelCompleted");
    m_winner = winner;
    m_hits = hits;
    m_duration = duration;
    m_winnerIsFirst = firstOptionWon;
    m_phase = Phase::winner;
    showPhase();
    // Names a and b were read before showPhase, so the entry uses the same names as the result.
    fireAndForget(m_services.history.addEntry(kDecisionType, winner, QStringList{a, b}),
                  "DuelHistory");
}

void DuelScreen::playAgain() {
    if (m_phase != Phase::winner)
        return;
    m_phase = Phase::setup;
    m_winner.reset();
    showPhase();
}

void DuelScreen::leave() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

void DuelScreen::showPhase() {
    // Whether the keyboard is on this screen now: the new phase then takes it over (the old
    // phase's view goes, and with it whatever held the focus).
    const QWidget* focused = QApplication::focusWidget();
    const bool focusHere = focused && (focused == this || isAncestorOf(focused));
    if (m_body) {
        // The game may be the caller further up the stack: never delete it in place.
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    QWidget* body = nullptr;
    QWidget* focusTarget = nullptr;
    switch (m_phase) {
        case Phase::setup:
            body = new DuelSetupView(
                m_first, m_second, [this] { startDuel(); }, [this] { leave(); }, this);
            // Typing goes straight into the first name; a focus-in selects it, so it replaces it.
            focusTarget = m_first;
            break;
        case Phase::game: {
            // With a fixed seed each game uses the seed plus the games played so far, e.g. 5, 6,
            // 7, so replays differ yet stay reproducible.
            const std::uint64_t seed =
                m_seed ? *m_seed + m_games : QRandomGenerator::global()->generate64();
            ++m_games;
            // The fields stay owned by the screen; the game has no name editing, so they are
            // hidden while it runs.
            m_first->hide();
            m_second->hide();
            body = new DuelGameView(
                firstName(), secondName(), m_services.clock, m_services.scheduler, m_services.audio,
                seed,
                [this](bool first, int hits, double duration) {
                    onGameOver(first, hits, duration);
                },
                this);
            focusTarget = body;
            break;
        }
        case Phase::winner: {
            DuelResult result;
            result.winner = m_winner.value_or(QString());
            result.firstName = firstName();
            result.secondName = secondName();
            result.winnerIsFirst = m_winnerIsFirst;
            result.hits = m_hits;
            result.duration = m_duration;
            auto* winner = new DuelWinnerView(
                result, m_services.cosmetics.activeTheme().name, m_services.shares,
                m_services.clock, [this] { playAgain(); }, [this] { leave(); }, height() < 600,
                this);
            body = winner;
            focusTarget = winner->playAgainButton();
            break;
        }
    }
    m_body = body;
    // The body fills the screen; resizeEvent keeps it that way.
    body->setGeometry(rect());
    body->show();
    // The navigator focuses the page when it is pushed or uncovered: that lands here too.
    setFocusProxy(focusTarget);
    // Focus moves only when it was inside this screen or nowhere, so focus elsewhere is left
    // alone.
    if (focusHere || !focused)
        focusTarget->setFocus(Qt::OtherFocusReason);
}

void DuelScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The active theme's background shows wherever the body does not paint.
    p.fillRect(rect(), QColor::fromRgba(m_services.cosmetics.activeTheme().background));
}

void DuelScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_body)
        m_body->setGeometry(rect());
}

}  // namespace vaylo
