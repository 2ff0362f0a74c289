#include "runner/linux/accessibility_bus.h"
#include "runner/linux/window_placement.h"
#include "tests/toolkit_base/fixed_environment.h"

#include <QGuiApplication>
#include <QScreen>
#include "runner/linux/engine_project.h"
#include "runner/linux/engine_window.h"
#include "runner/linux/native_plugins.h"
#include "runner/linux/quit_signals.h"
#include "toolkit/core/method_codec.h"
#include "vaylo/plugin_names.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vaylo::runner {
namespace {

// Waits on the event loop until `seen` holds a signal or five seconds have passed.
void waitForSignal(const std::vector<int>& seen) {
    const QDeadlineTimer deadline(5000);
    while (seen.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int handlerOf(int signal, void (**handler)(int)) {
    struct sigaction now = {};
    const int result = ::sigaction(signal, nullptr, &now);
    *handler = now.sa_handler;
    return result;
}

// A logout's SIGTERM, a terminal's SIGINT and a closed terminal's SIGHUP reach the handler on
// the event loop, not inside the signal handler, and the process goes on. Once the object is
// gone (the run is ending) they are ignored: one that comes during the rest of the shutdown does
// not end the process.
TEST(QuitSignals, TurnTermIntAndHupIntoACallOnTheEventLoop) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::vector<int> seen;
        {
            const QuitSignals quit({SIGTERM, SIGINT, SIGHUP},
                                   [&seen](int s) { seen.push_back(s); });
            ASSERT_TRUE(quit.installed());
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_TRUE(seen.empty());
            waitForSignal(seen);
            EXPECT_EQ(seen, std::vector<int>{signal});
        }
        void (*handler)(int) = nullptr;
        ASSERT_EQ(handlerOf(signal, &handler), 0);
        // Checked first: with its default action the signal would end this test program.
        ASSERT_EQ(handler, SIG_IGN);
        ASSERT_EQ(::raise(signal), 0);  // and this program goes on
    }
    // Later tests (and their children) get the signals' default action back.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
}

// Instances made and destroyed in any order: one made while another handles the signals is
// refused and, made or destroyed, changes nothing for the one that handles them; once that one is
// gone, a new one handles them again.
TEST(QuitSignals, ARefusedInstanceLeavesTheHandlingOneAlone) {
    std::vector<int> firstSaw;
    {
        const QuitSignals first({SIGTERM}, [&firstSaw](int s) { firstSaw.push_back(s); });
        ASSERT_TRUE(first.installed());
        std::vector<int> secondSaw;
        {
            const QuitSignals second({SIGTERM}, [&secondSaw](int s) { secondSaw.push_back(s); });
            EXPECT_FALSE(second.installed());
        }
        ASSERT_EQ(::raise(SIGTERM), 0);
        waitForSignal(firstSaw);
        EXPECT_EQ(firstSaw, std::vector<int>{SIGTERM}) << "the refused one's end silenced it";
        EXPECT_TRUE(secondSaw.empty());
    }
    {
        // The refused one outlives the handling one: its end must not undo what that one left.
        auto handling =
            std::make_unique<QuitSignals>(std::initializer_list<int>{SIGTERM}, [](int) {});
        ASSERT_TRUE(handling->installed());
        auto refused =
            std::make_unique<QuitSignals>(std::initializer_list<int>{SIGTERM}, [](int) {});
        EXPECT_FALSE(refused->installed());
        handling.reset();
        refused.reset();
        void (*handler)(int) = nullptr;
        ASSERT_EQ(handlerOf(SIGTERM, &handler), 0);
        ASSERT_EQ(handler, SIG_IGN);
    }
    std::vector<int> laterSaw;
    {
        const QuitSignals later({SIGTERM}, [&laterSaw](int s) { laterSaw.push_back(s); });
        ASSERT_TRUE(later.installed());
        ASSERT_EQ(::raise(SIGTERM), 0);
        waitForSignal(laterSaw);
        EXPECT_EQ(laterSaw, std::vector<int>{SIGTERM});
    }
    ::signal(SIGTERM, SIG_DFL);
}

extern "C" void markerHandler(int) {}

// A signal whose action cannot be changed (SIGKILL) fails the whole set, wherever it stands in
// it: every signal keeps the action it had, then and after the instance is gone, and a later
// instance can still handle them.
TEST(QuitSignals, OneActionThatCannotBeSetLeavesEveryActionAsItWas) {
    const std::initializer_list<int> sets[] = {
        {SIGTERM, SIGKILL}, {SIGKILL, SIGTERM}, {SIGINT, SIGTERM, SIGKILL}};
    for (const std::initializer_list<int>& set : sets) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(set)));
        ASSERT_NE(::signal(SIGTERM, &markerHandler), SIG_ERR);
        ASSERT_NE(::signal(SIGINT, &markerHandler), SIG_ERR);
        {
            const QuitSignals quit(set, [](int) {});
            EXPECT_FALSE(quit.installed());
            for (const int signal : {SIGTERM, SIGINT}) {
                void (*handler)(int) = nullptr;
                ASSERT_EQ(handlerOf(signal, &handler), 0);
                EXPECT_EQ(handler, &markerHandler) << signal << " was left installed";
            }
        }
        for (const int signal : {SIGTERM, SIGINT}) {
            void (*handler)(int) = nullptr;
            ASSERT_EQ(handlerOf(signal, &handler), 0);
            EXPECT_EQ(handler, &markerHandler) << signal << " changed by the failed one's end";
        }
    }
    {
        const QuitSignals later({SIGTERM}, [](int) {});
        EXPECT_TRUE(later.installed());
    }
    for (const int signal : {SIGTERM, SIGINT})
        ::signal(signal, SIG_DFL);
}

TEST(CommandLine, ArgumentsLessTheProgramPathAsUtf8) {
    const char* argv[] = {"/opt/vaylo/vaylo", "one",          "",     "grüße ✓",
                          "bad\xff",          "\xed\xa0\x80", nullptr};
    EXPECT_EQ(readCommandLineArguments(6, argv),
              (std::vector<std::string>{"one", "", "grüße ✓", "", ""}))
        << "text that is not UTF-8 becomes empty and keeps its place";
    const char* alone[] = {"vaylo", nullptr};
    EXPECT_TRUE(readCommandLineArguments(1, alone).empty());
    EXPECT_TRUE(readCommandLineArguments(0, nullptr).empty());
}

// The bridge is pointed away only where no session bus can be found or started, and never over
// an address the user gave.
TEST(AccessibilityBus, OverriddenOnlyWhereNoSessionBusCanBeReached) {
    char folder[] = "/tmp/vaylo-a11y-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string empty = folder;  // no bus socket, no dbus-launch
    const bool launcherInstalled = ::access("/usr/bin/dbus-launch", X_OK) == 0;
    struct Row {
        const char* what;
        std::map<std::string, std::string> env;
        bool overridden;
    };
    const std::vector<Row> rows{
        {"no bus anywhere", {{"HOME", empty}, {"PATH", empty}}, !launcherInstalled},
        {"the user's own address",
         {{"HOME", empty}, {"PATH", empty}, {"AT_SPI_BUS_ADDRESS", "unix:path=/run/a11y"}},
         false},
        {"an empty address counts as none",
         {{"HOME", empty}, {"PATH", empty}, {"AT_SPI_BUS_ADDRESS", ""}},
         !launcherInstalled},
        {"a session bus address",
         {{"HOME", empty}, {"PATH", empty}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/bus"}},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<std::string> address =
            accessibilityBusOverride(test::fixedEnvironment(row.env));
        EXPECT_EQ(address.has_value(), row.overridden);
        if (address) {
            EXPECT_EQ(*address, kNoAccessibilityBus);
        }
    }
    ::rmdir(folder);
}

TEST(Project, PathsComeFromTheDataFolder) {
    const EngineProject project = EngineProject::fromDataFolder("data", {"x"});
    EXPECT_EQ(project.appLibraryPath, "data/app.so");
    EXPECT_EQ(project.icuDataPath, "data/icudtl.dat");
    EXPECT_EQ(project.assetsPath, "data/assets");
    EXPECT_EQ(project.entrypoint, "");
    EXPECT_EQ(project.arguments, std::vector<std::string>{"x"});
}

// Counts how often a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        shows += event->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

void drainEvents() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST(EngineWindow, HiddenUntilTheFirstFrameThenShownOnce) {
    EngineWindow window(EngineProject::fromDataFolder(VAYLO_FAKE_APP_DATA, {"--content"}));
    ShowCounter counter(&window);
    ASSERT_TRUE(window.open("Vaylo", QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Vaylo");
    // The DPI-scaled request, fitted to the screen's available area.
    const double scale = VayloDesktopGetDpiForMonitor(nullptr) / 96.0;
    const QRect expected =
        fitFirstWindow(QRect(int(10 * scale), int(10 * scale), int(1280 * scale), int(720 * scale)),
                       QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(window.pos(), expected.topLeft());
    EXPECT_EQ(window.size(), expected.size());
    EXPECT_EQ(window.minimumSize(),
              minimumWindowSize(QGuiApplication::primaryScreen()->availableGeometry()));

    drainEvents();
    EXPECT_TRUE(window.isVisible());
    auto* view = static_cast<QWidget*>(
        VayloViewGetNativeHandle(VayloViewControllerGetView(window.viewController())));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_EQ(view->geometry(), window.rect());
    window.resize(800, 600);
    EXPECT_EQ(view->geometry(), window.rect()) << "the view keeps covering the client area";

    window.close();
    EXPECT_NE(window.viewController(), nullptr) << "released on the next turn, not inside close";
    drainEvents();
    EXPECT_EQ(window.viewController(), nullptr);
    EXPECT_EQ(counter.shows, 1);
}

// The release a close defers is for the engine that was closed: a window opened again before
// the event loop's next turn keeps the engine it has just started.
TEST(EngineWindow, OpenedAgainRightAfterACloseKeepsItsNewEngine) {
    EngineWindow window(EngineProject::fromDataFolder(VAYLO_FAKE_APP_DATA, {"--content"}));
    ASSERT_TRUE(window.open("Vaylo", QPoint(10, 10), QSize(400, 300)));
    drainEvents();
    window.close();
    ASSERT_TRUE(window.open("Vaylo", QPoint(10, 10), QSize(400, 300)));
    const VayloViewControllerRef reopened = window.viewController();
    ASSERT_NE(reopened, nullptr);
    drainEvents();
    EXPECT_EQ(window.viewController(), reopened);
    EXPECT_TRUE(window.isVisible()) << "the new engine's first frame showed the window";
    window.close();
    drainEvents();
    EXPECT_EQ(window.viewController(), nullptr);
}

TEST(EngineWindow, WithoutTheAppLibraryOpenFailsAndNothingIsShown) {
    std::fflush(stderr);
    std::FILE* captured = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(captured), STDERR_FILENO);

    EngineWindow window(EngineProject::fromDataFolder("no-such-data", {}));
    ShowCounter counter(&window);
    const bool opened = window.open("Vaylo", QPoint(10, 10), QSize(1280, 720));
    drainEvents();

    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(captured);
    char text[4096] = {};
    std::fread(text, 1, sizeof(text) - 1, captured);
    std::fclose(captured);

    EXPECT_FALSE(opened);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(counter.shows, 0);
    EXPECT_NE(std::string(text).find("Failed to create view controller.\n"), std::string::npos);
}

TEST(NativePlugins, RegisteredInTheFixedOrderWithTheIdleAnalyticsCore) {
    const char* const order[] = {
        VAYLO_PLUGIN_NAME_AUDIO,           VAYLO_PLUGIN_NAME_FILE_DIALOG,
        VAYLO_PLUGIN_NAME_ANALYTICS_CORE,  VAYLO_PLUGIN_NAME_GL_TEXTURES,
        VAYLO_PLUGIN_NAME_SECURE_STORAGE,  VAYLO_PLUGIN_NAME_OIDC,
        VAYLO_PLUGIN_NAME_SHARE,           VAYLO_PLUGIN_NAME_URL_LAUNCHER,
        VAYLO_PLUGIN_NAME_WINDOW_TO_FRONT,
    };
    // The plug-ins built so far appear as a subsequence of the fixed order.
    size_t next = 0;
    bool analytics = false;
    for (const NativePlugin& plugin : nativePlugins()) {
        while (next < std::size(order) && std::string(order[next]) != plugin.registrationName) {
            ++next;
        }
        ASSERT_LT(next, std::size(order)) << plugin.registrationName << " is out of order";
        analytics = analytics || next == 2;
        ++next;
    }
    EXPECT_TRUE(analytics);

    // The analytics core registers no channel: a message to it gets the empty reply.
    EngineWindow window(EngineProject::fromDataFolder(VAYLO_FAKE_APP_DATA, {}));
    ASSERT_TRUE(window.open("Vaylo", QPoint(10, 10), QSize(200, 100)));
    VayloEngineRef engine = VayloViewControllerGetEngine(window.viewController());
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(
        VayloEngineGetPluginRegistrar(engine, VAYLO_PLUGIN_NAME_ANALYTICS_CORE));
    int replies = 0;
    size_t size = 1;
    struct Result {
        int* replies;
        size_t* size;
    } result{&replies, &size};
    VayloMessengerSend(
        messenger, VAYLO_CHANNEL_ANALYTICS_CORE, nullptr, 0,
        [](const uint8_t*, size_t replySize, void* data) {
            auto* r = static_cast<Result*>(data);
            ++*r->replies;
            *r->size = replySize;
        },
        &result);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(size, 0u);
}

// Asks each plug-in's channel an unknown method and keeps the error code of each answer.
class PluginProbe {
public:
    static constexpr const char* kChannels[] = {VAYLO_CHANNEL_AUDIO, VAYLO_CHANNEL_OIDC,
                                                VAYLO_CHANNEL_SHARE, VAYLO_CHANNEL_URL_LAUNCHER,
                                                VAYLO_CHANNEL_WINDOW_TO_FRONT};

    explicit PluginProbe(VayloMessengerRef messenger) : m_messenger(messenger) {}

    std::map<std::string, std::string> askAll() {
        m_codes.clear();
        const MethodBytes call = encodeMethodCall("probe", nlohmann::json::object());
        for (const char* channel : kChannels) {
            m_pending.push_back({this, channel});
            VayloMessengerSend(m_messenger, channel, call.data(), call.size(), &PluginProbe::take,
                               &m_pending.back());
        }
        return m_codes;
    }
    // Asks again when the application's shutdown reaches its release step.
    static void onShutdownStep(VayloMessengerRef messenger, const char*, const uint8_t* message,
                               size_t size, VayloMessageResponseHandle* response, void* self) {
        VayloMessengerSendResponse(messenger, response, nullptr, 0);
        if (std::string(reinterpret_cast<const char*>(message), size) == "release")
            static_cast<PluginProbe*>(self)->atRelease = static_cast<PluginProbe*>(self)->askAll();
    }

    std::map<std::string, std::string> atRelease;

private:
    struct Pending {
        PluginProbe* probe;
        std::string channel;
    };
    static void take(const uint8_t* reply, size_t size, void* data) {
        const auto* pending = static_cast<Pending*>(data);
        pending->probe->m_codes[pending->channel] =
            decodeReply(std::span<const std::uint8_t>(reply, size)).error().code;
    }

    VayloMessengerRef m_messenger;
    std::deque<Pending> m_pending;  // addresses stay put for the replies
    std::map<std::string, std::string> m_codes;
};

// Each plug-in goes with the engine's view, before the application's last messages: a call from
// the application's release step is answered "unavailable" by the channel's handler, which the
// engine keeps usable until its messenger has stopped, where a call before reached the plug-in.
TEST(NativePlugins, AnswerUnavailableOnceGoneUntilTheEngineStopsDispatching) {
    EngineWindow window(EngineProject::fromDataFolder(VAYLO_FAKE_APP_DATA, {}));
    ASSERT_TRUE(window.open("Vaylo", QPoint(10, 10), QSize(200, 100)));
    VayloPluginRegistrarRef registrar = VayloEngineGetPluginRegistrar(
        VayloViewControllerGetEngine(window.viewController()), "PluginProbe");
    VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
    PluginProbe probe(messenger);
    VayloMessengerSetHandler(messenger, "fake/shutdown", &PluginProbe::onShutdownStep, &probe);

    const std::map<std::string, std::string> live = probe.askAll();
    ASSERT_EQ(live.size(), std::size(PluginProbe::kChannels));
    for (const auto& [channel, code] : live) {
        EXPECT_NE(code, "unavailable") << channel;
        EXPECT_NE(code, kChannelNotFoundCode) << channel;
    }
    window.close();
    drainEvents();
    ASSERT_EQ(window.viewController(), nullptr);
    ASSERT_EQ(probe.atRelease.size(), std::size(PluginProbe::kChannels));
    for (const auto& [channel, code] : probe.atRelease)
        EXPECT_EQ(code, "unavailable") << channel;
}

}  // namespace
}  // namespace vaylo::runner

namespace vaylo::runner {
namespace {

TEST(WindowPlacement, FirstWindowFitsTheScreenAtEveryScale) {
    struct Row {
        QSize screen;  // physical pixels
        double scale;  // the window system's scale factor
        QRect expected;
    };
    // 1280x720 at (10, 10) asked; a 30 px panel at the top of each screen.
    const Row rows[] = {
        {{1920, 1080}, 1.0, QRect(10, 30, 1280, 720)},
        {{1920, 1080}, 1.5, QRect(10, 30, 1152, 648)},
        {{1920, 1080}, 2.0, QRect(10, 30, 832, 468)},
        {{1366, 768}, 1.0, QRect(10, 30, 1237, 696)},
        {{1366, 768}, 1.5, QRect(10, 30, 782, 440)},
        {{1366, 768}, 2.0, QRect(10, 30, 554, 312)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.screen.width()) + "@" + std::to_string(row.scale));
        const QSize logical(static_cast<int>(row.screen.width() / row.scale),
                            static_cast<int>(row.screen.height() / row.scale));
        const QRect available(0, 30, logical.width(), logical.height() - 30);
        const QRect fitted = fitFirstWindow(QRect(10, 10, 1280, 720), available);
        EXPECT_EQ(fitted, row.expected);
        // Inside the area with room for the frame, with the aspect kept, and never below the
        // designed minimum where the area has room for it.
        EXPECT_TRUE(available.contains(fitted.adjusted(0, 0, 0, kFrameAllowance)));
        EXPECT_NEAR(double(fitted.width()) / fitted.height(), 1280.0 / 720.0, 0.01);
        EXPECT_GE(fitted.width(), std::min(kMinimumWindowSize.width(), available.width() - 20));
        EXPECT_GE(fitted.height(),
                  std::min(kMinimumWindowSize.height(), available.height() - 20 - kFrameAllowance));
        // The minimum, which the window manager enforces from the start, fits the area too.
        const QSize minimum = minimumWindowSize(available);
        EXPECT_TRUE(available.contains(
            QRect(available.topLeft(), minimum).adjusted(0, 0, 0, kFrameAllowance)));
        EXPECT_EQ(fitted.size().expandedTo(minimum), fitted.size());
    }
    EXPECT_EQ(minimumWindowSize(QRect(0, 30, 1920, 1050)), kMinimumWindowSize);
    EXPECT_EQ(minimumWindowSize(QRect(0, 30, 960, 510)), QSize(400, 458));
    EXPECT_EQ(minimumWindowSize(QRect()), kMinimumWindowSize);
    // A tiny area: the window takes what there is; an unknown area changes nothing.
    const QRect tiny = fitFirstWindow(QRect(10, 10, 1280, 720), QRect(0, 0, 400, 300));
    EXPECT_TRUE(QRect(0, 0, 400, 300).contains(tiny));
    EXPECT_EQ(fitFirstWindow(QRect(10, 10, 1280, 720), QRect()), QRect(10, 10, 1280, 720));
}

}  // namespace
}  // namespace vaylo::runner
