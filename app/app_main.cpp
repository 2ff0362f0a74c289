// The application library's entry point: the engine calls it once, on the UI thread, with its
// view. Start-up then continues on the event loop; this function returns at once.
#include "app/app_startup.h"
#include "app/live_home_actions.h"
#include "app/live_startup_environment.h"
#include "app/widgets/saved_data_notice.h"
#include "scene3d/heap_release.h"
#include "toolkit/base/app_scope.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/base/serial_queue.h"
#include "toolkit/ui/app_lifecycle.h"
#include "vaylo/app_entry.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include "toolkit/core/debug_log.h"

namespace {

QCoro::Task<> startApplication(std::unique_ptr<vaylo::LiveStartupEnvironment> env) {
    try {
        co_await vaylo::runAppStartup(*env);
    } catch (...) {
        vaylo::debugPrint("[Startup] Start-up failed: " +
                          vaylo::describe(std::current_exception()));
    }
}

// The engine's shutdown, step by step (see vaylo/app_entry.h).
void detachApplication(void*) {
    vaylo::AppLifecycle::instance().detach();
}

// Store writes (history, places, the account session) run on serial queues: the engine keeps
// the event loop turning until the ones already queued have finished.
bool applicationBusy(void*) {
    return vaylo::SerialQueue::runningJobs() > 0;
}

// The engine's channels while the engine lives. Services keep a reference to the client for the
// whole run, so the client stays; after the release its calls get no answer from the engine,
// whose messenger is gone by then.
vaylo::ChannelClient::Transport g_engineChannels;

vaylo::ChannelClient& engineChannelClient() {
    static vaylo::ChannelClient client([](const std::string& channel,
                                          const vaylo::MethodBytes& message,
                                          vaylo::ChannelClient::ReplyCallback reply) {
        if (g_engineChannels)
            g_engineChannels(channel, message, std::move(reply));
        else
            reply({});
    });
    return client;
}

void releaseApplication(void*) {
    // Every way the run ends comes here, after the work still running has finished: changes
    // that could not be written yet get their last try, and the retries end with the app.
    vaylo::saveKeptChangesAtQuit(vaylo::PreferencesStore::instance());
    vaylo::scene3d::stopFreedHeapRelease();
    vaylo::releaseAppScope();
    g_engineChannels = nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vaylo_entry_main(const VayloAppHost* host,
                                                                       int argc,
                                                                       const char* const* argv) {
    (void)argc;  // the command line is ignored
    (void)argv;
    if (!host || host->struct_size < sizeof(VayloAppHost) || !host->view)
        return 1;
    auto* view = static_cast<QWidget*>(host->view);
    // The plug-in channels go through this engine's messenger until its release.
    g_engineChannels = vaylo::ChannelClient::hostTransport(*host);
    vaylo::ChannelClient::setInstance(&engineChannelClient());
    // Start-up's analytics and ad steps reach the real services from here on.
    vaylo::installAppServiceHooks();
    const VayloAppShutdownHooks shutdown{sizeof(VayloAppShutdownHooks), &detachApplication,
                                         &applicationBusy, &releaseApplication, nullptr};
    host->set_shutdown_hooks(host->engine_data, &shutdown);
    // The runner registers the native plug-ins right after the engine has called this entry
    // point, so start-up begins on the next turn of the event loop: its first channel calls
    // (secure storage for the account session, among others) then find their plug-ins.
    QTimer::singleShot(0, view, [view] {
        (void)startApplication(
            std::make_unique<vaylo::LiveStartupEnvironment>(view, vaylo::appHomeActions()));
    });
    return 0;
}
