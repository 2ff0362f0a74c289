/*
 * Sets label fonts and colours and builds icon tool buttons. A colour goes into the palette or
 * into the label's own style sheet, and styleLabel and styledLabel both use the style sheet route.
 */
#include "app/widgets/plain_label.h"

#include "app/shell/app_fonts.h"
#include "app/widgets/bar_icon_button.h"

#include <QToolButton>

namespace vaylo {

void setTextColor(QWidget* widget, const QColor& color) {
    // Labels read WindowText, while editable and item widgets read Text, so both roles are set.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void setLabelColor(QLabel* label, const QColor& color) {
    // HexArgb keeps the alpha. This replaces the label's whole style sheet, so any rules it had
    // before are dropped.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                             .arg(color.name(QColor::HexArgb)));
}

void styleLabel(QLabel* label, const QColor& color, int pixelSize, int weight,
                double letterSpacing) {
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    // Zero or a negative value leaves the font's existing spacing as it is.
    if (letterSpacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(f);
    setLabelColor(label, color);
}

QLabel* styledLabel(const QString& text, QWidget* parent, const QColor& color, int pixelSize,
                    int weight, double letterSpacing) {
    QLabel* label = plainLabel(text, parent);
    styleLabel(label, color, pixelSize, weight, letterSpacing);
    return label;
}

QToolButton* iconToolButton(char32_t icon, const QString& tooltip, const QColor& color,
                            int iconSize, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIcon(glyphIcon(icon, iconSize, color));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setAutoRaise(true);
    // StrongFocus lets both Tab and a click focus the button.
    b->setFocusPolicy(Qt::StrongFocus);
    // The value passed is half of the icon size plus 12, so a 24-pixel icon gives 18.
    styleIconButton(b, (iconSize + 12) / 2);
    return b;
}

}  // namespace vaylo
