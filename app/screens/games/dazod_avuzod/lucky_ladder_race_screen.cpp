/*
 * Builds the Dazod Avuzod page and keeps its views in step with the race rules. The constructor
 * creates the bar actions, the content column, and the die area wrapped in a pulse with its die,
 * overlay, toast and reset-view button, then starts a race. refresh() copies the rules' state into
 * every view; the pointer, roll and die callbacks all call it after each change. eventFilter lays
 * out the content on resize and turns the die view's mouse events into the pointer handlers with
 * pointer 0. The destructor ends the lifetime guard first, then detaches the die's callbacks and
 * filters before destroying the die.
 */
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_confetti.h"
#include "app/screens/games/dazod_avuzod/race_die_box.h"
#include "app/screens/games/dazod_avuzod/race_views.h"
#include "app/screens/games/dazod_avuzod/stage_race_die.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/pulse_glow.h"
#include "app/widgets/roll_result_toast.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/secure_random.h"
#include "toolkit/ui/reduced_motion.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaylo {

namespace {

namespace gc = game_colors;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// A given seed makes the draws repeatable; without one, the generator is seeded from the secure
// random source.
LuckyLadderRaceScreen::LuckyLadderRaceScreen(AppServices services, DieFactory makeDie,
                                             std::optional<std::uint64_t> seed, QWidget* parent)
    : GamePage(QStringLiteral("Dazod Avuzod"), QColor(gc::kTealAccent), parent),
      m_services(services),
      m_race(SeededRandom(seed ? *seed : SecureRandom::system().nextU64())),
      m_reducedMotion(reducedMotion()) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    setBackground(QColor::fromRgba(theme.background),
                  withOpacity(QColor::fromRgba(theme.secondary), 0.14));

    m_share = new ShareResultButton({}, QStringLiteral("SHARE"), /*compact=*/true, this,
                                    m_services.shares);
    m_share->hide();
    addBarAction(m_share);
    auto* help = barIconButton(game_icons::kHelpOutline, QStringLiteral("How to play"), this);
    connect(help, &QToolButton::clicked, this,
            [this] { fireAndForget(showRules(), "LuckyLadderRaceScreen"); });
    addBarAction(help);
    m_newRace = barIconButton(game_icons::kRefresh, QStringLiteral("New race"), this);
    connect(m_newRace, &QToolButton::clicked, this, [this] { start(); });
    addBarAction(m_newRace);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("raceContent"));
    body()->addWidget(content, 1);
    content->installEventFilter(this);

    m_pulse = new PulseGlow(nullptr, QColor(gc::kTealAccent), false, 0.985, 1.015,
                            PulseGlow::kDefaultPeriod, content);
    m_header = new RaceHeader(content);
    m_guide = new RaceGuide(content);
    m_board = new RaceBoard(content);
    m_statusPanel = new RaceStatusPanel(content);

    // The die box is created without a parent and handed to the pulse with setChild. Its tap goes
    // to handleDieTap.
    m_dieBox = new RaceDieBox([this] { handleDieTap(); }, nullptr);
    m_pulse->setChild(m_dieBox);
    // A die from the factory whose view sits under another parent is moved into the die box, so
    // the geometry set on resize in eventFilter applies to it.
    m_die = makeDie ? makeDie(m_dieBox)
                    : std::make_unique<StageRaceDie>(m_services.scheduler, theme, m_reducedMotion,
                                                     m_dieBox);
    if (m_die->view()->parentWidget() != m_dieBox)
        m_die->view()->setParent(m_dieBox);
    m_die->view()->show();
    // The filter on the die view is what lets eventFilter take its mouse events.
    m_die->view()->installEventFilter(this);
    // Readiness is cached here, and dieAvailable ORs the cached flag with the live query. The
    // initial value is read after the callback is attached.
    m_die->onReadyChanged = [this](bool ready) {
        m_dieReady = ready;
        refresh();
    };
    m_die->onImpact = [this](double speed) { onDieImpact(speed); };
    // The pulse scales the die's picture; the die area itself keeps its laid-out size.
    connect(m_pulse, &PulseGlow::scaleChanged, this, [this](double scale) {
        if (m_die)
            m_die->setPictureScale(scale);
    });
    m_dieReady = m_die->isReady();
    m_overlay = new DieAreaOverlay(m_dieBox);
    m_toast = new RollResultToast(std::nullopt, QColor(gc::kTealAccent), m_dieBox);
    // The toast ignores the mouse, so presses over it still reach the die.
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_resetView = barIconButton(0xE84D, QStringLiteral("Reset dice view"), m_dieBox);
    m_resetView->setIcon(glyphIcon(0xE84D /* 3d rotation */, 20, Qt::white));
    m_resetView->setFixedSize(38, 38);
    m_resetView->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,110); border: 1px solid rgba(255,255,255,60); "
        "border-radius: 19px; } QToolButton:hover { background: "
        "rgba(255,255,255,40); }"));
    connect(m_resetView, &QToolButton::clicked, this, [this] { m_die->resetView(); });
    // The die box is filtered for its resizes, which size the die view, the overlay and the toast.
    m_dieBox->installEventFilter(this);

    m_confetti = makeGameConfetti(this, 0.05,
                                  {QColor(gc::kTealAccent), QColor::fromRgba(theme.accent),
                                   QColor::fromRgba(theme.secondary), Qt::white});
    m_burst = new ImpactBurst(this, 0, QColor(gc::kTealAccent), QPointF(0, 0.35),
                              std::chrono::milliseconds(760));
    m_burst->hide();

    // Starting from the constructor means the page opens with a race already set up and its start
    // logged.
    start();
}

// The lifetime guard ends before anything else, so the throw the die fails during its own
// destruction finds the page gone and changes nothing. An unfinished race that had started is
// logged as abandoned.
LuckyLadderRaceScreen::~LuckyLadderRaceScreen() {
    m_lifetime.end();
    if (!m_race.finished() && m_race.startedAtMs())
        logGameAbandoned(m_services, kDecisionType, DazodAvuzodRules::kFinishRung,
                         QStringLiteral("race"));
    if (m_toastTimer != 0)
        m_services.scheduler.cancel(m_toastTimer);
    // The callbacks are emptied so the die cannot call back into the page while it is torn down.
    m_die->onReadyChanged = {};
    m_die->onImpact = {};
    // The die goes while this page is whole: its widget's removal is still filtered here.
    m_die->view()->removeEventFilter(this);
    m_dieBox->removeEventFilter(this);
    m_die.reset();
}

// When the rules refuse to start, nothing else changes. Otherwise the toast serial is resynced,
// any pending toast timer is cancelled, sharing is hidden and the start is logged.
void LuckyLadderRaceScreen::start() {
    if (!m_race.start(gameNowMs(m_services)))
        return;
    m_toastSerial = m_race.toastSerial();
    if (m_toastTimer != 0) {
        m_services.scheduler.cancel(m_toastTimer);
        m_toastTimer = 0;
    }
    m_share->hide();
    refresh();
    logGameStarted(m_services, kDecisionType, DazodAvuzodRules::kFinishRung);
}

// Either the cached flag from onReadyChanged or the die's live state counts as available.
bool LuckyLadderRaceScreen::dieAvailable() const {
    return m_dieReady || m_die->isReady();
}

// A tap does nothing while a round rolls, starts a new race after a finish, and otherwise throws
// with the tap gesture.
void LuckyLadderRaceScreen::handleDieTap() {
    if (m_race.rolling())
        return;
    if (m_race.finished()) {
        start();
        return;
    }
    fireAndForget(rollRound(tapGesture()), "LuckyLadderRaceScreen");
}

// The content widget is recognised by its object name. A die box resize marks it laid out only
// when the size is non-empty. It then fills the die view and overlay, places the toast, and sets
// the reset button 12 px from the left and 10 px above the bottom; for a height of 190 and a 38 px
// button, y is 142.
bool LuckyLadderRaceScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched->objectName() == QStringLiteral("raceContent") && event->type() == QEvent::Resize)
        layoutContent();
    if (watched == m_dieBox && event->type() == QEvent::Resize) {
        const QSize s = m_dieBox->size();
        m_dieLaidOut = !s.isEmpty();
        m_die->view()->setGeometry(0, 0, s.width(), s.height());
        m_overlay->setGeometry(0, 0, s.width(), s.height());
        placeToast();
        m_resetView->move(12, s.height() - 10 - m_resetView->height());
    }
    // Mouse events over the die view are mapped into die box coordinates and consumed, so the view
    // itself never sees them. A press reports whether it was the left button; a release reaches
    // the handler only for the left button.
    if (m_die && watched == m_die->view()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                diePointerDown(0, m_die->view()->mapTo(m_dieBox, e->position()),
                               static_cast<qint64>(e->timestamp()), e->button() == Qt::LeftButton);
                return true;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                diePointerMove(0, m_die->view()->mapTo(m_dieBox, e->position()),
                               static_cast<qint64>(e->timestamp()));
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton)
                    diePointerUp(0, m_die->view()->mapTo(m_dieBox, e->position()),
                                 static_cast<qint64>(e->timestamp()));
                return true;
            }
            default:
                break;
        }
    }
    return GamePage::eventFilter(watched, event);
}

// Reduced motion is read again when the theme or style changes.
void LuckyLadderRaceScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::StyleChange)
        m_reducedMotion = reducedMotion();
    GamePage::changeEvent(event);
}

QString LuckyLadderRaceScreen::dieAreaLabel() const {
    return m_race.finished() ? QStringLiteral("Start a new Dazod Avuzod race")
                             : QString::fromUtf8("Roll the Dazod Avuzod die \u2014 tap or flick");
}

QString LuckyLadderRaceScreen::launchBadgeText() const {
    return m_overlay->launchText();
}

// The header gets both racers' rung, shields, double and snare state, and the board gets the rungs
// to show. The overlay gets the hold and power from the pointer handlers. The pulse runs only
// while a round rolls on the player's turn.
void LuckyLadderRaceScreen::refresh() {
    m_header->setState({m_race.rung(RaceActor::player), m_race.shields(RaceActor::player),
                        m_race.doubleNext(RaceActor::player), m_race.snared(RaceActor::player)},
                       {m_race.rung(RaceActor::fate), m_race.shields(RaceActor::fate),
                        m_race.doubleNext(RaceActor::fate), m_race.snared(RaceActor::fate)},
                       DazodAvuzodRules::kFinishRung);
    m_board->setShownRungs(m_race.shownRung(RaceActor::player), m_race.shownRung(RaceActor::fate));
    m_statusPanel->setState(m_race.finished(), qs(m_race.status()),
                            m_race.winner() ? qs(*m_race.winner()) : QStringLiteral("Winner"),
                            m_race.prize() ? qs(*m_race.prize()) : QString(), m_compact);
    m_overlay->setState(m_race.turn(), m_race.lastRoll(), dieAvailable(), m_race.rolling(),
                        m_dieHolding, m_diePower);
    m_pulse->setActive(m_race.rolling() && m_race.turn() == RaceActor::player);
    m_dieBox->setAccessibleName(dieAreaLabel());
    setMainAction(m_dieBox);  // a throw, or a new race once one is over
    const auto& toast = m_race.toastText();
    m_toast->setAccentColor(raceActorColor(m_race.toastActor()));
    m_toast->setText(toast ? std::optional<QString>(qs(*toast)) : std::nullopt);
    placeToast();  // an empty toast has no height: it is sized again for each text
    // The new-race button is disabled while rolling, matching start's refusal.
    m_newRace->setEnabled(!m_race.rolling());
    m_share->setVisible(m_race.finished());
    // The burst uses the player's colour only when the winner text is "You", and Fate's otherwise.
    // It stays visible while the rules' finish burst counter is above zero.
    const bool burst = m_race.finishBurst() > 0;
    if (burst) {
        m_burst->setColor(raceActorColor(
            m_race.winner() && *m_race.winner() == "You" ? RaceActor::player : RaceActor::fate));
        m_burst->setTrigger(m_race.finishBurst());
        m_burst->raise();
    }
    m_burst->setVisible(burst);
}

// Shows the rules sheet, tinted with the active theme's tertiary colour, and waits for it to
// close.
QCoro::Task<> LuckyLadderRaceScreen::showRules() {
    co_await showGameRulesSheet(
        this, makeRaceRulesContent(QColor::fromRgba(m_services.cosmetics.activeTheme().tertiary)),
        QColor(0xFF15101A));
}

}  // namespace vaylo
