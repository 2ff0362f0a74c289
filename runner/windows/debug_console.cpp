/*
 * Opens a console for a program started without one and points stdout, stderr and the engine's own
 * streams at it.
 */
#include "debug_console.h"

#include <windows.h>

#include <io.h>
#include <cstdio>
#include <iostream>

#include "vaylo/engine.h"

void AttachDebugConsole() {
    if (!AllocConsole()) {
        return;
    }
    if (freopen("CONOUT$", "w", stdout) == nullptr) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen("CONOUT$", "w", stderr) == nullptr) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio(true);
    VayloDesktopResyncOutputStreams();
}
