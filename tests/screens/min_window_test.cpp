// Every screen at the smallest window the runner allows: no visible control is cut off by the
// window (or by a parent that is not a scroll area) and no two controls lie over each other.
// Runs the real screens with their real 3D stages, so it needs a display (Xvfb).
#include "app/game/dice_environment.h"
#include "app/live_home_actions.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/games/common/game_services.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/vaylo_app.h"
#include "runner/linux/window_placement.h"
#include "tests/services/no_share_sheet.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vaylo {
namespace {

QImage smallLogo() {
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    return logo;
}

bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The scroll area whose viewport holds `w` (content that may scroll into view), or null.
const QWidget* scrollViewportOf(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return p;
    }
    return nullptr;
}

std::string describe(const QWidget* w) {
    QString text = w->accessibleName();
    if (text.isEmpty())
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
    if (text.isEmpty())
        text = w->objectName();
    return (QString::fromLatin1(w->metaObject()->className()) + " '" + text + "'").toStdString();
}

struct ScreenFixture {
    MemoryPreferencesStore store;
    HistoryService history{&store};
    CosmeticService cosmetics{&store};
    AnalyticsService analytics;
    test::NoShareSheet sheet;
    ShareCardService shares{&sheet, &analytics, &smallLogo, QStringLiteral("https://example.test")};
    HomeActions actions = makeHomeActions({history, cosmetics, analytics, shares});

    GameServices games() {
        return {history, analytics,       AudioService::instance(), cosmetics,
                &shares, Clock::system(), Scheduler::system()};
    }
};

struct ScreenRow {
    const char* name;
    // Null: the home hub itself.
    std::function<QWidget*(ScreenFixture&)> make;
    // Non-empty: the screen is known not to fit yet; the row is skipped with this reason.
    const char* knownFailure = "";
};

void PrintTo(const ScreenRow& row, std::ostream* os) {
    *os << row.name;
}

QWidget* tool(ScreenFixture& f, HomeTool t) {
    return f.actions.makeToolScreen(t);
}

const std::vector<ScreenRow>& screenRows() {
    static const std::vector<ScreenRow> rows = {
        {"home", nullptr},
        {"history", [](ScreenFixture& f) { return f.actions.makeHistoryScreen(); }},
        {"account", [](ScreenFixture& f) { return f.actions.makeAccountScreen(); }},
        {"coin", [](ScreenFixture& f) { return tool(f, HomeTool::coinFlip); }},
        {"snap", [](ScreenFixture& f) { return tool(f, HomeTool::snapDecide); }},
        {"wheel", [](ScreenFixture& f) { return tool(f, HomeTool::wheel); }},
        {"adventure", [](ScreenFixture& f) { return tool(f, HomeTool::adventure); }},
        {"dice setup", [](ScreenFixture& f) { return tool(f, HomeTool::dice); }},
        {"dice roll",
         [](ScreenFixture& f) -> QWidget* {
             DiceRollRequest request;
             request.spec = DiceSpec::twoD6();
             request.environment = &diceEnvironmentById("table");
             return new DiceRollScreen(
                 request, {f.cosmetics, f.history, f.analytics, nullptr, &f.shares, nullptr, {}});
         }},
        {"duel", [](ScreenFixture& f) { return tool(f, HomeTool::duel); }},
        {"bracket", [](ScreenFixture& f) { return tool(f, HomeTool::bracket); }},
        {"games hub", [](ScreenFixture& f) { return tool(f, HomeTool::timeWasters); }},
        {"gridlet", [](ScreenFixture& f) -> QWidget* { return new GridletScreen(f.games()); }},
        {"dazod avuzod",
         [](ScreenFixture& f) -> QWidget* { return new LuckyLadderRaceScreen(f.games()); }},
        {"rizoz azaz", [](ScreenFixture& f) -> QWidget* { return new QuestRollScreen(f.games()); }},
        {"rozar izide",
         [](ScreenFixture& f) -> QWidget* { return new MatchCacheScreen(f.games()); }},
    };
    return rows;
}

class MinimumWindow : public ::testing::TestWithParam<ScreenRow> {
protected:
    MinimumWindow() { setReducedMotionOverride(true); }
    ~MinimumWindow() override {
        app.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    ScreenFixture fixture;
    std::unique_ptr<VayloApp> app;
};

TEST_P(MinimumWindow, EveryControlIsWhollyVisibleAndApartFromTheOthers) {
    const ScreenRow& row = GetParam();
    if (*row.knownFailure)
        GTEST_SKIP() << row.name << " does not fit the minimum window yet: " << row.knownFailure;

    app = std::make_unique<VayloApp>(fixture.cosmetics, fixture.actions);
    app->resize(runner::kMinimumWindowSize);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    if (row.make) {
        QWidget* page = row.make(fixture);
        ASSERT_NE(page, nullptr);
        (void)app->navigator()->push(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->navigator()->depth() == 2; }, 3000));
    }
    QTest::qWait(300);  // lets deferred layouts and first frames settle
    ASSERT_EQ(app->size(), runner::kMinimumWindowSize);

    QWidget* route = app->navigator()->currentRoute();
    ASSERT_NE(route, nullptr);
    const QWidget* window = app.get();
    struct Control {
        const QWidget* widget;
        QRect rect;  // in window coordinates
        const QWidget* viewport;
    };
    std::vector<Control> controls;
    for (const QWidget* w : route->findChildren<QWidget*>()) {
        if (!isControl(w) || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        // Controls of a combo box's or spin box's own (its line edit, its arrows) are part of it.
        if (qobject_cast<const QComboBox*>(w->parentWidget()) ||
            qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
            continue;
        // A control's contents margins are room for its shadow, not part of what it shows.
        const QRect rect(w->mapTo(window, w->contentsRect().topLeft()), w->contentsRect().size());
        const QWidget* viewport = scrollViewportOf(w, window);
        // What the parents leave of it, up to the window or to a scroll area (whose content
        // scrolls into view).
        QRect visible = rect;
        for (const QWidget* p = w->parentWidget(); p && p != viewport; p = p->parentWidget())
            visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        EXPECT_TRUE(visible.adjusted(-1, -1, 1, 1).contains(rect))
            << row.name << ": " << describe(w) << " at " << rect.x() << "," << rect.y() << " "
            << rect.width() << "x" << rect.height() << " is cut to " << visible.width() << "x"
            << visible.height();
        controls.push_back({w, rect, viewport});
    }
    // A one-line label shows all of its text (a cut label sets its own shorter text).
    for (const QLabel* label : route->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
            label->text().contains(QLatin1Char('\n')))
            continue;
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
        EXPECT_LE(needed, label->contentsRect().width() + 1)
            << row.name << ": label '" << label->text().toStdString() << "' needs " << needed
            << " and has " << label->contentsRect().width();
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& a = controls[i];
            const Control& b = controls[j];
            if (a.viewport != b.viewport || a.widget->isAncestorOf(b.widget) ||
                b.widget->isAncestorOf(a.widget))
                continue;
            // A shared edge pixel is not an overlap.
            const QRect common = a.rect.adjusted(1, 1, -1, -1) & b.rect.adjusted(1, 1, -1, -1);
            EXPECT_TRUE(common.isEmpty())
                << row.name << ": " << describe(a.widget) << " and " << describe(b.widget)
                << " overlap by " << common.width() << "x" << common.height();
        }
    }
    EXPECT_FALSE(controls.empty()) << row.name << " shows no control at all";
}

INSTANTIATE_TEST_SUITE_P(AllScreens, MinimumWindow, ::testing::ValuesIn(screenRows()),
                         [](const ::testing::TestParamInfo<ScreenRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace vaylo
