/*
 * What a native plug-in library exports: one registration function that takes the registrar the
 * runner fetched from the engine by the plug-in's registration name, e.g.
 *   VAYLO_PLUGIN_EXPORT void VayloSharePluginRegisterWithRegistrar(VayloPluginRegistrarRef);
 * The plug-in keeps the messenger and installs its channel handlers there.
 */
#ifndef VAYLO_PLUGIN_H
#define VAYLO_PLUGIN_H

#include "vaylo/engine.h"

#if defined(_WIN32)
#define VAYLO_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VAYLO_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#endif /* VAYLO_PLUGIN_H */
