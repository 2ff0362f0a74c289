// Painting helpers the quest's views share: rounded boxes, one-line and fitted text, the focus
// ring and the pills.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace vaylo {

namespace quest {

inline constexpr double kPillHeight = 24;
inline const QColor kWhite{Qt::white};

// White at this opacity.
QColor dim(double opacity = 0.62);
void roundedBox(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border, double borderWidth = 1);
// Text drawn in one line inside `r`, cut with an ellipsis.
void elidedText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Text fitted into a box: the font shrinks until the text's width and height fit.
void fittedText(QPainter& p, const QRectF& r, const QString& text, int maxPx, int weight,
                const QColor& color);
// A white ring around `w` while it has focus.
void focusRing(QPainter& p, const QWidget* w, double radius);

// A fully rounded pill; highlighted pills are cyan accent, plain ones dim white.
void paintPill(QPainter& p, const QRectF& rect, const QString& text, bool highlighted,
               const QFont& font);
// Pills in centred rows that wrap inside `width`; returns the height used. Paints when `p` is
// given, at `origin`.
double layoutPills(QPainter* p, QPointF origin, double width, const std::vector<Pill>& pills,
                   const QFont& font, double gap = 6);

}  // namespace quest
}  // namespace vaylo
