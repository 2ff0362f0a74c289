#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_confetti.h"
#include "app/screens/games/dazod_avuzod/race_views.h"
#include "app/screens/games/dazod_avuzod/stage_race_die.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/pulse_glow.h"
#include "app/widgets/roll_result_toast.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/secure_random.h"
#include "toolkit/ui/reduced_motion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/core/debug_log.h"

#include <cmath>
#include <numbers>

namespace vaylo {

namespace {

namespace gc = game_colors;

// A stacked board smaller than this shows its tiles too small to read.
constexpr int kMinStackedBoard = 160;
// The narrowest die area that still holds its turn pill, launch badge and view button side by
// side.
constexpr int kMinBesideDieWidth = 190;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The die area's dark rounded box; Enter and Space act like a tap on the die.
class DieBox : public QWidget {
public:
    DieBox(std::function<void()> onActivate, QWidget* parent)
        : QWidget(parent), m_onActivate(std::move(onActivate)) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
        p.fillPath(path, QColor(0x0B, 0x0E, 0x14));
        p.setPen(QPen(hasFocus() ? QColor(255, 255, 255, 200) : QColor(255, 255, 255, 40),
                      hasFocus() ? 2 : 1));
        p.drawPath(path);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            m_onActivate();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onActivate;
};

}  // namespace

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

    m_dieBox = new DieBox([this] { handleDieTap(); }, nullptr);
    m_pulse->setChild(m_dieBox);
    m_die = makeDie ? makeDie(m_dieBox)
                    : std::make_unique<StageRaceDie>(theme, m_reducedMotion, m_dieBox);
    if (m_die->view()->parentWidget() != m_dieBox)
        m_die->view()->setParent(m_dieBox);
    m_die->view()->show();
    m_die->view()->installEventFilter(this);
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
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_resetView = barIconButton(0xE84D, QStringLiteral("Reset dice view"), m_dieBox);
    m_resetView->setIcon(glyphIcon(0xE84D /* 3d rotation */, 20, Qt::white));
    m_resetView->setFixedSize(38, 38);
    m_resetView->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,110); border: 1px solid rgba(255,255,255,60); "
        "border-radius: 19px; } QToolButton:hover { background: "
        "rgba(255,255,255,40); }"));
    connect(m_resetView, &QToolButton::clicked, this, [this] { m_die->resetView(); });
    m_dieBox->installEventFilter(this);

    m_confetti = makeGameConfetti(this, 0.05,
                                  {QColor(gc::kTealAccent), QColor::fromRgba(theme.accent),
                                   QColor::fromRgba(theme.secondary), Qt::white});
    m_burst = new ImpactBurst(this, 0, QColor(gc::kTealAccent), QPointF(0, 0.35),
                              std::chrono::milliseconds(760));
    m_burst->hide();

    start();
}

LuckyLadderRaceScreen::~LuckyLadderRaceScreen() {
    if (!m_race.finished() && m_race.startedAtMs())
        logGameAbandoned(m_services, kDecisionType, DazodAvuzodRules::kFinishRung,
                         QStringLiteral("race"));
    if (m_toastTimer != 0)
        m_services.scheduler.cancel(m_toastTimer);
    m_die->onReadyChanged = {};
    m_die->onImpact = {};
    // The die goes while this page is whole: its widget's removal is still filtered here.
    m_die->view()->removeEventFilter(this);
    m_dieBox->removeEventFilter(this);
    m_die.reset();
}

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

bool LuckyLadderRaceScreen::dieAvailable() const {
    return m_dieReady || m_die->isReady();
}

void LuckyLadderRaceScreen::handleDieTap() {
    if (m_race.rolling())
        return;
    if (m_race.finished()) {
        start();
        return;
    }
    fireAndForget(rollRound(tapGesture()), "LuckyLadderRaceScreen");
}

QCoro::Task<> LuckyLadderRaceScreen::rollRound(GestureStrength gesture) {
    QPointer<LuckyLadderRaceScreen> self(this);
    RaceRequest next = m_race.rollRound(dieAvailable());
    refresh();
    while (next.kind != RaceRequest::Kind::none) {
        switch (next.kind) {
            case RaceRequest::Kind::rollDie: {
                const int serial = next.serial;
                auto roll = rollDieOrRecover(serial, next.withGesture ? gesture : tapGesture());
                const std::optional<int> value = co_await std::move(roll);
                if (!self || !value)
                    co_return;  // gone, superseded, or the die failed (recovery already shown)
                next = m_race.dieRolled(serial, *value);
                syncToast();
                break;
            }
            case RaceRequest::Kind::wait:
            case RaceRequest::Kind::walk: {
                const int serial = next.serial;
                co_await sleepFor(m_services.scheduler, next.waitMs);
                if (!self)
                    co_return;
                next = m_race.resume(serial);
                break;
            }
            case RaceRequest::Kind::finished:
                onFinished(*next.finish);
                next = {};
                break;
            case RaceRequest::Kind::none:
                break;
        }
        refresh();
    }
}

QCoro::Task<std::optional<int>> LuckyLadderRaceScreen::rollDieOrRecover(int serial,
                                                                        GestureStrength gesture) {
    QPointer<LuckyLadderRaceScreen> self(this);
    fireAndForget(m_services.audio.playDiceRoll(), "LuckyLadderSound");
    m_impactHaptics = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool failed = false;
        std::optional<int> value;
        try {
            auto roll = m_die->roll(gesture, m_reducedMotion);
            value = co_await std::move(roll);
        } catch (const std::exception& error) {
            failed = true;
            debugPrint("[LuckyLadder] die roll attempt " + std::to_string(attempt) +
                       " failed: " + error.what());
        }
        if (!failed) {
            if (!self || m_race.raceSerial() != serial)
                co_return std::nullopt;
            co_return std::clamp(*value, 1, 6);
        }
        if (!self)
            co_return std::nullopt;
        if (attempt == 1 && m_die->isReady()) {
            co_await sleepFor(m_services.scheduler, kRetryWaitMs);
            // The page may have closed or moved on during the wait.
            if (!self || m_race.raceSerial() != serial)
                co_return std::nullopt;
            continue;
        }
        break;
    }
    if (!self || m_race.raceSerial() != serial)
        co_return std::nullopt;
    m_race.dieFailed(serial, (m_die->isReady() ? kStumbledText : kChargingText).toStdString());
    refresh();
    co_return std::nullopt;
}

void LuckyLadderRaceScreen::onFinished(const RaceFinish& finish) {
    const bool youWon = finish.winner == RaceActor::player;
    if (youWon) {
        m_confetti->play();
        fireAndForget(m_services.audio.playTimeWasterWin(), "LuckyLadderSound");
    } else {
        fireAndForget(m_services.audio.playDuelHit(), "LuckyLadderSound");
    }
    logGameCompleted(m_services, kDecisionType, DazodAvuzodRules::kFinishRung, finish.startedAtMs);
    QStringList options;
    for (const std::string& option : finish.historyOptions)
        options << qs(option);
    addGameHistory(m_services, kDecisionType, qs(finish.historyResult), options);

    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    ShareRequest request;
    request.title = QStringLiteral("Dazod Avuzod");
    request.result = youWon ? QStringLiteral("You won!") : QStringLiteral("Fate won");
    request.detail = qs(finish.prize);
    request.label = theme.name;
    request.colors = {raceActorColor(finish.winner), QColor::fromRgba(theme.secondary)};
    request.stats = QStringList{QStringLiteral("Your rolls %1 \u00B7 Fate rolls %2")
                                    .arg(m_race.rolls(RaceActor::player))
                                    .arg(m_race.rolls(RaceActor::fate))};
    m_share->setRequest(std::move(request));
}

void LuckyLadderRaceScreen::syncToast() {
    if (m_race.toastSerial() == m_toastSerial)
        return;
    m_toastSerial = m_race.toastSerial();
    if (m_toastTimer != 0)
        m_services.scheduler.cancel(m_toastTimer);
    m_toastTimer = m_services.scheduler.scheduleAfter(
        DazodAvuzodRules::kToastMs,
        [this] {
            m_toastTimer = 0;
            m_race.hideToast();
            refresh();
        },
        this);
}

// ---- pointer

namespace {

GesturePoint ladderPoint(QPointF position) {
    return {position.x(), position.y()};
}

}  // namespace

void LuckyLadderRaceScreen::diePointerDown(int pointer, QPointF position, qint64 timeMs,
                                           bool primary) {
    if (!m_race.rolling() && primary && (m_race.finished() || dieAvailable())) {
        if (m_grab.press(pointer, ladderPoint(position), std::chrono::milliseconds(timeMs)) ==
            PointerGrab::Press::cancelled) {
            // A second press cancels the hold.
            m_die->cancelPickup();
            clearDiePointer();
            return;
        }
        m_diePower = 0.18;
        if (!m_race.finished()) {
            m_dieHolding = true;
            m_die->beginPickup(normalizedDiePoint(position));
            haptics::selectionClick();
        }
        refresh();
        return;
    }
    if (m_race.finished() || m_dieReady)
        return;
    if (!m_die->isReady() && !m_race.rolling()) {
        m_race.rollRound(false);  // only sets the charging status
        refresh();
    }
}

void LuckyLadderRaceScreen::diePointerMove(int pointer, QPointF position, qint64 timeMs) {
    if (!m_grab.owns(pointer) || m_race.finished())
        return;
    m_grab.move(ladderPoint(position), std::chrono::milliseconds(timeMs));
    m_die->movePickup(normalizedDiePoint(position));
    m_diePower = resolvedToss(position).strength;
    refresh();
}

void LuckyLadderRaceScreen::diePointerUp(int pointer, QPointF position, qint64 timeMs) {
    if (!m_grab.owns(pointer))
        return;
    if (m_race.finished()) {
        clearDiePointer();
        handleDieTap();
        return;
    }
    m_grab.release(ladderPoint(position), std::chrono::milliseconds(timeMs));
    // Everything the throw needs is read before the hold is cleared.
    const LadderToss toss = resolvedToss(position);
    const std::optional<GesturePoint> downAt = m_grab.start();
    const bool dragged = m_grab.dragged();
    m_die->releasePickupForRoll();
    clearDiePointer();
    if (m_race.rolling() || !dieAvailable() || !downAt)
        return;
    if (!dragged) {
        fireAndForget(rollRound(tapGesture()), "LuckyLadderRaceScreen");
        return;
    }
    // The tail's direction, else the whole travel's, else up the screen.
    GesturePoint direction{0.0, -1.0};
    const double squared =
        toss.direction.x * toss.direction.x + toss.direction.y * toss.direction.y;
    if (squared > 0.001) {
        direction = toss.direction;
    } else {
        const QPointF travel = position - QPointF(downAt->x, downAt->y);
        const double length = std::hypot(travel.x(), travel.y());
        if (length > 0)
            direction = {travel.x() / length, travel.y() / length};
    }
    const GestureStrength gesture = PointerGrab::throwOf(
        {.direction = toss.direction, .energy = toss.strength, .speed = toss.speed}, direction);
    fireAndForget(rollRound(gesture), "LuckyLadderRaceScreen");
}

void LuckyLadderRaceScreen::diePointerCancel(int pointer) {
    if (!m_grab.owns(pointer))
        return;
    m_die->cancelPickup();
    clearDiePointer();
}

void LuckyLadderRaceScreen::clearDiePointer() {
    m_grab.clear();
    m_diePower = 0.18;
    if (m_dieHolding) {
        m_dieHolding = false;
        refresh();
    }
}

LadderToss LuckyLadderRaceScreen::resolvedToss(QPointF position) const {
    const QSizeF size = m_dieLaidOut ? QSizeF(m_dieBox->size()) : QSizeF(320, 190);
    const PointerGrab::Toss toss =
        m_grab.resolve(ladderPoint(position), {size.width(), size.height()});
    return {.direction = toss.direction, .strength = toss.energy, .speed = toss.speed};
}

QPointF LuckyLadderRaceScreen::normalizedDiePoint(QPointF position) const {
    if (!m_dieLaidOut)
        return {0, 0};
    return {position.x() / std::max(1, m_dieBox->width()) * 2 - 1,
            position.y() / std::max(1, m_dieBox->height()) * 2 - 1};
}

void LuckyLadderRaceScreen::onDieImpact(double speed) {
    if (m_reducedMotion)
        return;
    const std::int64_t now = gameNowMs(m_services);
    if (m_impactHaptics >= 4 || (m_lastImpactHapticAt && now - *m_lastImpactHapticAt < 120))
        return;
    m_lastImpactHapticAt = now;
    ++m_impactHaptics;
    if (speed >= 25)
        haptics::mediumImpact();
    else
        haptics::lightImpact();
}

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

void LuckyLadderRaceScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::StyleChange)
        m_reducedMotion = reducedMotion();
    GamePage::changeEvent(event);
}

void LuckyLadderRaceScreen::resizeEvent(QResizeEvent* event) {
    GamePage::resizeEvent(event);
    m_confetti->setGeometry(rect());
    m_burst->setGeometry(rect());
}

void LuckyLadderRaceScreen::layoutContent() {
    QWidget* content = m_header->parentWidget();
    const QRect area = content->rect().adjusted(12, 4, -12, -10);
    const double w = area.width();
    const double h = area.height();
    m_compact = h < 720;
    m_wide = w > 1.45 * h && h < 600;
    const int gap = m_compact ? 8 : 12;
    const int dieHeight = m_compact ? 170 : 210;
    const int statusHeight = m_compact ? 66 : 74;
    const auto placeDie = [this](QRect r) {
        m_pulse->setGeometry(r.adjusted(-PulseGlow::kGlowMargin, -PulseGlow::kGlowMargin,
                                        PulseGlow::kGlowMargin, PulseGlow::kGlowMargin));
        m_pulse->lower();  // its glow margin lies under the neighbours, which keep their clicks
    };
    if (m_wide) {
        const int leftW = int(std::round((w - gap) * 11.0 / 20.0));
        const int rightW = int(w) - gap - leftW;
        const QRect left(area.left(), area.top(), leftW, int(h));
        const QRect right(area.left() + leftW + gap, area.top(), rightW, int(h));
        m_header->setGeometry(left.left(), left.top(), left.width(), 58);
        m_board->setGeometry(left.left(), left.top() + 58 + gap, left.width(),
                             left.height() - 58 - gap);
        const int guideH = m_guide->heightForWidth(right.width());
        m_guide->setGeometry(right.left(), right.top(), right.width(), guideH);
        m_statusPanel->setGeometry(right.left(), right.bottom() - statusHeight + 1, right.width(),
                                   statusHeight);
        const int dieTop = right.top() + guideH + gap;
        placeDie(QRect(right.left(), dieTop, right.width(),
                       right.bottom() - statusHeight - gap - dieTop + 1));
    } else {
        int y = area.top();
        m_header->setGeometry(area.left(), y, int(w), 58);
        y += 58 + gap;
        const int guideH = m_guide->heightForWidth(int(w));
        m_guide->setGeometry(area.left(), y, int(w), guideH);
        y += guideH + gap;
        // The height the board and the die area share.
        const int shared = int(h) - (y - area.top()) - statusHeight - gap;
        const int stackedBoard = shared - dieHeight - gap;
        // On a short, narrow window the board above the die would be a thumbnail with the width
        // beside it unused: there the square board and the die area stand side by side.
        const int besideBoard = std::min(shared, int(w) - gap - kMinBesideDieWidth);
        if (stackedBoard < kMinStackedBoard && besideBoard > stackedBoard) {
            m_board->setGeometry(area.left(), y, besideBoard, shared);
            placeDie(QRect(area.left() + besideBoard + gap, y, int(w) - besideBoard - gap, shared));
            y += shared + gap;
        } else {
            const int boardH = std::max(60, stackedBoard);
            m_board->setGeometry(area.left(), y, int(w), boardH);
            y += boardH + gap;
            placeDie(QRect(area.left(), y, int(w), dieHeight));
            y += dieHeight + gap;
        }
        m_statusPanel->setGeometry(area.left(), y, int(w), statusHeight);
    }
    refresh();
}

void LuckyLadderRaceScreen::placeToast() {
    const QSize s = m_dieBox->size();
    // Beside the turn pill, or under it where the die area is narrow.
    if (s.width() >= kMinBesideDieWidth + 60)
        m_toast->setGeometry(84, 10 - RollResultToast::kShadowMargin, std::max(0, s.width() - 96),
                             m_toast->sizeHint().height());
    else
        m_toast->setGeometry(12, 42 - RollResultToast::kShadowMargin, std::max(0, s.width() - 24),
                             m_toast->sizeHint().height());
}

QString LuckyLadderRaceScreen::dieAreaLabel() const {
    return m_race.finished() ? QStringLiteral("Start a new Dazod Avuzod race")
                             : QString::fromUtf8("Roll the Dazod Avuzod die \u2014 tap or flick");
}

QString LuckyLadderRaceScreen::launchBadgeText() const {
    return m_overlay->launchText();
}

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
    m_newRace->setEnabled(!m_race.rolling());
    m_share->setVisible(m_race.finished());
    const bool burst = m_race.finishBurst() > 0;
    if (burst) {
        m_burst->setColor(raceActorColor(
            m_race.winner() && *m_race.winner() == "You" ? RaceActor::player : RaceActor::fate));
        m_burst->setTrigger(m_race.finishBurst());
        m_burst->raise();
    }
    m_burst->setVisible(burst);
}

QCoro::Task<> LuckyLadderRaceScreen::showRules() {
    co_await showGameRulesSheet(
        this, makeRaceRulesContent(QColor::fromRgba(m_services.cosmetics.activeTheme().tertiary)),
        QColor(0xFF15101A));
}

}  // namespace vaylo
