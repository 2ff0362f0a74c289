#include "app/screens/account/account_ui.h"

#include "app/shell/app_fonts.h"

#include <QLabel>
#include <QPushButton>

namespace vaylo::account_ui {

QColor primaryOf(const QWidget* widget) {
    return widget->palette().color(QPalette::Highlight);
}

QColor mutedText() {
    return QColor(255, 255, 255, 178);
}

QColor errorText() {
    return QColor(0xFFFF8A80);  // red A100: readable on the dark panels
}

QLabel* label(const QString& text, QWidget* parent, const QColor& color, int pixelSize) {
    auto* out = new QLabel(parent);
    out->setTextFormat(Qt::PlainText);
    out->setText(text);
    out->setWordWrap(true);
    QFont font = out->font();
    font.setPixelSize(pixelSize);
    out->setFont(font);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

QPushButton* button(const QString& text, const QString& key, ButtonKind kind, QWidget* parent,
                    char32_t icon) {
    auto* out = new QPushButton(text, parent);
    out->setObjectName(key);
    out->setAccessibleName(text);
    out->setFocusPolicy(Qt::StrongFocus);
    out->setCursor(Qt::PointingHandCursor);
    out->setMinimumHeight(40);
    const QColor primary = primaryOf(parent);
    QColor foreground = Qt::white;
    QString style;
    switch (kind) {
        case ButtonKind::filled:
            style = QStringLiteral(
                        "QPushButton { background: %1; color: %2; border: none; "
                        "border-radius: 20px; padding: 0 20px; }")
                        .arg(primary.name(), QStringLiteral("#1d1b20"));
            foreground = QColor(0xFF1D1B20);
            break;
        case ButtonKind::tonal:
            style = QStringLiteral(
                "QPushButton { background: rgba(255,255,255,40); color: white; "
                "border: none; border-radius: 20px; padding: 0 20px; }");
            break;
        case ButtonKind::outlined:
            style = QStringLiteral(
                "QPushButton { background: transparent; color: white; "
                "border: 1px solid rgba(255,255,255,120); border-radius: 20px; "
                "padding: 0 20px; }");
            break;
        case ButtonKind::text:
            style = QStringLiteral(
                        "QPushButton { background: transparent; color: %1; border: "
                        "none; padding: 0 12px; }")
                        .arg(primary.lighter(130).name());
            foreground = primary.lighter(130);
            break;
    }
    style += QStringLiteral(
        " QPushButton:disabled { color: rgba(255,255,255,90); } "
        "QPushButton:focus { outline: 2px solid white; }");
    out->setStyleSheet(style);
    if (icon) {
        out->setIcon(glyphIcon(icon, 18, foreground));
        out->setIconSize(QSize(18, 18));
    }
    return out;
}

}  // namespace vaylo::account_ui
