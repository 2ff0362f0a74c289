/*
 * The contract between the engine and the application library (data/app.so).
 *
 * The engine loads the library with the platform's loader and resolves the exported symbol
 * "vaylo_entry_" + entry-point name ("vaylo_entry_main" for the default name). It calls it once,
 * on the UI thread, after the view exists. The entry point may return before its start-up has
 * finished (start-up continues on the UI event loop); it must not block.
 *
 * The runner registers the native plug-ins after the entry point has returned, so channels are
 * reached from the event loop, not from inside the entry point.
 *
 * Shutdown, whichever way the run ends (the window closed, the host quitting, a signal the host
 * turned into a quit), in this order:
 *  1. the application's shutdown hooks' detach: it tells its lifecycle observers that the
 *     application is detached and starts nothing new;
 *  2. while its busy hook answers true (work already started, such as a store write, is still
 *     running), the engine turns the event loop, for at most VAYLO_APP_SHUTDOWN_DRAIN_MS;
 *  3. the engine deletes the view (and so every widget below it), delivers pending deferred
 *     deletions and waits for QThreadPool::globalInstance();
 *  4. the hooks' release: the application destroys what it keeps beyond the view and undoes
 *     everything it installed on longer-lived objects (connections and event filters on the
 *     QApplication, post routines, accessibility factories, timers);
 *  5. deferred deletions once more, and unanswered channel replies are dropped;
 *  6. the messenger stops dispatching, and the plug-ins' destruction handlers run (engine.h).
 * The library itself stays loaded until the process ends, so whatever of it Qt still holds (a
 * timer without a context object, a posted functor, an object parented to the QApplication) runs
 * or is destroyed through mapped code, and its static objects are destroyed when the process
 * exits, after the QApplication. Still, whatever the application creates must hang below the view
 * or be destroyed by its release: after the release, the engine, its messenger and the view are
 * gone, and nothing of the application may reach them. Static objects must not need the
 * QApplication (or the engine) when they are destroyed.
 */
#ifndef VAYLO_APP_ENTRY_H
#define VAYLO_APP_ENTRY_H

#include "vaylo/messenger.h"

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* How long the engine lets the application's running work finish at shutdown. */
#define VAYLO_APP_SHUTDOWN_DRAIN_MS 5000

typedef void (*VayloAppHook)(void* app_data);

/* The application's part in the engine's shutdown (see above). Every member may be NULL. */
typedef struct {
    size_t struct_size; /* sizeof(VayloAppShutdownHooks) */
    VayloAppHook detach;
    bool (*busy)(void* app_data);
    VayloAppHook release;
    void* app_data;
} VayloAppShutdownHooks;

typedef struct {
    size_t struct_size;          /* sizeof(VayloAppHost) */
    VayloMessengerRef messenger; /* the channels to the native plug-ins */
    /* VayloMessengerSend, handed over so that the app does not link the engine library. */
    void (*send_message)(VayloMessengerRef messenger, const char* channel, const uint8_t* message,
                         size_t message_size, VayloReplyCallback reply, void* user_data);
    void* view; /* the engine's view: a QWidget* that the app fills */
    /* Asks the engine to draw a frame soon (the next-frame callback fires after it). */
    void (*schedule_frame)(void* engine_data);
    void* engine_data;
    /* Installs the application's shutdown hooks (copied; a later call replaces them). Called from
     * the entry point. */
    void (*set_shutdown_hooks)(void* engine_data, const VayloAppShutdownHooks* hooks);
} VayloAppHost;

/* The entry point's type. argc/argv are the project's UTF-8 entry-point arguments. Returns 0 when
 * start-up began; non-zero makes the view controller report a failed creation. */
typedef int (*VayloAppEntryPoint)(const VayloAppHost* host, int argc, const char* const* argv);

#define VAYLO_APP_ENTRY_PREFIX "vaylo_entry_"

#ifdef __cplusplus
}
#endif

#endif /* VAYLO_APP_ENTRY_H */
