#include "app/screens/dice/dice_roll_screen.h"

#include "app/screens/dice/dice_roll_sheets.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/dice3d/dice_glyph_storm.h"
#include "app/widgets/dice3d/dice_room_atmosphere.h"
#include "app/widgets/emoji_text.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/share_fab.h"
#include "app/widgets/themes_sheet.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadialGradient>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QTouchEvent>

#include <vaylo/debug_log.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

using dice_ui::argb;
using dice_ui::plainLabel;
using dice_ui::qs;

const CosmeticTheme& themeOf(const DiceRollServices& services) {
    return services.cosmetics.activeTheme();
}

}  // namespace

// The body: the room's backdrop under a radial veil.
class DiceRollScreen::Body : public QWidget {
public:
    Body(DiceRollScreen* screen, QWidget* parent) : QWidget(parent), m_screen(screen) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const DiceEnvironment& room = m_screen->m_session.environment();
        dice_ui::paintRoomBackdrop(p, rect(), room);
        // Alignment (-0.35, -0.45), radius 1.25 of the shorter side.
        const double radius = 1.25 * std::min(width(), height());
        QRadialGradient veil(QPointF(width() * (1 - 0.35) / 2.0, height() * (1 - 0.45) / 2.0),
                             radius);
        veil.setColorAt(0, withOpacity(argb(room.accentColor), 0.18));
        veil.setColorAt(0.5, withOpacity(argb(room.deepColor), 0.88));
        veil.setColorAt(1, QColor::fromRgba(0xF206050A));
        p.fillRect(rect(), veil);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_screen->applyLayout();
    }

private:
    DiceRollScreen* m_screen;
};

// The arena's rounded panel.
class DiceRollScreen::Arena : public QWidget {
public:
    Arena(DiceRollScreen* screen, QWidget* parent) : QWidget(parent), m_screen(screen) {
        setObjectName(QStringLiteral("dice_arena"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DiceEnvironment& room = m_screen->m_session.environment();
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QLinearGradient fill(r.topLeft(), r.bottomRight());
        fill.setColorAt(0, withOpacity(argb(room.accentColor), 0.20));
        fill.setColorAt(1, withOpacity(argb(room.deepColor), 0.88));
        p.setBrush(fill);
        p.setPen(QPen(withOpacity(argb(room.accentColor), 0.55), 2));
        p.drawRoundedRect(r, 22, 22);
    }

private:
    DiceRollScreen* m_screen;
};

// The box the stage fills: the arena's coordinates for the toss and the scene capture.
class DiceRollScreen::SceneBox : public QWidget {
public:
    SceneBox(DiceRollScreen* screen, QWidget* parent) : QWidget(parent), m_screen(screen) {
        setObjectName(QStringLiteral("dice_scene"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_screen->layoutSceneOverlays();
    }

private:
    DiceRollScreen* m_screen;
};

// The room's backdrop over the stage, faint and tinted with the room's accent.
class RoomTint : public DecorativeOverlay {
public:
    RoomTint(const DiceRollSession& session, QWidget* parent)
        : DecorativeOverlay(parent), m_session(session) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (dice_ui::roomBackdrop(m_session.environment()).isNull())
            return;  // the stage's own room shows through
        QPainter p(this);
        p.setOpacity(0.22);
        dice_ui::paintRoomBackdrop(p, rect(), m_session.environment());
        p.setOpacity(1.0);
        p.setCompositionMode(QPainter::CompositionMode_SoftLight);
        p.fillRect(rect(), withOpacity(argb(m_session.environment().accentColor), 0.20));
    }

private:
    const DiceRollSession& m_session;
};

// The aim line, arrowhead and dot while the dice are held, and the power badge.
class DiceRollScreen::TossGuide : public DecorativeOverlay {
public:
    TossGuide(DiceRollScreen* screen, QWidget* parent)
        : DecorativeOverlay(parent), m_screen(screen) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const DiceTossInput& toss = m_screen->m_toss;
        if (!toss.holding())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = argb(m_screen->m_session.environment().accentColor);
        const double power = toss.power();
        if (toss.start() && toss.current()) {
            const QPointF start(toss.start()->x, toss.start()->y);
            const QPointF pointer(toss.current()->x, toss.current()->y);
            const QPointF delta = pointer - start;
            const double length = std::hypot(delta.x(), delta.y());
            p.setPen(Qt::NoPen);
            if (length < 5.0) {
                p.setBrush(withOpacity(accent, 0.55));
                p.drawEllipse(pointer, 22, 22);
            } else {
                const QPointF u = delta / length;
                const QPointF lineEnd = pointer - u * 14.0;
                QLinearGradient shade(start, lineEnd);
                shade.setColorAt(0, withOpacity(accent, 0.06));
                shade.setColorAt(1, withOpacity(accent, 0.88));
                QPen pen(QBrush(shade), 4 + 5 * power, Qt::SolidLine, Qt::RoundCap);
                p.setPen(pen);
                p.drawLine(start, lineEnd);
                p.setPen(Qt::NoPen);
                const QPointF base = pointer - u * 26.0;
                const QPointF normal(-u.y(), u.x());
                QPainterPath head;
                head.moveTo(pointer);
                head.lineTo(base + normal * 9.0);
                head.lineTo(base - normal * 9.0);
                head.closeSubpath();
                p.setBrush(withOpacity(accent, 0.92));
                p.drawPath(head);
                p.setBrush(QColor(255, 255, 255, 184));
                p.drawEllipse(pointer, 17, 17);
            }
        }
        // The badge, centred 16 below the arena's top.
        const QString text = DiceTossInput::badgeText(power);
        QFont f = dice_ui::font(font(), 12, 900, 1.0);
        const QFontMetricsF metrics(f);
        const double w = metrics.horizontalAdvance(text) + 24 + 22;
        const QRectF pill((width() - w) / 2.0, 16, w, 34);
        QLinearGradient fill(pill.topLeft(), pill.bottomLeft());
        fill.setColorAt(0, accent);
        fill.setColorAt(1, withOpacity(accent, 0.62));
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(accent, 0.25));
        p.drawRoundedRect(pill.adjusted(-4, -4, 4, 4), 21, 21);
        p.setBrush(fill);
        p.setPen(QPen(QColor(255, 255, 255, 184), 1.2));
        p.drawRoundedRect(pill, 17, 17);
        p.setFont(iconFont(16));
        p.setPen(QColor(16, 16, 16));
        p.drawText(QRectF(pill.left() + 12, pill.top(), 18, pill.height()), Qt::AlignCenter,
                   iconText(dice_ui::icon::panTool));
        p.setFont(f);
        p.drawText(QRectF(pill.left() + 34, pill.top(), w - 40, pill.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    DiceRollScreen* m_screen;
};

// The custom mode's set card: tap to change the dice.
class DiceRollScreen::SetCard : public QAbstractButton {
public:
    explicit SetCard(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("dice_change_set"));
        setAccessibleName(QStringLiteral("Change dice"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setContent(const QString& text, const QColor& accent) {
        setText(text);
        m_accent = accent;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setBrush(withOpacity(m_accent, 0.14));
        p.setPen(
            QPen(hasFocus() ? QColor(Qt::white) : withOpacity(m_accent, 0.6), hasFocus() ? 2 : 1));
        p.drawRoundedRect(r, 14, 14);
        p.setFont(iconFont(20));
        p.setPen(m_accent);
        p.drawText(QRectF(r.left() + 10, r.top(), 24, r.height()), Qt::AlignCenter,
                   iconText(dice_ui::icon::tune));
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        p.drawText(QRectF(r.right() - 34, r.top(), 24, r.height()), Qt::AlignCenter,
                   iconText(dice_ui::icon::chevronRight));
        p.setOpacity(1.0);
        p.setPen(Qt::white);
        const QRectF textRect(r.left() + 42, r.top(), r.width() - 84, r.height());
        // One line: a smaller size before an ellipsis.
        QFont textFont = dice_ui::font(font(), 12, 900, 1.0);
        for (int size = 12; size > 9; --size) {
            textFont = dice_ui::font(font(), size, 900, size >= 11 ? 1.0 : 0.4);
            if (QFontMetricsF(textFont).horizontalAdvance(text()) <= textRect.width())
                break;
        }
        p.setFont(textFont);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    QColor m_accent = Qt::white;
};

// The games' status card: the state of the game, green after a win, red after a loss.
class DiceRollScreen::StatusCard : public QWidget {
public:
    explicit StatusCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dice_game_status"));
        setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 10, 14, 10);
        layout->setSpacing(3);
        m_title = plainLabel({}, this);
        m_title->setObjectName(QStringLiteral("dice_game_status_title"));
        m_detail = plainLabel({}, this, QColor(255, 255, 255, 178));
        m_detail->setObjectName(QStringLiteral("dice_game_status_detail"));
        m_detail->setWordWrap(true);
        m_detail->setFont(dice_ui::font(font(), 12, 500));
        m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * 2 + 2);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        layout->addWidget(m_title);
        layout->addWidget(m_detail);
    }
    void setContent(const QString& title, const QString& detail, const QColor& color,
                    bool compact) {
        m_title->setText(title);
        m_title->setFont(dice_ui::font(font(), compact ? 13 : 16, 900));
        dice_ui::setTextColor(m_title, color);
        m_detail->setText(detail);
        m_detail->setVisible(!compact);
        setAccessibleName(title);
        setAccessibleDescription(detail);
        setStyleSheet(QStringLiteral("#dice_game_status { border: 1.5px solid %1; border-radius: "
                                     "14px; background: rgba(%2,%3,%4,28); }")
                          .arg(color.name())
                          .arg(color.red())
                          .arg(color.green())
                          .arg(color.blue()));
        m_color = color;
    }
    QString title() const { return m_title->text(); }
    QString detail() const { return m_detail->text(); }
    QColor color() const { return m_color; }

private:
    QLabel* m_title;
    QLabel* m_detail;
    QColor m_color;
};

DiceRollScreen::DiceRollScreen(const DiceRollRequest& request, DiceRollServices services,
                               QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_clock(m_services.clock ? *m_services.clock : Clock::system()),
      m_session(request.mode, request.spec, request.environment, request.finish),
      m_controller(std::make_unique<Dice3dController>()) {
    setAccessibleName(m_session.modeTitle());
    setAutoFillBackground(true);
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { m_session.tick(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());

    m_body = new Body(this, this);
    root->addWidget(m_body, 1);
    m_main = new QBoxLayout(QBoxLayout::TopToBottom, m_body);
    m_main->setContentsMargins(12, 10, 12, 12);
    m_main->setSpacing(12);
    m_main->addWidget(buildArena(m_body), 1);
    m_main->addWidget(buildDeck(m_body), 0);

    const CosmeticTheme& theme = themeOf(m_services);
    ShareRequest share;
    m_share = new ShareFab(false, share, m_body, m_services.shares);
    m_share->setObjectName(QStringLiteral("dice_share"));

    ConfettiEmitterSettings celebration;
    celebration.directionality = BlastDirectionality::directional;
    celebration.blastDirection = std::numbers::pi / 2;
    celebration.emissionFrequency = 0.04;
    celebration.particlesPerEmission = 30;
    celebration.minBlastForce = 3;
    celebration.maxBlastForce = 8;
    celebration.gravity = 0.2;
    celebration.minimumSize = {20, 10};
    celebration.maximumSize = {30, 15};
    celebration.particleDrag = 0.05;
    celebration.colors = {argb(theme.accent), argb(theme.secondary), argb(theme.tertiary),
                          argb(m_session.environment().accentColor)};
    m_celebration =
        new ConfettiEmitter(m_body, celebration, std::chrono::milliseconds(2000), {0, -1});
    m_resultConfetti = new JuiceConfetti(m_body, 0, {}, {0, -0.15});

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_back, &QToolButton::click);

    m_cosmeticsListener = m_services.cosmetics.addListener([this] { refresh(); });

    if (m_services.audio)
        fireAndForget(m_services.audio->prepareDiceRoll(), "DiceRoll");
    refresh();
}

DiceRollScreen::~DiceRollScreen() {
    m_closing = true;
    m_services.cosmetics.removeListener(m_cosmeticsListener);
    if (m_session.abandonedInFlight()) {
        fireAndForget(
            m_services.analytics.logDecisionAbandoned(
                m_session.decisionType(), m_session.spec().dieCount(), QStringLiteral("rolling")),
            "DiceRoll");
    }
    m_progressTimer.stop();
    // The stage goes first: it fails a pending roll and cancels its planning while the
    // controller it reports to still exists.
    delete m_stage;
    m_stage = nullptr;
    m_controller->dispose();
}

QWidget* DiceRollScreen::buildAppBar() {
    const CosmeticTheme& theme = themeOf(m_services);
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("dice_app_bar"));
    m_appBar->setFixedHeight(76);
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(m_appBar);
    grid->setContentsMargins(6, 4, 6, 4);
    m_back = dice_ui::barButton(m_appBar, dice_ui::icon::arrowBack, QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("dice_roll_back"));
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    auto* titleBox = new QWidget(m_appBar);
    auto* titleLayout = new QVBoxLayout(titleBox);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    m_title =
        new JuiceTitle(m_session.modeTitle(), argb(m_session.environment().accentColor), titleBox);
    m_subtitle = new EmojiText({}, 9, std::nullopt, QFont::Black, std::nullopt, 1.7, {}, titleBox);
    m_subtitle->setObjectName(QStringLiteral("dice_room_line"));
    titleLayout->addWidget(m_title, 0, Qt::AlignHCenter);
    titleLayout->addWidget(m_subtitle, 0, Qt::AlignHCenter);

    m_roomsButton = dice_ui::barButton(m_appBar, dice_ui::icon::meetingRoom, {});
    m_roomsButton->setObjectName(QStringLiteral("dice_rooms_button"));
    connect(m_roomsButton, &QToolButton::clicked, this,
            [this] { fireAndForget(showRooms(), "DiceRoll"); });
    m_themesButton = dice_ui::barButton(m_appBar, dice_ui::icon::palette, {});
    m_themesButton->setObjectName(QStringLiteral("dice_themes_button"));
    connect(m_themesButton, &QToolButton::clicked, this,
            [this] { fireAndForget(showThemes(), "DiceRoll"); });
    auto* actions = new QHBoxLayout();
    actions->setSpacing(0);
    actions->addWidget(m_roomsButton);
    actions->addWidget(m_themesButton);
    grid->addWidget(titleBox, 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(m_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    m_back->raise();
    m_roomsButton->raise();
    m_themesButton->raise();
    (void)theme;
    return m_appBar;
}

QWidget* DiceRollScreen::buildArena(QWidget* parent) {
    m_arena = new Arena(this, parent);
    auto* layout = new QVBoxLayout(m_arena);
    layout->setContentsMargins(2, 2, 2, 2);
    m_sceneBox = new SceneBox(this, m_arena);
    layout->addWidget(m_sceneBox);

    Dice3dStageFactory factory = m_services.makeStage ? m_services.makeStage : createDice3dStage;
    m_stage = factory(stageSettings(), m_sceneBox);
    m_appliedSettings = stageSettings();
    m_settingsApplied = true;
    m_stage->setObjectName(QStringLiteral("dice_stage"));
    watchStageInput(m_stage);

    m_tint = new RoomTint(m_session, m_sceneBox);
    m_atmosphere = new DiceRoomAtmosphere(m_sceneBox);
    DecorativeOverlay::markDecorative(m_atmosphere);
    m_burst = new ImpactBurst(m_sceneBox, 0, argb(m_session.environment().accentColor), {0, 0},
                              std::chrono::milliseconds(760));
    m_storm = new DiceGlyphStorm(m_sceneBox);
    DecorativeOverlay::markDecorative(m_storm);
    m_vortex = new MatrixVortex(m_sceneBox);
    m_vortex->setDirection(1);
    m_vortex->hide();
    DecorativeOverlay::markDecorative(m_vortex);
    m_guide = new TossGuide(this, m_sceneBox);

    m_arenaBadge = new QWidget(m_sceneBox);
    m_arenaBadge->setObjectName(QStringLiteral("dice_arena_badge"));
    m_arenaBadge->setAttribute(Qt::WA_StyledBackground);
    m_arenaBadge->setStyleSheet(
        QStringLiteral("#dice_arena_badge { background: rgba(0,0,0,150); border: 1px solid "
                       "rgba(255,255,255,40); border-radius: 13px; }"));
    auto* badgeLayout = new QHBoxLayout(m_arenaBadge);
    badgeLayout->setContentsMargins(10, 4, 12, 4);
    badgeLayout->setSpacing(6);
    m_arenaBadgeIcon = plainLabel({}, m_arenaBadge);
    m_arenaBadgeIcon->setFont(iconFont(14));
    m_arenaBadgeText = plainLabel({}, m_arenaBadge);
    m_arenaBadgeText->setObjectName(QStringLiteral("dice_arena_badge_text"));
    m_arenaBadgeText->setFont(dice_ui::font(font(), 11, 900, 1.2));
    badgeLayout->addWidget(m_arenaBadgeIcon);
    badgeLayout->addWidget(m_arenaBadgeText);
    DecorativeOverlay::markDecorative(m_arenaBadge);

    m_resetButton =
        dice_ui::barButton(m_sceneBox, dice_ui::icon::centerFocus, QStringLiteral("Reset 3D view"));
    m_resetButton->setObjectName(QStringLiteral("dice_reset_view"));
    m_resetButton->setFixedSize(40, 40);
    m_resetButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,150); border: 1px solid rgba(255,255,255,50); "
        "border-radius: 20px; } QToolButton:focus { border: 2px solid white; }"));
    connect(m_resetButton, &QToolButton::clicked, this, [this] { m_controller->resetView(); });

    m_hint = plainLabel(
        QString::fromUtf8("GRAB + TOSS  \u2022  RIGHT-DRAG ORBITS  \u2022  SCROLL ZOOMS"),
        m_sceneBox, QColor(255, 255, 255, 184));
    m_hint->setObjectName(QStringLiteral("dice_hint"));
    m_hint->setFont(dice_ui::font(font(), 11, 900, 0.6));
    m_hint->setAlignment(Qt::AlignCenter);
    DecorativeOverlay::markDecorative(m_hint);
    m_hintOpacity =
        new AnimatedValue(m_hint, 1.0, std::chrono::milliseconds(220), Curve::easeOut, [this] {
            QColor c(255, 255, 255, static_cast<int>(184 * m_hintOpacity->value()));
            dice_ui::setTextColor(m_hint, c);
        });
    return m_arena;
}

QWidget* DiceRollScreen::buildDeck(QWidget* parent) {
    m_deck = new QWidget(parent);
    m_deck->setObjectName(QStringLiteral("dice_command_deck"));
    m_deck->setAttribute(Qt::WA_StyledBackground);
    m_deck->setStyleSheet(
        QStringLiteral("#dice_command_deck { background: rgba(8,10,14,200); border: 1px solid "
                       "rgba(255,255,255,36); border-radius: 22px; }"));
    auto* layout = new QVBoxLayout(m_deck);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addStretch(1);
    layout->setSpacing(8);

    m_eyebrow = plainLabel({}, m_deck);
    m_eyebrow->setObjectName(QStringLiteral("dice_eyebrow"));
    m_eyebrow->setAlignment(Qt::AlignCenter);
    m_eyebrow->setFont(dice_ui::font(font(), 12, 900, 1.8));
    layout->addWidget(m_eyebrow);

    m_heroBox = new QWidget(m_deck);
    auto* heroStack = new QStackedLayout(m_heroBox);
    m_rollingText = plainLabel(QStringLiteral("Rolling..."), m_heroBox);
    m_rollingText->setAlignment(Qt::AlignCenter);
    m_rollingText->setFont(dice_ui::font(font(), 20, 900));
    m_diceIcon = plainLabel(iconText(dice_ui::icon::casino), m_heroBox);
    m_diceIcon->setAlignment(Qt::AlignCenter);
    m_diceIcon->setFont(iconFont(40));
    m_hero = new JuicyResultText(std::nullopt, Qt::white, 56, 1, m_heroBox);
    m_hero->setObjectName(QStringLiteral("dice_hero"));
    heroStack->addWidget(m_rollingText);
    heroStack->addWidget(m_diceIcon);
    heroStack->addWidget(m_hero);
    layout->addWidget(m_heroBox);

    m_detail = plainLabel({}, m_deck, QColor(255, 255, 255, 153));
    m_detail->setObjectName(QStringLiteral("dice_detail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    layout->addWidget(m_detail);

    m_rulesButton = new QPushButton(QStringLiteral("RULES"), m_deck);
    m_rulesButton->setObjectName(QStringLiteral("dice_rules"));
    m_rulesButton->setIcon(glyphIcon(dice_ui::icon::menuBook, 16, Qt::white));
    m_rulesButton->setCursor(Qt::PointingHandCursor);
    m_rulesButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,20); border: 1px solid "
        "rgba(255,255,255,60); border-radius: 14px; padding: 4px 14px; font-weight: 900; }"
        "QPushButton:focus { border: 2px solid white; }"));
    connect(m_rulesButton, &QPushButton::clicked, this,
            [this] { fireAndForget(showCeeLoRules(), "DiceRoll"); });
    layout->addWidget(m_rulesButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    m_setCard = new SetCard(m_deck);
    connect(m_setCard, &QAbstractButton::clicked, this,
            [this] { fireAndForget(changeDiceSet(), "DiceRoll"); });
    layout->addWidget(m_setCard);
    m_statusCard = new StatusCard(m_deck);
    layout->addWidget(m_statusCard);
    m_setCard->setVisible(!m_session.isGame());
    m_statusCard->setVisible(m_session.isGame());

    m_mainButton = new JuiceButton({}, dice_ui::icon::casino, {}, {}, m_deck);
    m_mainButton->setObjectName(QStringLiteral("dice_roll_button"));
    m_mainButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_mainButton);

    m_progress = new QProgressBar(m_deck);
    m_progress->setObjectName(QStringLiteral("dice_loading"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading dice"));
    // The bar keeps its room while hidden: were the deck to grow and shrink with it, the stage's
    // size would change with its own readiness and each change would make a new 3D view.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    layout->addWidget(m_progress);
    return m_deck;
}

bool DiceRollScreen::usesSideDeck(QSize body) {
    return body.width() >= kSideDeckMinWidth && body.width() > 1.08 * body.height();
}

void DiceRollScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void DiceRollScreen::applyLayout() {
    if (!m_main || !m_share || !m_celebration || !m_resultConfetti)
        return;  // still being built
    const QSize body = m_body->size();
    const bool side = usesSideDeck(body);
    const bool compact = side && height() < kCompactHeight;
    if (side != m_sideDeck || compact != m_compactDeck || !m_deck->property("formSet").toBool()) {
        m_sideDeck = side;
        m_compactDeck = compact;
        m_deck->setProperty("formSet", true);
        m_main->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        refresh();
    }
    if (side) {
        m_deck->setFixedWidth(std::clamp(static_cast<int>(0.34 * body.width()), 300, 390));
        m_deck->setMinimumHeight(0);
        m_deck->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_deck->setMinimumWidth(0);
        m_deck->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    placeShareButton();
    m_celebration->raise();
    m_resultConfetti->raise();
}

void DiceRollScreen::placeShareButton() {
    if (!m_share || !m_arena)
        return;
    // In the arena's bottom right, above the hint line: placed by the body's corner it covered
    // the ROLL button (and took its clicks while hidden) whenever the deck sits under the arena.
    const QRect arena = m_arena->geometry();
    const QSize fab = m_share->sizeHint();
    m_share->setGeometry(arena.right() - 14 - fab.width(), arena.bottom() - 38 - fab.height(),
                         fab.width(), fab.height());
    m_share->raise();
}

void DiceRollScreen::layoutSceneOverlays() {
    placeShareButton();  // the arena has moved or changed size
    const QRect box = m_sceneBox->rect();
    m_stage->setGeometry(box);
    const QWidget* layers[] = {m_tint, m_atmosphere, m_burst, m_storm, m_vortex, m_guide};
    for (const QWidget* constLayer : layers) {
        auto* layer = const_cast<QWidget*>(constLayer);
        if (layer) {
            layer->setGeometry(box);
            layer->raise();
        }
    }
    m_arenaBadge->adjustSize();
    m_arenaBadge->move(14, 14);
    m_arenaBadge->raise();
    m_resetButton->move(box.width() - 14 - m_resetButton->width(), 14);
    m_resetButton->raise();
    // One line across the box: set smaller where a narrow box would cut it.
    QFont hintFont = dice_ui::font(font(), 11, 900, 0.6);
    const int hintRoom = box.width() - 24;
    const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(m_hint->text());
    if (hintRoom > 0 && hintWidth > hintRoom)
        hintFont.setPixelSize(std::max(8, 11 * hintRoom / hintWidth));
    m_hint->setFont(hintFont);
    m_hint->setGeometry(0, box.height() - 12 - 18, box.width(), 18);
    m_hint->raise();
    m_toss.setArenaSize(
        box.isEmpty() ? std::nullopt
                      : std::optional<GestureSize>(GestureSize{static_cast<double>(box.width()),
                                                               static_cast<double>(box.height())}));
}

bool DiceRollScreen::motionReduced() const {
    return reducedMotion();
}

qint64 DiceRollScreen::nowMs() const {
    return m_clock.monotonicMs();
}

Dice3dStageSettings DiceRollScreen::stageSettings() {
    const CosmeticTheme& theme = themeOf(m_services);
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
    if (m_closing || !m_deck)
        return;
    const CosmeticTheme& theme = themeOf(m_services);
    const DiceEnvironment& room = m_session.environment();
    const QColor accent = argb(room.accentColor);
    const bool rolling = m_session.rolling();
    const bool reduced = motionReduced();

    // Palette and app bar.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, argb(theme.background));
    setPalette(palette);
    m_appBar->setStyleSheet(
        QStringLiteral("#dice_app_bar { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 %1, stop:1 %2); border-bottom: 1.4px solid rgba(%3,%4,%5,97); }")
            .arg(withOpacity(argb(theme.surface), 0.92).name(QColor::HexArgb))
            .arg(withOpacity(argb(theme.background), 0.92).name(QColor::HexArgb))
            .arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue()));
    m_title->setAccentColor(accent);
    m_subtitle->setText(m_session.appBarSubtitle());
    m_subtitle->setTextStyle(
        EmojiText::style(withOpacity(accent, 0.88), QFont::Black, 9, std::nullopt, 1.7));
    m_roomsButton->setToolTip(QStringLiteral("Dice room: ") + qs(room.name));
    m_roomsButton->setAccessibleName(m_roomsButton->toolTip());
    m_themesButton->setToolTip(QStringLiteral("Theme pack: ") + theme.name);
    m_themesButton->setAccessibleName(m_themesButton->toolTip());
    m_roomsButton->setEnabled(!rolling);
    m_themesButton->setEnabled(!rolling);

    // Stage settings: only what changed reaches the stage.
    Dice3dStageSettings settings = stageSettings();
    if (!m_settingsApplied || !(settings.spec == m_appliedSettings.spec) ||
        settings.lookKey != m_appliedSettings.lookKey ||
        settings.tableColor != m_appliedSettings.tableColor ||
        settings.backdropColor != m_appliedSettings.backdropColor ||
        settings.accentColor != m_appliedSettings.accentColor ||
        settings.rimColor != m_appliedSettings.rimColor ||
        settings.reducedMotion != m_appliedSettings.reducedMotion ||
        !dieColorMapsEqual(settings.dieColors, m_appliedSettings.dieColors)) {
        m_appliedSettings = settings;
        m_settingsApplied = true;
        m_stage->setSettings(std::move(settings));
    }

    // Arena layers.
    m_atmosphere->setEnvironmentId(qs(room.id));
    m_burst->setColor(accent);
    m_storm->setColors(m_session.glyphStormColors(theme));
    m_storm->setSeed(static_cast<int>(m_session.glyphStormSeed()));
    m_storm->setEnvironmentId(qs(room.id));
    m_storm->setIntensity(m_session.glyphStormIntensity(reduced, m_toss.holding(), m_toss.power()));
    m_storm->setJackpotCount(m_session.jackpotCount());
    const bool vortex = m_session.showsVortex(theme.id);
    m_vortex->setColor(argb(theme.accent));
    m_vortex->setSeed(static_cast<int>(m_session.vortexSeed()));
    m_vortex->setIntensity(vortex && !reduced ? 0.24 : 0.0);
    m_vortex->setVisible(vortex);
    m_arenaBadgeIcon->setText(iconText(rolling ? dice_ui::icon::autorenew : dice_ui::icon::casino));
    m_arenaBadgeText->setText(m_session.arenaBadgeText());
    m_arenaBadge->adjustSize();
    m_hintOpacity->animateTo(rolling ? 0.0 : 1.0);
    m_tint->update();
    m_arena->update();
    m_body->update();
    m_guide->update();

    // Command deck.
    const bool compact = m_compactDeck;
    const bool side = m_sideDeck;
    dice_ui::setTextColor(m_eyebrow, accent);
    m_eyebrow->setText(m_session.eyebrow());
    m_heroBox->setFixedHeight(compact ? 46 : (side ? 92 : 48));
    auto* stack = static_cast<QStackedLayout*>(m_heroBox->layout());
    if (rolling) {
        stack->setCurrentWidget(m_rollingText);
    } else if (!m_session.hasResult()) {
        dice_ui::setTextColor(m_diceIcon, withOpacity(accent, 0.85));
        m_diceIcon->setFont(iconFont(compact ? 36 : (side ? 64 : 40)));
        stack->setCurrentWidget(m_diceIcon);
    } else {
        const bool ceeLo = m_session.mode() == DiceGameMode::ceeLo;
        m_hero->setMaxFontSize(ceeLo ? (compact ? 24 : (side ? 42 : 28))
                                     : (compact ? 34 : (side ? 56 : 38)));
        m_hero->setGlowColor(accent);
        m_hero->setText(m_session.resultHero());
        stack->setCurrentWidget(m_hero);
    }
    m_detail->setVisible(!compact);
    if (m_session.hasResult()) {
        m_detail->setFont(dice_ui::font(font(), 14, 800));
    } else {
        m_detail->setFont(dice_ui::font(font(), 13, 500));
    }
    m_detail->setText(m_session.detailLine());
    m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * (side ? 4 : 2) + 2);
    m_rulesButton->setVisible(m_session.mode() == DiceGameMode::ceeLo && !compact);
    if (!m_session.isGame()) {
        m_setCard->setContent(m_session.setCardText(), accent);
        m_setCard->setEnabled(!rolling);
    } else {
        QColor tone = accent;
        if (m_session.statusTone() == DiceGameTone::win)
            tone = QColor::fromRgba(0xFFB2FF59);
        else if (m_session.statusTone() == DiceGameTone::loss)
            tone = QColor::fromRgba(0xFFFF5252);
        m_statusCard->setContent(m_session.statusTitle(), m_session.statusDetail(), tone, compact);
    }
    m_mainButton->setColors({accent, argb(theme.secondary)});
    m_mainButton->setLabel(m_session.mainButtonLabel());
    m_mainButton->setIconGlyph(rolling ? dice_ui::icon::autorenew : dice_ui::icon::casino);
    if (m_session.canThrow()) {
        m_mainButton->setOnPressed(
            [this] { fireAndForget(requestRoll(DiceTossInput::tapThrowGesture()), "DiceRoll"); });
    } else {
        m_mainButton->setOnPressed({});
    }
    m_progress->setVisible(!m_session.stageReady());
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,26); border: none; } "
                       "QProgressBar::chunk { background: %1; }")
            .arg(accent.name()));

    // Share button and confetti colours.
    ShareRequest request;
    request.title = m_session.modeTitle();
    request.result = m_session.shareResult();
    request.detail = m_session.shareSubtitle();
    request.colors = {accent, argb(theme.secondary)};
    request.label = theme.name;
    QPointer<DiceRollScreen> self(this);
    request.capture = [self]() -> QCoro::Task<QImage> {
        if (!self)
            co_return QImage();
        co_return co_await self->captureScene();
    };
    m_share->setRequest(std::move(request));
    m_share->setShown(m_session.hasResult() && !rolling);
    m_resultConfetti->setColors({accent, argb(theme.secondary), argb(theme.tertiary), Qt::white});
    ConfettiEmitterSettings celebration = m_celebration->simulation().settings();
    celebration.colors = {argb(theme.accent), argb(theme.secondary), argb(theme.tertiary), accent};
    m_celebration->setSettings(std::move(celebration));
}

void DiceRollScreen::watchStageInput(QWidget* widget) {
    widget->installEventFilter(this);
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool DiceRollScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_closing || !m_sceneBox)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ChildAdded:
            // A view the stage builds later (its 3D surface) is watched as well.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watchStageInput(child);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->source() != Qt::MouseEventNotSynthesized)
                break;  // touch arrives as touch events
            const QPointF at = widget->mapTo(m_sceneBox, mouse->position().toPoint());
            DiceTossPointerEvent e;
            e.pointer = 0;
            e.isMouse = true;
            e.primaryButton =
                event->type() == QEvent::MouseButtonPress
                    ? mouse->button() == Qt::LeftButton
                    : (mouse->buttons() & Qt::LeftButton) || mouse->button() == Qt::LeftButton;
            e.position = {at.x(), at.y()};
            e.timestamp = std::chrono::milliseconds(mouse->timestamp());
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton)
                break;
            if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton))
                break;
            handleTossEvent(event->type() == QEvent::MouseButtonPress ? QEvent::TouchBegin
                            : event->type() == QEvent::MouseMove      ? QEvent::TouchUpdate
                                                                      : QEvent::TouchEnd,
                            e);
            break;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            for (const QEventPoint& point : touch->points()) {
                DiceTossPointerEvent e;
                e.pointer = point.id() + 1;
                e.position = {widget->mapTo(m_sceneBox, point.position().toPoint()).x() * 1.0,
                              widget->mapTo(m_sceneBox, point.position().toPoint()).y() * 1.0};
                e.timestamp = std::chrono::milliseconds(touch->timestamp());
                if (event->type() == QEvent::TouchCancel)
                    handleTossEvent(QEvent::TouchCancel, e);
                else if (point.state() == QEventPoint::Pressed)
                    handleTossEvent(QEvent::TouchBegin, e);
                else if (point.state() == QEventPoint::Released)
                    handleTossEvent(QEvent::TouchEnd, e);
                else if (point.state() == QEventPoint::Updated)
                    handleTossEvent(QEvent::TouchUpdate, e);
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);  // every event goes on to the stage
}

void DiceRollScreen::handleTossEvent(QEvent::Type type, const DiceTossPointerEvent& event) {
    DiceTossEffect effect;
    switch (type) {
        case QEvent::TouchBegin:
            effect = m_toss.pointerDown(event, m_session.canThrow());
            break;
        case QEvent::TouchUpdate:
            effect = m_toss.pointerMove(event);
            break;
        case QEvent::TouchEnd:
            effect = m_toss.pointerUp(event, m_session.canThrow());
            break;
        case QEvent::TouchCancel:
            effect = m_toss.pointerCancel(event);
            break;
        default:
            return;
    }
    runEffect(effect);
}

void DiceRollScreen::runEffect(const DiceTossEffect& effect) {
    const QPointF point(effect.point.x, effect.point.y);
    switch (effect.pickup) {
        case DiceTossEffect::Pickup::begin:
            m_controller->beginPickup(point);
            break;
        case DiceTossEffect::Pickup::move:
            m_controller->movePickup(point);
            break;
        case DiceTossEffect::Pickup::releaseForRoll:
            m_controller->releasePickupForRoll();
            break;
        case DiceTossEffect::Pickup::cancel:
            m_controller->cancelPickup();
            break;
        case DiceTossEffect::Pickup::none:
            break;
    }
    if (effect.haptic)
        haptics::selectionClick();
    if (effect.changed) {
        m_guide->update();
        refresh();
    }
    if (effect.toss)
        fireAndForget(requestRoll(*effect.toss), "DiceRoll");
}

void DiceRollScreen::dropHold() {
    if (!m_toss.holding())
        return;
    m_controller->cancelPickup();
    m_toss.clear();
    m_guide->update();
    refresh();
}

QCoro::Task<> DiceRollScreen::requestRoll(GestureStrength gesture) {
    if (!m_session.beginThrow(gesture, nowMs()))
        co_return;
    m_progressTimer.start();
    fireAndForget(m_services.analytics.logDecisionStarted(m_session.decisionType(),
                                                          m_session.spec().dieCount()),
                  "DiceRoll");
    if (m_services.audio)
        fireAndForget(m_services.audio->playDiceRoll(), "DiceRoll");
    refresh();

    QPointer<DiceRollScreen> self(this);
    const DiceSpec spec = m_session.spec();
    bool failed = false;
    try {
        QCoro::Task<DiceRollOutcome> roll = m_controller->roll(spec, gesture, motionReduced());
        co_await roll;  // the outcome itself arrives through onResult
    } catch (const std::exception& error) {
        failed = true;
        debugPrint(std::string("[DiceRoll] throw failed: ") + error.what());
    }
    if (!self || self->m_closing || !failed)
        co_return;
    self->m_session.throwFailed();
    self->m_progressTimer.stop();
    self->refresh();
}

void DiceRollScreen::onReadyChanged(bool ready) {
    if (m_closing)
        return;
    m_session.setStageReady(ready);
    refresh();
}

void DiceRollScreen::onRollingChanged(bool rolling) {
    if (m_closing)
        return;
    if (m_session.setRolling(rolling))
        refresh();
}

void DiceRollScreen::onResult(const DiceRollOutcome& outcome) {
    if (m_closing)
        return;
    m_progressTimer.stop();
    const DiceRollRecord record = m_session.reveal(outcome, nowMs());
    fireAndForget(m_services.analytics.logDecisionCompleted(record.historyType, record.optionCount,
                                                            record.elapsedMs),
                  "DiceRoll");
    refresh();
    if (!motionReduced() && record.celebrate)
        m_celebration->play();
    m_resultConfetti->setTrigger(m_session.resultCount());
    fireAndForget(m_services.history.addEntry(record.historyType, record.historyResult),
                  "DiceRollHistory");
}

void DiceRollScreen::onImpact(const DiceImpactEvent& event) {
    if (m_closing)
        return;
    if (const auto alignment = m_session.impact(event.x, event.z, motionReduced())) {
        m_burst->setAlignment(*alignment);
        m_burst->setTrigger(m_session.burstCount());
    }
}

QCoro::Task<> DiceRollScreen::showCeeLoRules() {
    QCoro::Task<> sheet = showCeeLoRulesSheet(this, argb(themeOf(m_services).surface));
    co_await sheet;
}

QCoro::Task<> DiceRollScreen::showRooms() {
    if (m_session.rolling())
        co_return;
    dropHold();
    QPointer<DiceRollScreen> self(this);
    QCoro::Task<const DiceEnvironment*> sheet =
        showDiceRoomsSheet(this, m_session.environment(), argb(themeOf(m_services).background));
    const DiceEnvironment* room = co_await sheet;
    if (!self || self->m_closing || !room)
        co_return;
    self->m_session.setEnvironment(*room);
    self->refresh();
}

QCoro::Task<> DiceRollScreen::showThemes() {
    if (m_session.rolling())
        co_return;
    dropHold();
    BottomSheetOptions options;
    options.fullHeight = true;
    options.topRadius = 24;
    options.background = argb(themeOf(m_services).background);
    QCoro::Task<QVariant> sheet = showModalBottomSheet(
        this, new CosmeticSheet(m_services.cosmetics, m_services.analytics), options);
    co_await sheet;  // the next build reads the new theme
}

QCoro::Task<> DiceRollScreen::changeDiceSet() {
    if (m_session.isGame() || m_session.rolling())
        co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    dropHold();
    DiceSetupScreen::Options options;
    options.initialSpec = m_session.spec();
    options.initialFinish = m_session.finish();
    options.initialEnvironment = &m_session.environment();
    options.returnSelection = true;
    QPointer<DiceRollScreen> self(this);
    QCoro::Task<QVariant> route = nav->push(new DiceSetupScreen(m_services.cosmetics, {}, options));
    const QVariant result = co_await route;
    if (!self || self->m_closing)
        co_return;
    Navigator* still = Navigator::of(self);
    if (!still || !still->stillShown(self))
        co_return;
    const auto selection = result.value<std::optional<DiceSetupSelection>>();
    if (!selection)
        co_return;
    self->m_session.applySelection(*selection);
    self->refresh();
}

QCoro::Task<QImage> DiceRollScreen::captureScene() {
    if (m_closing || !m_sceneBox || m_sceneBox->width() <= 0 || m_sceneBox->height() <= 0 ||
        !m_sceneBox->isVisible())
        co_return QImage();
    try {
        QImage shot = m_sceneBox->grab().toImage();
        if (shot.isNull())
            co_return QImage();
        // At a pixel ratio of 1.
        if (shot.size() != m_sceneBox->size())
            shot = shot.scaled(m_sceneBox->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double w = shot.width();
        const double h = shot.height();
        const QSize out(static_cast<int>(0.6 * w), static_cast<int>(0.5 * h));
        if (out.isEmpty())
            co_return QImage();
        QImage picture(out, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(out)), shot,
                    QRectF(0.2 * w, 0.15 * h, 0.6 * w, 0.5 * h));
        p.end();
        co_return picture;
    } catch (const std::exception& error) {
        debugPrint(std::string("[DiceRoll] scene capture failed: ") + error.what());
        co_return QImage();
    }
}

}  // namespace vaylo
