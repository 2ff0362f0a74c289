/*
 * Answers "activate" by bringing the given widget's top-level window forward. Because m_window is
 * a QPointer, it turns null once the widget is destroyed, and the call then still answers null
 * without touching any window.
 */
#include "plugins/window_to_front/window_to_front_plugin.h"

namespace vaylo::plugins {

WindowToFrontPlugin::WindowToFrontPlugin(QWidget* window, QObject* parent)
    : QObject(parent), m_window(window) {}

void WindowToFrontPlugin::handleMessage(std::span<const std::uint8_t> message, Reply reply) {
    try {
        const MethodCall call = decodeMethodCall(message);
        if (call.method != "activate") {
            reply(encodeErrorReply("unimplemented", "unknown method \"" + call.method + "\""));
            return;
        }
        if (m_window) {
            QWidget* top = m_window->window();
            if (top->isMinimized())
                top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
            top->show();
            top->raise();
            top->activateWindow();
        }
        reply(encodeSuccessReply(nullptr));
    } catch (const std::exception& error) {
        reply(encodeErrorReply("bad-arguments", error.what()));
    }
}

}  // namespace vaylo::plugins
