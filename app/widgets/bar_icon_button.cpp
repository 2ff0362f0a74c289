/*
 * Creates and styles the transparent icon buttons of a page's top bar.
 */
#include "app/widgets/bar_icon_button.h"

#include "app/shell/app_fonts.h"

#include <QToolButton>

namespace vaylo {

QToolButton* barIconButton(char32_t icon, const QString& tooltip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIcon(glyphIcon(icon, 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(48, 48);
    b->setFocusPolicy(Qt::StrongFocus);
    // A radius of 24 on a 48 px square makes the highlight a full circle.
    styleIconButton(b, 24);
    return b;
}

void styleIconButton(QToolButton* button, int radius) {
    // WA_Hover makes the widget receive hover events, so the :hover rule follows the pointer.
    button->setAttribute(Qt::WA_Hover);
    // %1 is filled with the radius; the hover and pressed fills are white at alpha 46 and 72 out
    // of 255.
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1px; }"
                       "QToolButton:hover { background: rgba(255,255,255,46); }"
                       "QToolButton:pressed { background: rgba(255,255,255,72); }"
                       "QToolButton:disabled { background: transparent; }")
            .arg(radius));
}

}  // namespace vaylo
