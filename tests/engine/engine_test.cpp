/*
 * Drives the engine's C API against a fake application library. StartedApp creates an engine,
 * subscribes a ChannelRecorder to the channels the fake app reports on, and hands the engine to a
 * view controller; destroying that controller shuts everything down. The tests then compare what
 * arrived on those channels to check entry points and arguments, failure reporting, shutdown
 * order, next-frame callbacks, focus inside the view, and plug-in registrars with their
 * destruction handlers. One case runs in a child process because its failure is a crash.
 */
#include "engine_fixture.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace vaylo::engine::test {
namespace {

// These are subscribed before the controller takes the engine, so reports sent while the app
// starts are recorded.
const char* const kReportChannels[] = {"fake/entry", "fake/painted", "fake/destroyed",
                                       "fake/deferred-destroyed", "fake/shutdown"};

// Tests that destroy the controller themselves set `controller` to null, so the recorder stays
// readable afterwards.
struct StartedApp {
    VayloViewControllerRef controller = nullptr;
    ChannelRecorder channels;

    // If engine creation fails, the null engine still goes to the controller, which then has
    // neither engine nor view.
    StartedApp(const EngineSpec& spec, int width = 320, int height = 200) {
        VayloEngineRef engine = createEngine(spec);
        if (engine != nullptr) {
            VayloMessengerRef messenger =
                VayloPluginRegistrarGetMessenger(VayloEngineGetPluginRegistrar(engine, "test"));
            for (const char* channel : kReportChannels) {
                channels.listen(messenger, channel);
            }
        }
        controller = VayloViewControllerCreate(width, height, engine);
    }
    ~StartedApp() { VayloViewControllerDestroy(controller); }

    VayloEngineRef engine() const { return VayloViewControllerGetEngine(controller); }
    QWidget* view() const {
        return static_cast<QWidget*>(
            VayloViewGetNativeHandle(VayloViewControllerGetView(controller)));
    }
};

// RTLD_NOLOAD returns a handle only for a library already loaded, and never loads it. The extra
// reference is dropped at once, so the check itself does not keep the library mapped.
bool fakeAppIsMapped() {
    void* handle = dlopen(VAYLO_FAKE_APP_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// The working directory is restored right after startup, so an assertion that returns early does
// not leave later tests in the temporary directory.
TEST(EngineStart, LoadsTheAppFromBesideTheExecutableWhateverTheWorkingDirectory) {
    const std::filesystem::path previous = std::filesystem::current_path();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    std::filesystem::current_path(elsewhere.path().toStdString());

    StartedApp app({});
    std::filesystem::current_path(previous);

    ASSERT_NE(app.engine(), nullptr);
    ASSERT_NE(app.view(), nullptr);
    EXPECT_EQ(app.view()->size(), QSize(320, 200));
    EXPECT_FALSE(app.view()->isVisible());
    // fake/entry carries the name of the entry point that ran, followed by the arguments, one per
    // line.
    EXPECT_EQ(app.channels.on("fake/entry"), std::vector<std::string>{"main"});
    EXPECT_TRUE(fakeAppIsMapped());
}

TEST(EngineStart, EntryPointNameEmptyOrMissingMeansMain) {
    const struct {
        const char* name;
        const char* called;
    } cases[] = {{nullptr, "main"}, {"", "main"}, {"main", "main"}, {"alternate", "alternate"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name != nullptr ? row.name : "(null)");
        EngineSpec spec;
        spec.entrypoint = row.name;
        StartedApp app(spec);
        ASSERT_NE(app.view(), nullptr);
        EXPECT_EQ(app.channels.on("fake/entry"), std::vector<std::string>{row.called});
    }
}

TEST(EngineStart, ArgumentsReachTheEntryPointInOrder) {
    EngineSpec spec;
    // The expected text is the entry point name, then each argument on its own line. The empty
    // second argument shows up as two adjacent newlines, and non-ASCII text arrives unchanged.
    spec.arguments = {"first", "", "grüße ✓", "--flag=1"};
    StartedApp app(spec);
    ASSERT_NE(app.view(), nullptr);
    EXPECT_EQ(app.channels.on("fake/entry"),
              std::vector<std::string>{"main\nfirst\n\ngrüße ✓\n--flag=1"});
}

// Every case must still give a non-null controller that has neither engine nor view, and must
// print the same line on stderr. In the width case the engine is built but the negative size is
// refused, and in the last case no engine is passed at all.
TEST(EngineStart, FailuresAreReportedAndLeaveNeitherEngineNorView) {
    const struct {
        const char* what;
        EngineSpec spec;
        int width;
        bool nullEngine;
    } cases[] = {
        {"missing library", {"data/missing.so", nullptr, {}}, 320, false},
        {"not a library", {"engine_tests", nullptr, {}}, 320, false},
        {"missing entry point", {"data/app.so", "absent", {}}, 320, false},
        {"entry point fails", {"data/app.so", nullptr, {"--fail"}}, 320, false},
        {"negative size", {"data/app.so", nullptr, {}}, -1, false},
        {"no engine", {}, 320, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        StderrCapture capture;
        VayloViewControllerRef controller = VayloViewControllerCreate(
            row.width, 200, row.nullEngine ? nullptr : createEngine(row.spec));
        // text() ends the capture before any assertion runs, so nothing after this point is
        // swallowed.
        const std::string errors = capture.text();
        ASSERT_NE(controller, nullptr);
        EXPECT_NE(errors.find("Failed to create view controller.\n"), std::string::npos) << errors;
        EXPECT_EQ(VayloViewControllerGetEngine(controller), nullptr);
        EXPECT_EQ(VayloViewControllerGetView(controller), nullptr);
        VayloViewControllerDestroy(controller);
    }
}

// Each step changes one thing: a null pointer, no path, an empty path, and a struct_size one byte
// short.
TEST(EngineStart, EngineCreationRejectsIncompleteProperties) {
    EXPECT_EQ(VayloEngineCreate(nullptr), nullptr);
    VayloEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    EXPECT_EQ(VayloEngineCreate(&properties), nullptr) << "no application library path";
    properties.app_library_path = "";
    EXPECT_EQ(VayloEngineCreate(&properties), nullptr) << "an empty path names the executable";
    properties.app_library_path = "data/app.so";
    properties.struct_size = sizeof(properties) - 1;
    EXPECT_EQ(VayloEngineCreate(&properties), nullptr) << "struct_size too small";
}

// Destroy reports false for null and for an engine a controller has taken, and true for an engine
// nobody took.
TEST(EngineLifetime, AnEngineIsDestroyedByWhoeverOwnsIt) {
    EXPECT_FALSE(VayloEngineDestroy(nullptr));
    EXPECT_TRUE(VayloEngineDestroy(createEngine({})));
    StartedApp app({});
    ASSERT_NE(app.engine(), nullptr);
    EXPECT_FALSE(VayloEngineDestroy(app.engine())) << "its view controller owns it";
}

TEST(EngineLifetime, ShutdownDestroysTheAppsObjectsAndKeepsItsCodeMapped) {
    EngineSpec spec;
    spec.arguments = {"--content"};
    auto app = std::make_unique<StartedApp>(spec);
    ASSERT_NE(app->view(), nullptr);
    ASSERT_TRUE(fakeAppIsMapped());
    // The controller is destroyed directly and the field nulled, so the recorder survives to show
    // what the shutdown sent.
    VayloViewControllerDestroy(app->controller);
    app->controller = nullptr;

    EXPECT_EQ(app->channels.on("fake/destroyed").size(), 1u);
    EXPECT_EQ(app->channels.on("fake/deferred-destroyed").size(), 1u)
        << "objects the app queued for deletion must go while all of it is still there";
    EXPECT_TRUE(fakeAppIsMapped()) << "Qt may still hold pieces of the app's code";
}

// Qt can hold pieces of the application that no shutdown step reaches: a timer without a context
// object, a call posted to the QApplication. When they run after the engine has shut down, the
// code they run must still be there. In a child process: on failure it dies by SIGSEGV.
TEST(EngineLifetimeDeathTest, WorkTheAppLeftWithQtRunsAfterShutdownWithoutACrash) {
    // The "threadsafe" style runs the test in a freshly started copy of the binary instead of
    // forking a process that may already run Qt threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner scope shuts the app down first. Events are then pumped for 300 ms, in slices of at
    // most 20 ms, so the leftover timer and the posted call can run. stderr is flushed by hand
    // because _Exit skips flushing and exit handlers, so exit code 0 only shows the process
    // survived that work.
    const auto shutDownThenRunWhatIsLeft = [] {
        {
            EngineSpec spec;
            spec.arguments = {"--content", "--leave-work-with-qt"};
            const StartedApp app(spec);
        }
        const QDeadlineTimer deadline(300);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::fflush(stderr);
        std::_Exit(0);
    };
    // Passes only if the child exits with 0 and both leftover pieces wrote their lines, which
    // EXPECT_EXIT matches against the child's stderr.
    EXPECT_EXIT(
        shutDownThenRunWhatIsLeft(), testing::ExitedWithCode(0),
        testing::AllOf(testing::HasSubstr("late timer ran"), testing::HasSubstr("late call ran")));
}

// The application hears "detached" first, may finish the work it has running, loses its widgets,
// and then takes off what it hung on longer-lived objects.
TEST(EngineLifetime, ShutdownDetachesDrainsDestroysAndReleasesTheAppInThatOrder) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> steps;
    } rows[] = {
        {"nothing running", {"--content"}, {"detach", "view-destroyed", "release"}},
        {"work running at detach",
         {"--content", "--work-at-detach"},
         {"detach", "work-finished", "view-destroyed", "release"}},
        {"no content", {}, {"detach", "release"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EngineSpec spec;
        spec.arguments = row.arguments;
        StartedApp app(spec);
        ASSERT_NE(app.view(), nullptr);
        // Nothing is reported before shutdown starts; afterwards the steps must match exactly and
        // in order.
        EXPECT_TRUE(app.channels.on("fake/shutdown").empty());
        VayloViewControllerDestroy(app.controller);
        app.controller = nullptr;
        EXPECT_EQ(app.channels.on("fake/shutdown"), row.steps);
    }
}

// Deleting the host deletes the view as its child, which the app sees as one destroyed report.
// Destroying the controller afterwards must cope with the view already being gone.
TEST(EngineLifetime, AViewAlreadyDeletedByItsHostWindowIsNotDeletedAgain) {
    EngineSpec spec;
    spec.arguments = {"--content"};
    StartedApp app(spec);
    ASSERT_NE(app.view(), nullptr);
    auto host = std::make_unique<QWidget>();
    app.view()->setParent(host.get());
    host.reset();
    EXPECT_EQ(app.channels.on("fake/destroyed").size(), 1u);
    VayloViewControllerDestroy(app.controller);
    app.controller = nullptr;
}

struct FrameCounter {
    int calls = 0;
    // Matches the callback signature: the engine calls it with the pointer given when the callback
    // was set.
    static void count(void* self) { ++static_cast<FrameCounter*>(self)->calls; }
};

// Events are drained first so the frames from startup are over before the callback is set. Two
// forced redraws before draining give one call, and a third redraw after it fired gives none, so
// the callback fires once.
TEST(NextFrame, WhileHiddenFiresOnceForTheAppsContentWithoutPaintingIt) {
    EngineSpec spec;
    spec.arguments = {"--content"};
    StartedApp app(spec);
    ASSERT_NE(app.engine(), nullptr);
    drainEvents();
    FrameCounter counter;
    VayloEngineSetNextFrameCallback(app.engine(), &FrameCounter::count, &counter);
    VayloViewControllerForceRedraw(app.controller);
    VayloViewControllerForceRedraw(app.controller);
    EXPECT_EQ(counter.calls, 0) << "the callback runs after the frame, not inside it";
    drainEvents();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(app.channels.on("fake/painted").empty())
        << "a picture of the hidden view would be seen by nobody";

    VayloViewControllerForceRedraw(app.controller);
    drainEvents();
    EXPECT_EQ(counter.calls, 1);

    // Shown by its host, the content paints on screen.
    auto host = std::make_unique<QWidget>();
    app.view()->setParent(host.get());
    host->show();
    drainEvents();
    ASSERT_FALSE(app.channels.on("fake/painted").empty());
    EXPECT_EQ(app.channels.on("fake/painted").front(), "shown");
    // The view is taken from the host first. Otherwise `host`, destroyed before `app`, would
    // delete the view as its child.
    app.view()->setParent(nullptr);
}

// Without --content the view is empty, and a forced redraw does not fire the callback.
TEST(NextFrame, WaitsUntilTheAppHasPutContentIntoTheView) {
    StartedApp app({});
    ASSERT_NE(app.engine(), nullptr);
    FrameCounter counter;
    VayloEngineSetNextFrameCallback(app.engine(), &FrameCounter::count, &counter);
    VayloViewControllerForceRedraw(app.controller);
    drainEvents();
    EXPECT_EQ(counter.calls, 0) << "an empty view has drawn nothing of the app";

    // The view owns this child through its Qt parent, and adding it asks for a frame.
    auto* content = new QWidget(app.view());
    content->resize(10, 10);
    drainEvents();
    EXPECT_EQ(counter.calls, 1) << "adding a widget asks for a frame";
}

TEST(NextFrame, ALaterCallbackReplacesOneNotYetFired) {
    EngineSpec spec;
    spec.arguments = {"--content"};
    StartedApp app(spec);
    ASSERT_NE(app.engine(), nullptr);
    drainEvents();
    FrameCounter first;
    FrameCounter second;
    VayloEngineSetNextFrameCallback(app.engine(), &FrameCounter::count, &first);
    VayloViewControllerForceRedraw(app.controller);
    // Set after the pass but before its notice ran: that pass is not this callback's frame.
    VayloEngineSetNextFrameCallback(app.engine(), &FrameCounter::count, &second);
    drainEvents();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 0);
    // Only a pass started after the second callback was set counts for it, and the first callback
    // is simply dropped.
    VayloViewControllerForceRedraw(app.controller);
    drainEvents();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST(NextFrame, OnScreenRepaintsAreFrames) {
    EngineSpec spec;
    spec.arguments = {"--content"};
    StartedApp app(spec);
    ASSERT_NE(app.view(), nullptr);
    // Shown directly, the view paints on screen, so a forced redraw both fires the callback and
    // reports "shown".
    app.view()->show();
    drainEvents();
    FrameCounter counter;
    VayloEngineSetNextFrameCallback(app.engine(), &FrameCounter::count, &counter);
    VayloViewControllerForceRedraw(app.controller);
    drainEvents();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(app.channels.on("fake/painted").back(), "shown");
}

// The view holds the app's widgets and is no keyboard control: a click on a part of the app that
// takes no focus (a 3D room, a backdrop) leaves the focus on the app's control.
TEST(EngineView, AClickOnContentThatTakesNoFocusLeavesTheAppsFocus) {
    EngineSpec spec;
    spec.arguments = {"--content"};
    StartedApp app(spec);
    ASSERT_NE(app.view(), nullptr);
    QWidget window;
    window.resize(320, 200);
    app.view()->setParent(&window);
    app.view()->setGeometry(window.rect());
    auto* action = new QPushButton(QStringLiteral("Roll"), app.view());
    action->setGeometry(10, 150, 100, 40);
    auto* room = new QWidget(app.view());
    room->setGeometry(0, 0, 320, 140);
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus only to widgets in the active window, so the test waits for
    // activation before setting focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, vaylo::test::kHangMs));
    action->setFocus(Qt::OtherFocusReason);
    // `room` keeps the default focus policy of a plain QWidget, which takes no focus, so the click
    // must not move focus onto the view.
    QTest::mouseClick(room, Qt::LeftButton, {}, QPoint(160, 70));
    EXPECT_EQ(QApplication::focusWidget(), action);
    EXPECT_EQ(app.view()->focusPolicy() & Qt::TabFocus, 0);
}

// Registrars are looked up by name, so the same name returns the same registrar. All registrars
// share one messenger, the view is null until a controller exists, and a null name gives a null
// registrar.
TEST(PluginRegistrar, OneRegistrarPerNameAndOneMessengerPerEngine) {
    VayloEngineRef engine = createEngine({});
    ASSERT_NE(engine, nullptr);
    VayloPluginRegistrarRef audio = VayloEngineGetPluginRegistrar(engine, "VayloAudioPlugin");
    VayloPluginRegistrarRef share = VayloEngineGetPluginRegistrar(engine, "VayloSharePlugin");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(VayloEngineGetPluginRegistrar(engine, "VayloAudioPlugin"), audio);
    EXPECT_NE(share, audio);
    EXPECT_EQ(VayloPluginRegistrarGetMessenger(share), VayloPluginRegistrarGetMessenger(audio));
    EXPECT_EQ(VayloPluginRegistrarGetView(audio), nullptr) << "no view before a controller";
    EXPECT_EQ(VayloEngineGetPluginRegistrar(engine, nullptr), nullptr);

    VayloViewControllerRef controller = VayloViewControllerCreate(100, 100, engine);
    ASSERT_NE(VayloViewControllerGetView(controller), nullptr);
    EXPECT_EQ(VayloPluginRegistrarGetView(audio), VayloViewControllerGetView(controller));
    VayloViewControllerDestroy(controller);
}

// What a plug-in gives its channel handler, held for it by the engine until shutdown.
struct PluginData {
    // Points at the test's vector, which outlives the engine within each row.
    std::vector<std::string>* events;
    std::string name;
    VayloMessengerRef messenger;

    static void handle(VayloMessengerRef messenger, const char*, const uint8_t* message,
                       size_t size, VayloMessageResponseHandle* response, void* self) {
        auto* data = static_cast<PluginData*>(self);
        data->events->push_back(data->name + " got " + bytesToString(message, size));
        VayloMessengerSendResponse(messenger, response, nullptr, 0);
    }
    // Also tries the channel once more: nothing may dispatch once data is being freed.
    static void release(void* self) {
        auto* data = static_cast<PluginData*>(self);
        data->events->push_back(data->name + " released");
        static const uint8_t late[] = {'l', 'a', 't', 'e'};
        // fake/shutdown is the channel handler "a" listens on. No "got late" entry appears in the
        // expected events, so nothing is dispatched once releasing has begun. The object then
        // deletes itself, because it belongs to its destruction handler.
        VayloMessengerSend(data->messenger, "fake/shutdown", late, sizeof(late), nullptr, nullptr);
        delete data;
    }
};

// The application's shutdown still reaches the plug-ins' handlers; then the engine frees what
// they were given, once each, and no message reaches a handler after that.
TEST(PluginRegistrar, DestructionHandlersRunOnceAfterTheLastMessage) {
    // When started, the app's shutdown messages "detach" and "release" reach handler "a" first.
    // Destruction handlers then run in reverse order of registration: b2, b1, a. Without a
    // controller only the releases happen.
    const struct {
        const char* what;
        bool started;
        std::vector<std::string> events;
    } rows[] = {
        {"shut down by its view controller",
         true,
         {"a got detach", "a got release", "b2 released", "b1 released", "a released"}},
        {"destroyed before a view controller took it",
         false,
         {"b2 released", "b1 released", "a released"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> events;
        VayloEngineRef engine = createEngine({});
        ASSERT_NE(engine, nullptr);
        // Each PluginData is allocated here and freed only by its release callback. Plug-in "B"
        // gets two channels and two destruction handlers on one registrar.
        const auto install = [&](const char* plugin, const char* channel, const char* name) {
            VayloPluginRegistrarRef registrar = VayloEngineGetPluginRegistrar(engine, plugin);
            VayloMessengerRef messenger = VayloPluginRegistrarGetMessenger(registrar);
            auto* data = new PluginData{&events, name, messenger};
            VayloMessengerSetHandler(messenger, channel, &PluginData::handle, data);
            VayloPluginRegistrarAddDestructionHandler(registrar, &PluginData::release, data);
        };
        install("A", "fake/shutdown", "a");
        install("B", "b/one", "b1");
        install("B", "b/two", "b2");
        if (row.started) {
            VayloViewControllerRef controller = VayloViewControllerCreate(100, 100, engine);
            ASSERT_NE(VayloViewControllerGetView(controller), nullptr);
            VayloViewControllerDestroy(controller);
        } else {
            ASSERT_TRUE(VayloEngineDestroy(engine));
        }
        EXPECT_EQ(events, row.events);
    }
}

TEST(Desktop, ResyncingOutputStreamsRecoversAFailedStream) {
    // badbit puts std::cerr into a failed state; the resync call must return it to good.
    std::cerr.setstate(std::ios::badbit);
    VayloDesktopResyncOutputStreams();
    EXPECT_TRUE(std::cerr.good());
}

}  // namespace
}  // namespace vaylo::engine::test
