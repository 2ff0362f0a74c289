#include "tests/support/wait.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/content_scroll.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/scroll_focus.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
        nav = new Navigator(Scheduler::system(), window.get());
        nav->setGeometry(0, 0, 800, 600);
        root = new ButtonsPage();
        nav->setRoot(root);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kHangMs));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageResult.has_value(); }, test::kHangMs));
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

// A text field whose Enter does something to the routes; the field leaves the key unaccepted, as
// every QLineEdit does, so what is left of the press travels on up.
class EnterField : public QWidget {
public:
    explicit EnterField(std::function<void(EnterField*)> onEnter) {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        setFocusProxy(field);
        connect(field, &QLineEdit::returnPressed, this, [this, onEnter] { onEnter(this); });
    }
    QLineEdit* field;
};

// One Enter in a field does what the field does with it and nothing more, also when that moves
// the focus to another route: it closes the field's dialog (the button that opened it, which has
// the focus back, is not pressed again), opens a dialog (whose default button it does not
// answer) or replaces the field's page (whose successor's focused button it does not press).
TEST_F(KeyboardTest, EnterInAFieldActsOnceWhateverItDoesToTheRoutes) {
    std::vector<QCoro::Task<QVariant>> routes;
    {
        SCOPED_TRACE("closes its dialog");
        QPointer<EnterField> body;
        const auto opens = QObject::connect(root->first, &QPushButton::clicked, root, [&] {
            body = new EnterField(
                [](EnterField* self) { Navigator::of(self)->close(self, self->field->text()); });
            routes.push_back(showDialog(root, body));
        });
        QTest::mouseClick(root->first, Qt::LeftButton);  // the click gives it the focus
        ASSERT_EQ(nav->depth(), 2);
        ASSERT_TRUE(body && body->field->hasFocus());
        QTest::keyClicks(body->field, QStringLiteral("Chai"));
        press(Qt::Key_Return);
        EXPECT_EQ(nav->depth(), 1) << "a second dialog opened";
        EXPECT_EQ(root->firstPresses, 1);
        EXPECT_EQ(QApplication::focusWidget(), root->first) << "the focus went back";
        EXPECT_EQ(QCoro::waitFor(routes.front()), QVariant(QStringLiteral("Chai")));
        QObject::disconnect(opens);
        while (nav->pop()) {
        }
    }
    {
        SCOPED_TRACE("opens a dialog");
        auto* page = new EnterField([&](EnterField* self) {
            routes.push_back(showDialog(self, new AlertDialog(nullptr, QStringLiteral("Sure?"),
                                                              {{QStringLiteral("No"), false},
                                                               {QStringLiteral("Yes"), true}})));
        });
        routes.push_back(nav->push(page));
        page->field->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Return);
        EXPECT_EQ(nav->depth(), 3) << "the same Enter answered the new dialog";
        while (nav->pop()) {
        }
    }
    {
        SCOPED_TRACE("replaces its page");
        auto* next = new FocusOnShowPage();
        int nextPresses = 0;
        QObject::connect(next->second, &QPushButton::clicked, [&] { ++nextPresses; });
        auto* page = new EnterField([&](EnterField*) {
            nav->pop();
            routes.push_back(nav->push(next));
        });
        routes.push_back(nav->push(page));
        page->field->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Return);
        ASSERT_EQ(nav->currentRoute(), next);
        ASSERT_TRUE(next->second->hasFocus());
        EXPECT_EQ(nextPresses, 0) << "the same Enter pressed the new page's button";
        press(Qt::Key_Return);
        EXPECT_EQ(nextPresses, 1) << "the next Enter does";
    }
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

// A session driven by the mouse alone never shows the ring, however the focus moves: a handler
// that hands it on with a keyboard reason, a route that opens on its default button.
TEST_F(KeyboardTest, AMouseOnlySessionShowsNoRing) {
    FocusRing* ring = nav->focusRing();
    QObject::connect(root->first, &QPushButton::clicked, root,
                     [this] { root->second->setFocus(Qt::TabFocusReason); });
    QTest::mouseClick(root->first, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), root->second);
    EXPECT_EQ(ring->target(), nullptr);
    auto* page = new FocusOnShowPage();
    auto task = nav->push(page);
    QApplication::processEvents();
    EXPECT_TRUE(page->second->hasFocus());
    EXPECT_EQ(ring->target(), nullptr);
    // The first key shows it where the focus is, and Enter presses that control.
    int secondPresses = 0;
    QObject::connect(page->second, &QPushButton::clicked, [&] { ++secondPresses; });
    press(Qt::Key_Return);
    EXPECT_EQ(ring->target(), page->second);
    EXPECT_EQ(secondPresses, 1);
    // A modifier alone is no keyboard use.
    QTest::mouseClick(page->first, Qt::LeftButton);
    EXPECT_EQ(ring->target(), nullptr);
    EXPECT_FALSE(ring->keyboardInUse());
    press(Qt::Key_Shift);
    EXPECT_EQ(ring->target(), nullptr);
}

// The ring stays around a control inside a scrolling page as the page scrolls, is cut where the
// viewport cuts the control, and goes when the control is scrolled out of sight; Tab into the
// page brings the control into view.
TEST_F(KeyboardTest, TheRingFollowsAScrolledControlAndTabScrollsItIntoView) {
    FocusRing* ring = nav->focusRing();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->addSpacing(900);
    auto* far = new QPushButton(QStringLiteral("Far"));
    column->addWidget(far);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setFixedHeight(200);
    tabStopWhileScrollable(scroll);
    root->layout()->addWidget(scroll);
    QApplication::processEvents();
    root->second->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);  // the page itself, which scrolls
    ASSERT_EQ(QApplication::focusWidget(), scroll);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), far);
    QApplication::processEvents();
    const QRect viewport(scroll->viewport()->mapTo(nav, QPoint(0, 0)), scroll->viewport()->size());
    auto farRect = [&] { return QRect(far->mapTo(nav, QPoint(0, 0)), far->size()); };
    ASSERT_TRUE(viewport.contains(farRect())) << "Tab brings the control into view";
    ASSERT_EQ(ring->target(), far);
    EXPECT_TRUE(ring->geometry().contains(farRect()));

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - 20);
    QApplication::processEvents();
    ASSERT_EQ(ring->target(), far);
    EXPECT_TRUE(ring->geometry().contains(farRect())) << "the ring moves with the page";
    EXPECT_FALSE(ring->mask().isEmpty()) << "the viewport cuts the control and the ring";
    EXPECT_TRUE(viewport.contains(ring->mask().boundingRect().translated(ring->pos())));

    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), nullptr) << "scrolled out of sight";
    scroll->ensureWidgetVisible(far);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), far);
}

// A scrolling area that shows everything takes no Tab, even one made without the helper (Qt's
// default makes every scrolling area a stop).
TEST_F(KeyboardTest, TabPassesAScrollingAreaWithNothingToScroll) {
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(new QLabel(QStringLiteral("short")));
    ASSERT_TRUE(scroll->focusPolicy() & Qt::TabFocus);
    root->layout()->addWidget(scroll);
    QApplication::processEvents();
    root->first->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), root->first);
}

// The ring takes the shape of the control: round for a round button, a card's radius for a card,
// square for a large control that paints no corners of its own (a list), never an oval across it.
TEST_F(KeyboardTest, TheRingIsShapedLikeTheControl) {
    const struct {
        QSize size;
        int radius;   // of the control's painted corners
        bool filled;  // false: a flat control, which the ring takes as round while it is small
    } cases[] = {{{48, 48}, 24, true},   {{160, 48}, 16, true},  {{200, 120}, 24, true},
                 {{120, 40}, 0, true},   {{120, 40}, 20, false}, {{48, 48}, 24, false},
                 {{300, 200}, 0, false}, {{400, 90}, 0, false}};
    for (const auto& c : cases) {
        auto* button = new QPushButton(QStringLiteral("x"));
        button->setFixedSize(c.size);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }")
                .arg(c.filled ? QStringLiteral("#3050a0") : QStringLiteral("transparent"))
                .arg(c.filled ? c.radius : 0));
        root->layout()->addWidget(button);
        QApplication::processEvents();
        EXPECT_NEAR(FocusRing::paintedCornerRadius(button), c.radius, 2.5) << c.radius;
        button->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Shift);  // no keyboard use yet
        EXPECT_EQ(nav->focusRing()->target(), nullptr);
        press(Qt::Key_F20);  // a key that does nothing else
        ASSERT_EQ(nav->focusRing()->target(), button);
        const qreal expected = c.radius > 0 ? c.radius + 3 + 1 : 1;
        EXPECT_NEAR(nav->focusRing()->radius(), expected, 2.5) << c.radius;
        QTest::mouseClick(root->first, Qt::LeftButton);
        delete button;
    }
}

// A scrolling page that has the focus (Tab stops on it while it has more to show) shows the ring
// around its scroll bar, which its keys move, and not around the page with everything on it.
TEST_F(KeyboardTest, AFocusedScrollingPageShowsTheRingAroundItsScrollBar) {
    FocusRing* ring = nav->focusRing();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* inside = new QPushButton(QStringLiteral("Inside"));
    column->addWidget(inside);
    column->addSpacing(900);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setFixedHeight(300);
    tabStopWhileScrollable(scroll);
    root->layout()->addWidget(scroll);
    QApplication::processEvents();
    root->second->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), scroll);
    ASSERT_EQ(ring->target(), scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect barRect(bar->mapTo(nav, QPoint(0, 0)), bar->size());
    const QRect insideRect(inside->mapTo(nav, QPoint(0, 0)), inside->size());
    EXPECT_TRUE(ring->geometry().contains(barRect));
    EXPECT_FALSE(ring->geometry().intersects(insideRect)) << "the ring runs across the page";
    // The bar runs the page's whole height: the ring keeps inside the page, never over what lies
    // above and below it (a dialog's edges and the page behind).
    const QRect pageRect(scroll->mapTo(nav, QPoint(0, 0)), scroll->size());
    EXPECT_TRUE(pageRect.contains(ring->geometry()))
        << "the ring at " << ring->y() << ".." << ring->geometry().bottom()
        << " runs past the page at " << pageRect.y() << ".." << pageRect.bottom();
    EXPECT_LE(ring->radius(), barRect.width() / 2.0 + 3 + 1 + 0.5);
    // The page's keys scroll it; the ring stays on the bar.
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(ring->target(), scroll);
    EXPECT_TRUE(ring->geometry().contains(barRect));
    // A page that shows its end without a bar has nothing to outline.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), nullptr);
}

// The ring keeps 3:1 against what lies behind it: on a fill like the accent (a home card's info
// button), it changes to white or near-black.
TEST_F(KeyboardTest, TheRingReadsAgainstWhatLiesBehindIt) {
    const QColor accent(0xFFFFB300);
    nav->focusRing()->setColor(accent);
    for (const QColor& fill : {QColor(0xFF121212), QColor(0xFFFFC940), QColor(0xFF707070),
                               QColor(0xFFF0F0F0), QColor(0xFF3A2F80)}) {
        auto* card = new QWidget();
        card->setAutoFillBackground(true);
        QPalette palette = card->palette();
        palette.setColor(QPalette::Window, fill);
        card->setPalette(palette);
        card->setFixedSize(200, 120);
        auto* info = new QPushButton(QStringLiteral("i"), card);
        info->setGeometry(140, 20, 40, 40);
        root->layout()->addWidget(card);
        QApplication::processEvents();
        info->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_F20);  // a key that does nothing else
        ASSERT_EQ(nav->focusRing()->target(), info);
        // The ring reads its surroundings once they are drawn.
        ASSERT_TRUE(test::waitUntil([&] { return !nav->focusRing()->readingBackdrop(); }));
        const QColor drawn = nav->focusRing()->drawnColor();
        const std::vector<QColor> under{fill};
        EXPECT_EQ(drawn, FocusRing::readableRingColor(accent, under));
        // Whatever it picked reaches 3:1 (white or near-black always can).
        const auto lum = [](QColor c) {
            auto ch = [](int v) {
                const double x = v / 255.0;
                return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * ch(c.red()) + 0.7152 * ch(c.green()) + 0.0722 * ch(c.blue());
        };
        const double a = lum(drawn) + 0.05;
        const double b = lum(fill) + 0.05;
        EXPECT_GE(std::max(a, b) / std::min(a, b), 3.0) << fill.name().toStdString();
        QTest::mouseClick(root->first, Qt::LeftButton);
        delete card;
    }
}

// Closing a route gives the focus back to the control that opened it, and the ring with it when
// the keyboard is in use.
TEST_F(KeyboardTest, ClosingARouteReturnsTheFocusToTheControlThatOpenedIt) {
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "mouse");
        root->second->setFocus(Qt::OtherFocusReason);
        if (keyboard)
            press(Qt::Key_F20);  // a key that does nothing else
        else
            QTest::mouseClick(root->second, Qt::LeftButton);
        auto task = nav->push(new FocusOnShowPage());
        QApplication::processEvents();
        ASSERT_EQ(nav->depth(), 2);
        press(Qt::Key_Escape);
        ASSERT_EQ(nav->depth(), 1);
        EXPECT_EQ(QApplication::focusWidget(), root->second);
        // Escape is a key: the ring shows, around the control that opened the route.
        EXPECT_EQ(nav->focusRing()->target(), root->second);
        QTest::mouseClick(root->first, Qt::LeftButton);
    }
}

// A bar that folds `a` and `b` into `more` below 500 wide, as the home bar folds History and About
// into ⋮. Tab order: a, more, b, last; Qt alone would hand b's focus on to last.
class FoldingBar : public QWidget {
public:
    FoldingBar() {
        for (QPushButton** button : {&a, &more, &b, &last}) {
            *button = new QPushButton(this);
            (*button)->setFocusPolicy(Qt::StrongFocus);
        }
        a->setText(QStringLiteral("A"));
        more->setText(QStringLiteral("More"));
        b->setText(QStringLiteral("B"));
        last->setText(QStringLiteral("Last"));
        Navigator::setFocusStandIn(a, more);
        Navigator::setFocusStandIn(b, more);
    }
    QPushButton* a;
    QPushButton* more;
    QPushButton* b;
    QPushButton* last;

protected:
    void resizeEvent(QResizeEvent*) override {
        const bool narrow = width() < 500;
        int x = 0;
        for (QPushButton* button : {a, more, b, last}) {
            const bool shown = button == more ? narrow : (button == last || !narrow);
            button->setVisible(shown);
            if (shown) {
                button->setGeometry(x, 0, 80, 40);
                x += 90;
            }
        }
    }
};

// A control that a narrower layout folds away hands the focus to its stand-in, and gets it back
// when the window widens; a stand-in that held nothing gives it to the first control it stands in
// for, and once the focus has moved on it holds nothing.
TEST_F(KeyboardTest, AFoldedControlHandsTheFocusToItsStandInAndGetsItBack) {
    auto* bar = new FoldingBar();
    auto task = nav->push(bar);
    QApplication::processEvents();
    struct Case {
        const char* name;
        QPushButton* start;
        int startWidth;
        QPushButton* after;
        QPushButton* back;
    };
    const Case cases[] = {
        {"b folded", bar->b, 800, bar->more, bar->b},
        {"a folded", bar->a, 800, bar->more, bar->a},
        {"more folded", bar->more, 400, bar->a, bar->more},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nav->resize(c.startWidth, 600);
        c.start->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.start);
        nav->resize(c.startWidth == 800 ? 400 : 800, 600);
        EXPECT_EQ(QApplication::focusWidget(), c.after);
        EXPECT_EQ(nav->focusHeldFor(bar->more), c.after == bar->more ? c.start : nullptr);
        nav->resize(c.startWidth, 600);
        EXPECT_EQ(QApplication::focusWidget(), c.back);
    }
    // Moved on and back by Tab, ⋮ holds nothing any more: widening gives the focus to A.
    nav->resize(800, 600);
    bar->b->setFocus(Qt::TabFocusReason);
    nav->resize(400, 600);
    ASSERT_EQ(QApplication::focusWidget(), bar->more);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar->last);
    press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), bar->more);
    EXPECT_EQ(nav->focusHeldFor(bar->more), nullptr);
    nav->resize(800, 600);
    EXPECT_EQ(QApplication::focusWidget(), bar->a);
}

// A page whose content grows as the window narrows (its text wraps onto more lines), with a
// button at its end.
class GrowingPage : public QWidget {
public:
    GrowingPage() {
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        filler = new QWidget(content);
        column->addWidget(filler);
        end = new QPushButton(QStringLiteral("End"), content);
        column->addWidget(end);
        scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        (new QVBoxLayout(this))->addWidget(scroll);
    }
    QWidget* filler;
    QPushButton* end;
    QScrollArea* scroll;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Taken up by the content's layout in a request of its own, after this resize.
        filler->setFixedHeight(width() < 500 ? 1200 : 100);
    }
};

// After a resize, the control with the focus is scrolled into view once the layouts have run, for
// a mouse user too (Space and typing still go to it).
TEST_F(KeyboardTest, AResizeKeepsTheFocusedControlInView) {
    auto* page = new GrowingPage();
    auto task = nav->push(page);
    QApplication::processEvents();
    page->end->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(nav->focusRing()->keyboardInUse());  // no key pressed
    nav->resize(400, 600);
    auto inView = [&] {
        QWidget* port = page->scroll->viewport();
        const QRect shown(port->mapTo(nav, QPoint(0, 0)), port->size());
        return shown.contains(QRect(page->end->mapTo(nav, QPoint(0, 0)), page->end->size()));
    };
    (void)test::waitUntil(inView);
    EXPECT_EQ(QApplication::focusWidget(), page->end);
    EXPECT_TRUE(inView()) << "End lies at " << page->end->mapTo(nav, QPoint(0, 0)).y();
}

// Content that puts the focus on its field once shown, as the wheel's option workshop does, below
// a block taller than the window.
class FieldBelowTheFold : public QWidget {
public:
    FieldBelowTheFold() {
        auto* column = new QVBoxLayout(this);
        auto* block = new QWidget(this);
        block->setFixedHeight(900);
        column->addWidget(block);
        field = new QLineEdit(this);
        column->addWidget(field);
    }
    QLineEdit* field;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        QTimer::singleShot(0, field, [this] { field->setFocus(); });
    }
};

// A sheet or dialog that opens with the focus on a field out of its visible part scrolls to it:
// what the user types shows.
TEST_F(KeyboardTest, ASheetOrDialogScrollsToTheFieldItOpensOn) {
    for (const bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "sheet" : "dialog");
        auto* content = new FieldBelowTheFold();
        // A sheet scrolls its content itself; a dialog's content brings its own scrolling part.
        auto opened = sheet ? showModalBottomSheet(root, content)
                            : showDialog(root, new ContentScroll(content));
        ASSERT_EQ(nav->depth(), 2);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == content->field; }));
        auto* scroll = qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr) << "the content scrolls";
        auto inView = [&] {
            QWidget* port = scroll->viewport();
            const QRect shown(port->mapTo(nav, QPoint(0, 0)), port->size());
            return shown.contains(
                QRect(content->field->mapTo(nav, QPoint(0, 0)), content->field->size()));
        };
        (void)test::waitUntil(inView);
        EXPECT_TRUE(inView());
        press(Qt::Key_Escape);
        ASSERT_EQ(nav->depth(), 1);
    }
}

}  // namespace
}  // namespace vaylo
