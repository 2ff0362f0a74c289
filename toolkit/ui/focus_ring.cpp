#include "toolkit/ui/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vaylo {
namespace {

constexpr int kGap = 3;    // between the control and the ring
constexpr int kWidth = 2;  // of the ring's stroke

bool reasonIsKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

}  // namespace

FocusRing::FocusRing(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    // Focus events reach a control before focusChanged is emitted, and the ring must see the
    // reason of each: it watches the application's events (a switch on the type, nothing more).
    qApp->installEventFilter(this);
}

void FocusRing::setColor(const QColor& color) {
    m_color = color;
    update();
}

void FocusRing::noteKeyboardUse() {
    if (m_keyboard)
        return;
    m_keyboard = true;
    follow(QApplication::focusWidget());
}

void FocusRing::follow(QWidget* widget) {
    QWidget* host = parentWidget();
    const bool inside = widget && widget != host && host->isAncestorOf(widget) &&
                        widget->focusPolicy() != Qt::NoFocus;
    if (!inside) {
        m_target = nullptr;
        hide();
        return;
    }
    m_target = widget;
    place();
}

void FocusRing::place() {
    QWidget* host = parentWidget();
    if (!m_keyboard || !m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    const QRect rect(m_target->mapTo(host, QPoint(0, 0)), m_target->size());
    setGeometry(rect.adjusted(-kGap - kWidth, -kGap - kWidth, kGap + kWidth, kGap + kWidth));
    show();
    raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reasonIsKeyboard(reason))
                m_keyboard = true;
            else if (reason == Qt::MouseFocusReason)
                m_keyboard = false;
            break;
        }
        case QEvent::MouseButtonPress:
            if (m_keyboard && watched->isWidgetType() &&
                parentWidget()->isAncestorOf(static_cast<QWidget*>(watched))) {
                m_keyboard = false;
                place();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_target && (watched == m_target || watched == parentWidget()))
                place();
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, kWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring =
        QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0);
    const qreal radius = std::min<qreal>(14.0, std::min(ring.width(), ring.height()) / 2.0);
    painter.drawRoundedRect(ring, radius, radius);
}

}  // namespace vaylo
