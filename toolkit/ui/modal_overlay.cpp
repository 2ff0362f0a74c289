#include "toolkit/ui/modal_overlay.h"

#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vaylo {

ModalOverlay::ModalOverlay(QWidget* panel, bool barrierDismissible,
                           std::chrono::milliseconds enterDuration)
    : m_panel(panel), m_barrierDismissible(barrierDismissible), m_entrance(this, enterDuration) {
    m_panel->setParent(this);
    // Opening the route focuses the panel's own first choice (a dialog's default button).
    setFocusProxy(m_panel);
    m_entrance.setCurve(Curve::easeOutCubic);
    connect(&m_entrance, &AnimationController::valueChanged, this, [this] {
        layoutPanel();
        update();
    });
}

void ModalOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    if (reducedMotion())
        m_entrance.setValue(1.0);
    else
        m_entrance.forward(0.0);
    layoutPanel();
}

bool ModalOverlay::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key is not matched against shortcuts and comes as a key press, which
        // travels up to the navigator; it closes the top route.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor barrier(0, 0, 0);
    barrier.setAlphaF(0.54 * entrance());
    painter.fillRect(rect(), barrier);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    // Presses inside the panel that no child took reach here too; only the barrier counts.
    if (!m_panel->geometry().contains(event->position().toPoint()) && m_barrierDismissible) {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    }
    event->accept();
}

void ModalOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

}  // namespace vaylo
