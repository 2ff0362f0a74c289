// The common part of sheets and dialogs: a modal route that dims what lies below behind a
// barrier and holds one panel. A tap on the barrier closes the route when it is dismissible.
// The panel comes in with a short animation (none under reduced motion).
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QWidget>

namespace vaylo {

class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    ModalOverlay(QWidget* panel, bool barrierDismissible, std::chrono::milliseconds enterDuration);

    QWidget* panel() const { return m_panel; }
    // 0 while entering starts, 1 when fully in.
    double entrance() const { return m_entrance.curvedValue(); }

protected:
    // Places the panel for the overlay's size and the entrance value.
    virtual void layoutPanel() = 0;

    // Escape belongs to the overlay while the focus is inside it: a page's window-wide Escape
    // shortcut below it must not take the key first.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_panel;
    bool m_barrierDismissible;
    AnimationController m_entrance;
    bool m_entered = false;
};

}  // namespace vaylo
