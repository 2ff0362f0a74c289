// The engine's C interface: engine, view controller, view, plug-in registrars, desktop helpers.

#include "vaylo/engine.h"

#include "engine/src/app_library.h"
#include "engine/src/application_owner.h"
#include "engine/src/executable_paths.h"
#include "engine/src/messenger.h"
#include "engine/src/system_fonts.h"
#include "engine/src/view_frames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct VayloView {
    QPointer<QWidget> widget;
};

struct VayloPluginRegistrar {
    VayloEngine* engine = nullptr;
};

struct VayloEngine {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::string entrypoint;
    std::vector<std::string> arguments;

    VayloMessenger messenger;
    std::map<std::string, std::unique_ptr<VayloPluginRegistrar>> registrars;
    struct DestructionHandler {
        VayloVoidCallback callback;
        void* userData;
    };
    // Of every registrar, in the order added.
    std::vector<DestructionHandler> destructionHandlers;

    VayloView view;
    std::unique_ptr<vaylo::engine::ViewFrames> frames;
    vaylo::engine::AppLibrary library;
    // Handed to the entry point; the application may keep the pointer for the engine's life.
    VayloAppHost host{};
    VayloAppShutdownHooks shutdownHooks{};
    std::vector<const char*> argv;

    bool taken = false;

    ~VayloEngine();
};

struct VayloViewController {
    VayloEngine* engine = nullptr;
};

namespace {

std::string pathToUtf8(const VayloPathChar* path) {
    return path != nullptr ? std::string(path) : std::string();
}

void sendMessage(VayloMessengerRef messenger, const char* channel, const uint8_t* message,
                 size_t size, VayloReplyCallback reply, void* userData) {
    VayloMessengerSend(messenger, channel, message, size, reply, userData);
}

void scheduleFrame(void* engineData) {
    auto* engine = static_cast<VayloEngine*>(engineData);
    if (engine != nullptr && engine->frames != nullptr) {
        engine->frames->requestFrame();
    }
}

void setShutdownHooks(void* engineData, const VayloAppShutdownHooks* hooks) {
    auto* engine = static_cast<VayloEngine*>(engineData);
    if (engine == nullptr) {
        return;
    }
    engine->shutdownHooks = VayloAppShutdownHooks{};
    if (hooks != nullptr && hooks->struct_size >= sizeof(VayloAppShutdownHooks)) {
        engine->shutdownHooks = *hooks;
    }
}

void callHook(VayloAppHook hook, void* appData) {
    if (hook != nullptr) {
        hook(appData);
    }
}

// Lets the application finish the work it has running (a store write waiting for its turn or for
// a plug-in's answer) before its objects go. User input is held back: the window is closing.
void drainApplicationWork(const VayloAppShutdownHooks& hooks) {
    if (hooks.busy == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    const QDeadlineTimer deadline(VAYLO_APP_SHUTDOWN_DRAIN_MS);
    // Wakes the wait below even when the work's next step is not an event of its own.
    QTimer tick;
    tick.start(20);
    while (hooks.busy(hooks.app_data) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    }
    if (hooks.busy(hooks.app_data)) {
        std::fputs("vaylo engine: the application's work did not finish before shutdown\n", stderr);
    }
}

void reportFailedViewController(const std::string& detail) {
    if (!detail.empty()) {
        std::fprintf(stderr, "vaylo engine: %s\n", detail.c_str());
    }
    std::fputs("Failed to create view controller.\n", stderr);
    std::fflush(stderr);
}

// Runs the application: view first (the entry point fills it), then library, then entry point.
// On failure the detail is returned and whatever was started is left for the destructor.
bool startApplication(VayloEngine& engine, int width, int height, std::string& detail) {
    if (width < 0 || height < 0) {
        detail = "the view cannot have a negative size";
        return false;
    }
    // The size comes in physical pixels; widgets are sized in device-independent ones.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("VayloEngineView"));
    view->resize(static_cast<int>(std::lround(width / ratio)),
                 static_cast<int>(std::lround(height / ratio)));
    // The view only holds the app's widgets; it is no keyboard control. A click on a part of
    // the app that takes no focus (a 3D room, a backdrop) leaves the focus where the app put it,
    // rather than moving it to this view outside the app's pages, where no key does anything.
    view->setFocusPolicy(Qt::NoFocus);
    engine.view.widget = view;
    engine.frames = std::make_unique<vaylo::engine::ViewFrames>(view);

    if (!engine.library.load(engine.appLibraryPath)) {
        detail = engine.library.error();
        return false;
    }
    const VayloAppEntryPoint entry = engine.library.entryPoint(engine.entrypoint);
    if (entry == nullptr) {
        detail = engine.library.error();
        return false;
    }

    engine.argv.clear();
    for (const std::string& argument : engine.arguments) {
        engine.argv.push_back(argument.c_str());
    }
    engine.argv.push_back(nullptr);
    engine.host.struct_size = sizeof(VayloAppHost);
    engine.host.messenger = &engine.messenger;
    engine.host.send_message = &sendMessage;
    engine.host.view = view;
    engine.host.schedule_frame = &scheduleFrame;
    engine.host.engine_data = &engine;
    engine.host.set_shutdown_hooks = &setShutdownHooks;

    const int result =
        entry(&engine.host, static_cast<int>(engine.arguments.size()), engine.argv.data());
    if (result != 0) {
        detail = "the application's entry point failed with " + std::to_string(result);
        return false;
    }
    return true;
}

}  // namespace

VayloEngine::~VayloEngine() {
    // No frame callback may reach the host while the application goes away.
    if (frames != nullptr) {
        frames->setNextFrameCallback(nullptr, nullptr);
    }
    // The application hears that it is detached, and finishes what it has running, while all of
    // it is still there.
    const VayloAppShutdownHooks hooks = std::exchange(shutdownHooks, VayloAppShutdownHooks{});
    callHook(hooks.detach, hooks.app_data);
    drainApplicationWork(hooks);
    // The application's widgets go first, while all of it is still there: the view with
    // everything below it, then what the application queued for deletion, then any pool work it
    // started.
    delete view.widget.data();
    const bool haveApplication = QCoreApplication::instance() != nullptr;
    if (haveApplication) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QThreadPool::globalInstance()->waitForDone();
    // Then what the application keeps beyond the view, and what it installed on longer-lived
    // objects; whatever that queues for deletion goes too.
    callHook(hooks.release, hooks.app_data);
    if (haveApplication) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Replies to the application's messages would resume work of an application that is gone.
    // Once nothing dispatches, no handler can reach what the plug-ins gave it: they may free it.
    messenger.close();
    while (!destructionHandlers.empty()) {
        const DestructionHandler handler = destructionHandlers.back();
        destructionHandlers.pop_back();
        handler.callback(handler.userData);
    }
    frames.reset();
    // The library's code stays mapped (see AppLibrary): Qt may still hold pieces of it.
    library.close();
}

VayloEngineRef VayloEngineCreate(const VayloEngineProperties* properties) {
    // An empty library path would make the loader hand back the executable itself.
    if (properties == nullptr || properties->struct_size < sizeof(VayloEngineProperties) ||
        properties->app_library_path == nullptr || properties->app_library_path[0] == 0 ||
        properties->entrypoint_argc < 0 ||
        (properties->entrypoint_argc > 0 && properties->entrypoint_argv == nullptr)) {
        return nullptr;
    }
    if (!vaylo::engine::acquireApplication()) {
        std::fputs("vaylo engine: the process has a QCoreApplication that cannot show widgets\n",
                   stderr);
        return nullptr;
    }
    auto engine = std::make_unique<VayloEngine>();
    engine->assetsPath =
        vaylo::engine::resolveAgainstExecutable(pathToUtf8(properties->assets_path));
    engine->icuDataPath =
        vaylo::engine::resolveAgainstExecutable(pathToUtf8(properties->icu_data_path));
    engine->appLibraryPath =
        vaylo::engine::resolveAgainstExecutable(pathToUtf8(properties->app_library_path));
    engine->entrypoint = properties->entrypoint != nullptr ? properties->entrypoint : "";
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        const char* argument = properties->entrypoint_argv[i];
        engine->arguments.emplace_back(argument != nullptr ? argument : "");
    }
    return engine.release();
}

bool VayloEngineDestroy(VayloEngineRef engine) {
    if (engine == nullptr || engine->taken) {
        return false;
    }
    delete engine;
    vaylo::engine::releaseApplication();
    return true;
}

VayloViewControllerRef VayloViewControllerCreate(int width, int height, VayloEngineRef engine) {
    auto* controller = new VayloViewController();
    if (engine == nullptr || engine->taken) {
        reportFailedViewController(engine == nullptr ? "no engine" : "the engine is already taken");
        return controller;
    }
    engine->taken = true;
    std::string detail;
    if (!startApplication(*engine, width, height, detail)) {
        reportFailedViewController(detail);
        delete engine;
        vaylo::engine::releaseApplication();
        return controller;
    }
    controller->engine = engine;
    return controller;
}

void VayloViewControllerDestroy(VayloViewControllerRef controller) {
    if (controller == nullptr) {
        return;
    }
    if (controller->engine != nullptr) {
        delete controller->engine;
        controller->engine = nullptr;
        vaylo::engine::releaseApplication();
    }
    delete controller;
}

VayloEngineRef VayloViewControllerGetEngine(VayloViewControllerRef controller) {
    return controller != nullptr ? controller->engine : nullptr;
}

VayloViewRef VayloViewControllerGetView(VayloViewControllerRef controller) {
    if (controller == nullptr || controller->engine == nullptr ||
        controller->engine->view.widget == nullptr) {
        return nullptr;
    }
    return &controller->engine->view;
}

void VayloViewControllerForceRedraw(VayloViewControllerRef controller) {
    if (controller != nullptr && controller->engine != nullptr &&
        controller->engine->frames != nullptr) {
        controller->engine->frames->drawNow();
    }
}

void* VayloViewGetNativeHandle(VayloViewRef view) {
    return view != nullptr ? view->widget.data() : nullptr;
}

void VayloEngineReloadSystemFonts(VayloEngineRef engine) {
    if (engine != nullptr) {
        vaylo::engine::reloadSystemFonts();
    }
}

void VayloEngineSetNextFrameCallback(VayloEngineRef engine, VayloVoidCallback callback,
                                     void* user_data) {
    if (engine != nullptr && engine->frames != nullptr) {
        engine->frames->setNextFrameCallback(callback, user_data);
    }
}

VayloPluginRegistrarRef VayloEngineGetPluginRegistrar(VayloEngineRef engine,
                                                      const char* plugin_name) {
    if (engine == nullptr || plugin_name == nullptr) {
        return nullptr;
    }
    auto& registrar = engine->registrars[plugin_name];
    if (registrar == nullptr) {
        registrar = std::make_unique<VayloPluginRegistrar>();
        registrar->engine = engine;
    }
    return registrar.get();
}

VayloMessengerRef VayloPluginRegistrarGetMessenger(VayloPluginRegistrarRef registrar) {
    return registrar != nullptr ? &registrar->engine->messenger : nullptr;
}

VayloViewRef VayloPluginRegistrarGetView(VayloPluginRegistrarRef registrar) {
    if (registrar == nullptr || registrar->engine->view.widget == nullptr) {
        return nullptr;
    }
    return &registrar->engine->view;
}

void VayloPluginRegistrarAddDestructionHandler(VayloPluginRegistrarRef registrar,
                                               VayloVoidCallback callback, void* user_data) {
    if (registrar != nullptr && callback != nullptr) {
        registrar->engine->destructionHandlers.push_back({callback, user_data});
    }
}

unsigned int VayloDesktopGetDpiForMonitor(void* /*monitor*/) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 96;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 96;
    }
    const long dpi = std::lround(screen->logicalDotsPerInch());
    return dpi > 0 ? static_cast<unsigned int>(dpi) : 96;
}

void VayloDesktopResyncOutputStreams(void) {
    // One C library serves the whole process here, so the descriptors are already shared; what
    // can be stale is buffered output and a C++ stream that failed while nothing was attached.
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
    for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) {
        stream->clear();
        stream->flush();
    }
}

void VayloMessengerSetHandler(VayloMessengerRef messenger, const char* channel,
                              VayloMessageHandler handler, void* user_data) {
    if (messenger != nullptr) {
        messenger->setHandler(channel, handler, user_data);
    }
}

void VayloMessengerSendResponse(VayloMessengerRef /*messenger*/,
                                VayloMessageResponseHandle* response, const uint8_t* data,
                                size_t data_size) {
    VayloMessenger::respond(response, data, data_size);
}

void VayloMessengerSend(VayloMessengerRef messenger, const char* channel, const uint8_t* message,
                        size_t message_size, VayloReplyCallback reply, void* user_data) {
    if (messenger == nullptr) {
        if (reply != nullptr) {
            reply(nullptr, 0, user_data);
        }
        return;
    }
    messenger->send(channel, message, message_size, reply, user_data);
}
