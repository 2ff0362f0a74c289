#include "toolkit/ui/navigator.h"
#include "tests/support/wait.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

// Runs `task` to its end and hands back its result.
template <typename T>
T finish(QCoro::Task<T>& task) {
    return QCoro::waitFor(task);
}

// Pushes a page on behalf of `caller` and, after it closes, touches the caller only if it is
// still there.
QCoro::Task<> pushFromAndTouch(Navigator* nav, QWidget* caller, bool* touched) {
    QPointer<QWidget> guard(caller);
    co_await nav->push(new QWidget());
    if (guard && nav->stillShown(guard))
        *touched = true;
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        setReducedMotionOverride(true);  // panels in place at once
        nav = std::make_unique<Navigator>(Scheduler::system());
        nav->resize(800, 600);
        root = new QWidget();
        nav->setRoot(root);
        nav->show();
    }
    void TearDown() override {
        nav.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    std::unique_ptr<Navigator> nav;
    QWidget* root = nullptr;
};

TEST_F(NavigatorTest, PushCompletesWithThePoppedResultAfterThePopReturns) {
    QPointer<QWidget> page = new QWidget();
    auto task = nav->push(page);
    EXPECT_FALSE(root->isVisible()) << "a page covers the one below";
    EXPECT_TRUE(nav->isCurrent(page));
    EXPECT_TRUE(nav->stillShown(root));

    EXPECT_TRUE(nav->pop(QVariant(42)));
    // The waiter resumes from the event loop, not inside pop().
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(finish(task).toInt(), 42);
    EXPECT_TRUE(root->isVisible());
    EXPECT_FALSE(nav->stillShown(page));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "the navigator deletes closed routes";
}

TEST_F(NavigatorTest, RootCannotBePoppedAndCloseFindsTheRouteOfAChild) {
    EXPECT_FALSE(nav->pop());
    EXPECT_EQ(nav->depth(), 1);

    auto* page = new QWidget();
    auto* button = new QPushButton("inside", page);
    auto lower = nav->push(page);
    auto upper = nav->push(new QWidget());
    // Closing a route below the top leaves the top one in place.
    EXPECT_TRUE(nav->close(button, QStringLiteral("done")));
    EXPECT_EQ(finish(lower).toString(), "done");
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_FALSE(nav->close(root));
    nav->pop();
    EXPECT_FALSE(finish(upper).isValid());
}

TEST_F(NavigatorTest, AwaitEndsWithNullWhenThePageIsDeletedOrTheNavigatorGoes) {
    auto* page = new QWidget();
    auto deleted = nav->push(page);
    delete page;
    EXPECT_FALSE(finish(deleted).isValid());
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_TRUE(root->isVisible());

    auto orphaned = nav->push(new QWidget());
    nav.reset();
    EXPECT_FALSE(finish(orphaned).isValid());
}

TEST_F(NavigatorTest, CallerThatClosedMeanwhileSeesItIsGone) {
    // The usual pattern after an await: check the widget before touching it.
    auto* caller = new QWidget();
    auto callerTask = nav->push(caller);
    bool touched = false;
    auto flow = pushFromAndTouch(nav.get(), caller, &touched);
    nav->close(caller);  // the caller's page closes under the page it pushed
    nav->pop();
    QCoro::waitFor(flow);
    EXPECT_FALSE(touched);
    finish(callerTask);
}

TEST_F(NavigatorTest, ModalRoutesKeepThePageBelowShown) {
    auto sheet = showModalBottomSheet(root, new QWidget());
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(nav->depth(), 2);
    nav->pop(QStringLiteral("picked"));
    EXPECT_EQ(finish(sheet).toString(), "picked");
}

TEST_F(NavigatorTest, BarrierTapClosesOnlyDismissibleSheets) {
    auto dismissible = showModalBottomSheet(root, new QWidget());
    auto* overlay = nav->currentRoute();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(finish(dismissible).isValid());
    EXPECT_EQ(nav->depth(), 1);

    BottomSheetOptions fixed;
    fixed.isDismissible = false;
    fixed.enableDrag = false;
    auto stays = showModalBottomSheet(root, new QWidget(), fixed);
    QWidget* fixedOverlay = nav->currentRoute();
    QTest::mouseClick(fixedOverlay, Qt::LeftButton, {}, QPoint(10, 10));
    auto* route = qobject_cast<BottomSheetRoute*>(fixedOverlay);
    ASSERT_NE(route, nullptr);
    route->setDragOffset(route->panel()->height());
    route->finishDrag();  // dragging is off: the sheet must not move or close
    QApplication::processEvents();
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_FALSE(stays.isReady());
    nav->pop();
    finish(stays);
}

TEST_F(NavigatorTest, DraggingASheetFarEnoughDismissesIt) {
    auto sheet = showModalBottomSheet(root, new QWidget());
    auto* route = qobject_cast<BottomSheetRoute*>(nav->currentRoute());
    ASSERT_NE(route, nullptr);
    route->setDragOffset(route->panel()->height() / 4);
    route->finishDrag();
    EXPECT_EQ(nav->depth(), 2) << "a short drag springs back";
    EXPECT_EQ(route->dragOffset(), 0);
    route->setDragOffset(route->panel()->height() / 2);
    route->finishDrag();
    EXPECT_FALSE(finish(sheet).isValid());
}

TEST_F(NavigatorTest, ASheetFollowsItsContentsHeightAndMayShowADragHandle) {
    auto* content = new QWidget();
    content->setMinimumHeight(240);
    BottomSheetOptions options;
    options.showDragHandle = true;
    auto sheet = showModalBottomSheet(root, content, options);
    auto* route = qobject_cast<BottomSheetRoute*>(nav->currentRoute());
    ASSERT_NE(route, nullptr);
    QApplication::processEvents();
    const int tall = route->panel()->height();
    EXPECT_EQ(content->mapTo(route->panel(), QPoint(0, 0)).y(), 28)
        << "the handle's band sits above the content";
    // The content shrinks (a sheet moving to a shorter step): the panel follows, bottom-aligned.
    content->setMinimumHeight(100);
    content->setMaximumHeight(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return route->panel()->height() < tall; }, test::kHangMs));
    EXPECT_EQ(route->panel()->geometry().bottom(), route->height() - 1);
    nav->pop();
    finish(sheet);
}

TEST_F(NavigatorTest, AlertDialogActionClosesWithItsValue) {
    auto* dialog = new AlertDialog(nullptr, "Are you sure?", {{"No", false}, {"Yes", true}});
    auto task = showDialog(root, dialog);
    QPushButton* yes = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Yes")
            yes = b;
    ASSERT_NE(yes, nullptr);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(finish(task), QVariant(true));
}

TEST_F(NavigatorTest, SheetWithoutNavigatorCompletesAtOnce) {
    QWidget loose;
    auto task = showModalBottomSheet(&loose, new QWidget());
    EXPECT_TRUE(task.isReady());
    EXPECT_FALSE(finish(task).isValid());
}

class SnackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        nav = std::make_unique<Navigator>(clock);
        nav->resize(800, 600);
        root = new QWidget();
        nav->setRoot(root);
        nav->show();
    }

    VirtualClock clock;
    std::unique_ptr<Navigator> nav;
    QWidget* root = nullptr;
};

TEST_F(SnackBarTest, ShowsForFourSecondsAndANewMessageReplacesTheOld) {
    SnackBarHost* bars = SnackBarHost::of(root);
    ASSERT_NE(bars, nullptr);
    bars->showMessage("Saved");
    EXPECT_EQ(bars->currentMessage(), "Saved");
    clock.advance(3000);
    bars->showMessage("Copied");
    EXPECT_EQ(bars->currentMessage(), "Copied");
    // The first message's four seconds run out here; the second keeps its own time.
    clock.advance(2000);
    EXPECT_EQ(bars->currentMessage(), "Copied");
    clock.advance(2000);
    EXPECT_EQ(bars->currentMessage(), "");
    EXPECT_FALSE(bars->isVisible());
}

TEST_F(SnackBarTest, MessagesAndDialogTextAreShownAsPlainText) {
    // Stored or typed text reaches these labels; markup in it must show literally.
    const QString markup = "<b>Pizza</b> & <a href='x'>chips</a>";
    SnackBarHost* bars = SnackBarHost::of(root);
    bars->showMessage(markup);
    auto* dialog = new AlertDialog(nullptr, markup, {{"OK", true}});
    int shown = 0;
    for (QLabel* label : bars->findChildren<QLabel*>() + dialog->findChildren<QLabel*>()) {
        if (label->text() == markup) {
            ++shown;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_EQ(shown, 2);
    delete dialog;
}

TEST_F(SnackBarTest, StaysAbovePushedPagesAndLetsClicksThrough) {
    SnackBarHost* bars = SnackBarHost::of(root);
    bars->showMessage("Hello");
    auto* page = new QWidget();
    auto task = nav->push(page);
    EXPECT_TRUE(bars->isVisible());
    // Above the page in the stacking order, yet a click where it stands reaches the page.
    const QObjectList order = nav->children();
    EXPECT_GT(order.indexOf(bars), order.indexOf(page));
    EXPECT_EQ(nav->childAt(bars->geometry().center()), page);
    nav->pop();
    finish(task);
}

TEST_F(SnackBarTest, KeepsOffTheControlsOfTheTopRoute) {
    SnackBarHost* bars = SnackBarHost::of(root);
    // A full-width button at the bottom centre, where the bar stands by default.
    auto* page = new QWidget();
    auto* bottomButton = new QPushButton(QStringLiteral("NEW CACHE"), page);
    auto task = nav->push(page);
    bottomButton->setGeometry(200, 530, 400, 56);
    bottomButton->show();
    bars->showMessage("Saved vaylo-match.png; text copied");
    EXPECT_FALSE(bars->geometry().intersects(bottomButton->geometry()));
    EXPECT_LT(bars->geometry().bottom(), bottomButton->geometry().top());

    // A second control right above the first pushes it further up.
    auto* upper = new QPushButton(QStringLiteral("Hint"), page);
    upper->setGeometry(300, 470, 200, 50);
    upper->show();
    bars->showMessage("Again");
    EXPECT_FALSE(bars->geometry().intersects(bottomButton->geometry()));
    EXPECT_FALSE(bars->geometry().intersects(upper->geometry()));

    // Hidden or disabled controls do not count; nor does anything when no place is free.
    upper->hide();
    bottomButton->setEnabled(false);
    bars->showMessage("Bottom");
    const int bottomY = bars->geometry().y();
    EXPECT_GT(bottomY, 530);
    auto* wall = new QPushButton(QStringLiteral("Wall"), page);
    wall->setGeometry(0, 0, 800, 600);
    wall->show();
    bars->showMessage("Still shown");
    EXPECT_EQ(bars->geometry().y(), bottomY);
    EXPECT_EQ(bars->currentMessage(), "Still shown");

    // When the route goes, the bar comes back to the bottom of the route below.
    wall->hide();
    bottomButton->setEnabled(true);
    bars->showMessage("Moved");
    EXPECT_LT(bars->geometry().y(), 530);
    nav->pop();
    finish(task);
    EXPECT_EQ(bars->geometry().y(), bottomY);
}

}  // namespace
}  // namespace vaylo
