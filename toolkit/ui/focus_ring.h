// The keyboard focus ring: an outline drawn around whichever control inside the navigator has
// keyboard focus, whatever paints that control (our custom-painted cards and buttons included).
//
// It shows only while the keyboard is in use: a key press inside the window turns it on, a click
// or touch turns it off, and no focus change turns it on by itself (a route that opens with its
// default control focused after a click shows no ring; after Enter it does). It follows the
// control wherever it moves (a scrolled page, an animated view), is cut where a scrolling viewport
// cuts the control, and is shaped like the control: its corner radius is read from how the
// control paints its corners, and a control that paints a smaller shape than its widget names
// that shape (FocusRingShape). A scrolling page that has the focus (its keys scroll it) shows the
// ring around its scroll bar, never around the whole page. It is drawn in the theme's accent where
// that reaches 3:1 against what lies behind the ring, and in white or near-black where it does
// not. It never takes pointer input and is hidden from accessibility.
//
// Ownership: a child of the navigator. Threading: UI thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace vaylo {

// A control that paints its shape inside a larger widget (a board centred in the room its page
// gives it) names that shape, and the ring goes around it rather than around the whole widget.
// The ring asks again whenever the control moves or is resized.
class FocusRingShape {
public:
    virtual ~FocusRingShape() = default;
    // The rectangle the control paints as itself, in its own coordinates.
    virtual QRectF focusRingShape() const = 0;
    // The corner radius of that rectangle.
    virtual qreal focusRingShapeRadius() const = 0;
};

class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* host);

    // The colour the ring prefers (the theme's accent).
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // The colour the ring is drawn in around its current target: the preferred colour, or the
    // first of white and near-black that reaches 3:1 against what lies behind the ring.
    QColor drawnColor() const { return m_drawn; }
    // True from a move until the ring has read what lies behind it (once the window shows the
    // control where it now is).
    bool readingBackdrop() const { return m_colorPending; }
    // The corner radius of the drawn outline.
    qreal radius() const { return m_radius; }
    // The control the ring is drawn around, or null while hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }
    // True after keyboard input, until the next click or touch.
    bool keyboardInUse() const { return m_keyboard; }

    // The corner radius a control paints with: the first opaque pixel on the diagonal of its
    // top-left corner gives it (a square control 0). One that paints no fill there is taken as
    // round when it is small (an icon, a flat label) and as square when it is large (a list).
    // Exposed for tests.
    static qreal paintedCornerRadius(QWidget* control);
    // The colour among `preferred`, white and near-black that reaches 3:1 against every one of
    // `backdrop` (the first that does, else the one that does best).
    static QColor readableRingColor(const QColor& preferred, const std::vector<QColor>& backdrop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* widget);
    // What the ring goes around for the target: the control itself, or a scrolling page's visible
    // scroll bar (null when it shows none).
    QWidget* outlined() const;
    void place();
    void setKeyboard(bool keyboard);
    QRectF strokeRect() const;
    std::vector<QColor> sampleBackdrop();
    void pickColor();

    QColor m_color = QColor(0xFF8AB4F8);
    QColor m_drawn = m_color;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_shape;  // what the ring was last placed around
    bool m_keyboard = false;
    bool m_colorPending = false;
    bool m_placing = false;
    qreal m_radius = 0;
    QRect m_sampledAt;
};

}  // namespace vaylo
