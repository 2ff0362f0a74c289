#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/scroll_focus.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vaylo {
namespace {

// A page with two buttons and a count of how often each was pressed.
class ButtonsPage : public QWidget {
public:
    ButtonsPage() {
        auto* layout = new QVBoxLayout(this);
        first = new QPushButton(QStringLiteral("First"), this);
        second = new QPushButton(QStringLiteral("Second"), this);
        layout->addWidget(first);
        layout->addWidget(second);
        connect(first, &QPushButton::clicked, this, [this] { ++firstPresses; });
    }
    QPushButton* first;
    QPushButton* second;
    int firstPresses = 0;
};

class AskingPage : public QWidget, public RouteBackHandler {
public:
    void handleBack() override { ++asked; }
    int asked = 0;
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        setReducedMotionOverride(true);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        nav = new Navigator(window.get());
        nav->setGeometry(0, 0, 800, 600);
        root = new ButtonsPage();
        nav->setRoot(root);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : nav;
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    ButtonsPage* root = nullptr;
};

TEST_F(KeyboardTest, EscapeClosesTheTopSheetOrDialogThenGoesBack) {
    std::optional<QVariant> pageResult;
    auto page = nav->push(new ButtonsPage());
    QCoro::connect(std::move(page), nav, [&](const QVariant& v) { pageResult = v; });
    BottomSheetOptions sheet;
    sheet.isDismissible = false;  // a barrier tap may not close it; the way back still does
    auto sheetTask =
        showModalBottomSheet(nav->currentRoute(), new QLabel(QStringLiteral("s")), sheet);
    ASSERT_EQ(nav->depth(), 3);
    auto dialogTask =
        showDialog(nav->currentRoute(),
                   new AlertDialog(nullptr, QStringLiteral("Sure?"),
                                   {{QStringLiteral("No"), false}, {QStringLiteral("Yes"), true}}));
    ASSERT_EQ(nav->depth(), 4);
    press(Qt::Key_Escape);
    EXPECT_EQ(nav->depth(), 3);
    EXPECT_TRUE(QCoro::waitFor(dialogTask).isNull());
    press(Qt::Key_Escape);
    EXPECT_EQ(nav->depth(), 2);
    press(Qt::Key_Escape);
    EXPECT_EQ(nav->depth(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageResult.has_value(); }, 2000));
    press(Qt::Key_Escape);  // the root stays
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(KeyboardTest, EscapeOnAPageWithItsOwnWayBackAsksIt) {
    auto* page = new AskingPage();
    auto task = nav->push(page);
    press(Qt::Key_Escape);
    EXPECT_EQ(page->asked, 1);
    EXPECT_EQ(nav->depth(), 2);
}

TEST_F(KeyboardTest, EnterAndReturnPressTheFocusedButton) {
    root->first->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    press(Qt::Key_Space);
    EXPECT_EQ(root->firstPresses, 3);
    root->first->setEnabled(false);
    root->second->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(root->firstPresses, 3);
}

// A page that puts the focus on its first action when it is shown, as the tool screens do.
class FocusOnShowPage : public ButtonsPage {
protected:
    void showEvent(QShowEvent* event) override {
        ButtonsPage::showEvent(event);
        second->setFocus(Qt::OtherFocusReason);
    }
};

TEST_F(KeyboardTest, APushedPageKeepsTheFocusItTookOnArrival) {
    root->first->setFocus(Qt::TabFocusReason);
    auto* page = new FocusOnShowPage();
    int secondPresses = 0;
    QObject::connect(page->second, &QPushButton::clicked, [&] { ++secondPresses; });
    auto task = nav->push(page);
    EXPECT_TRUE(page->second->hasFocus());
    press(Qt::Key_Return);
    EXPECT_EQ(secondPresses, 1);
    EXPECT_EQ(root->firstPresses, 0) << "the covered page's button stays out of reach";

    // A page that chooses nothing takes the focus itself, off the page below.
    auto* plain = new ButtonsPage();
    auto plainTask = nav->push(plain);
    EXPECT_TRUE(plain->hasFocus());
    press(Qt::Key_Return);
    EXPECT_EQ(secondPresses, 1);
    EXPECT_EQ(plain->firstPresses, 0);
}

TEST_F(KeyboardTest, ADialogOpensOnItsDefaultButtonAndTabStaysInside) {
    root->first->setFocus(Qt::TabFocusReason);
    auto answer = showDialog(root, new AlertDialog(nullptr, QStringLiteral("Rename?"),
                                                   {{QStringLiteral("Cancel"), false},
                                                    {QStringLiteral("Rename"), true}}));
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(), QStringLiteral("Rename"));
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(nav->currentRoute()->isAncestorOf(QApplication::focusWidget()))
            << "Tab reached something behind the dialog's barrier";
    }
    // Back on the default one, Enter answers it.
    while (qobject_cast<QPushButton*>(QApplication::focusWidget())->text() !=
           QStringLiteral("Rename"))
        press(Qt::Key_Tab);
    press(Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(answer), QVariant(true));
}

TEST_F(KeyboardTest, EnterNeverAnswersADestructiveAction) {
    const struct {
        std::vector<AlertDialog::Action> actions;
        QString focused;  // empty: no button has the focus
        QVariant enter;   // what Enter answers; invalid: nothing
    } cases[] = {
        {{{"Cancel", false}, {"Clear", true, true}}, "Cancel", false},
        {{{"Clear", true, true}, {"Keep", false}}, "Keep", false},
        {{{"Delete", true, true}}, "", QVariant()},
    };
    for (const auto& c : cases) {
        auto answer =
            showDialog(root, new AlertDialog(nullptr, QStringLiteral("Sure?"), c.actions));
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (c.focused.isEmpty()) {
            EXPECT_EQ(focused, nullptr);
        } else {
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->text(), c.focused);
        }
        for (QPushButton* b : nav->currentRoute()->findChildren<QPushButton*>())
            EXPECT_FALSE(b->isDefault() && b->property("destructive").toBool())
                << b->text().toStdString();
        press(Qt::Key_Return);
        if (c.enter.isValid()) {
            EXPECT_EQ(QCoro::waitFor(answer), c.enter);
        } else {
            EXPECT_FALSE(answer.isReady());
            press(Qt::Key_Escape);
            EXPECT_EQ(QCoro::waitFor(answer), QVariant());
        }
    }
}

TEST_F(KeyboardTest, FocusRingFollowsKeyboardFocusOnlyAndTakesTheThemeColour) {
    FocusRing* ring = nav->focusRing();
    ring->setColor(QColor(0xFFFF8800));
    root->first->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), nullptr);
    press(Qt::Key_Tab);
    ASSERT_EQ(ring->target(), root->second);
    EXPECT_TRUE(ring->geometry().contains(root->second->geometry()));
    EXPECT_EQ(ring->color(), QColor(0xFFFF8800));
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(root->first, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), nullptr);
}

// A clicked control that goes away or turns off (a removed row's button, a full list's paste)
// passes the focus on; that move is not keyboard use, so no ring appears around the control that
// takes it. With the keyboard in use the ring follows the focus the same way.
TEST_F(KeyboardTest, FocusPassedOnByAHiddenOrDisabledControlShowsNoRingAfterAClick) {
    FocusRing* ring = nav->focusRing();
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        const auto connection = QObject::connect(
            root->first, &QPushButton::clicked, root->first,
            [this, hide] { hide ? root->first->hide() : root->first->setEnabled(false); });
        QTest::mouseClick(root->first, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), root->second);
        EXPECT_EQ(ring->target(), nullptr);

        root->first->show();
        root->first->setEnabled(true);
        root->first->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        EXPECT_EQ(QApplication::focusWidget(), root->second);
        EXPECT_EQ(ring->target(), root->second);

        QObject::disconnect(connection);
        root->first->show();
        root->first->setEnabled(true);
        root->second->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(root->second, Qt::LeftButton);
    }
}

TEST_F(KeyboardTest, AScrollingPageIsATabStopOnlyWhileItHasMoreToShow) {
    // A page of two buttons in a scroll area: Tab goes from button to button while the page
    // fits, and stops on the page itself (so the keys can scroll it) only while it overflows.
    auto* page = new QWidget();
    page->setMinimumHeight(100);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    tabStopWhileScrollable(scroll);
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
    scroll->setWidget(page);
    root->layout()->addWidget(scroll);
    scroll->setFixedHeight(300);
    QApplication::processEvents();
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);

    page->setMinimumHeight(900);
    QApplication::processEvents();
    EXPECT_EQ(scroll->focusPolicy(), Qt::TabFocus);

    page->setMinimumHeight(100);
    QApplication::processEvents();
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace vaylo
