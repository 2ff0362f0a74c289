/*
 * Factory functions that build, style and parent widgets the screens share: plain-text labels, a
 * solid rounded button whose label colour is chosen for contrast with its fill, and a transparent
 * scroll area.
 */
#include "app/widgets/screen_parts.h"

#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/label_glyph.h"
#include "toolkit/ui/scroll_focus.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace vaylo {

QLabel* plainLabel(const QString& text, QWidget* parent, std::optional<QColor> color, int pixelSize,
                   int weight) {
    auto* label = new QLabel(parent);
    // Qt::PlainText shows the text literally, so "<b>" appears as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    // The font is copied and set only when a size or weight is given, so a label with neither
    // keeps the font it inherits.
    if (pixelSize > 0 || weight > 0) {
        QFont font = label->font();
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        if (weight > 0)
            font.setWeight(static_cast<QFont::Weight>(weight));
        label->setFont(font);
    }
    return label;
}

QPushButton* solidButton(const QString& text, const QColor& fill, int height, QWidget* parent,
                         char32_t icon, const QColor& darkLabel) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    // The label colour is chosen for an 18 px black-weight label on fill, matching the
    // stylesheet's font. Hover uses hoveredFill of that pair, and the disabled state uses
    // QColor::darker(150) of the fill.
    const QColor label = labelColorOn({fill}, darkLabel, labelSizeOf(18, QFont::Black));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                    " border-radius: 16px; font-size: 18px; font-weight: 900;"
                                    " letter-spacing: 2px; padding: 0 16px; }"
                                    "QPushButton:hover { background: %3; }"
                                    "QPushButton:disabled { background: %4; color: #BBFFFFFF; }")
                         .arg(fill.name(), label.name(), hoveredFill(fill, label).name(),
                              fill.darker(150).name()));
    // A zero code point means no icon. The glyph is set at 22 px to match the icon size.
    if (icon != 0) {
        setLabelGlyph(b, icon, 22);
        b->setIconSize(QSize(22, 22));
    }
    return b;
}

QScrollArea* transparentScrollArea(QWidget* parent, ScrollTabStop tabStop) {
    auto* scroll = new QScrollArea(parent);
    if (tabStop == ScrollTabStop::never)
        scroll->setFocusPolicy(Qt::NoFocus);
    else
        tabStopWhileScrollable(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content widget follows the viewport's width.
    scroll->setWidgetResizable(true);
    // The selector also reaches the viewport and the content widget nested inside a QScrollArea,
    // so none of the three paints a background.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    return scroll;
}

}  // namespace vaylo
