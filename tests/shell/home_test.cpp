/*
 * Tests the home hub in two layers: table checks of the pure layout and colour functions
 * (computeHomeGrid, homeCardMetrics, homeCardSpecs, homeCardColors), then checks of a full
 * VayloApp built and shown through HomeFixture. Before each test the fixture puts the frame clock
 * under manual control, turns reduced motion on and installs a fake platform runtime, so
 * animations move only when a test calls FrameClock::advance. TearDown destroys the app and
 * flushes pending events before undoing those settings in reverse order. The navigator's depth
 * tells what is on screen: 1 is the home alone, and each pushed screen, dialog or sheet adds one.
 */
#include "app/platform/app_platform.h"
#include "app/screens/home/home_layout.h"
#include "app/screens/home/home_screen.h"
#include "app/vaylo_app.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/ui/app_lifecycle.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"
#include "toolkit/ui/ticker.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

// The rows pin the rule down: four columns when the width is at least 820 or above 1.35 times the
// height, otherwise two; the rows then make eight cells; the gap is 14 from a height of 640 up,
// else 10.
TEST(HomeGrid, ColumnsRowsAndGapFollowTheArea) {
    struct Row {
        double w, h;
        int columns, rows;
        double gap;
    };
    const std::vector<Row> rows = {
        {900, 500, 4, 2, 10}, {768, 700, 2, 4, 14},  // below 820 and not above 1.35 x 700
        {700, 500, 4, 2, 10},                        // above 1.35 x 500 = 675
        {675, 500, 2, 4, 10},                        // exactly 1.35 x H is not above it
        {820, 900, 4, 2, 14},                        // 820 is wide enough on its own
        {400, 640, 2, 4, 14},                        // 640 high takes the larger gap
        {400, 639, 2, 4, 10},
    };
    for (const Row& r : rows) {
        const HomeGridMetrics m = computeHomeGrid(r.w, r.h);
        EXPECT_EQ(m.columns, r.columns) << r.w << "x" << r.h;
        EXPECT_EQ(m.rows, r.rows) << r.w << "x" << r.h;
        EXPECT_EQ(m.gap, r.gap) << r.w << "x" << r.h;
        // The cells and gaps fill the area exactly.
        EXPECT_NEAR(m.columns * m.cellWidth + (m.columns - 1) * m.gap, r.w, 1e-9);
        EXPECT_NEAR(m.rows * m.cellHeight + (m.rows - 1) * m.gap, r.h, 1e-9);
        EXPECT_NEAR(m.aspectRatio, m.cellWidth / m.cellHeight, 1e-12);
    }
}

// These areas are too small for their gaps; for example, 0x0 in four columns needs 30 px of gaps
// alone. Cells must still be at least kHomeMinCellExtent, so the aspect ratio stays finite and
// positive.
TEST(HomeGrid, AnAreaSmallerThanItsGapsGetsMinimumCells) {
    for (auto [w, h] : {std::pair{0.0, 0.0}, {20.0, 30.0}, {10.0, 200.0}, {300.0, 42.0}}) {
        const HomeGridMetrics m = computeHomeGrid(w, h);
        EXPECT_GE(m.cellWidth, kHomeMinCellExtent) << w << "x" << h;
        EXPECT_GE(m.cellHeight, kHomeMinCellExtent) << w << "x" << h;
        EXPECT_TRUE(std::isfinite(m.aspectRatio) && m.aspectRatio > 0) << w << "x" << h;
    }
}

// There are three tiers by card height: 150 and up, 108 to just under 150, and below 108, where
// the subtitle is dropped. The rows test each boundary on both sides (149.9, 107.9).
TEST(HomeCard, SizeTiersByHeight) {
    struct Row {
        double h;
        int badge, emoji, title;
        bool subtitle;
        int info, shadowY, blur;
    };
    const std::vector<Row> rows = {
        {150, 54, 30, 20, true, 20, 8, 14},    {400, 54, 30, 20, true, 20, 8, 14},
        {149.9, 44, 24, 17, true, 18, 5, 10},  {108, 44, 24, 17, true, 18, 5, 10},
        {107.9, 34, 18, 14, false, 18, 5, 10}, {24, 34, 18, 14, false, 18, 5, 10},
    };
    for (const Row& r : rows) {
        const HomeCardMetrics m = homeCardMetrics(r.h);
        EXPECT_EQ(m.badgeDiameter, r.badge) << r.h;
        EXPECT_EQ(m.emojiSize, r.emoji) << r.h;
        EXPECT_EQ(m.titleSize, r.title) << r.h;
        EXPECT_EQ(m.showSubtitle, r.subtitle) << r.h;
        EXPECT_EQ(m.infoIconSize, r.info) << r.h;
        EXPECT_EQ(m.shadowOffsetY, r.shadowY) << r.h;
        EXPECT_EQ(m.shadowBlur, r.blur) << r.h;
    }
}

TEST(HomeCard, TheEightCardsAndTheirColours) {
    const auto& specs = homeCardSpecs();
    ASSERT_EQ(specs.size(), 8u);
    // The order matters: later tests reach cards by index, with cards()[4] as Dice and cards()[5]
    // as Duel.
    const QStringList titles = {"Coin Flip", "Snap & Decide", "Wheel",   "Adventure",
                                "Dice",      "Duel",          "Bracket", "Time Wasters"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(specs[i].title, titles[i]);
    // The emoji is compared as UTF-32 so that the trailing variation selector U+FE0F is checked as
    // well.
    EXPECT_EQ(specs[1].emoji.toStdU32String(), std::u32string(U"\u270D\uFE0F"));

    // Coin Flip under "classic": amber 700 28 % toward the accent at 88 %, and so on.
    const CosmeticTheme& classic = CosmeticService::themeById("classic");
    // Each card's fixed hues are blended toward the theme: the gradient start 28 % at alpha 0.88,
    // the end 34 % at 0.95 and the shadow 45 % at 0.32. Alpha is compared within 0.005 because it
    // is stored in 8 bits (0.88 * 255 = 224.4, kept as 224).
    const HomeCardColors c = homeCardColors(specs[0], classic, AppTheme::fromCosmetic(classic));
    EXPECT_EQ(c.gradientStart.rgb(), lerpColor(QColor(0xFFA000), QColor(0xE08050), 0.28).rgb());
    EXPECT_NEAR(c.gradientStart.alphaF(), 0.88, 0.005);
    EXPECT_EQ(c.gradientEnd.rgb(), lerpColor(QColor(0xE65100), QColor(0x905090), 0.34).rgb());
    EXPECT_NEAR(c.gradientEnd.alphaF(), 0.95, 0.005);
    EXPECT_EQ(c.shadow.rgb(), lerpColor(QColor(0xE65100), QColor(0xC07070), 0.45).rgb());
    EXPECT_NEAR(c.shadow.alphaF(), 0.32, 0.005);
    // The Wheel card takes the scheme's primary, which is the theme's accent.
    const CosmeticTheme& volt = CosmeticService::themeById("volt");
    const HomeCardColors w = homeCardColors(specs[2], volt, AppTheme::fromCosmetic(volt));
    EXPECT_EQ(w.gradientStart.rgb(), QColor::fromRgba(volt.accent).rgb());
}

// initialize finishes at once, and hasStoredAccount reports the public flag, which tests flip to
// act as a sign-in or sign-out.
class FakeAccountRuntime : public AppPlatformRuntime {
public:
    bool account = false;
    QCoro::Task<bool> initialize() override { co_return true; }
    bool hasStoredAccount() const override { return account; }
    void clearBoundSession() override {}
};

class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // With the clock manual and motion reduced, nothing animates on its own, so geometry and
        // colours are fixed when read.
        FrameClock::instance().setManualForTesting(true);
        setReducedMotionOverride(true);
        AppPlatformRuntime::setInstance(&runtime);
    }
    void TearDown() override {
        // The app goes first and pending events are flushed, so no widget still refers to the
        // runtime or the overrides when they are undone below.
        app.reset();
        QApplication::processEvents();
        AppPlatformRuntime::setInstance(nullptr);
        setReducedMotionOverride(std::nullopt);
        FrameClock::instance().setManualForTesting(false);
    }
    // The app is shown and events are processed, so layout has run before a test reads any
    // geometry.
    void start(HomeActions actions = {}, QSize size = {900, 700}) {
        app = std::make_unique<VayloApp>(cosmetics, Scheduler::system(), std::move(actions));
        app->resize(size);
        app->show();
        QApplication::processEvents();
    }
    QToolButton* accountButton() {
        return app->home()->findChild<QToolButton*>("home_account_action");
    }
    // The bar buttons are matched by accessible name. This returns nullptr if no button has the
    // name, and callers dereference the result directly.
    QToolButton* button(const QString& name) {
        for (auto* b : app->home()->findChildren<QToolButton*>())
            if (b->accessibleName() == name)
                return b;
        return nullptr;
    }

    // Declaration order matters: the store is built before cosmetics, which is given its address.
    MemoryPreferencesStore store;
    CosmeticService cosmetics{&store};
    FakeAccountRuntime runtime;
    std::unique_ptr<VayloApp> app;
};

TEST_F(HomeFixture, PaintsEightCardsThatFillTheGrid) {
    start();
    HomeScreen* home = app->home();
    ASSERT_EQ(home->cards().size(), 8u);
    QRect united;
    for (HomeCardView* card : home->cards()) {
        EXPECT_TRUE(card->isVisible());
        EXPECT_GT(card->width(), 100);
        EXPECT_GT(card->height(), 100);
        united |= card->geometry();
    }
    // Together the cards stay within the screen's height.
    EXPECT_LE(united.bottom(), home->height());
    // 900 wide: four columns, so the first row holds four cards.
    EXPECT_EQ(home->cards()[3]->y(), home->cards()[0]->y());
    // Card 4 opens the second row.
    EXPECT_GT(home->cards()[4]->y(), home->cards()[0]->y());

    const QImage shot = app->grab().toImage();
    const QPoint inCard = home->cards()[0]->geometry().center();
    const QColor page = QColor::fromRgba(cosmetics.activeTheme().background);
    // The pixel 2 px in from the bottom-left corner lies outside every card, so it shows the page
    // background.
    EXPECT_EQ(shot.pixelColor(2, shot.height() - 2).rgb(), page.rgb()) << "page background";
    EXPECT_NE(shot.pixelColor(inCard).rgb(), page.rgb()) << "a card is painted";
}

TEST_F(HomeFixture, NarrowBarShowsTheMenuAndWideBarTheButtons) {
    // Width 419 is one pixel below the point where the bar switches. The History, About and Share
    // buttons go into the More menu, while Themes stays on the bar.
    start({}, {419, 800});
    EXPECT_TRUE(button("More")->isVisible());
    EXPECT_FALSE(button("History")->isVisible());
    EXPECT_TRUE(button("Themes")->isVisible());
    app->resize(420, 800);
    QApplication::processEvents();
    EXPECT_FALSE(button("More")->isVisible());
    EXPECT_TRUE(button("History")->isVisible());
    EXPECT_TRUE(button("About and legal")->isVisible());
    EXPECT_TRUE(button("Share Vaylo")->isVisible());
}

// Buttons whose y is under 56 are taken to be on the bar; the title must keep at least 100 px and
// overlap none of them at each width.
TEST_F(HomeFixture, BarTitleKeepsItsSizeBesideTheActionsAtEveryWidth) {
    start({}, {360, 700});
    QWidget* title = nullptr;
    for (auto* w : app->home()->findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("VAYLO"))
            title = w;
    ASSERT_NE(title, nullptr);
    // Centred on a wide bar; beside the actions where centring would squeeze it (between 420 and
    // 600 a centred title would shrink to a few pixels).
    for (int width : {360, 419, 420, 480, 560, 640, 900}) {
        app->resize(width, 700);
        QApplication::processEvents();
        EXPECT_GE(title->width(), 100) << width;
        for (auto* action : app->home()->findChildren<QAbstractButton*>()) {
            if (action->parentWidget() == app->home() && action->isVisible() && action->y() < 56) {
                EXPECT_FALSE(title->geometry().intersects(action->geometry()))
                    << width << " " << action->accessibleName().toStdString();
            }
        }
    }
    app->resize(900, 700);
    QApplication::processEvents();
    // Within 1 px, because the centre and the halved width are both rounded to whole pixels.
    EXPECT_NEAR(title->geometry().center().x(), app->home()->width() / 2, 1)
        << "centred when it fits";
}

// The first app has no makeToolScreen action, so a click on Coin Flip pushes nothing and the depth
// stays 1.
TEST_F(HomeFixture, CardsWithoutScreensDoNothingAndWiredOnesPushTheirScreen) {
    start();
    QTest::mouseClick(app->home()->cards()[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(app->navigator()->depth(), 1);
    // The first app is destroyed before start builds the second one.
    app.reset();

    std::vector<HomeTool> opened;
    HomeActions actions;
    actions.makeToolScreen = [&](HomeTool tool) -> QWidget* {
        opened.push_back(tool);
        // Only Dice gets a page; the other tools get nullptr, which pushes nothing.
        return tool == HomeTool::dice ? new QWidget() : nullptr;
    };
    start(actions);
    QTest::mouseClick(app->home()->cards()[4], Qt::LeftButton);
    EXPECT_EQ(opened, std::vector{HomeTool::dice});
    EXPECT_EQ(app->navigator()->depth(), 2);
}

TEST_F(HomeFixture, InfoDialogShowsTheDescriptionAndGotItCloses) {
    start();
    HomeCardView* card = app->home()->cards()[5];
    QTest::mouseClick(card->infoButton(), Qt::LeftButton);
    ASSERT_EQ(app->navigator()->depth(), 2);
    QWidget* dialog = app->navigator()->currentRoute();
    bool found = false;
    for (auto* label : dialog->findChildren<QLabel*>())
        found |= label->text() == card->spec().description;
    EXPECT_TRUE(found);
    QPushButton* gotIt = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Got it")
            gotIt = b;
    ASSERT_NE(gotIt, nullptr);
    QTest::mouseClick(gotIt, Qt::LeftButton);
    EXPECT_EQ(app->navigator()->depth(), 1);
}

// The second click comes while the sheet is showing and must not build another one. A click on the
// overlay's corner leaves it open; only pop closes it, and a later click builds a fresh sheet.
TEST_F(HomeFixture, ThemesOpensOneSheetThatATapOutsideDoesNotClose) {
    int made = 0;
    HomeActions actions;
    actions.makeCosmeticSheet = [&] {
        ++made;
        return new QWidget();
    };
    start(actions);
    QToolButton* themes = button("Themes");
    QTest::mouseClick(themes, Qt::LeftButton);
    QTest::mouseClick(themes, Qt::LeftButton);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(app->home()->isShowingCosmetics());
    QWidget* overlay = app->navigator()->currentRoute();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(app->navigator()->depth(), 2);
    app->navigator()->pop();
    QApplication::processEvents();
    EXPECT_FALSE(app->home()->isShowingCosmetics());
    QTest::mouseClick(themes, Qt::LeftButton);
    EXPECT_EQ(made, 2);
}

TEST_F(HomeFixture, AccountButtonFollowsTheStoredAccountAfterTheAccountScreenAndOnResume) {
    HomeActions actions;
    actions.makeAccountScreen = [] { return new QWidget(); };
    // The label is read again from hasStoredAccount after the account screen is popped and when
    // the app resumes.
    actions.hasStoredAccount = [this] { return runtime.account; };
    start(actions);
    EXPECT_EQ(accountButton()->text(), "Sign in");
    QTest::mouseClick(accountButton(), Qt::LeftButton);
    ASSERT_EQ(app->navigator()->depth(), 2);
    runtime.account = true;  // signed in on the account screen
    app->navigator()->pop();
    QApplication::processEvents();
    EXPECT_EQ(accountButton()->text(), "Account");

    runtime.account = false;  // signed out elsewhere; noticed when the app comes back
    // Going inactive and then resumed is the sequence that triggers the check on return.
    AppLifecycle::instance().handleStateChange(AppLifecycleState::inactive);
    AppLifecycle::instance().handleStateChange(AppLifecycleState::resumed);
    EXPECT_EQ(accountButton()->text(), "Sign in");
}

TEST_F(HomeFixture, ThemeChangeBlendsOver200msAndFixedColoursStay) {
    start();
    const AppTheme from = AppTheme::fromCosmetic(CosmeticService::themeById("classic"));
    const AppTheme to = AppTheme::fromCosmetic(CosmeticService::themeById("neon"));
    QCoro::waitFor(cosmetics.selectTheme("neon"));
    // At 96 ms of the 200 ms blend, the primary colour lies strictly between the two themes. The
    // error and background colours are fixed, so they do not move.
    FrameClock::instance().advance(96ms);
    const AppTheme mid = app->shownTheme();
    EXPECT_NE(mid.primary, from.primary);
    EXPECT_NE(mid.primary, to.primary);
    EXPECT_EQ(mid.error, QColor::fromRgba(0xFFCF6679));
    EXPECT_EQ(mid.background, QColor::fromRgba(0xFF121212));
    // 96 + 112 = 208 ms, past the 200 ms blend, so the shown theme is exactly the target.
    FrameClock::instance().advance(112ms);
    EXPECT_EQ(app->shownTheme(), to);
    EXPECT_EQ(app->palette().color(QPalette::Highlight), QColor::fromRgba(0xFF25F4EE));
    EXPECT_EQ(app->home()->shareContent().label, "Neon Arcade");
}

TEST_F(HomeFixture, ThemeChangeRepaintsTheAccountLabelAndTheFocusRing) {
    start();
    QCoro::waitFor(cosmetics.selectTheme("neon"));
    // 250 ms is well past the blend, so the label, the focus ring and the snack bars all show the
    // final colours.
    FrameClock::instance().advance(250ms);
    const AppTheme neon = AppTheme::fromCosmetic(CosmeticService::themeById("neon"));
    EXPECT_EQ(accountButton()->palette().color(QPalette::ButtonText), neon.primary);
    EXPECT_TRUE(accountButton()->styleSheet().contains(neon.primary.name()));
    EXPECT_EQ(app->navigator()->focusRing()->color(), neon.primary);
    EXPECT_EQ(app->navigator()->snackBars()->textColor(), neon.onSurface);
}

// Each card's info dialog is opened and then popped, so every dialog starts from depth 1.
TEST_F(HomeFixture, InfoDialogTitlesAreLightOnTheDarkPanel) {
    start();
    for (HomeCardView* card : app->home()->cards()) {
        QTest::mouseClick(card->infoButton(), Qt::LeftButton);
        QWidget* dialog = app->navigator()->currentRoute();
        QLabel* title = nullptr;
        for (auto* label : dialog->findChildren<QLabel*>())
            if (label->text() == card->spec().title)
                title = label;
        ASSERT_NE(title, nullptr) << card->spec().title.toStdString();
        EXPECT_GT(title->palette().color(QPalette::WindowText).lightness(), 180)
            << card->spec().title.toStdString();
        app->navigator()->pop();
        QApplication::processEvents();
    }
}

// The expected order is the bar buttons left to right, then the account button, then each card
// followed by its info button.
TEST_F(HomeFixture, TabFollowsReadingOrderAndAmpersandsShowAsWritten) {
    start();
    HomeScreen* home = app->home();
    std::vector<QWidget*> expected;
    for (const QString name : {"Share Vaylo", "More", "History", "About and legal", "Themes"})
        if (QToolButton* b = button(name))
            expected.push_back(b);
    expected.push_back(accountButton());
    for (HomeCardView* card : home->cards()) {
        expected.push_back(card);
        expected.push_back(card->infoButton());
    }
    // There are at least 18 controls: 8 cards and 8 info buttons, the account button and at least
    // one bar button.
    ASSERT_GE(expected.size(), 18u);
    // Walk the focus chain from the first and keep the hub's controls in the order met.
    std::vector<QWidget*> met{expected.front()};
    // The walk covers the whole chain until it returns to the start, keeping only the listed
    // widgets in the order they are met.
    for (QWidget* w = expected.front()->nextInFocusChain(); w != expected.front();
         w = w->nextInFocusChain())
        if (std::find(expected.begin(), expected.end(), w) != expected.end())
            met.push_back(w);
    EXPECT_EQ(met, expected);

    bool aboutFound = false;
    for (QAction* action : home->findChildren<QAction*>())
        if (action->data() == QStringLiteral("about")) {
            aboutFound = true;
            // The ampersand must appear as written instead of being read as a shortcut marker.
            EXPECT_EQ(action->iconText(), QStringLiteral("About & Legal"));
        }
    EXPECT_TRUE(aboutFound);
}

TEST_F(HomeFixture, PagesGetCardAndRaisedButtonElevationFromTheTheme) {
    start();
    auto* page = new QWidget();
    auto* card = new QWidget(page);
    // The vayloCard property marks a widget to get the card shadow once its page is pushed.
    card->setProperty("vayloCard", true);
    auto* raised = new QPushButton("Spin", page);
    auto* flat = new QPushButton("Cancel", page);
    flat->setFlat(true);
    // The push task is awaited after the pop at the end, so it finishes before teardown.
    auto task = app->navigator()->push(page);
    QApplication::processEvents();

    auto* cardShadow = qobject_cast<QGraphicsDropShadowEffect*>(card->graphicsEffect());
    ASSERT_NE(cardShadow, nullptr);
    EXPECT_EQ(cardShadow->blurRadius(), 2.0 * AppTheme::kCardElevation);
    EXPECT_EQ(cardShadow->color(), app->shownTheme().cardShadowColor);
    EXPECT_NE(raised->graphicsEffect(), nullptr);
    // Only raised buttons get an elevation effect; flat buttons get none.
    EXPECT_EQ(flat->graphicsEffect(), nullptr);

    QCoro::waitFor(cosmetics.selectTheme("ocean"));
    // 208 ms is past the 200 ms blend, so the existing shadow effect has been recoloured to the
    // new theme.
    FrameClock::instance().advance(208ms);
    // Card shadows follow the theme: the secondary colour at 30 %.
    EXPECT_EQ(cardShadow->color().rgb(), QColor::fromRgba(0xFF2DD4BF).rgb());
    EXPECT_NEAR(cardShadow->color().alphaF(), 0.30, 0.005);
    app->navigator()->pop();
    QCoro::waitFor(task);
}

}  // namespace
}  // namespace vaylo
