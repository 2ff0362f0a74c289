/*
 * Builds the dice panel: a 3D die stage from the injected factory, with an overlay, the roll toast
 * and a reset-view button stacked over it. The screen hands in a whole State through setState,
 * which retunes the die only when the side count changes, refreshes the toast and accessibility
 * text and repaints. The pills, status strip and landed badge are derived from that state each
 * time the overlay paints. Overlay clicks, panel clicks and Enter, Return or Space all end in
 * tap(), which calls the state's roll callback when one is set.
 */
#include "app/screens/games/rizoz_azaz/quest_dice_panel.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_dice.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/rizoz_azaz/quest_paint.h"
#include "app/services/cosmetic_theme.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/roll_result_toast.h"
#include "toolkit/ui/reduced_motion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace vaylo::quest {

// A transparent child over the whole panel that paints the pills, landed badge and status strip
// above the die and turns clicks into taps.
class DicePanel::Overlay : public QWidget {
public:
    // It lies over the whole die and takes its pointer input: the panel is one button, so the
    // die takes no orbit drags here.
    explicit Overlay(DicePanel* panel) : QWidget(panel), m_panel(panel) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes this widget receive the matching release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release counts only inside the overlay, so dragging off before letting go cancels the
        // tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_panel->tap();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const State& s = m_panel->state();
        const CosmeticTheme& theme = m_panel->m_theme;
        const QFont f = weightedFont(11, QFont::Black);
        const auto pill = [&](bool left, const QString& text, const QColor& c, char32_t icon) {
            // 8 px padding, a 16 px icon, the text starting 28 px in, and 8 px after it: text
            // width plus 40.
            const double w = QFontMetricsF(f).horizontalAdvance(text) + 40;
            // Left pill 10 px from the left edge, right pill ending 10 px from the right; both 26
            // px high at the top.
            const QRectF r(left ? 10 : width() - 10 - w, 10, w, 26);
            roundedBox(p, r, 13, QColor(0, 0, 0, 170), withOpacity(c, 0.8));
            p.setFont(iconFont(14));
            p.setPen(c);
            p.drawText(QRectF(r.left() + 8, r.top(), 16, r.height()), Qt::AlignCenter,
                       iconText(icon));
            p.setFont(f);
            p.drawText(r.adjusted(28, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        // The left pill takes the theme's colour for the current die.
        pill(true, m_panel->leftPillText(), theme.diceColor(s.dieSides), game_icons::kCasino);
        // The right pill's colour and icon switch between rolling and waiting for a tap.
        if (s.rolling)
            pill(false, m_panel->rightPillText(), QColor::fromRgba(theme.tertiary),
                 game_icons::kAutoAwesome);
        else
            pill(false, m_panel->rightPillText(), QColor::fromRgba(theme.accent),
                 game_icons::kTouchApp);
        // Empty when nothing has landed or the panel is too small for the badge.
        const QRectF badge = m_panel->landedBadge();
        if (!badge.isEmpty())
            paintLanded(p, *m_panel->landed(), badge);
        // The status strip, right of the reset button (and left of the badge).
        const double stripRight = badge.isEmpty() ? width() - 10 : badge.left() - 8;
        // Starts at 58 px, past the reset button (12 px in, 38 wide, plus an 8 px gap), and sits
        // 10 px above the bottom at 30 px high.
        const QRectF strip(58, height() - 40, stripRight - 58, 30);
        // Too narrow to hold any text, the strip is skipped.
        if (strip.width() > 20) {
            roundedBox(p, strip, 12, QColor(0, 0, 0, 165), Qt::transparent, 0);
            elidedText(p, strip.adjusted(8, 0, -8, 0), m_panel->statusText(),
                       weightedFont(12, QFont::Bold), kWhite, Qt::AlignCenter);
        }
    }

private:
    void paintLanded(QPainter& p, const Landed& landed, const QRectF& box) {
        // The thrower's colour, as in the roll toast: the die on show may already be the next one.
        const QColor accent = QColor::fromRgba(landed.fromPlayer ? kTealAccent : kDeepOrangeAccent);
        roundedBox(p, box, 14, QColor(0, 0, 0, 190), withOpacity(accent, 0.9), 2);
        const double side = box.height();
        // The caption is 17% of the badge height but never under 9 px; for a 72 px badge it is 12
        // px and the number's font 31 px.
        const double caption = std::max(9.0, side * 0.17);
        p.setFont(weightedFont(int(side * 0.44), QFont::Black));
        p.setPen(kWhite);
        // The number is centred in the box minus the caption band below it.
        p.drawText(box.adjusted(0, 2, 0, -caption - 2), Qt::AlignCenter,
                   QString::number(landed.value));
        elidedText(
            p, QRectF(box.left() + 4, box.bottom() - caption - 6, box.width() - 8, caption + 2),
            landed.thrower, weightedFont(int(caption), QFont::Bold), accent, Qt::AlignCenter);
    }

    DicePanel* m_panel;
};

// Any count but 8, 12 or 20, including 6, gives a d6.
DiceSpec diceSpecForSides(int sides) {
    switch (sides) {
        case 8:
            return DiceSpec::d8();
        case 12:
            return DiceSpec::d12();
        case 20:
            return DiceSpec::d20();
        default:
            return DiceSpec::d6();
    }
}

Dice3dStageSettings DicePanel::stageSettings(const CosmeticTheme& theme, int dieSides,
                                             bool reducedMotion) {
    Dice3dStageSettings settings;
    // Only the spec depends on the side count; setState later reuses this to replace just that
    // field.
    settings.spec = diceSpecForSides(dieSides);
    settings.antialias = false;
    settings.centerFraming = false;
    settings.cameraDistanceScale = 2.4;
    settings.cameraTargetHeight = 1.05;
    settings.cameraElevationDegrees = 39.0;
    settings.tableColor = theme.panel;
    settings.backdropColor = theme.deepBackground;
    settings.accentColor = 0xFF4D8DFF;
    settings.rimColor = 0xFF9B5DE5;
    settings.lookKey = "classic";
    settings.dieColors = themeDieColors(theme);
    settings.reducedMotion = reducedMotion;
    // The die box sits beside the battle card: between throws nothing in it moves.
    settings.roomDrift = false;
    settings.semanticsLabel = QStringLiteral("Dice roller");
    return settings;
}

DicePanel::DicePanel(Dice3dController& controller, const CosmeticTheme& theme,
                     const Dice3dStageFactory& stageFactory, int dieSides,
                     std::function<void(bool)> onStageReady, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_theme(theme), m_reducedMotion(reducedMotion()) {
    setFocusPolicy(Qt::StrongFocus);
    m_state.dieSides = dieSides;
    Dice3dStageSettings settings = stageSettings(theme, dieSides, m_reducedMotion);
    // The controller and readiness callback are added outside stageSettings, which depends only on
    // theme, sides and motion.
    settings.controller = &m_controller;
    settings.onReadyChanged = std::move(onStageReady);
    // The factory builds the stage as a child of this panel, so it sits below the overlay and
    // controls created after it.
    m_stage = stageFactory(std::move(settings), this);
    m_stage->show();
    m_overlay = new Overlay(this);
    // The toast starts empty; setState sets its text and colour.
    m_toast = new RollResultToast(std::nullopt, QColor::fromRgba(kTealAccent), this);
    // Clicks over the toast fall through to the overlay beneath it, so they still roll.
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_reset = barIconButton(0xE84D, QStringLiteral("Reset dice view"), this);
    m_reset->setIcon(glyphIcon(0xE84D, 20, Qt::white));
    m_reset->setFixedSize(38, 38);
    m_reset->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,110); border: 1px solid rgba(255,255,255,60); "
        "border-radius: 19px; } QToolButton:hover { background: "
        "rgba(255,255,255,40); }"));
    // The reset button goes to the controller, not through tap(), so it never rolls.
    connect(m_reset, &QToolButton::clicked, this, [this] { m_controller.resetView(); });
    // Applies the initial state: the side count is unchanged so the stage keeps its settings, but
    // toast and accessibility text are set.
    setState(m_state);
}

DicePanel::~DicePanel() {
    // The stage goes first, while the panel it reports to is whole.
    delete m_stage.data();
}

void DicePanel::setState(State state) {
    // Compared before m_state is overwritten.
    const bool sidesChanged = state.dieSides != m_state.dieSides;
    m_state = std::move(state);
    if (sidesChanged && m_stage) {
        // Starts from the stage's current settings so the controller and readiness callback
        // survive; only the spec changes.
        Dice3dStageSettings settings = m_stage->settings();
        settings.spec = stageSettings(m_theme, m_state.dieSides, m_reducedMotion).spec;
        m_stage->setSettings(std::move(settings));
    }
    m_toast->setAccentColor(
        QColor::fromRgba(m_state.toastFromPlayer ? kTealAccent : kDeepOrangeAccent));
    m_toast->setText(m_state.toastText);
    placeToast();  // an empty toast takes no height: each new text needs its room again
    setAccessibleName(m_state.rolling ? QStringLiteral("Rolling Rizoz Azaz die")
                                      : QStringLiteral("Roll Rizoz Azaz die"));
    // The description is the same status text the strip paints.
    setAccessibleDescription(statusText());
    m_overlay->update();
    update();
}

std::optional<DicePanel::Landed> DicePanel::landed() const {
    const auto& rolls = m_state.rolls;
    // The foe's threat roll wins over the player's; with rolls {"d8": 5, "threat": 3} and an
    // approach die of d8 the badge shows 3 from the foe.
    if (const auto threat = rolls.find("threat"); threat != rolls.end())
        return Landed{threat->second, QString::fromStdString(m_state.foe), false};
    // The player's roll is keyed by the approach die's name.
    if (const auto player = rolls.find(m_state.approachDie); player != rolls.end())
        return Landed{player->second, QStringLiteral("You"), true};
    return std::nullopt;
}

QRectF DicePanel::landedBadge() const {
    // Under the pills, down to the panel's bottom margin; a number at least 15 px high.
    const double side = std::min(72.0, height() - 54.0);
    // No badge under 34 px high or when the width cannot hold the 58 px strip start, 80 px more
    // and the side.
    if (!landed() || side < 34 || width() < 58 + 80 + side)
        return {};
    // The badge is a quarter wider than tall: 90 px for a 72 px side.
    const double w = side * 1.25;
    return QRectF(width() - 10 - w, height() - 10 - side, w, side);
}

QString DicePanel::statusText() const {
    return diceStatus(m_state.rolls, m_state.approachDie, m_state.foe, m_state.status);
}

QString DicePanel::leftPillText() const {
    return diceLeftPill(m_state.stageReady, m_state.dieSides);
}

QString DicePanel::rightPillText() const {
    return diceRightPill(m_state.stageReady, m_state.rolling);
}

void DicePanel::tap() {
    // With no callback a tap does nothing.
    if (m_state.onRoll) {
        auto roll = m_state.onRoll;  // the call may replace the state
        roll();
    }
}

void DicePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Accent border while taps roll the die, dim otherwise; focus overrides both with a thicker
    // white border.
    const QColor border = acceptsTaps() ? QColor::fromRgba(m_theme.accent) : dim(0.3);
    roundedBox(p, rect(), 20, QColor(0x0B, 0x0E, 0x14), hasFocus() ? kWhite : border,
               hasFocus() ? 2.5 : 1.5);
}

void DicePanel::resizeEvent(QResizeEvent*) {
    // The stage is inset 2 px so the panel's border stays visible around it; its height never
    // drops below 1.
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (m_stage)
        m_stage->setGeometry(inner.x(), inner.y(), inner.width(), std::max(1, inner.height()));
    m_overlay->setGeometry(rect());
    placeToast();
    // Bottom left, 12 px in and 10 px up, where the status strip leaves room for it.
    m_reset->move(12, height() - 10 - m_reset->height());
    // Raised in this order so the stage stays at the bottom and the reset button on top.
    m_overlay->raise();
    m_toast->raise();
    m_reset->raise();
}

void DicePanel::placeToast() {
    // The toast's visible top sits at 40 px, under the pills; its shadow margin is pulled above
    // that. Height follows the toast's own size hint.
    const QRect wanted(12, 40 - RollResultToast::kShadowMargin, std::max(0, width() - 24),
                       m_toast->sizeHint().height());
    // Geometry is set only when it differs, avoiding a needless relayout on every state change.
    if (m_toast->geometry() != wanted)
        m_toast->setGeometry(wanted);
}

void DicePanel::keyPressEvent(QKeyEvent* event) {
    // Enter, Return and Space roll like a click; other keys go to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DicePanel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the panel counts as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

}  // namespace vaylo::quest
