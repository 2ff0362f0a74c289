// The keyboard focus ring: a rounded outline in the theme's accent drawn around whichever control
// inside the navigator has keyboard focus, whatever paints that control (our custom-painted cards
// and buttons included). It shows only while focus is moved with the keyboard (Tab, Backtab, or
// a route that opens with its default control focused); a mouse click hides it again, as
// desktop users expect. It never takes pointer input and is hidden from accessibility.
//
// Ownership: a child of the navigator. Threading: UI thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace vaylo {

class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* host);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // The control the ring is drawn around, or null while hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }

    // Called by the host on each key press it sees: keyboard use makes focus visible.
    void noteKeyboardUse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* widget);
    void place();

    QColor m_color = QColor(0xFF8AB4F8);
    QPointer<QWidget> m_target;
    bool m_keyboard = false;
};

}  // namespace vaylo
