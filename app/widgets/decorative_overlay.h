// Base of the purely decorative layers (bursts, confetti): they cover their parent exactly,
// follow its size, never take pointer input (the screen beneath stays usable) and are hidden from
// assistive technology.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

namespace vaylo {

class DecorativeOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DecorativeOverlay(QWidget* parent = nullptr);

    // Marks any widget as decorative: transparent for the mouse, no focus, and reported to
    // accessibility as an invisible element without a name.
    static void markDecorative(QWidget* widget);
    // Whether `widget` is a decorative layer (an overlay, or marked as one).
    static bool isDecorative(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followParent();
};

}  // namespace vaylo
