// The bracket's cross-fade between views: a picture of the view that was replaced, fading out
// over 250 ms above the new one; it deletes itself at the end. Decorative: it never takes input.
//
// Ownership: a child of the screen. Threading: UI thread only.
#pragma once

#include "app/widgets/decorative_overlay.h"

#include <QPixmap>
#include <QPoint>

namespace vaylo {

class AnimatedValue;

class FadingSnapshot : public DecorativeOverlay {
public:
    // `at`: where the picture stood in the parent (the overlay covers the whole parent).
    FadingSnapshot(QPixmap picture, QPoint at, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onStep();

    QPixmap m_picture;
    QPoint m_at;
    AnimatedValue* m_opacity;
};

}  // namespace vaylo
