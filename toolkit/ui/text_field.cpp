/*
 * Draws a filled input whose line edit paints only text, while the field itself paints the rounded
 * box, the focus border and the label. Anything that can move the label (a text change, the edit
 * gaining or losing focus, construction) goes through updateFloat, which sets or animates m_float
 * toward 0 or 1. Each animation step triggers a repaint, and paintEvent interpolates the label's
 * size and top from the curved value.
 */
#include "toolkit/ui/text_field.h"

#include "toolkit/ui/reduced_motion.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vaylo {
namespace {

// Horizontal inset shared by the label and the edit.
constexpr int kPadding = 12;
// Label pixel sizes at rest (t = 0) and floating (t = 1); paintEvent interpolates between them.
constexpr int kRestingLabelSize = 16;
constexpr int kFloatingLabelSize = 12;

}  // namespace

TextField::TextField(const QString& label, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_edit(new QLineEdit(this)),
      m_float(this, std::chrono::milliseconds(150)) {
    setAccessibleName(label);
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
    m_edit->setAccessibleName(label);
    m_edit->setFrame(false);
    // The field paints its own fill and border; the line edit only draws the text.
    m_edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; border: none; padding: 0; border-radius: 0; }"));
    QFont font = m_edit->font();
    font.setPixelSize(16);
    m_edit->setFont(font);
    m_edit->installEventFilter(this);
    m_float.setCurve(Curve::easeOut);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { updateFloat(); });
    connect(&m_float, &AnimationController::valueChanged, this, [this] { update(); });
    // Puts the label in its starting place without waiting for a first change.
    updateFloat();
}

bool TextField::isLabelFloating() const {
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

QSize TextField::sizeHint() const {
    return {240, kHeight};
}

void TextField::updateFloat() {
    const double target = isLabelFloating() ? 1.0 : 0.0;
    // With reduced motion the label jumps straight to its place.
    if (reducedMotion()) {
        m_float.setValue(target);
    } else if (target == 1.0 && m_float.value() < 1.0 &&
               m_float.status() != AnimationController::Status::forward) {
        m_float.forward();
    } else if (target == 0.0 && m_float.value() > 0.0 &&
               m_float.status() != AnimationController::Status::reverse) {
        m_float.reverse();
    }
    update();
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    // Only the edit's focus matters, because the field hands its focus to the edit.
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateFloat();
    return QWidget::eventFilter(watched, event);
}

// A press on the padding or the label focuses the edit; accepting it keeps the press from reaching
// the parent.
void TextField::mousePressEvent(QMouseEvent* event) {
    m_edit->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The text sits under the floating label's line.
    m_edit->setGeometry(kPadding, 22, std::max(0, width() - 2 * kPadding), height() - 22 - 8);
}

void TextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    const QColor fill = palette().color(QPalette::Base);
    const QColor accent = palette().color(QPalette::Highlight);
    // Inset by half the pen width so the 2-pixel focus stroke stays inside the widget; the fill
    // uses the same shape.
    const qreal inset = kFocusBorderWidth / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    p.fillPath(shape, fill);
    if (focused)
        p.strokePath(shape, QPen(accent, kFocusBorderWidth));

    const double t = m_float.curvedValue();
    QFont font = this->font();
    // Worked case: at t = 0.5 the size is 16 + (12 − 16) × 0.5 = 14 px.
    font.setPixelSize(
        int(std::lround(kRestingLabelSize + (kFloatingLabelSize - kRestingLabelSize) * t)));
    const QFontMetricsF metrics(font);
    // At rest the label is centred vertically; floating, its top is 6.
    const double restingTop = (height() - metrics.height()) / 2.0;
    const double floatingTop = 6.0;
    const double top = restingTop + (floatingTop - restingTop) * t;
    // When unfocused, the label uses the Text colour at 60% opacity, whether resting or floating.
    QColor labelColor = focused ? accent : palette().color(QPalette::Text);
    if (!focused)
        labelColor.setAlphaF(0.6f);
    p.setFont(font);
    p.setPen(labelColor);
    const double width = std::max(0.0, double(this->width() - 2 * kPadding));
    p.drawText(QRectF(kPadding, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(m_label, Qt::ElideRight, width));
}

}  // namespace vaylo
