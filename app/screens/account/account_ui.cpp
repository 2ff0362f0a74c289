/*
 * Builds the widgets shared by the account page and its deletion sheet. Each helper creates a new
 * child of the parent given and returns it, with its colours fixed when it is made. Buttons take
 * their style sheet from the theme passed in, and stillOpen lets a coroutine check, after a wait,
 * whether its widget is still on screen.
 */
#include "app/screens/account/account_ui.h"

#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/busy_spinner.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/wrapped_label.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vaylo::account_ui {

namespace {

class Spinner : public QWidget {
public:
    Spinner(QWidget* parent, int size, const QColor& color)
        : QWidget(parent), m_spinner(new BusySpinner(this)), m_color(color) {
        // Square and fixed in size; because it ignores the mouse, clicks pass through to whatever
        // lies under it.
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Drawn one pixel inside each edge, in the colour given at construction.
        m_spinner->paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), m_color, 2.5);
    }

private:
    BusySpinner* m_spinner;
    QColor m_color;
};

}  // namespace

QWidget* spinner(QWidget* parent, int size, const QColor& color) {
    return new Spinner(parent, size, color);
}

QColor mutedText() {
    // White at alpha 178 of 255, about 70% opacity.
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
    // Broken as the project breaks text: a long name the server gives breaks, never runs off.
    auto* out = new WrappedLabel(text, parent);
    QFont font = out->font();
    font.setPixelSize(pixelSize);
    out->setFont(font);
    QPalette palette = out->palette();
    // WindowText is the role a label draws its text in.
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

QPushButton* button(const AppTheme& theme, const QString& text, const QString& key, ButtonKind kind,
                    QWidget* parent, char32_t icon) {
    auto* out = new QPushButton(text, parent);
    // The key becomes the object name, so the button can be found by it later.
    out->setObjectName(key);
    out->setAccessibleName(text);
    out->setFocusPolicy(Qt::StrongFocus);
    out->setCursor(Qt::PointingHandCursor);
    out->setMinimumHeight(40);
    const QString primary = theme.primary.name();
    const QString onPrimary = theme.onPrimary.name();
    // The icon's colour follows the text colour: onPrimary for filled, primary for text, and white
    // for tonal and outlined.
    QColor foreground = Qt::white;
    QString style;
    switch (kind) {
        case ButtonKind::filled:
            style = QStringLiteral(
                        "QPushButton { background: %1; color: %2; border: none; "
                        "border-radius: 20px; padding: 0 20px; }")
                        .arg(primary, onPrimary);
            foreground = theme.onPrimary;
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
                        "QPushButton { background: transparent; color: %1; border: none; "
                        "padding: 0 12px; }")
                        .arg(primary);
            foreground = theme.primary;
            break;
    }
    // Appended to every kind: a disabled button greys its text, and the focus outline is removed.
    style += QStringLiteral(
        " QPushButton:disabled { color: rgba(255,255,255,90); } "
        "QPushButton:focus { outline: none; }");
    out->setStyleSheet(style);
    // A zero code point means no icon; otherwise an 18-pixel glyph in the foreground colour.
    if (icon) {
        out->setIcon(glyphIcon(icon, 18, foreground));
        out->setIconSize(QSize(18, 18));
    }
    return out;
}

}  // namespace vaylo::account_ui
