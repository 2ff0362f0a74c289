// The wheel screen's spin flow against a fake stage: the fake drives the real controller and
// reports to the screen in the stage's order (detents, settle, phase change), so every outcome,
// history entry and analytics event of the screen is checked without rendering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/data/adventure_catalog.h"
#include "app/screens/wheel/wheel_options_panel.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/screens/wheel/wheel_screen_layout.h"
#include "app/screens/wheel/wheel_screen_views.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/services/share_sheet.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/swap_transition.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

using namespace vaylo;

namespace {

class FakeStage : public Wheel3dStageView, public Wheel3dResultSink {
public:
    FakeStage(Wheel3dController& controller, Wheel3dStageParams params, QWidget* parent)
        : Wheel3dStageView(parent), controller(controller), params(std::move(params)) {
        setFocusPolicy(Qt::StrongFocus);  // as the real stage
        controller.attach(this);
        lastPhase = controller.snapshot().phase;
        ++created;
    }
    ~FakeStage() override { controller.detach(this); }

    void setParams(Wheel3dStageParams p) override {
        params = std::move(p);
        const int n = static_cast<int>(params.slices.size());
        if (n >= 2 && n != controller.sliceCount())
            controller.configureSliceCount(n);
    }
    void afterRendererFrames(std::function<void()> fn) override {
        retired.push_back(std::move(fn));
    }
    void setBackdrop(const QColor&, const QColor&) override {}
    void setClearBottom(int pixels) override { clearBottom = pixels; }
    bool pointerLow() const override { return low; }
    // The presentation turn lays the pointer low or brings it up, as the real stage reports it.
    void setPointerLow(bool on) {
        low = on;
        if (params.onPointerLowChanged)
            params.onPointerLowChanged(on);
    }

    void handlePhysicsResult(const Wheel3dAdvanceResult& r) override {
        const auto p = params;  // callbacks may replace the parameters
        for (const auto& d : r.detents)
            p.onDetent(d);
        if (r.settled)
            p.onSettled(*r.settled);
        if (r.snapshot.phase != lastPhase) {
            lastPhase = r.snapshot.phase;
            p.onMotionChanged(lastPhase);
        }
    }

    // A tap on the wheel, run to rest.
    void tapAndSettle() {
        controller.beginDrag();
        if (params.outcome)
            controller.flick(*params.outcome);
        else
            controller.endDrag(std::nullopt, 0.0);
        settle();
    }
    void settle() {
        for (int i = 0; i < 5000 && (controller.isMoving() || controller.isDragging()); ++i)
            controller.advance(1.0 / 60);
    }

    Wheel3dController& controller;
    Wheel3dStageParams params;
    int clearBottom = 0;
    bool low = false;
    Wheel3dMotionPhase lastPhase;
    std::vector<std::function<void()>> retired;
    static inline int created = 0;
};

std::vector<std::string> eventNames(const test::RecordingSink& sink) {
    std::vector<std::string> out;
    for (const auto& e : sink.events)
        out.push_back(e.name.toStdString());
    return out;
}

// The value of `key` in the sink's event number `i`, as text.
QString eventParam(const test::RecordingSink& sink, std::size_t i, const QString& key) {
    for (const auto& [k, v] : sink.events.at(i).params)
        if (k == key)
            return std::holds_alternative<QString>(v) ? std::get<QString>(v)
                                                      : QString::number(std::get<qint64>(v));
    return {};
}

struct Fixture : test::TestAppServices {
    std::unique_ptr<WheelScreen> open(QStringList options, QString type = QStringLiteral("wheel"),
                                      std::function<void(const QString&)> accept = {},
                                      bool realStage = false) {
        WheelScreenSettings settings;
        settings.onAcceptWinner = std::move(accept);
        settings.seed = 7;
        if (!realStage) {
            settings.makeStage = [this](Wheel3dController& c, Wheel3dStageParams p,
                                        QWidget* parent) {
                auto* s = new FakeStage(c, std::move(p), parent);
                stage = s;
                return s;
            };
        }
        auto screen =
            std::make_unique<WheelScreen>(services, std::move(options), type, std::move(settings));
        screen->resize(1000, 800);
        return screen;
    }

    std::vector<HistoryService::Entry> entries() {
        QCoreApplication::processEvents();
        auto task = history.getEntries();
        return QCoro::waitFor(std::move(task));
    }

    int ticks() const {
        int n = 0;
        for (const auto& line : sounds.log)
            n += line.find("wheel_tick") != std::string::npos ||
                 (line.find("play") != std::string::npos && line.find("tick") != std::string::npos);
        return n;
    }

    QPointer<FakeStage> stage;
};

}  // namespace

TEST(WheelScreen, EmptyListDrawsDistinctCatalogueNamesAndOneOptionShowsTheNotice) {
    Fixture f;
    auto screen = f.open({});
    const QStringList& options = screen->options();
    EXPECT_GE(options.size(), 4);
    EXPECT_LE(options.size(), 6);
    EXPECT_EQ(QSet<QString>(options.begin(), options.end()).size(), options.size());
    for (const QString& o : options)
        EXPECT_NE(std::find(allActivities().begin(), allActivities().end(), o.toStdString()),
                  allActivities().end());
    EXPECT_NE(f.stage, nullptr);

    auto single = f.open({QStringLiteral("Only")});
    EXPECT_EQ(single->controller().sliceCount(), 2);
    EXPECT_EQ(single->stage(), nullptr);
}

TEST(WheelScreen, SpinShowsTheDrawnWinnerAndRecordsOneDecision) {
    Fixture f;
    auto screen = f.open({"Tacos", "Sushi", "Pizza", "Curry", "Pho"});
    const Wheel3dOutcome drawn = screen->nextOutcome();
    ASSERT_TRUE(f.stage->params.outcome);
    EXPECT_EQ(*f.stage->params.outcome, drawn);
    f.clock.advance(5);
    f.stage->tapAndSettle();
    ASSERT_TRUE(screen->winner());
    EXPECT_EQ(*screen->winner(), screen->options()[drawn.sliceIndex]);
    EXPECT_EQ(screen->winnerIndex(), drawn.sliceIndex);
    EXPECT_EQ(screen->confettiTrigger(), 1);
    EXPECT_FALSE(f.stage->params.outcome);  // no target while the winner shows
    EXPECT_EQ(eventNames(f.sink),
              (std::vector<std::string>{"decision_started", "decision_completed"}));
    EXPECT_EQ(eventParam(f.sink, 0, "decision_type"), "wheel");
    EXPECT_EQ(eventParam(f.sink, 0, "option_count"), "5");
    auto entries = f.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["type"], "wheel");
    EXPECT_EQ(entries[0]["result"], screen->winner()->toStdString());
    std::vector<std::string> options;
    for (const QString& o : screen->options())
        options.push_back(o.toStdString());
    EXPECT_EQ(entries[0]["options"].get<std::vector<std::string>>(), options);

    // A spin while the banner shows is free play: no second winner, entry or event.
    const QString first = *screen->winner();
    f.stage->controller.beginDrag();
    f.stage->controller.dragByRadians(3, 0.05);
    f.stage->controller.endDrag(f.stage->params.outcome, 20.0);
    f.stage->settle();
    EXPECT_EQ(*screen->winner(), first);
    EXPECT_EQ(screen->confettiTrigger(), 1);
    EXPECT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.sink.events.size(), 2u);
}

TEST(WheelScreen, BusyWheelIgnoresEveryEditAndWinnerAction) {
    Fixture f;
    auto screen = f.open({"A", "B", "C", "D"});
    f.stage->tapAndSettle();
    ASSERT_TRUE(screen->winner());
    screen->setRemoveWinnerAfterSpin(true);
    // Grab the wheel again: it is busy while held.
    f.stage->controller.beginDrag();
    ASSERT_TRUE(screen->isBusy());
    const QStringList before = screen->options();
    const int slices = f.stage->controller.sliceCount();
    screen->spinAgain();
    screen->acceptWinner();
    screen->removeOption(0);
    screen->shuffleOptions();
    screen->sortOptions();
    screen->clearAll();
    screen->setRemoveWinnerAfterSpin(false);
    EXPECT_EQ(screen->options(), before);
    EXPECT_EQ(f.stage->controller.sliceCount(), slices);
    EXPECT_TRUE(screen->winner());
    EXPECT_TRUE(screen->removeWinnerAfterSpin());
    // The controls say so too.
    for (QToolButton* b : screen->findChildren<QToolButton*>()) {
        const QString tip = b->toolTip();
        if (tip != QStringLiteral("Back") && tip != QStringLiteral("Share result") &&
            b->isVisibleTo(screen.get())) {
            EXPECT_FALSE(b->isEnabled()) << tip.toStdString();
        }
    }
    // Released and at rest, AGAIN removes the winner (the switch is on, 4 options).
    f.stage->controller.endDrag(std::nullopt, 0.0);
    f.stage->settle();
    const QString winner = *screen->winner();
    screen->spinAgain();
    EXPECT_FALSE(screen->winner());
    EXPECT_EQ(screen->options().size(), 3);
    EXPECT_FALSE(screen->options().contains(winner));
    EXPECT_EQ(f.stage->controller.sliceCount(), 3);
}

TEST(WheelScreen, RemovingTheWinnerKeepsAtLeastTwoOptions) {
    for (int count : {2, 3}) {
        Fixture f;
        QStringList options;
        for (int i = 0; i < count; ++i)
            options << QStringLiteral("Option %1").arg(i);
        auto screen = f.open(options);
        screen->setRemoveWinnerAfterSpin(true);
        f.stage->tapAndSettle();
        ASSERT_TRUE(screen->winner());
        screen->spinAgain();
        EXPECT_EQ(screen->options().size(), count == 2 ? 2 : 2) << count;
        EXPECT_EQ(screen->nextOutcome().sliceIndex < screen->options().size(), true);
    }
}

TEST(WheelScreen, AcceptCallsTheOpenerAfterDismissingAndStaysOpen) {
    Fixture f;
    QStringList accepted;
    bool bannerGoneWhenCalled = false;
    WheelScreen* raw = nullptr;
    auto screen =
        f.open({"Park", "Museum", "Beach"}, QStringLiteral("adventure"), [&](const QString& w) {
            accepted << w;
            bannerGoneWhenCalled = raw && !raw->winner();
        });
    raw = screen.get();
    f.stage->tapAndSettle();
    const QString winner = *screen->winner();
    screen->acceptWinner();
    EXPECT_EQ(accepted, QStringList{winner});
    EXPECT_TRUE(bannerGoneWhenCalled);
    EXPECT_EQ(screen->shareTitle(), "Adventure Pick");
    EXPECT_EQ(screen->shareDetail(), "3 adventures");
    EXPECT_EQ(f.entries().at(0)["type"], "adventure");
}

TEST(WheelScreen, SnapDecisionsAreSnapForAnalyticsAndWheelInHistory) {
    Fixture f;
    auto screen = f.open({"Yes", "No", "Maybe", "Later", "Never"}, QStringLiteral("snap"));
    f.stage->tapAndSettle();
    EXPECT_EQ(eventParam(f.sink, 1, "decision_type"), "snap");
    EXPECT_EQ(f.entries().at(0)["type"], "wheel");
    EXPECT_EQ(screen->shareTitle(), "Wheel Spin");
    EXPECT_EQ(screen->shareDetail(), "5 options");
}

TEST(WheelScreen, ClosingMidDecisionLogsTheStageItWasIn) {
    struct Case {
        const char* name;
        int setup;  // 0 nothing, 1 spinning, 2 slow drag settled without a winner
        const char* stage;
    } cases[] = {{"idle", 0, nullptr}, {"spinning", 1, "spinning"}, {"drag", 2, "wheel_screen"}};
    for (const Case& c : cases) {
        Fixture f;
        auto screen = f.open({"A", "B", "C"});
        if (c.setup == 1) {
            f.stage->controller.flick(*f.stage->params.outcome);
        } else if (c.setup == 2) {
            f.stage->controller.beginDrag();
            f.stage->controller.endDrag(std::nullopt, 0.0);
            f.stage->settle();
            EXPECT_FALSE(screen->winner());
            EXPECT_TRUE(screen->decisionRunning());
        }
        screen.reset();
        QCoreApplication::processEvents();
        if (!c.stage) {
            EXPECT_TRUE(f.sink.events.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(f.sink.events.empty()) << c.name;
        EXPECT_EQ(eventNames(f.sink).back(), "decision_abandoned") << c.name;
        EXPECT_EQ(eventParam(f.sink, f.sink.events.size() - 1, "at_stage"), c.stage) << c.name;
    }
}

TEST(WheelScreen, DetentTicksAndClicksHaveTheirOwnGates) {
    struct HapticCase {
        qint64 now;
        std::optional<qint64> last;
        double energy;
        bool expected;
    } cases[] = {{1'000'000, std::nullopt, 0.05, true},   {1'055'000, 1'000'000, 0.05, false},
                 {1'060'000, 1'000'000, 0.05, true},      {1'059'999, 1'000'000, 0.05, false},
                 {1'000'000, std::nullopt, 0.035, false}, {1'000'000, std::nullopt, 0.04, true}};
    for (const HapticCase& c : cases)
        EXPECT_EQ(WheelScreen::shouldEmitDetentHaptic(c.now, c.last, c.energy), c.expected)
            << c.now << " " << c.energy;

    Fixture f;
    auto screen = f.open({"A", "B", "C", "D"});
    const auto before = f.sounds.log.size();
    f.stage->params.onDetent({1, 0.05});
    f.clock.advance(55);
    f.stage->params.onDetent({2, 0.05});
    f.clock.advance(10);
    f.stage->params.onDetent({3, 0.02});  // too soft for a tick
    f.stage->params.onDetent({9, 0.5});   // outside the options: no pointer change
    QCoreApplication::processEvents();
    int ticks = 0;
    for (std::size_t i = before; i < f.sounds.log.size(); ++i)
        ticks += f.sounds.log[i].find("play sfx/") != std::string::npos;
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(screen->pointerIndex(), 3);
}

TEST(WheelScreen, EditsRedrawTheOutcomeAndReplaceTheFaceMaterials) {
    Fixture f;
    auto screen = f.open({"banana", "Apple", "cherry"});
    screen->sortOptions();
    EXPECT_EQ(screen->options(), (QStringList{"Apple", "banana", "cherry"}));
    const auto materials = screen->faceMaterials();
    const std::uint64_t revision = f.stage->params.materialRevision;
    // Sorting a sorted list keeps the order but still hands the stage new materials.
    screen->sortOptions();
    EXPECT_NE(f.stage->params.materialRevision, revision);
    EXPECT_NE(screen->faceMaterials().front(), materials.front());
    EXPECT_EQ(f.stage->params.sliceMaterialBuilder({0}), screen->faceMaterials().front());

    // Two edits while a repaint is in flight: only the later picture reaches the materials.
    int applied = 0;
    QObject::connect(screen.get(), &WheelScreen::faceTextureApplied, [&] { ++applied; });
    screen->removeOption(2);
    screen->editOptions([](QStringList& o) {
        o << "Date"
          << "Elderberry";
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied >= 1; }, test::kHangMs));
    ASSERT_TRUE(test::waitForZeroTimers());  // both repaints have had their turn
    EXPECT_EQ(applied, 1);
    ASSERT_TRUE(screen->faceTexture());
    for (const auto& m : screen->faceMaterials())
        EXPECT_EQ(m->map, screen->faceTexture());
    EXPECT_EQ(screen->faceMaterials().size(), 4u);

    screen->clearAll();
    EXPECT_TRUE(screen->options().isEmpty());
    EXPECT_EQ(screen->stage(), nullptr);
    EXPECT_EQ(screen->controller().sliceCount(), 4);  // kept below two options
}

TEST(WheelScreen, PasteAppendsTrimmedLinesUpToTheLimit) {
    Fixture f;
    auto screen = f.open({});
    screen->clearAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("Tea\n\n  coffee  \r\nTea"));
    QCoro::waitFor(screen->pasteFromClipboard());
    EXPECT_EQ(screen->options(), (QStringList{"Tea", "coffee", "Tea"}));
    QStringList many;
    for (int i = 0; i < 31; ++i)
        many << QStringLiteral("o%1").arg(i);
    screen->editOptions([&](QStringList& o) { o = many; });
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\nz"));
    QCoro::waitFor(screen->pasteFromClipboard());
    EXPECT_EQ(screen->options().size(), 32);
}

TEST(WheelScreen, LayoutAndToolbarFollowSizeAndCounts) {
    EXPECT_TRUE(WheelScreen::isWideLayout(1000, 800));
    EXPECT_FALSE(WheelScreen::isWideLayout(800, 800));
    EXPECT_FALSE(WheelScreen::isWideLayout(700, 400));

    Fixture f;
    auto enabledTools = [](WheelScreen& s) {
        QStringList out;
        for (QToolButton* b : s.findChildren<QToolButton*>())
            if (b->isEnabled() && !b->toolTip().startsWith("Remove") && b->toolTip() != "Back" &&
                !b->isHidden())
                out << b->toolTip();
        out.sort();
        return out;
    };
    QStringList full;
    for (int i = 0; i < 32; ++i)
        full << QString::number(i);
    auto screen = f.open(full);
    EXPECT_EQ(enabledTools(*screen), (QStringList{"Clear All", "Shuffle", "Sort A-Z"}));
    auto one = f.open({"Solo"});
    EXPECT_EQ(enabledTools(*one), (QStringList{"Clear All", "Paste from Clipboard"}));
}

// Content sizes from the layout's edge cases: where the panel goes and how big it is, and that a
// narrow winner banner takes its height from the panel (the wheel keeps its size while the panel
// has height to give, down to its header or else all of it) and stays clear of the wheel.
TEST(WheelScreen, LayoutSplitsTheContentBetweenWheelAndPanel) {
    struct Case {
        QSize content;
        bool wide;
        QRect panel;
        bool wheelKeepsItsSize;  // with a narrow banner
    } cases[] = {{{1000, 800}, true, {600, 0, 400, 800}, true},
                 {{800, 800}, false, {0, 530, 800, 270}, true},
                 // Short: the panel gives up height for the wheel, and all of it for a banner.
                 {{700, 400}, false, {0, 250, 700, 150}, true},
                 {{400, 504}, false, {0, 354, 400, 150}, true},
                 {{400, 300}, false, {0, 150, 400, 150}, true},
                 {{1400, 800}, true, {930, 0, 470, 800}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.width());
        const WheelScreenLayout layout = WheelScreenLayout::forContent(c.content, std::nullopt);
        EXPECT_EQ(layout.wide, c.wide);
        EXPECT_EQ(layout.panel, c.panel);
        EXPECT_EQ(layout.area.united(layout.panel), QRect(QPoint(0, 0), c.content));
        // Wide, the readout stands below the wheel's box; narrow, over the bottom of it.
        if (c.wide) {
            EXPECT_GT(layout.readout.top(), layout.stageBox.bottom());
            continue;
        }
        EXPECT_GT(layout.readout.top(), layout.stageBox.center().y());
        EXPECT_LT(layout.readout.top(), layout.stageBox.bottom());
        const int banner = 150;
        const WheelScreenLayout withBanner = WheelScreenLayout::forContent(c.content, banner);
        EXPECT_EQ(withBanner.stageBox == layout.stageBox, c.wheelKeepsItsSize);
        EXPECT_LT(withBanner.panel.height(), layout.panel.height());
        EXPECT_TRUE(withBanner.panel.height() == 0 || withBanner.panel.height() >= 120)
            << "the panel keeps its header or gives way: " << withBanner.panel.height();
        EXPECT_GE(withBanner.area.height() - 8 - banner, withBanner.stageBox.bottom());
    }
}

TEST(WheelScreen, ReadyStageShowsTheSpinHintUnlessAWinnerOrASpinIntervenes) {
    Fixture f;
    auto screen = f.open({"A", "B", "C"});
    int shown = 0;
    screen->gestureCueController().addListener([&] {
        shown += screen->gestureCueController().directive() ==
                 TactileGestureCueController::Directive::showNow;
    });
    f.stage->params.onReadyChanged(true);
    f.clock.advance(699);
    EXPECT_EQ(shown, 0);
    f.clock.advance(1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(screen->gestureCue()->options().enabled);

    f.stage->params.onReadyChanged(true);
    f.stage->controller.beginDrag();  // busy when the delay ends
    f.clock.advance(700);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(screen->gestureCue()->options().enabled);
    f.stage->controller.flick(*f.stage->params.outcome);
    f.stage->settle();
    ASSERT_TRUE(screen->winner());
    EXPECT_FALSE(screen->gestureCue()->options().enabled);
}

TEST(WheelScreen, FastSpinsRunTheVortexUntilTheWheelSettles) {
    Fixture f;
    auto screen = f.open({"A", "B", "C", "D"});
    // A tap is a short spin (5.4 rad/s): too slow for the vortex.
    f.stage->controller.flick(*f.stage->params.outcome);
    EXPECT_FALSE(screen->matrixActive());
    EXPECT_EQ(screen->matrixVortex()->intensity(), 0);
    f.stage->settle();
    screen->spinAgain();
    // A hard release clockwise.
    f.stage->controller.beginDrag();
    f.stage->controller.dragByRadians(-1, 0.02);
    f.stage->controller.endDrag(f.stage->params.outcome, -21.0);
    EXPECT_TRUE(screen->matrixActive());
    EXPECT_DOUBLE_EQ(screen->matrixVortex()->intensity(), 1.0);
    EXPECT_EQ(screen->matrixVortex()->painter().direction, -1);
    for (int i = 0; i < 60; ++i)
        f.stage->controller.advance(1.0 / 60);
    const double v = std::abs(f.stage->controller.snapshot().velocity);
    EXPECT_NEAR(screen->matrixVortex()->intensity(), std::min(v / 14, 1.0), 1e-9);
    f.stage->settle();
    EXPECT_FALSE(screen->matrixActive());
    EXPECT_EQ(screen->matrixVortex()->intensity(), 0);
}

TEST(WheelScreen, ShareSendsTheCardWithTheWinnerAndTheWheelPicture) {
    Fixture f;
    auto screen = f.open({"Tacos", "Sushi", "Pizza", "Curry", "Pho"});
    screen->show();
    screen->shareWinner();  // nothing to share yet
    EXPECT_TRUE(f.sheet.texts.empty());
    f.stage->tapAndSettle();
    const QString winner = *screen->winner();
    const QImage capture = QCoro::waitFor(screen->captureWheel());
    EXPECT_FALSE(capture.isNull());
    screen->shareWinner();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.sheet.texts.empty(); }, test::kHangMs));
    EXPECT_EQ(f.sheet.texts[0], QStringLiteral("Wheel Spin: ") + winner +
                                    QStringLiteral("! \u2014 Vaylo\n") +
                                    QStringLiteral("https://vaylo.app"));
    // A share of the first call would have come first: only the winner's came.
    EXPECT_EQ(f.sheet.texts.size(), 1u);
    EXPECT_EQ(f.sheet.cards.size(), 1u);
}

TEST(WheelScreen, WinnerBannerSitsInThePanelWhenWideAndUnderTheWheelWhenNarrow) {
    struct Case {
        QSize size;
        bool wide;
    } cases[] = {{{1000, 856}, true}, {{800, 856}, false}, {{400, 560}, false}};
    for (const Case& c : cases) {
        Fixture f;
        auto screen = f.open({"A", "B", "C"});
        screen->resize(c.size);
        screen->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->isWide(), c.wide);
        // The pointer readout sits below the wheel's box (wide) or over the bottom of it, where
        // the stage keeps part of the box clear (narrow).
        const auto readouts = screen->findChildren<WheelPointerReadout*>();
        ASSERT_EQ(readouts.size(), 1);
        const QRect readout(readouts.front()->mapTo(screen.get(), QPoint(0, 0)),
                            readouts.front()->size());
        const QRect wheelBefore(f.stage->mapTo(screen.get(), QPoint(0, 0)), f.stage->size());
        EXPECT_TRUE(readouts.front()->isVisible());
        if (c.wide) {
            EXPECT_GE(readout.top(), wheelBefore.bottom()) << c.size.width();
            EXPECT_EQ(f.stage->clearBottom, 0);
        } else {
            EXPECT_GT(f.stage->clearBottom, 0) << c.size.width();
            EXPECT_LE(f.stage->clearBottom, wheelBefore.bottom() + 1 - readout.top());
        }
        f.stage->tapAndSettle();
        QCoreApplication::processEvents();
        const auto banners = screen->findChildren<WheelWinnerBanner*>();
        ASSERT_EQ(banners.size(), 1);
        const WheelWinnerBanner* banner = banners.front();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->winner(), *screen->winner());
        const QRect onScreen(banner->mapTo(screen.get(), QPoint(0, 0)), banner->size());
        const QRect stage(f.stage->mapTo(screen.get(), QPoint(0, 0)), f.stage->size());
        if (c.wide) {
            // In the panel on the right, beside the wheel.
            EXPECT_GE(onScreen.left(), stage.right());
        } else {
            // Below the wheel; the panel gives up the extra height, and where it cannot keep its
            // header beside the banner, all of it (and hides). The wheel keeps its size where
            // the window's height allows; in the smallest window it gives up what is left.
            EXPECT_GE(onScreen.top(), stage.bottom()) << c.size.width();
            if (c.size.height() > 600) {
                EXPECT_EQ(stage, wheelBefore) << c.size.width();
            } else {
                EXPECT_GE(stage.height(), wheelBefore.height() * 0.85) << c.size.width();
            }
            auto* panel = screen->findChild<WheelOptionsPanel*>();
            ASSERT_TRUE(panel);
            const int panelHeight = panel->isVisible() ? panel->height() : 0;
            EXPECT_TRUE(panelHeight == 0 || panelHeight >= 120) << c.size.width();
            EXPECT_LE(onScreen.bottom(), c.size.height() - panelHeight);
        }
        EXPECT_EQ(banner->mainButton()->label(), "AGAIN");
        if (qEnvironmentVariableIsSet("WHEEL_SCREEN_DUMP"))
            screen->grab().save(qEnvironmentVariable("WHEEL_SCREEN_DUMP") +
                                (c.wide ? "-wide.png" : "-narrow.png"));
    }
}

// The ready card and the winner banner swap over 420 ms (in the panel when wide, under the wheel
// when narrow), in virtual frame time.
TEST(WheelScreen, ReadyCardAndBannerSwapOverTheirTransition) {
    FrameClock::instance().setManualForTesting(true);
    setReducedMotionOverride(false);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        Fixture f;
        auto screen = f.open({"A", "B", "C"});
        screen->resize(wide ? QSize(1000, 856) : QSize(800, 856));
        screen->show();
        QCoreApplication::processEvents();
        SwapTransition* box = wide ? screen->panelTop() : screen->areaBottom();
        if (wide)
            EXPECT_NE(qobject_cast<WheelReadyCard*>(box->current()), nullptr);
        else
            EXPECT_EQ(box->current(), nullptr);
        EXPECT_FALSE(box->isAnimating());

        f.stage->tapAndSettle();
        ASSERT_TRUE(screen->winner());
        auto* banner = qobject_cast<WheelWinnerBanner*>(box->current());
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->winner(), *screen->winner());
        EXPECT_TRUE(box->isAnimating());
        EXPECT_NEAR(box->enteringScale(), wide ? 0.88 : 0.82, 1e-9);
        FrameClock::instance().advance(std::chrono::milliseconds(80));
        EXPECT_GT(box->enteringOpacity(), 0.3);
        EXPECT_LT(box->enteringScale(), 1.0);
        FrameClock::instance().advance(std::chrono::milliseconds(350));
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->isAnimating());
        EXPECT_EQ(box->enteringScale(), 1.0);

        // "AGAIN" brings the card (or the empty box) back with the same transition.
        banner->mainButton()->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(screen->winner());
        EXPECT_TRUE(box->isAnimating());
        EXPECT_EQ(box->leavingCount(), 1);
        FrameClock::instance().advance(std::chrono::milliseconds(430));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(box->leavingCount(), 0);
        EXPECT_TRUE(screen->findChildren<WheelWinnerBanner*>().isEmpty());
    }
    // Under reduced motion the banner is simply there.
    setReducedMotionOverride(true);
    Fixture f;
    auto screen = f.open({"A", "B", "C"});
    screen->show();
    f.stage->tapAndSettle();
    EXPECT_FALSE(screen->panelTop()->isAnimating());
    EXPECT_NE(qobject_cast<WheelWinnerBanner*>(screen->panelTop()->current()), nullptr);
    setReducedMotionOverride(std::nullopt);
    FrameClock::instance().setManualForTesting(false);
}

// The readout stands over the bottom of the wheel only in narrow windows: there it waits while
// the pointer is low (turned to the bottom with a presented slice), in every size it shows
// again once the pointer is up. A resize into the narrow layout hides it at once.
TEST(WheelScreen, TheReadoutWaitsWhileThePointerIsLowUnderIt) {
    struct Case {
        QSize size;
        bool hidesWhileLow;
    } cases[] = {{{1000, 856}, false}, {{400, 560}, true}};
    for (const Case& c : cases) {
        Fixture f;
        auto screen = f.open({"A", "B", "C", "D"});
        screen->resize(c.size);
        screen->show();
        QCoreApplication::processEvents();
        auto* readout = screen->findChild<WheelPointerReadout*>();
        ASSERT_TRUE(readout);
        EXPECT_TRUE(readout->isVisible());
        f.stage->setPointerLow(true);
        EXPECT_EQ(readout->isVisible(), !c.hidesWhileLow) << c.size.width();
        if (!c.hidesWhileLow) {
            screen->resize(400, 560);
            QCoreApplication::processEvents();
            EXPECT_FALSE(readout->isVisible()) << "after the resize";
        }
        f.stage->setPointerLow(false);
        EXPECT_TRUE(readout->isVisible()) << c.size.width();
    }
}

// A winner shown in the narrow layout moves with its banner into the wide one and back: the same
// banner, not a new one (whose buttons would not hold the focus of the old ones).
TEST(WheelScreen, AResizeMovesTheWinnerBannerAcrossLayouts) {
    setReducedMotionOverride(true);
    Fixture f;
    auto screen = f.open({"A", "B", "C"});
    screen->resize(400, 560);
    screen->show();
    QCoreApplication::processEvents();
    f.stage->tapAndSettle();
    QCoreApplication::processEvents();
    const QPointer<WheelWinnerBanner> banner =
        qobject_cast<WheelWinnerBanner*>(screen->areaBottom()->current());
    ASSERT_TRUE(banner);
    for (const QSize size : {QSize(1000, 856), QSize(400, 560)}) {
        screen->resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(banner) << size.width() << ": the banner was rebuilt";
        SwapTransition* box = screen->isWide() ? screen->panelTop() : screen->areaBottom();
        EXPECT_EQ(box->current(), banner.data()) << size.width();
        EXPECT_TRUE(banner->isVisible()) << size.width();
        EXPECT_EQ(screen->findChildren<WheelWinnerBanner*>().size(), 1) << size.width();
    }
    setReducedMotionOverride(std::nullopt);
}

// The pointer readout cross-fades over 120 ms when the number changes, not for a new text alone.
TEST(WheelScreen, PointerReadoutCrossFadesANewNumber) {
    FrameClock::instance().setManualForTesting(true);
    setReducedMotionOverride(false);
    WheelPointerReadout readout;
    readout.resize(430, 60);
    readout.show();
    readout.setValues(1, QStringLiteral("Tacos"), Qt::cyan);
    EXPECT_EQ(readout.fade(), 1.0);  // the first pill just appears
    readout.setValues(2, QStringLiteral("Sushi"), Qt::cyan);
    EXPECT_EQ(readout.fade(), 0.0);
    FrameClock::instance().advance(std::chrono::milliseconds(60));
    EXPECT_NEAR(readout.fade(), 0.5, 0.15);
    FrameClock::instance().advance(std::chrono::milliseconds(70));
    EXPECT_EQ(readout.fade(), 1.0);
    readout.setValues(2, QStringLiteral("Sushi rolls"), Qt::cyan);
    EXPECT_EQ(readout.fade(), 1.0);
    setReducedMotionOverride(true);
    readout.setValues(3, QStringLiteral("Pizza"), Qt::cyan);
    EXPECT_EQ(readout.fade(), 1.0);
    setReducedMotionOverride(std::nullopt);
    FrameClock::instance().setManualForTesting(false);
}

namespace {

QToolButton* toolNamed(QWidget& screen, const QString& name) {
    for (QToolButton* b : screen.findChildren<QToolButton*>())
        if (b->toolTip() == name && !b->isHidden())
            return b;
    return nullptr;
}

QWidget* focusIn(QWidget& screen) {
    return screen.window()->focusWidget();
}

QString nameOf(QWidget* w) {
    if (!w)
        return QStringLiteral("(none)");
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && w->accessibleName().isEmpty())
        return b->text();
    return w->accessibleName();
}

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kHangMs));
}

}  // namespace

// The real stage: Tab from Back reaches the wheel next, and Space spins it onto the drawn winner;
// with the winner on show the focus is on AGAIN, so the next Space spins again. In the smallest
// window too, where the banner takes the panel's room.
TEST(WheelScreenKeyboard, TabReachesTheWheelSecondSpaceSpinsItAndTheNextSpaceSpinsAgain) {
    setReducedMotionOverride(true);  // a short spin
    for (const QSize size : {QSize(480, 744), QSize(400, 504)}) {
        SCOPED_TRACE(size.width());
        Fixture f;
        auto screen =
            f.open({"Tacos", "Sushi", "Pizza", "Curry"}, QStringLiteral("wheel"), {}, true);
        screen->resize(size);
        showActive(*screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().isReady(); }, test::kHangMs));
        auto* stage = qobject_cast<Wheel3dStage*>(screen->stage());
        ASSERT_TRUE(stage) << "the real stage";

        QToolButton* back = toolNamed(*screen, "Back");
        ASSERT_TRUE(back);
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focusIn(*screen), Qt::Key_Tab);
        EXPECT_EQ(focusIn(*screen), stage) << "the wheel comes right after Back";

        const Wheel3dOutcome drawn = screen->nextOutcome();
        QTest::keyClick(stage, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->winner().has_value(); }, test::kHangMs));
        EXPECT_EQ(*screen->winner(), screen->options()[drawn.sliceIndex]);
        EXPECT_EQ(f.entries().size(), 1u);

        // With the winner on show a key on the wheel would do nothing: the focus is on AGAIN,
        // the wheel takes none, and the next Space spins again (the wheel has the focus for
        // that spin).
        WheelWinnerBanner* banner = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {  // the banner in, its buttons taking presses
            banner = screen->findChild<WheelWinnerBanner*>();
            return banner && banner->mainButton()->isEnabled() &&
                   !screen->panelTop()->isAnimating() && !screen->areaBottom()->isAnimating();
        }));
        EXPECT_EQ(focusIn(*screen), banner->mainButton());
        EXPECT_EQ(stage->focusPolicy(), Qt::NoFocus);
        // A press on the rim meanwhile holds the wheel (AGAIN waits, disabled); once it rests
        // the focus is back on AGAIN, never on Back or a row the list scrolled to.
        auto* list = screen->findChild<QScrollArea*>();
        ASSERT_TRUE(list);
        const int scrolled = list->verticalScrollBar()->value();
        const QPoint rim(stage->width() / 2 + stage->height() / 3, stage->height() / 2);
        QTest::mousePress(stage, Qt::LeftButton, Qt::NoModifier, rim);
        EXPECT_TRUE(screen->isBusy());
        QTest::mouseRelease(stage, Qt::LeftButton, Qt::NoModifier, rim, 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }, test::kHangMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(focusIn(*screen), banner->mainButton()) << nameOf(focusIn(*screen)).toStdString();
        EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
        QTest::keyClick(focusIn(*screen), Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->winner().has_value(); }, test::kHangMs));
        EXPECT_EQ(focusIn(*screen), stage);
        EXPECT_EQ(stage->focusPolicy(), Qt::StrongFocus);
    }
    setReducedMotionOverride(std::nullopt);
}

TEST(WheelScreenKeyboard, TabFollowsTheReadingOrder) {
    Fixture f;
    auto screen = f.open({"A", "B", "C"});
    showActive(*screen);
    QStringList order;
    toolNamed(*screen, "Back")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10; ++i) {
        QWidget* w = focusIn(*screen);
        order << (w == screen->stage() ? QStringLiteral("wheel") : nameOf(w));
        QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"Back", "wheel", "Shuffle", "Sort A-Z", "Paste from Clipboard",
                                  "Clear All", "Remove winner after spin", "Remove option 1",
                                  "Remove option 2", "Remove option 3"}));
}

// A removed row's button is gone: the focus moves to the row now in its place, so Escape still
// reaches the screen and closes it.
TEST(WheelScreenKeyboard, EscapeClosesTheScreenAfterARowIsRemoved) {
    Fixture f;
    test::NavigatorWindow nav;
    QPointer<WheelScreen> screen = f.open({"A", "B", "C", "D"}).release();
    auto pushed = nav.navigator->push(screen);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.window.get(), test::kHangMs));
    QCoreApplication::processEvents();

    QToolButton* remove = toolNamed(*screen, "Remove option 2");
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(screen->options(), (QStringList{"A", "C", "D"}));
    QWidget* focused = focusIn(*screen);
    ASSERT_TRUE(focused);
    EXPECT_EQ(nameOf(focused), "Remove option 2") << "the row now in its place";
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(nav.waitForDepth(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }, test::kHangMs));
}

// On a short window the list scrolls. Removing a row by mouse keeps the list where it was: the
// row now in its place takes the focus and stays in view, and the pointer is not left over some
// other row's remove button.
TEST(WheelScreenKeyboard, RemovingARowKeepsTheListWhereItWas) {
    Fixture f;
    test::NavigatorWindow nav;
    nav.window->resize(400, 700);
    nav.navigator->setGeometry(0, 0, 400, 700);
    QPointer<WheelScreen> screen = f.open({"A", "B", "C", "D", "E", "F"}).release();
    auto pushed = nav.navigator->push(screen);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.window.get(), test::kHangMs));
    QCoreApplication::processEvents();
    auto* list = screen->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the list must scroll at this size";
    const int scrolled = list->verticalScrollBar()->value();

    QToolButton* remove = toolNamed(*screen, "Remove option 2");
    ASSERT_TRUE(remove);
    ASSERT_TRUE(remove->visibleRegion().boundingRect().height() > 0) << "row 2 starts in view";
    QTest::mouseClick(remove, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->options(), (QStringList{"A", "C", "D", "E", "F"}));
    QWidget* focused = focusIn(*screen);
    ASSERT_TRUE(focused);
    EXPECT_EQ(nameOf(focused), "Remove option 2");
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    const QRect inView(focused->mapTo(list->viewport(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(list->viewport()->rect().contains(inView));
    EXPECT_EQ(nav.navigator->focusRing()->target(), nullptr) << "a click shows no focus ring";
}

// Filling the wheel disables Paste; the focus goes on to the wheel (the next spin), never to
// "Clear All". Clearing by keyboard leaves the focus on a way to add options.
TEST(WheelScreenKeyboard, FocusAfterPasteAndClearNeverLandsOnClearAll) {
    Fixture f;
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("o%1").arg(i);
    auto screen = f.open(many);
    showActive(*screen);
    QToolButton* paste = toolNamed(*screen, "Paste from Clipboard");
    paste->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\nz"));
    QTest::keyClick(paste, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->options().size() == 32; }, test::kHangMs));
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_EQ(focusIn(*screen), screen->stage());

    QToolButton* clear = toolNamed(*screen, "Clear All");
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_TRUE(screen->options().isEmpty());
    EXPECT_EQ(nameOf(focusIn(*screen)), "Paste from Clipboard");
}

// Long options wrap inside the list: no row is wider than the list, every remove button is in
// view, and the list never scrolls sideways.
TEST(WheelScreen, LongOptionsWrapInsideTheList) {
    const QString unbroken(80, QLatin1Char('W'));
    QString words;
    while (words.size() < 80)
        words += QStringLiteral("Wander ");
    words = words.left(80);
    for (const QSize size : {QSize(1000, 800), QSize(480, 720)}) {
        SCOPED_TRACE(size.width());
        Fixture f;
        auto screen = f.open({"A", unbroken, words});
        screen->resize(size);
        showActive(*screen);
        QCoreApplication::processEvents();
        auto* list = screen->findChild<QScrollArea*>();
        ASSERT_TRUE(list);
        const int viewport = list->viewport()->width();
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(list->widget()->width(), viewport);
        for (int i = 1; i <= 3; ++i) {
            QToolButton* remove = toolNamed(*screen, QStringLiteral("Remove option %1").arg(i));
            ASSERT_TRUE(remove);
            const QRect inList(remove->mapTo(list->viewport(), QPoint(0, 0)), remove->size());
            EXPECT_LE(inList.right(), viewport) << "option " << i;
            EXPECT_GE(inList.left(), 0);
        }
        auto* row =
            qobject_cast<WheelOptionRow*>(toolNamed(*screen, "Remove option 2")->parentWidget());
        ASSERT_TRUE(row);
        EXPECT_GT(row->textView()->linesFor(row->textView()->width()).size(), 1)
            << "the unbroken option wraps";
    }
}
