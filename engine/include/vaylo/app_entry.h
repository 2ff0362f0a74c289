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
 * Shutdown: the engine deletes the view (and so every widget below it), delivers pending
 * deferred deletions, waits for QThreadPool::globalInstance(), drops unanswered channel replies
 * and then unloads the library. Whatever the application creates must therefore hang below the
 * view or be destroyed with it: an object parented to the QApplication, a timer or connection
 * without a context object below the view, or a thread of its own would run code of an unloaded
 * library.
 */
#ifndef VAYLO_APP_ENTRY_H
#define VAYLO_APP_ENTRY_H

#include "vaylo/messenger.h"

#ifdef __cplusplus
extern "C" {
#endif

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
} VayloAppHost;

/* The entry point's type. argc/argv are the project's UTF-8 entry-point arguments. Returns 0 when
 * start-up began; non-zero makes the view controller report a failed creation. */
typedef int (*VayloAppEntryPoint)(const VayloAppHost* host, int argc, const char* const* argv);

#define VAYLO_APP_ENTRY_PREFIX "vaylo_entry_"

#ifdef __cplusplus
}
#endif

#endif /* VAYLO_APP_ENTRY_H */
