/*
 * Hosts the engine's view in a Win32 top-level window. OnWindowCreated builds the engine
 * properties from the project, creates the engine and a view controller sized to the client area,
 * registers the native plug-ins, embeds the view's window and asks to be revealed at the first
 * frame. While the controller exists, HandleMessage offers each message to it first and passes on
 * anything it does not consume to the base class. OnWindowDestroyed and the destructor release the
 * controller, which destroys it through the custom deleter.
 */
#include "engine_window.h"

#include <string>
#include <vector>

#include "native_plugins.h"

EngineWindow::EngineWindow(const EngineProject& project) : project_(project) {}

EngineWindow::~EngineWindow() {
    view_controller_.reset();
}

bool EngineWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }

    const RECT frame = GetClientArea();

    // These pointers borrow the strings in project_, so they stay valid only while project_ is
    // left unchanged.
    std::vector<const char*> arguments;
    arguments.reserve(project_.entrypoint_arguments.size());
    for (const std::string& argument : project_.entrypoint_arguments) {
        arguments.push_back(argument.c_str());
    }
    VayloEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = project_.assets_path.c_str();
    properties.icu_data_path = project_.icu_data_path.c_str();
    properties.app_library_path = project_.app_library_path.c_str();
    properties.entrypoint = project_.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(arguments.size());
    // An empty argument list passes nullptr rather than a pointer into an empty vector.
    properties.entrypoint_argv = arguments.empty() ? nullptr : arguments.data();

    VayloEngineRef engine = VayloEngineCreate(&properties);
    if (engine == nullptr) {
        return false;
    }
    // reset() stores the new controller before it destroys any earlier one.
    view_controller_.reset(
        VayloViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, engine));

    VayloEngineRef controller_engine = VayloViewControllerGetEngine(view_controller_.get());
    VayloViewRef view = VayloViewControllerGetView(view_controller_.get());
    // On failure the controller is still held in view_controller_, and it is destroyed later
    // together with the window.
    if (controller_engine == nullptr || view == nullptr) {
        return false;
    }

    RegisterNativePlugins(controller_engine);
    AttachContent(static_cast<HWND>(VayloViewGetNativeHandle(view)));

    VayloEngineSetNextFrameCallback(
        controller_engine, [](void* window) { static_cast<EngineWindow*>(window)->Reveal(); },
        this);

    VayloViewControllerForceRedraw(view_controller_.get());
    return true;
}

void EngineWindow::OnWindowDestroyed() {
    if (view_controller_) {
        // Cleared before the engine shuts down, so messages sent during the shutdown no longer
        // reach the engine's hook.
        ViewControllerPtr controller = std::move(view_controller_);
        controller.reset();
    }
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
    if (view_controller_) {
        LRESULT result = 0;
        if (VayloViewControllerHandleTopLevelWindowProc(view_controller_.get(), window, message,
                                                        wparam, lparam, &result)) {
            return result;
        }
    }

    // Fonts are reloaded only for a message the controller did not consume, and that message still
    // goes on to the base class afterwards.
    if (message == WM_FONTCHANGE && view_controller_) {
        VayloEngineReloadSystemFonts(VayloViewControllerGetEngine(view_controller_.get()));
    }

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
