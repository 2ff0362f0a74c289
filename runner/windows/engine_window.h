#pragma once

#include <memory>

#include "engine_project.h"
#include "vaylo/engine.h"
#include "win32_window.h"

// The top-level window that hosts the engine's view. The view controller (and with it the engine)
// lives from OnWindowCreated until the window is destroyed.
class EngineWindow : public Win32Window {
public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    struct ViewControllerDeleter {
        void operator()(VayloViewControllerRef controller) const {
            VayloViewControllerDestroy(controller);
        }
    };
    using ViewControllerPtr = std::unique_ptr<VayloViewController, ViewControllerDeleter>;

    EngineProject project_;
    ViewControllerPtr view_controller_;
};
