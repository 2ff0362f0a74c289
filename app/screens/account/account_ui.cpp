#include "app/screens/account/account_ui.h"

#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "toolkit/ui/navigator.h"

#include <QLabel>
#include <QPushButton>

namespace vaylo::account_ui {

QColor mutedText() {
    return QColor(255, 255, 255, 178);
}

bool stillOpen(const QWidget* widget) {
    if (!widget)
        return false;
    const Navigator* navigator = Navigator::of(widget);
    return !navigator || navigator->stillShown(widget);
}

QColor errorText() {
    return QColor::fromRgba(AppTheme::kErrorColor);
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
    // Colours come from the palette when the button is polished, so they follow the active
    // theme even for a page built before it joined the themed tree.
    const QPalette& palette = parent->palette();
    QColor foreground = Qt::white;
    QString style;
    switch (kind) {
        case ButtonKind::filled:
            style = QStringLiteral(
                "QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                "border: none; border-radius: 20px; padding: 0 20px; }");
            foreground = palette.color(QPalette::HighlightedText);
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
                "QPushButton { background: transparent; color: palette(highlight); border: "
                "none; padding: 0 12px; }");
            foreground = palette.color(QPalette::Highlight);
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
