// A box that swaps one keyed child for another with a short transition: the newcomer fades in
// while growing from `fromScale` to 1 on an ease-out-back curve, and the child it replaces
// fades out and shrinks the same way back (linearly) over the same duration. A child given under
// the key already on show is not swapped. A null child is an empty box of no height.
//
// The newcomer is the live widget from the first frame (it takes input and focus at once; the
// transition only changes how it is painted). The leaving child is taken out at once and painted
// from a picture of it, so it never takes input again; it is deleted later, outside the caller's
// stack (the caller may be one of its buttons).
//
// Layout: the owner places the content with placeContent(); the widget itself is larger by
// kBleed on every side so that the overshoot of the scale is not clipped. Every child spans the
// content's width and is centred vertically in it; the content's height for a width is the
// tallest of the newcomer and the children still leaving. layoutChanged() tells the owner when
// that height may have changed (a swap, the end of a leave).
//
// Under reduced motion, and for swaps asked without animation, the swap is immediate.
//
// Threading: UI thread only. Animations stop when the box is destroyed.
#pragma once

#include "toolkit/ui/animation_controller.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

namespace vaylo {

class SwapTransition : public QWidget {
    Q_OBJECT
public:
    SwapTransition(std::chrono::milliseconds duration, double fromScale, QWidget* parent = nullptr);
    ~SwapTransition() override;

    // Shows `child` (taken over; may be null) under `key`. With the key already on show the
    // child is deleted and nothing changes; returns whether a swap happened.
    bool setChild(QWidget* child, const QString& key, bool animate = true);

    // Takes the current child out at once, without a transition, for its caller to show
    // elsewhere; the box is then empty under no key.
    QWidget* takeChild();

    QWidget* current() const { return m_current; }
    const QString& currentKey() const { return m_key; }
    // The newcomer's painted opacity and scale (1 and 1 once it has arrived).
    double enteringOpacity() const;
    double enteringScale() const;
    // Children still on their way out.
    int leavingCount() const { return static_cast<int>(m_leaving.size()); }
    bool isAnimating() const;

    static constexpr int kBleed = 8;
    // Height of the content for a content width.
    int contentHeightForWidth(int width) const;
    // Places the content at `rect` of the parent (the widget takes kBleed more on every side).
    void placeContent(const QRect& rect);

signals:
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Leaving {
        QPixmap picture;
        QSize size;
        double from = 1;  // the curved value it leaves from
        std::unique_ptr<AnimationController> run;
    };
    static int childHeight(const QWidget* child, int width);
    void placeChildren();
    void applyEnteringLook();
    void dropFinishedLeaving();

    std::chrono::milliseconds m_duration;
    double m_fromScale;
    QPointer<QWidget> m_current;
    QString m_key;
    bool m_hasKey = false;
    AnimationController* m_enter;
    std::vector<Leaving> m_leaving;
};

}  // namespace vaylo
