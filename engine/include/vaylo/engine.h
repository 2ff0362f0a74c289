/*
 * Vaylo UI engine: the C interface that the runner uses.
 *
 * The runner creates an engine from a project (the data folder's paths, the application's
 * entry-point name and its arguments), wraps it in a view controller of a given size, embeds the
 * controller's native view in its own window, registers the native plug-ins through their
 * registrars and shows the window when the engine reports its first drawn frame.
 *
 * Every function must be called on the thread that created the engine (the UI thread).
 * Ownership: VayloViewControllerCreate takes the engine; VayloViewControllerDestroy destroys the
 * view and shuts the engine down. Registrars, messengers and views belong to the engine and are
 * valid until it shuts down.
 *
 * The QApplication: a host that is a Qt program (the Linux runner) creates it before the first
 * engine and keeps it to the end of the run; the engine only uses it. When the process has none,
 * VayloEngineCreate creates one that belongs to the engine library and is deleted when the last
 * engine shuts down. A QCoreApplication that is not a QApplication makes VayloEngineCreate fail.
 *
 * Paths are wide (UTF-16) on Windows and UTF-8 on other systems; relative paths are resolved
 * against the folder of the running executable, never the working directory.
 */
#ifndef VAYLO_ENGINE_H
#define VAYLO_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vaylo/messenger.h"

#ifdef _WIN32
#include <windows.h>
typedef wchar_t VayloPathChar;
#else
typedef char VayloPathChar;
#endif

#if defined(_WIN32)
#if defined(VAYLO_ENGINE_BUILDING)
#define VAYLO_ENGINE_EXPORT __declspec(dllexport)
#else
#define VAYLO_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define VAYLO_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VayloEngine* VayloEngineRef;
typedef struct VayloViewController* VayloViewControllerRef;
typedef struct VayloView* VayloViewRef;
typedef struct VayloPluginRegistrar* VayloPluginRegistrarRef;

/* The engine's asset folder inside the data folder; the application library reads its packaged
 * assets from there. */
#define VAYLO_ENGINE_ASSET_FOLDER_NAME "assets"

/* The engine settings. Members the runner does not set stay zero. */
typedef struct {
    size_t struct_size;                    /* sizeof(VayloEngineProperties) */
    const VayloPathChar* assets_path;      /* data/<asset folder> */
    const VayloPathChar* icu_data_path;    /* data/icudtl.dat; optional on this engine */
    const VayloPathChar* app_library_path; /* data/app.so: the application library */
    const char* entrypoint;                /* entry-point name; NULL or "" means "main" */
    int entrypoint_argc;                   /* UTF-8 arguments handed to the entry point */
    const char** entrypoint_argv;
} VayloEngineProperties;

typedef void (*VayloVoidCallback)(void* user_data);

/* Creates an engine from the project. Returns NULL when the engine cannot start (no properties, a
 * struct_size too small, a missing or empty application library path, or no QApplication
 * possible). The application library is loaded and its entry point run when a view controller
 * takes the engine. */
VAYLO_ENGINE_EXPORT VayloEngineRef VayloEngineCreate(const VayloEngineProperties* properties);

/* Destroys an engine that no view controller has taken; false (and nothing done) for NULL or an
 * engine that a view controller owns. */
VAYLO_ENGINE_EXPORT bool VayloEngineDestroy(VayloEngineRef engine);

/* Creates a view controller with a view of width by height physical pixels and takes ownership of
 * the engine. Never returns NULL; when the application library, its entry point or the view cannot
 * be created, "Failed to create view controller." goes to standard error and the controller has
 * no engine and no view (the engine is then shut down). The view starts as a hidden widget
 * without a parent; the host places it. Order: view, library, entry point. */
VAYLO_ENGINE_EXPORT VayloViewControllerRef VayloViewControllerCreate(int width, int height,
                                                                     VayloEngineRef engine);

/* Destroys the view and shuts the engine down (see app_entry.h for the order); the application
 * library's code stays mapped until the process ends. Accepts NULL. */
VAYLO_ENGINE_EXPORT void VayloViewControllerDestroy(VayloViewControllerRef controller);

VAYLO_ENGINE_EXPORT VayloEngineRef VayloViewControllerGetEngine(VayloViewControllerRef controller);
VAYLO_ENGINE_EXPORT VayloViewRef VayloViewControllerGetView(VayloViewControllerRef controller);

/* Redraws the view at once. While the view is hidden nothing is painted (see the next-frame
 * callback for what counts as a frame then). */
VAYLO_ENGINE_EXPORT void VayloViewControllerForceRedraw(VayloViewControllerRef controller);

#ifdef _WIN32
/* Offers a top-level window message to the engine. Returns true when the engine handled it, and
 * then stores the message's result in *result. */
VAYLO_ENGINE_EXPORT bool VayloViewControllerHandleTopLevelWindowProc(
    VayloViewControllerRef controller, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
    LRESULT* result);
#endif

/* The native window of the view: an HWND on Windows; on Linux the QWidget* of the view, which
 * the runner places in its window (the engine still deletes it at shutdown, unless the host has
 * deleted it first, e.g. together with its window). */
VAYLO_ENGINE_EXPORT void* VayloViewGetNativeHandle(VayloViewRef view);

/* Re-reads the system's fonts (the runner forwards font-change notifications): fontconfig
 * rescans its folders when they changed, and Qt's font database is rebuilt; fonts the application
 * registered itself stay registered. */
VAYLO_ENGINE_EXPORT void VayloEngineReloadSystemFonts(VayloEngineRef engine);

/* Calls callback once, after the engine's next frame: while the view is shown, a paint pass in
 * which the application's widgets were drawn. While the view is hidden, a picture would be
 * painted for nobody, so none is: the frame is then a frame request that finds the application's
 * widgets in the view, and their first paint comes when the host shows the view. The callback
 * runs on the next turn of the event loop after the frame. A later call replaces a callback that
 * has not fired yet; NULL clears it. Frames are requested by VayloViewControllerForceRedraw (at
 * once), by the application (VayloAppHost.schedule_frame) and when it adds a widget to the view;
 * while the view is shown, Qt's own repaints are frames too. */
VAYLO_ENGINE_EXPORT void VayloEngineSetNextFrameCallback(VayloEngineRef engine,
                                                         VayloVoidCallback callback,
                                                         void* user_data);

/* The registrar through which the plug-in with the given registration name registers its
 * channel handlers. The same name gives the same registrar. */
VAYLO_ENGINE_EXPORT VayloPluginRegistrarRef VayloEngineGetPluginRegistrar(VayloEngineRef engine,
                                                                          const char* plugin_name);

VAYLO_ENGINE_EXPORT VayloMessengerRef
VayloPluginRegistrarGetMessenger(VayloPluginRegistrarRef registrar);

/* The view the plug-in's engine shows (for plug-ins that need its window). */
VAYLO_ENGINE_EXPORT VayloViewRef VayloPluginRegistrarGetView(VayloPluginRegistrarRef registrar);

/* Has callback(user_data) called once when the registrar's engine shuts down, after its messenger
 * has stopped dispatching: no channel handler is called after that (a message is answered empty at
 * once), so the callback may free what the plug-in gave its handlers as user data. The plug-in's
 * objects below the view are gone by then: the view goes earlier, while the application may still
 * send. Each call adds a callback; the engine calls them on the UI thread, the last added first.
 * A NULL registrar or callback adds nothing. */
VAYLO_ENGINE_EXPORT void VayloPluginRegistrarAddDestructionHandler(
    VayloPluginRegistrarRef registrar, VayloVoidCallback callback, void* user_data);

/* The DPI of a monitor (an HMONITOR on Windows, ignored elsewhere, where the primary screen's
 * logical DPI is reported, rounded; 96 when there is no screen or no QGuiApplication yet).
 * 96 is 100 %. */
VAYLO_ENGINE_EXPORT unsigned int VayloDesktopGetDpiForMonitor(void* monitor);

/* Re-binds the engine's output streams to the process's standard streams, after the runner has
 * attached or opened a console. On Linux the process has one C library, so this flushes the C
 * and C++ standard streams and clears a failed state of std::cout, std::cerr and std::clog. */
VAYLO_ENGINE_EXPORT void VayloDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif /* VAYLO_ENGINE_H */
