#include "app/widgets/screen_parts.h"

#include "app/shell/app_fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace vaylo {

QLabel* plainLabel(const QString& text, QWidget* parent, std::optional<QColor> color, int pixelSize,
                   int weight) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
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
                         char32_t icon) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    if (icon != 0) {
        b->setIcon(glyphIcon(icon, 22, Qt::white));
        b->setIconSize(QSize(22, 22));
    }
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                    " border-radius: 16px; font-size: 18px; font-weight: 900;"
                                    " letter-spacing: 2px; padding: 0 16px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:disabled { background: %3; color: #BBFFFFFF; }")
                         .arg(fill.name(), fill.lighter(112).name(), fill.darker(150).name()));
    return b;
}

QScrollArea* transparentScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    return scroll;
}

}  // namespace vaylo
