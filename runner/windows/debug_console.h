#pragma once

// Opens a new console and routes the standard output and standard error to it, then has the
// engine rebind its own output streams. Nothing happens when no console can be opened.
void AttachDebugConsole();
