/*
 * Tests the theme sheet, which is opened as a full-height modal bottom sheet over a test navigator
 * window. The fixture hands the sheet a cosmetic service and an analytics service, backed by an
 * in-memory preferences store and a recording sink, so each test can read back what the sheet
 * saved and logged. open() pushes the sheet and waits until the second route is up and the sheet
 * is visible. The tests then press a row's button and check the selected theme, the stored
 * preference, the snack-bar text, the row button states and the events logged, including how the
 * sheet behaves when saving fails.
 */
#include "app/widgets/themes_sheet.h"
#include "tests/support/settle.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "tests/screens/screen_fixture.h"
#include "tests/services/recording_analytics_sink.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using test::RecordingSink;

// sink and store are declared before analytics and cosmetics, which take their addresses, so they
// are built first and destroyed last.
class ThemesSheetTest : public ::testing::Test {
protected:
    ThemesSheetTest() : analytics(&sink), cosmetics(&store) {}

    // Dismissing by tapping outside and dragging are both turned off, so only the sheet's own
    // close button can pop it. Depth 2 means the sheet's route sits above the root. EXPECT is used
    // instead of ASSERT because gtest's ASSERT cannot return from a function that returns a
    // pointer.
    CosmeticSheet* open() {
        auto* sheet = new CosmeticSheet(cosmetics, analytics);
        BottomSheetOptions options;
        options.isDismissible = false;
        options.enableDrag = false;
        options.fullHeight = true;
        (void)showModalBottomSheet(nav.root, sheet, options);
        EXPECT_TRUE(nav.waitForDepth(2));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, test::kHangMs));
        return sheet;
    }

    // Reads the message of the snack bar the navigator is showing at that moment, so a
    // confirmation can be awaited by its text.
    QString snack() const { return nav.navigator->snackBars()->currentMessage(); }

    RecordingSink sink;
    AnalyticsService analytics;
    MemoryPreferencesStore store;
    CosmeticService cosmetics;
    test::NavigatorWindow nav;
};

TEST_F(ThemesSheetTest, OpeningLogsOneViewAndMarksTheActiveTheme) {
    CosmeticSheet* sheet = open();
    // The view event is awaited first and layout is settled after it, so a second view logged
    // while the sheet lays out would make the count 2 and fail.
    ASSERT_TRUE(test::waitUntil([&] { return !sink.named("cosmetic_sheet_viewed").empty(); }));
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    const auto viewed = sink.named("cosmetic_sheet_viewed");
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0].params,
              (std::vector<std::pair<QString, AnalyticsEvent::Value>>{
                  {"source", QString("home_palette")}, {"option_count", qint64(10)}}));

    // The button of the current theme reads "Active" and is disabled, while every other row reads
    // "Use" and can be pressed.
    for (const CosmeticTheme& theme : CosmeticService::themes()) {
        QPushButton* button = sheet->actionButton(theme.id);
        ASSERT_TRUE(button) << theme.id.toStdString();
        const bool active = theme.id == cosmetics.selectedThemeId();
        EXPECT_EQ(button->text(), active ? "Active" : "Use") << theme.id.toStdString();
        EXPECT_EQ(button->isEnabled(), !active) << theme.id.toStdString();
    }
    // Takes 86 % of the height it opens in.
    EXPECT_NEAR(sheet->height(), 0.86 * nav.navigator->height(), 2);
}

TEST_F(ThemesSheetTest, UseSelectsLogsAndConfirms) {
    CosmeticSheet* sheet = open();
    int repaints = 0;
    // The sheet is the context object, so this counter is disconnected when the sheet goes away.
    // One selection must raise exactly one change.
    QObject::connect(&cosmetics, &ChangeNotifier::changed, sheet, [&] { ++repaints; });
    sheet->actionButton("neon")->click();
    // The confirmation snack is awaited before the state is checked, rather than checking straight
    // after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snack() == "Neon Arcade selected."; }, test::kHangMs));
    EXPECT_EQ(cosmetics.selectedThemeId(), "neon");
    EXPECT_EQ(store.getString(CosmeticService::kSelectedThemeKey), QString("neon"));
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(sheet->actionButton("neon")->text(), "Active");
    EXPECT_FALSE(sheet->actionButton("neon")->isEnabled());
    EXPECT_EQ(sheet->actionButton("classic")->text(), "Use");

    const auto selected = sink.named("cosmetic_selected");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].params, (std::vector<std::pair<QString, AnalyticsEvent::Value>>{
                                      {"cosmetic_type", QString("theme")},
                                      {"cosmetic_id", QString("neon")},
                                      {"cosmetic_name", QString("Neon Arcade")},
                                      {"source", QString("cosmetic_sheet")}}));
    EXPECT_EQ(sink.named("cosmetic_sheet_viewed").size(), 1u);  // rebuilding logs no new view
}

// A one-off write failure (lasting defaults to off) must leave "classic", the selection of a fresh
// store, in place, show the retry message and log no selection.
TEST_F(ThemesSheetTest, AFailedSaveKeepsTheOldThemeAndSaysSo) {
    CosmeticSheet* sheet = open();
    store.setFailWrites(true);
    sheet->actionButton("neon")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snack() == CosmeticSheet::kSaveFailedMessage; },
                                test::kHangMs));
    EXPECT_EQ(cosmetics.selectedThemeId(), "classic");
    EXPECT_EQ(sheet->actionButton("neon")->text(), "Use");
    EXPECT_EQ(sheet->actionButton("classic")->text(), "Active");
    EXPECT_TRUE(sink.named("cosmetic_selected").empty());
}

// The list must be taller than the sheet so it can scroll. The last row is focused and scrolled
// into view so the offset is above 0. Space presses that row's button, and after the rebuild the
// offset and the focus must both still be where they were.
TEST_F(ThemesSheetTest, APickedRowStaysWhereItWas) {
    CosmeticSheet* sheet = open();
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list should not fit the sheet";
    const QString lastId = CosmeticService::themes().back().id;
    QPushButton* use = sheet->actionButton(lastId);
    use->setFocus(Qt::TabFocusReason);
    scroll->ensureWidgetVisible(use);
    const int before = bar->value();
    ASSERT_GT(before, 0);
    QTest::keyClick(use, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->actionButton(lastId)->text() == "Active"; },
                                test::kHangMs));
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    EXPECT_EQ(bar->value(), before);
    // Focus is still in the list, not sent to the first row or out of the sheet.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(sheet->isAncestorOf(focused));
    const QString firstId = CosmeticService::themes().front().id;
    EXPECT_NE(focused, sheet->actionButton(firstId));
}

// A lasting failure must show the "impossible" message, not the one that invites a retry, and must
// still keep the old theme.
TEST_F(ThemesSheetTest, AReadOnlyStoreIsNotAskedToTryAgain) {
    CosmeticSheet* sheet = open();
    store.setFailWrites(true, /*lasting=*/true);
    sheet->actionButton("neon")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snack() == CosmeticSheet::kSaveImpossibleMessage; },
                                test::kHangMs));
    EXPECT_EQ(cosmetics.selectedThemeId(), "classic");
}

// The click at (5,5) lands on the route widget. Because isDismissible is false, the sheet stays
// open and the depth stays 2. The close button is then found by its tooltip and must pop back to
// depth 1.
TEST_F(ThemesSheetTest, OnlyTheCloseButtonClosesIt) {
    open();
    QTest::mouseClick(nav.navigator->currentRoute(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    EXPECT_EQ(nav.navigator->depth(), 2);
    QToolButton* close = nullptr;
    for (QToolButton* b : nav.navigator->currentRoute()->findChildren<QToolButton*>()) {
        if (b->toolTip() == "Close themes")
            close = b;
    }
    ASSERT_TRUE(close);
    close->click();
    EXPECT_TRUE(nav.waitForDepth(1));
}

}  // namespace
}  // namespace vaylo
