#include "app/platform/snap_feature_policy.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/screens/snap/snap_decide_screen.h"
#include "app/services/cosmetic_service.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/settle.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace vaylo {
namespace {

using test::runTask;

class SnapEntryTest : public ::testing::Test {
protected:
    SnapDecideScreen* open() {
        auto* screen =
            new SnapDecideScreen(doubles.services, [this](const QStringList& options) -> QWidget* {
                wheels.push_back(options);
                auto* page = new QWidget();
                page->setObjectName("wheel");
                return page;
            });
        test::runTask([&]() -> QCoro::Task<> {
            nav.navigator->push(screen);
            co_return;
        }());
        return screen;
    }
    void type(EditItemsView* view, const QString& text) {
        view->field()->setText(text);
        emit view->field()->returnPressed();
    }

    test::NavigatorWindow nav;
    test::TestAppServices doubles;
    std::vector<QStringList> wheels;
};

TEST_F(SnapEntryTest, EntryAddsTrimmedItemsAndEnablesStartFromTwo) {
    EditItemsView* view = open()->entry();
    EXPECT_EQ(view->titleLabel()->text(), "Enter Choices (0)");
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_FALSE(view->doneButton()->isEnabled());
    EXPECT_FALSE(view->spinButton()->isEnabled());

    type(view, "   ");
    EXPECT_EQ(view->field()->text(), "   ") << "blank input leaves the field as it was";
    type(view, "  Pizza ");
    EXPECT_EQ(view->items(), QStringList{"Pizza"});
    EXPECT_TRUE(view->field()->text().isEmpty());
    EXPECT_FALSE(view->spinButton()->isEnabled());
    type(view, "Pizza");
    EXPECT_EQ(view->items(), (QStringList{"Pizza", "Pizza"}));
    EXPECT_EQ(view->list()->count(), 2) << "equal texts are two rows";
    EXPECT_TRUE(view->doneButton()->isEnabled());
    EXPECT_EQ(view->titleLabel()->text(), "Enter Choices (2)");

    for (int i = 2; i < 32; ++i)
        type(view, QString::number(i));
    EXPECT_EQ(view->items().size(), 32);
    EXPECT_FALSE(view->addButton()->isEnabled());
    type(view, "33rd");
    EXPECT_EQ(view->items().size(), 32);
    EXPECT_EQ(view->field()->text(), "33rd") << "the typed text stays";

    view->moveItem(0, 31);
    EXPECT_EQ(view->items().back(), "Pizza");
    view->removeItem(0);
    EXPECT_EQ(view->items().size(), 31);
    EXPECT_TRUE(view->addButton()->isEnabled());
}

// The real keys, to whatever has the focus, as a user presses them.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

// Row `row`'s button with the tool tip `tip` ("Edit" or "Remove").
QToolButton* rowButton(EditItemsView* view, int row, const QString& tip) {
    QListWidgetItem* item = view->list()->item(row);
    QWidget* widget = item ? view->list()->itemWidget(item) : nullptr;
    if (!widget)
        return nullptr;
    for (QToolButton* b : widget->findChildren<QToolButton*>())
        if (b->toolTip() == tip)
            return b;
    return nullptr;
}
QToolButton* editButton(EditItemsView* view, int row) {
    return rowButton(view, row, QStringLiteral("Edit"));
}
QToolButton* removeButton(EditItemsView* view, int row) {
    return rowButton(view, row, QStringLiteral("Remove"));
}

void typeKeys(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClicks(target, text);
}

class SnapKeyboardTest : public SnapEntryTest {
protected:
    EditItemsView* openActive() {
        EditItemsView* view = open()->entry();
        nav.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
        view->field()->setFocus(Qt::OtherFocusReason);
        return view;
    }
    // The edit dialog on top, with its field.
    QLineEdit* dialogField() const {
        QWidget* top = nav.navigator->currentRoute();
        return nav.navigator->depth() == 3 && top ? top->findChild<QLineEdit*>() : nullptr;
    }
    // Waits until the closed `dialog` is gone and the window has settled after it (the focus
    // handed back, anything its close started opened).
    bool closedAndSettled(const QPointer<QWidget>& dialog) {
        return test::waitUntil([&] { return dialog.isNull(); }) && test::waitForLayout(*nav.window);
    }
    // The edit dialog is up and its field has taken the focus.
    bool dialogFocused() const {
        return QTest::qWaitFor(
            [&] { return dialogField() && QApplication::focusWidget() == dialogField(); },
            test::kHangMs);
    }
};

// The edit dialog opened by a click on a row's pencil, which keeps the focus: Enter in its field
// saves and closes it, and nothing else happens (no second, out-of-date dialog opens).
TEST_F(SnapKeyboardTest, EnterInTheEditDialogSavesOnceAfterAClickOnThePencil) {
    EditItemsView* view = openActive();
    type(view, "Tea");
    type(view, "Coffee");
    QTest::mouseClick(editButton(view, 1), Qt::LeftButton);
    ASSERT_TRUE(dialogFocused());
    dialogField()->selectAll();
    typeKeys(QStringLiteral("Latte"));
    const QPointer<QWidget> dialog = nav.navigator->currentRoute();
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->items().value(1) == "Latte"; }, test::kHangMs));
    ASSERT_TRUE(closedAndSettled(dialog));
    EXPECT_EQ(nav.navigator->depth(), 2) << "a second Edit Item dialog opened";
    EXPECT_EQ(view->items(), (QStringList{"Tea", "Latte"}));
    EXPECT_EQ(QApplication::focusWidget(), editButton(view, 1)) << "the focus is back on the row";
}

// Add, edit, move, remove and start the wheel with the keyboard alone: Tab reaches every row's
// buttons, the list's keys act on the selected row, and the focus stays on a sensible row.
TEST_F(SnapKeyboardTest, TheListWorksByKeyboardAlone) {
    EditItemsView* view = openActive();
    for (const char* item : {"Tea", "Coffee", "Juice", "Soda"}) {
        typeKeys(QString::fromLatin1(item));
        press(Qt::Key_Return);
    }
    ASSERT_EQ(view->items(), (QStringList{"Tea", "Coffee", "Juice", "Soda"}));
    ASSERT_EQ(QApplication::focusWidget(), view->field());

    // Tab goes through the whole page in reading order, every row's buttons included.
    QWidget* back = nullptr;
    for (QToolButton* b : view->findChildren<QToolButton*>())
        if (b->accessibleName() == "Back")
            back = b;
    std::vector<QWidget*> expected = {view->addButton(), view->list()};
    for (int row = 0; row < 4; ++row) {
        expected.push_back(editButton(view, row));
        expected.push_back(removeButton(view, row));
    }
    for (QWidget* w :
         {static_cast<QWidget*>(view->spinButton()), back,
          static_cast<QWidget*>(view->doneButton()), static_cast<QWidget*>(view->field())})
        expected.push_back(w);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected[i]) << "stop " << i;
    }
    EXPECT_EQ(editButton(view, 2)->accessibleName(), "Edit Juice");
    EXPECT_EQ(removeButton(view, 2)->accessibleName(), "Remove Juice");

    // On the list: the arrows pick a row, Enter edits it and saves once.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->list());
    EXPECT_EQ(view->list()->currentRow(), 3) << "the row whose buttons had the focus last";
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(dialogFocused());
    EXPECT_EQ(dialogField()->text(), "Coffee");
    press(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("Latte"));
    const QPointer<QWidget> dialog = nav.navigator->currentRoute();
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->items().value(1) == "Latte"; }, test::kHangMs));
    ASSERT_TRUE(closedAndSettled(dialog));
    EXPECT_EQ(nav.navigator->depth(), 2);
    EXPECT_EQ(QApplication::focusWidget(), view->list());
    EXPECT_EQ(view->list()->currentRow(), 1);

    // F2 and Space edit too; Escape leaves the item as it was.
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Space}) {
        press(key);
        ASSERT_TRUE(dialogFocused()) << key;
        EXPECT_EQ(dialogField()->text(), "Latte");
        press(Qt::Key_Escape);
        ASSERT_TRUE(nav.waitForDepth(2));
        EXPECT_EQ(QApplication::focusWidget(), view->list());
    }

    // Ctrl+Up and Ctrl+Down move the row, which stays selected.
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->items(), (QStringList{"Latte", "Tea", "Juice", "Soda"}));
    EXPECT_EQ(view->list()->currentRow(), 0);
    press(Qt::Key_Up, Qt::ControlModifier);  // already first
    EXPECT_EQ(view->items().front(), "Latte");
    press(Qt::Key_Down, Qt::ControlModifier);
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view->items(), (QStringList{"Tea", "Juice", "Latte", "Soda"}));
    EXPECT_EQ(view->list()->currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), view->list());

    // Delete removes the selected row at once, as the bin does; the next row takes its place.
    press(Qt::Key_Delete);
    EXPECT_EQ(view->items(), (QStringList{"Tea", "Juice", "Soda"}));
    EXPECT_EQ(view->list()->currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), view->list());

    // A row's Remove button by keyboard: the focus moves to the Remove of the row now there.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), removeButton(view, 0));
    press(Qt::Key_Return);
    EXPECT_EQ(view->items(), (QStringList{"Juice", "Soda"}));
    ASSERT_EQ(QApplication::focusWidget(), removeButton(view, 0));
    EXPECT_EQ(removeButton(view, 0)->accessibleName(), "Remove Juice");
    EXPECT_EQ(nav.navigator->depth(), 2);

    // Its Edit button by keyboard opens the dialog for its row.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), editButton(view, 0));
    press(Qt::Key_Space);
    ASSERT_TRUE(dialogFocused());
    EXPECT_EQ(dialogField()->text(), "Juice");
    press(Qt::Key_Escape);
    ASSERT_TRUE(nav.waitForDepth(2));
    EXPECT_EQ(QApplication::focusWidget(), editButton(view, 0));

    // On to Spin the Wheel, and Enter starts it with the list as it stands.
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->spinButton());
    press(Qt::Key_Return);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0], (QStringList{"Juice", "Soda"}));
    EXPECT_EQ(nav.navigator->currentRoute()->objectName(), "wheel");
}

// Removing the last row by keyboard leaves the focus in the field, where the next item is typed.
TEST_F(SnapKeyboardTest, RemovingTheLastRowByKeyboardReturnsToTheField) {
    EditItemsView* view = openActive();
    typeKeys(QStringLiteral("Tea"));
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->list());
    press(Qt::Key_Delete);
    EXPECT_TRUE(view->items().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), view->field());
}

TEST_F(SnapEntryTest, EditReplacesWithTrimmedTextAndKeepsTheOldOneOnBlank) {
    EditItemsView* view = open()->entry();
    type(view, "Tea");
    type(view, "Coffee");
    for (const auto& [entered, expected] :
         std::vector<std::pair<QString, QString>>{{"  Chai ", "Chai"}, {"   ", "Chai"}}) {
        auto edit = view->editItem(0);
        ASSERT_TRUE(nav.waitForDepth(3));
        QWidget* dialog = nav.navigator->currentRoute();
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->placeholderText(), "Item name");
        field->setText(entered);
        nav.button("Save")->click();
        runTask(std::move(edit));
        EXPECT_EQ(view->items().front(), expected);
        EXPECT_TRUE(nav.waitForDepth(2));
    }
}

TEST_F(SnapEntryTest, StartReplacesThePageWithTheWheelOnce) {
    SnapDecideScreen* screen = open();
    EditItemsView* view = screen->entry();
    runTask(view->proceedToWheel());
    EXPECT_EQ(nav.navigator->snackBars()->currentMessage(), "Need at least 2 items to spin");
    type(view, "A");
    type(view, "B");
    QPointer<SnapDecideScreen> alive(screen);
    auto first = view->proceedToWheel();
    auto second = view->proceedToWheel();
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0], (QStringList{"A", "B"}));
    EXPECT_EQ(nav.navigator->depth(), 2) << "the wheel replaced the entry";
    EXPECT_EQ(nav.navigator->currentRoute()->objectName(), "wheel");
    nav.navigator->pop();
    EXPECT_EQ(nav.navigator->currentRoute(), nav.root) << "back goes to the page below";
}

TEST(SnapEntryView, FailingBeforeStartKeepsTheItemsAndSaysSo) {
    test::NavigatorWindow nav;
    int starts = 0;
    EditItemsView::Settings settings;
    settings.beforeStart = []() -> QCoro::Task<> {
        throw std::runtime_error("no");
        co_return;
    };
    settings.start = [&](const QStringList&) { ++starts; };
    auto* view = new EditItemsView(settings);
    auto push = nav.navigator->push(view);
    view->field()->setText("A");
    view->addItem();
    view->field()->setText("B");
    view->addItem();
    runTask(view->proceedToWheel());
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(view->isStarting());
    EXPECT_TRUE(view->spinButton()->isEnabled());
    EXPECT_EQ(nav.navigator->snackBars()->currentMessage(),
              "Could not start the wheel. Try again.");
    EXPECT_EQ(view->items(), (QStringList{"A", "B"}));

    SnapFeaturePolicy::close();
    EXPECT_FALSE(SnapFeaturePolicy::isReady());
    EXPECT_EQ(view->items(), (QStringList{"A", "B"}));
}

TEST_F(SnapEntryTest, APastedListBecomesOneItemPerLineAndEveryItemKeepsTheLimit) {
    EditItemsView* view = open()->entry();
    auto* counter = view->findChild<QLabel*>("snapItemCounter");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), "0/80");

    const QString longLine = QString(120, QLatin1Char('x'));
    QGuiApplication::clipboard()->setText("Pizza\r\n  Sushi \n\n\t\n" + longLine + "\nTacos\n");
    view->field()->setFocus();
    view->field()->paste();  // as Ctrl+V or the context menu does
    EXPECT_EQ(view->items(), (QStringList{"Pizza", "Sushi", longLine.left(80), "Tacos"}));
    EXPECT_EQ(view->field()->text(), "");
    for (const QString& item : view->items())
        EXPECT_FALSE(item.contains('\n') || item.contains('\r'));

    // Typed or pasted on one line, a text stops at the limit, and the counter says so.
    view->field()->insert(longLine);
    EXPECT_EQ(view->field()->text(), longLine.left(80));
    EXPECT_EQ(counter->text(), "80/80");
    view->field()->clear();

    // The limit counts characters as a reader sees them: an emoji with its skin tone is one,
    // kept whole at the limit and left out whole past it, in the field and in the items.
    const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");
    const QString atLimit = QString(79, QLatin1Char('x')) + thumb;
    view->field()->insert(atLimit + thumb);
    EXPECT_EQ(view->field()->text(), atLimit);
    EXPECT_EQ(counter->text(), "80/80");
    view->field()->clear();
    QGuiApplication::clipboard()->setText(atLimit + thumb + "\nTea");
    view->field()->paste();
    EXPECT_EQ(view->items().mid(4), (QStringList{atLimit, "Tea"}));
    view->field()->clear();

    // A list longer than the room left: the first line that did not fit stays in the field.
    while (view->items().size() < 30)
        type(view, "Filler");
    QGuiApplication::clipboard()->setText("One\nTwo\nThree\nFour");
    view->field()->paste();
    EXPECT_EQ(view->items().size(), 32);
    EXPECT_EQ(view->items().mid(30), (QStringList{"One", "Two"}));
    EXPECT_EQ(view->field()->text(), "Three");
    // Full: a further paste keeps just its first line in the field, never a line break.
    view->field()->clear();
    QGuiApplication::clipboard()->setText("Five\nSix");
    view->field()->paste();
    EXPECT_EQ(view->items().size(), 32);
    EXPECT_EQ(view->field()->text(), "Five");
}

}  // namespace
}  // namespace vaylo
