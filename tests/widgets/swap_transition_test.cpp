// The swap box of the wheel screen's banner and ready card, and the list's transient scroll
// bar, in virtual time.
#include "app/widgets/swap_transition.h"
#include "app/widgets/transient_scroll_bar.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/easing.h"

#include "frames.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

class Swap : public test::VirtualFrames {};

QWidget* block(int height, const QColor& colour) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    return w;
}

TEST_F(Swap, NewcomerGrowsInOnEaseOutBackWhileTheOldOneFadesOut) {
    QWidget parent;
    parent.resize(400, 300);
    SwapTransition swap(420ms, 0.82, &parent);
    parent.show();
    QPointer<QWidget> first = block(40, Qt::red);
    EXPECT_TRUE(swap.setChild(first, QStringLiteral("card")));  // the first child just appears
    swap.placeContent(QRect(20, 20, 300, swap.contentHeightForWidth(300)));
    EXPECT_FALSE(swap.isAnimating());
    EXPECT_EQ(swap.enteringScale(), 1.0);

    // The same key changes nothing; the offered child is dropped.
    QPointer<QWidget> again = block(40, Qt::green);
    EXPECT_FALSE(swap.setChild(again, QStringLiteral("card")));
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(swap.current(), first.data());

    QPointer<QWidget> banner = block(90, Qt::blue);
    EXPECT_TRUE(swap.setChild(banner, QStringLiteral("winner:Tacos")));
    EXPECT_EQ(swap.current(), banner.data());
    EXPECT_EQ(swap.leavingCount(), 1);
    EXPECT_EQ(swap.contentHeightForWidth(300), 90);
    EXPECT_NEAR(swap.enteringOpacity(), 0.0, 1e-9);
    EXPECT_NEAR(swap.enteringScale(), 0.82, 1e-9);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // the old widget goes at once; a picture of it leaves

    advance(210ms);
    const double eased = transformCurve(Curve::easeOutBack, 0.5);
    EXPECT_NEAR(swap.enteringScale(), 0.82 + 0.18 * eased, 0.01);
    EXPECT_NEAR(swap.enteringOpacity(), std::min(eased, 1.0), 0.01);
    EXPECT_NE(banner->graphicsEffect(), nullptr);
    // Half way the leaving card is still painted.
    EXPECT_GT(test::opaquePixels(test::paintedAlone(swap)), 0);

    advance(220ms);
    QApplication::processEvents();
    EXPECT_EQ(swap.enteringScale(), 1.0);
    EXPECT_EQ(swap.enteringOpacity(), 1.0);
    EXPECT_EQ(banner->graphicsEffect(), nullptr);  // painted plainly once it has arrived
    EXPECT_EQ(swap.leavingCount(), 0);
    EXPECT_FALSE(swap.isAnimating());

    // Back to an empty box: the banner leaves, nothing enters, the height follows the leave.
    EXPECT_TRUE(swap.setChild(nullptr, QStringLiteral("no-wheel-winner")));
    EXPECT_EQ(swap.current(), nullptr);
    EXPECT_EQ(swap.contentHeightForWidth(300), 90);
    advance(430ms);
    QApplication::processEvents();
    EXPECT_EQ(swap.contentHeightForWidth(300), 0);

    // A child without a background leaves as it looked: no window colour appears under it.
    auto* bare = new QWidget;
    bare->setFixedHeight(30);
    swap.setChild(bare, QStringLiteral("bare"), false);
    swap.setChild(nullptr, QStringLiteral("none"));
    EXPECT_EQ(swap.leavingCount(), 1);
    advance(100ms);
    EXPECT_EQ(test::opaquePixels(test::paintedAlone(swap)), 0);
}

TEST_F(Swap, ReducedMotionAndUnanimatedSwapsAreImmediate) {
    for (const bool reduced : {true, false}) {
        setReducedMotionOverride(reduced);
        QWidget parent;
        parent.resize(400, 300);
        SwapTransition swap(420ms, 0.88, &parent);
        parent.show();
        swap.setChild(block(40, Qt::red), QStringLiteral("a"));
        QWidget* next = block(60, Qt::blue);
        swap.setChild(next, QStringLiteral("b"), /*animate=*/reduced);
        EXPECT_EQ(swap.leavingCount(), 0);
        EXPECT_FALSE(swap.isAnimating());
        EXPECT_EQ(swap.enteringScale(), 1.0);
        EXPECT_EQ(next->graphicsEffect(), nullptr);
    }
}

TEST_F(Swap, ScrollThumbShowsOnlyWhileTheListScrolls) {
    VirtualClock clock;
    QScrollArea area;
    area.resize(200, 150);
    auto* body = new QWidget;
    body->setMinimumHeight(1000);
    area.setWidget(body);
    area.setWidgetResizable(true);
    auto* bar = new TransientScrollBar(&area, clock);
    area.show();
    QApplication::processEvents();
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(bar->isVisible());
    const int viewportWidth = area.viewport()->width();

    area.verticalScrollBar()->setValue(200);  // wheel, keys and touch all move the inner bar
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(area.viewport()->width(), viewportWidth);  // the content keeps its width
    clock.advance(400);
    area.verticalScrollBar()->setValue(300);  // scrolling again restarts the wait
    clock.advance(599);
    EXPECT_TRUE(bar->isVisible());
    clock.advance(1);
    EXPECT_FALSE(bar->isVisible());

    bar->setValue(50);  // dragging the thumb scrolls the list
    EXPECT_EQ(area.verticalScrollBar()->value(), 50);

    // A list that fits never shows a thumb.
    body->setMinimumHeight(10);
    QApplication::processEvents();
    area.verticalScrollBar()->setValue(0);
    EXPECT_FALSE(bar->isVisible());
}

}  // namespace
}  // namespace vaylo
