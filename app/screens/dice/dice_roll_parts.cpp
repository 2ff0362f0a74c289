/*
 * Paints and sizes the roller screen's private widgets: the body backdrop, the arena frame, the
 * scene box, the room tint, the toss guide, the custom set card, the game status card and the
 * deck's detail line. Body and SceneBox send their resizes back to the screen, to applyLayout and
 * layoutSceneOverlays, so the deck's form and the overlays follow the size. The painted parts read
 * the room colours from the screen's session on every paint, and the guide also reads the screen's
 * toss input and the geometry of the badge and the reset button. The two cards and the detail line
 * store content through their setters and fit it to their width when painting or resizing.
 */
#include "app/screens/dice/dice_roll_parts.h"

#include "app/screens/dice/dice_ui.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/clamped_text.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace vaylo {

using dice_ui::argb;
using dice_ui::plainLabel;

void DiceRollScreen::Body::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const DiceEnvironment& room = m_screen->m_session.environment();
    dice_ui::paintRoomBackdrop(p, rect(), room);
    // Alignment (-0.35, -0.45), radius 1.25 of the shorter side.
    const double radius = 1.25 * std::min(width(), height());
    // The centre maps the alignment onto the widget: x = w × (1 − 0.35) / 2. For example, 1000×600
    // puts it at (325, 165) with a radius of 750.
    QRadialGradient veil(QPointF(width() * (1 - 0.35) / 2.0, height() * (1 - 0.45) / 2.0), radius);
    // The veil runs from a faint accent at the centre, through the deep colour at 88% halfway out,
    // to a fixed dark colour at the edge.
    veil.setColorAt(0, withOpacity(argb(room.accentColor), 0.18));
    veil.setColorAt(0.5, withOpacity(argb(room.deepColor), 0.88));
    veil.setColorAt(1, QColor::fromRgba(0xF206050A));
    p.fillRect(rect(), veil);
}

void DiceRollScreen::Body::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every body resize reruns the screen's layout and form choice.
    m_screen->applyLayout();
}

DiceRollScreen::Arena::Arena(DiceRollScreen* screen, QWidget* parent)
    : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("dice_arena"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DiceRollScreen::Arena::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DiceEnvironment& room = m_screen->m_session.environment();
    // Inset by 1 so the 2 px border is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, withOpacity(argb(room.accentColor), 0.20));
    fill.setColorAt(1, withOpacity(argb(room.deepColor), 0.88));
    p.setBrush(fill);
    p.setPen(QPen(withOpacity(argb(room.accentColor), 0.55), 2));
    p.drawRoundedRect(r, 22, 22);
}

DiceRollScreen::SceneBox::SceneBox(DiceRollScreen* screen, QWidget* parent)
    : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("dice_scene"));
}

void DiceRollScreen::SceneBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every scene box resize replaces the stage and all its overlays.
    m_screen->layoutSceneOverlays();
}

void DiceRollScreen::RoomTint::paintEvent(QPaintEvent*) {
    // Draws nothing when the room has no backdrop image.
    if (dice_ui::roomBackdrop(m_session.environment()).isNull())
        return;  // the stage's own room shows through
    QPainter p(this);
    // A dimmed backdrop first, then an accent wash blended in soft light over it.
    p.setOpacity(0.22);
    dice_ui::paintRoomBackdrop(p, rect(), m_session.environment());
    p.setOpacity(1.0);
    p.setCompositionMode(QPainter::CompositionMode_SoftLight);
    p.fillRect(rect(), withOpacity(argb(m_session.environment().accentColor), 0.20));
}

void DiceRollScreen::TossGuide::paintEvent(QPaintEvent*) {
    const DiceTossInput& toss = m_screen->m_toss;
    // Draws only while a hold is in progress, and reads the toss input again on each paint.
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
        // Under 5 px of drag there is no direction yet, so only a disc is drawn at the pointer.
        if (length < 5.0) {
            p.setBrush(withOpacity(accent, 0.55));
            p.drawEllipse(pointer, 22, 22);
        } else {
            // Length is at least 5 here, so u is the unit vector from start to pointer. The line
            // stops 14 px short of the pointer and thickens with power: 4 + 5 × 0.5 = 6.5 at half
            // power.
            const QPointF u = delta / length;
            const QPointF lineEnd = pointer - u * 14.0;
            QLinearGradient shade(start, lineEnd);
            shade.setColorAt(0, withOpacity(accent, 0.06));
            shade.setColorAt(1, withOpacity(accent, 0.88));
            QPen pen(QBrush(shade), 4 + 5 * power, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(start, lineEnd);
            p.setPen(Qt::NoPen);
            // The arrowhead's tip is at the pointer and its base is 26 px back, 18 px wide. The
            // white disc drawn on top marks the pointer itself.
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
    // The pill's width is the text plus 24 px of padding plus 22 px for the icon. The icon is
    // drawn at left + 12 and the text starts at left + 34.
    const double w = metrics.horizontalAdvance(text) + 24 + 22;
    QRectF pill((width() - w) / 2.0, 16, w, 34);
    // Where the arena is too narrow for the badge, the pill and the reset button side by side,
    // the pill goes under the badge rather than over it.
    const QRectF badge = m_screen->m_arenaBadge->geometry();
    const QRectF reset = m_screen->m_resetButton->geometry();
    // The pill drops 10 px below the lower of the badge and the reset button when it comes within
    // 8 px of either one horizontally.
    if (pill.left() < badge.right() + 8 || pill.right() > reset.left() - 8)
        pill.moveTop(std::max(badge.bottom(), reset.bottom()) + 10);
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

DiceRollScreen::SetCard::SetCard(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("dice_change_set"));
    setAccessibleName(QStringLiteral("Change dice"));
    // Strong focus lets the card take the keyboard focus, and the paint shows it as a ring.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiceRollScreen::SetCard::setContent(const QString& text, const QColor& accent,
                                         const QStringList& shorter) {
    setText(text);
    // The shorter forms are tried, in order, after the full text whenever that doesn't fit.
    m_shorter = shorter;
    m_accent = accent;
    update();
}

void DiceRollScreen::SetCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(withOpacity(m_accent, 0.14));
    // A focused card gets a white 2 px ring; otherwise a 1 px accent border.
    p.setPen(QPen(hasFocus() ? QColor(Qt::white) : withOpacity(m_accent, 0.6), hasFocus() ? 2 : 1));
    p.drawRoundedRect(r, 14, 14);
    p.setFont(iconFont(20));
    p.setPen(m_accent);
    p.drawText(QRectF(r.left() + 10, r.top(), 24, r.height()), Qt::AlignCenter,
               iconText(dice_ui::icon::tune));
    // Only the chevron dims to 40% on a disabled card; the icon and the text keep full opacity.
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    p.drawText(QRectF(r.right() - 34, r.top(), 24, r.height()), Qt::AlignCenter,
               iconText(dice_ui::icon::chevronRight));
    p.setOpacity(1.0);
    p.setPen(Qt::white);
    // 42 px are kept at each end for the icon and the chevron.
    const QRectF textRect(r.left() + 42, r.top(), r.width() - 84, r.height());
    // One line: a smaller size, then the shorter forms that keep the set, before an ellipsis.
    QFont textFont = dice_ui::font(font(), 12, 900, 1.0);
    // Tries sizes 12, 11 and 10, the last with tighter spacing (0.4). If none fits, the loop ends
    // at size 10 and the shorter forms decide the text.
    for (int size = 12; size > 9; --size) {
        textFont = dice_ui::font(font(), size, 900, size >= 11 ? 1.0 : 0.4);
        if (QFontMetricsF(textFont).horizontalAdvance(text()) <= textRect.width())
            break;
    }
    p.setFont(textFont);
    p.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft,
        ClampedText::firstThatFits(QStringList{text()} + m_shorter, textFont, textRect.width()));
}

DiceRollScreen::StatusCard::StatusCard(QWidget* parent) : QWidget(parent) {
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
    // The detail is capped at two lines of text plus 2 px, so a long detail cannot grow the card.
    m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * 2 + 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
}

void DiceRollScreen::StatusCard::setContent(const QString& title, const QString& detail,
                                            const QColor& color, bool compact) {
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

DiceRollScreen::DetailLine::DetailLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

// One-line mode turns off wrapping and ignores the text's width hint; fit then elides to whatever
// width the layout gives.
void DiceRollScreen::DetailLine::setLine(const QString& line, bool oneLine) {
    m_line = line;
    m_oneLine = oneLine;
    setWordWrap(!oneLine);
    // On one line the deck's width decides, never the line's length.
    setSizePolicy(oneLine ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                  oneLine ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    setAccessibleName(line);
    fit();
}

void DiceRollScreen::DetailLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// Elides only in one-line mode and only once the label has a width. Text is set only when it
// differs, so repeated resizes don't reset the same text.
void DiceRollScreen::DetailLine::fit() {
    QString shown = m_line;
    if (m_oneLine && contentsRect().width() > 0)
        shown = fontMetrics().elidedText(m_line, Qt::ElideRight, contentsRect().width());
    if (text() != shown)
        setText(shown);
}

}  // namespace vaylo
