// Small pieces the two dice screens share: plain-text labels, the app-bar icon button, the room
// backdrop pictures and the Material icon code points in use.
//
// Threading: UI thread only.
#pragma once

#include "app/game/dice_environment.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPointF>
#include <QToolButton>

namespace vaylo::dice_ui {

namespace icon {
inline constexpr char32_t arrowBack = 0xE5C4;
inline constexpr char32_t casino = 0xEB40;
inline constexpr char32_t palette = 0xE40A;
inline constexpr char32_t whatshot = 0xE80E;
inline constexpr char32_t tune = 0xE429;
inline constexpr char32_t chevronRight = 0xE5CC;
inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t add = 0xE145;
inline constexpr char32_t remove = 0xE15B;
inline constexpr char32_t meetingRoom = 0xEB4F;
inline constexpr char32_t menuBook = 0xEA19;
inline constexpr char32_t centerFocus = 0xE3B4;
inline constexpr char32_t panTool = 0xE925;
inline constexpr char32_t autorenew = 0xE863;
}  // namespace icon

QColor argb(std::uint32_t value);
inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A label that never reads its text as markup, in `color`.
QLabel* plainLabel(const QString& text, QWidget* parent, const QColor& color = Qt::white);
void setTextColor(QWidget* widget, const QColor& color);
// `base` at this pixel size and weight, with letter spacing in pixels.
QFont font(const QFont& base, double pixelSize, int weight, double letterSpacing = 0);

// A 48 by 48 flat icon button with its tooltip as accessible name.
QToolButton* barButton(QWidget* parent, char32_t glyph, const QString& tooltip);

// The room's backdrop picture (loaded once per room), or a null pixmap when the bundle lacks it.
const QPixmap& roomBackdrop(const DiceEnvironment& room);
// Paints the backdrop cropped to cover `rect`, anchored at the room's alignment; without a
// picture, a gradient of the room's own colours stands in.
void paintRoomBackdrop(QPainter& painter, const QRectF& rect, const DiceEnvironment& room);
// The same inside a rounded rect, with `veil` laid over it.
void paintRoomBackdrop(QPainter& painter, const QRectF& rect, const DiceEnvironment& room,
                       double radius, const QBrush& veil);

}  // namespace vaylo::dice_ui
