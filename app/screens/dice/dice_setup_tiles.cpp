/*
 * Implements the two tile widgets. Each constructor sets the button's accessible name, strong
 * focus, a pointing cursor and a fixed height. Each paintEvent draws the whole tile with QPainter
 * over dice_ui::paintRoomBackdrop. The room tile's checked state picks its accent ring and check
 * mark. The game card measures its subtitle block up from the bottom and fits the title into the
 * space left above it.
 */
#include "app/screens/dice/dice_setup_tiles.h"

#include "app/screens/dice/dice_ui.h"
#include "app/shell/app_fonts.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace vaylo {

using dice_ui::argb;
using dice_ui::qs;

EnvironmentTile::EnvironmentTile(const DiceEnvironment& room, int height, QWidget* parent)
    : QAbstractButton(parent), m_room(room) {
    // The object name is built from the room id, so each room's tile carries a distinct name.
    setObjectName(QStringLiteral("dice_room_") + qs(room.id));
    setAccessibleName(qs(room.name));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(height);
    // Tiles stretch to share their row's width but keep one height, whatever the layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

void EnvironmentTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 2 px border stroke stays inside the widget rectangle.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    dice_ui::paintRoomBackdrop(p, r, m_room, 16, QBrush(QColor(0, 0, 0, 77)));
    const QColor accent = argb(m_room.accentColor);
    p.setPen(isChecked() ? QPen(accent, 2) : QPen(QColor(255, 255, 255, 40), 1));
    // Focus overrides the checked ring, so a checked tile that has focus shows the white ring, not
    // the accent.
    if (hasFocus())
        p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 16, 16);
    p.setFont(emojiFont(20, font()));
    p.setPen(Qt::white);
    // The emoji, the check mark and the name all share this 10/8 inset, placed at its top-left,
    // top-right and bottom-left corners.
    p.drawText(r.adjusted(10, 8, -10, -8), Qt::AlignLeft | Qt::AlignTop, qs(m_room.emoji));
    if (isChecked()) {
        p.setFont(iconFont(20));
        p.setPen(accent);
        p.drawText(r.adjusted(10, 8, -10, -8), Qt::AlignRight | Qt::AlignTop,
                   iconText(dice_ui::icon::checkCircle));
    }
    p.setFont(dice_ui::font(font(), 13, 900));
    p.setPen(Qt::white);
    p.drawText(r.adjusted(10, 8, -10, -8), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
               qs(m_room.name));
}

GameModeCard::GameModeCard(const QString& title, const QString& subtitle,
                           const DiceEnvironment& room, char32_t glyph, bool compact,
                           QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_subtitle(subtitle),
      m_room(room),
      m_glyph(glyph),
      m_compact(compact) {
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Compact cards are 150 px tall and others 180 px; the compact form allows one more subtitle
    // line.
    setFixedHeight(compact ? 150 : 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GameModeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient veil(r.topLeft(), r.bottomLeft());
    veil.setColorAt(0, QColor(0, 0, 0, 0));
    // The veil runs from clear at the top to black at 230 of 255 alpha at the bottom, darkening
    // the area under the white text.
    veil.setColorAt(1, QColor(0, 0, 0, 230));
    dice_ui::paintRoomBackdrop(p, r, m_room, 20, QBrush(veil));
    p.setPen(hasFocus() ? QPen(Qt::white, 2) : QPen(QColor(255, 255, 255, 40), 1));
    p.drawRoundedRect(r, 20, 20);
    const QRectF inner = r.adjusted(14, 12, -14, -12);
    p.setFont(iconFont(26));
    p.setPen(argb(m_room.accentColor));
    p.drawText(inner, Qt::AlignRight | Qt::AlignTop, iconText(m_glyph));
    const QFont subFont = dice_ui::font(font(), 13, 600);
    const QFontMetricsF subMetrics(subFont);
    const int maxLines = m_compact ? 4 : 3;
    const QRectF subBound =
        subMetrics.boundingRect(QRectF(0, 0, inner.width(), 1000), Qt::TextWordWrap, m_subtitle);
    // Height is the word-wrapped subtitle measured at the inner width, capped at maxLines line
    // spacings; with a 17 px line spacing and 3 lines, it is at most 51 px even if the text wraps
    // to five.
    const double subHeight = std::min(subBound.height(), subMetrics.lineSpacing() * maxLines);
    QRectF subRect(inner.left(), inner.bottom() - subHeight, inner.width(), subHeight);
    p.setFont(subFont);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(subRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom, m_subtitle);
    p.setFont(dice_ui::font(font(), 26, 900));
    p.setPen(Qt::white);
    // The title gets whatever height remains above the subtitle, less a 2 px gap, and is
    // bottom-aligned so it sits just over the subtitle.
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), subRect.top() - inner.top() - 2),
               Qt::AlignLeft | Qt::AlignBottom, m_title);
}

}  // namespace vaylo
