#include "app/screens/dice/dice_roll_screen.h"

#include "app/screens/dice/dice_roll_parts.h"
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
#include <QApplication>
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

#include "toolkit/core/debug_log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

using dice_ui::argb;
using dice_ui::qs;

DiceRollScreen::DiceRollScreen(AppServices services, const DiceRollRequest& request,
                               DiceRollScreenSettings settings, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_settings(std::move(settings)),
      m_clock(m_services.clock),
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

    const CosmeticTheme& theme = activeTheme();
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

    fireAndForget(m_services.audio.prepareDiceRoll(), "DiceRoll");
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

bool DiceRollScreen::motionReduced() const {
    return reducedMotion();
}

qint64 DiceRollScreen::nowMs() const {
    return m_clock.monotonicMs();
}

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
    const CosmeticTheme& theme = activeTheme();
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
    fitBarSubtitle();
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
    // The short deck keeps one line for it, always of the same height (a deck that grew with a
    // result would resize the stage), with the line cut to the deck's width.
    const int lineSpacing = QFontMetrics(dice_ui::font(font(), 14, 800)).lineSpacing();
    if (m_shortDeck) {
        m_detail->setFixedHeight(lineSpacing + 2);
    } else {
        m_detail->setMinimumHeight(0);
        m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * (side ? 4 : 2) +
                                   2);
    }
    m_detail->setLine(m_session.detailLine(), m_shortDeck);
    m_rulesButton->setVisible(m_session.mode() == DiceGameMode::ceeLo && !compact);
    if (!m_session.isGame()) {
        m_setCard->setContent(m_session.setCardText(), accent, m_session.setCardShorterTexts());
        m_setCard->setEnabled(!rolling);
    } else {
        QColor tone = accent;
        if (m_session.statusTone() == DiceGameTone::win)
            tone = QColor::fromRgba(0xFFB2FF59);
        else if (m_session.statusTone() == DiceGameTone::loss)
            tone = QColor::fromRgba(0xFFFF5252);
        m_statusCard->setContent(m_session.statusTitle(), m_session.statusDetail(), tone, compact);
    }
    keepFocusOffLeavingControls();
    m_mainButton->setColors({accent, argb(theme.secondary)});
    m_mainButton->setLabel(m_session.mainButtonLabel(), m_session.mainButtonShorterLabels());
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
    if (m_session.canThrow()) {
        // The deck only holds the focus while the roll cannot be pressed. Asked of the window,
        // not the application: while the window is not active (the stage came up before it was)
        // no widget has the application's focus, and the deck would keep it when it comes back.
        QWidget* held = window()->focusWidget();
        if (held == m_deck || (m_focusBackToMain && !held))
            m_mainButton->setFocus(Qt::OtherFocusReason);
        m_focusBackToMain = false;
    }
    m_resultConfetti->setColors({accent, argb(theme.secondary), argb(theme.tertiary), Qt::white});
    ConfettiEmitterSettings celebration = m_celebration->simulation().settings();
    celebration.colors = {argb(theme.accent), argb(theme.secondary), argb(theme.tertiary), accent};
    m_celebration->setSettings(std::move(celebration));
}

void DiceRollScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Pushed over another page, the focus would stay on that page's hidden button: the roll
    // button takes it, once the stage is ready (the deck holds it until then).
    if (isAncestorOf(QApplication::focusWidget()))
        return;
    if (m_session.canThrow()) {
        m_mainButton->setFocus(Qt::OtherFocusReason);
    } else {
        m_deck->setFocus(Qt::OtherFocusReason);
        m_focusBackToMain = true;
    }
}

void DiceRollScreen::keepFocusOffLeavingControls() {
    // A throw disables the main button and hides the share button; Qt would pass a focus they
    // hold on down the Tab chain, so that the next Space shares or resets. The deck (no Tab stop
    // of its own) holds it meanwhile and hands it back to the main button when it can throw.
    const bool canThrow = m_session.canThrow();
    const bool shareShown = m_session.hasResult() && !m_session.rolling();
    const bool leaving =
        (m_mainButton->hasFocus() && !canThrow) || (m_share->hasFocus() && !shareShown);
    if (!leaving)
        return;
    if (canThrow) {
        m_mainButton->setFocus(Qt::OtherFocusReason);
    } else {
        m_deck->setFocus(Qt::OtherFocusReason);
        m_focusBackToMain = true;
    }
}

const CosmeticTheme& DiceRollScreen::activeTheme() const {
    return m_services.cosmetics.activeTheme();
}

}  // namespace vaylo
