/*
 * Helpers the dice screens share for building labels, fonts and flat icon buttons, and for
 * painting a room's backdrop. roomBackdrop loads each room's picture at most once into a
 * function-level cache keyed by room id, and both paintRoomBackdrop overloads draw from it,
 * falling back to a gradient of the room's colours when no picture loaded. The rounded overload
 * clips, paints through the plain one, then lays its veil on top.
 */
#include "app/screens/dice/dice_ui.h"

#include "app/shell/app_assets.h"
#include "app/shell/app_fonts.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <map>

namespace vaylo::dice_ui {

QColor argb(std::uint32_t value) {
    return QColor::fromRgba(value);
}

// All three text roles are set so one colour holds whether the widget is a label, an editor or a
// button.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* plainLabel(const QString& text, QWidget* parent, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    setTextColor(label, color);
    return label;
}

// The cast truncates the pixel size, so 14.7 gives 14; a spacing of zero leaves the base font's
// own spacing in place.
QFont font(const QFont& base, double pixelSize, int weight, double letterSpacing) {
    QFont f = base;
    f.setPixelSize(static_cast<int>(pixelSize));
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QToolButton* barButton(QWidget* parent, char32_t glyph, const QString& tooltip) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIcon(glyphIcon(glyph, 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(48, 48);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 24px; }"
                       "QToolButton:hover { background: rgba(255,255,255,30); }"));
    return b;
}

const QPixmap& roomBackdrop(const DiceEnvironment& room) {
    // A failed load is cached as a null pixmap too, so a missing asset is not retried on every
    // paint; entries never leave the map, and std::map nodes do not move, so returned references
    // stay valid.
    static std::map<std::string, QPixmap> cache;
    auto it = cache.find(room.id);
    if (it == cache.end()) {
        QPixmap pixmap;
        const QString path =
            appAssetPath(QString::fromStdString(room.asset)
                             .remove(QRegularExpression(QStringLiteral("^assets/"))));
        if (!path.isEmpty()) {
            QImageReader reader(path);
            const QImage image = reader.read();
            if (!image.isNull())
                pixmap = QPixmap::fromImage(image);
        }
        it = cache.emplace(room.id, pixmap).first;
    }
    return it->second;
}

void paintRoomBackdrop(QPainter& painter, const QRectF& rect, const DiceEnvironment& room) {
    const QPixmap& picture = roomBackdrop(room);
    // An empty rect would make the scale below zero and then be divided by, so it takes this
    // branch instead.
    if (picture.isNull() || rect.isEmpty()) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, argb(room.baseColor));
        gradient.setColorAt(1, argb(room.deepColor));
        painter.fillRect(rect, gradient);
        return;
    }
    // Cover: scale so the picture fills the rect, then place the overflow by the alignment.
    const double scale = std::max(rect.width() / picture.width(), rect.height() / picture.height());
    const QSizeF shown(rect.width() / scale, rect.height() / scale);
    const double spareX = picture.width() - shown.width();
    const double spareY = picture.height() - shown.height();
    const QRectF source(spareX * (room.alignmentX + 1.0) / 2.0,
                        spareY * (room.alignmentY + 1.0) / 2.0, shown.width(), shown.height());
    // Save and restore keep the smoothing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect, picture, source);
    painter.restore();
}

void paintRoomBackdrop(QPainter& painter, const QRectF& rect, const DiceEnvironment& room,
                       double radius, const QBrush& veil) {
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setClipPath(clip);
    paintRoomBackdrop(painter, rect, room);
    painter.fillRect(rect, veil);
    painter.restore();
}

}  // namespace vaylo::dice_ui
