// The top-level window that hosts the engine's view.
#pragma once

#include "runner/linux/engine_project.h"
#include "toolkit/base/lifetime_guard.h"

#include <QWidget>

namespace vaylo::runner {

// Created hidden; the engine's view fills its client area; shown once, when the engine has drawn
// its first frame. The window owns the view controller (and so the engine) until it is closed;
// a window that quits when closed keeps it until it is destroyed, after the event loop.
class EngineWindow : public QWidget {
public:
    explicit EngineWindow(EngineProject project);
    ~EngineWindow() override;

    // Places the window at origin with size (logical units scaled by the monitor's DPI) and starts
    // the engine in it. False when the engine or its view cannot be created; the window then
    // stays hidden.
    bool open(const QString& title, QPoint origin, QSize size);
    // Closing then ends the event loop; the controller is released when the window is destroyed.
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    void reveal();

    VayloViewControllerRef viewController() const { return m_controller; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool onWindowCreated();
    void releaseViewController();
    void attachContent(QWidget* content);

    EngineProject m_project;
    VayloViewControllerRef m_controller = nullptr;
    // One run per controller created: a deferred release holds the token of the one it is for
    // (an address may be handed out again).
    RunGuard m_controllers;
    QWidget* m_content = nullptr;
    bool m_quitWhenClosed = false;
};

}  // namespace vaylo::runner
