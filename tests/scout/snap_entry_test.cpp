#include "app/platform/snap_feature_policy.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/screens/snap/snap_decide_screen.h"
#include "app/services/cosmetic_service.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_app_services.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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
