#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <cstdlib>
#include <memory>

#include "debug_console.h"
#include "engine_project.h"
#include "engine_window.h"
#include "runner_utils.h"

namespace {

// The folder "data" beside the executable. The working directory is not used: the program can be
// started from anywhere, and a relative path would load the engine's files from there.
std::wstring DataFolder() {
    const std::wstring executable_folder = ExecutableFolder();
    if (executable_folder.empty()) {
        return L"data";
    }
    return executable_folder + L"\\data";
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, wchar_t* /*command_line*/,
                      int /*show_command*/) {
    // Console output goes to the console the program was started from; under a debugger without
    // one, a new console is opened so the output can be seen.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        AttachDebugConsole();
    }

    // Plug-ins use COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::FromDataFolder(DataFolder());
    project.entrypoint_arguments = ReadCommandLineArguments();

    auto window = std::make_unique<EngineWindow>(project);
    if (!window->Open(L"Vaylo", Win32Window::Point{10, 10}, Win32Window::Size{1280, 720})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->SetQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
