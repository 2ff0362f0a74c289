// The window-to-front plug-in, on the channel "vaylo/window_to_front": brings the app's window
// back over the browser once a browser sign-in has come back.
//
// Call: activate {} -> null. A minimised window is restored, then raised and activated.
//
// Threading: UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "toolkit/core/method_codec.h"

#include <functional>
#include <span>

namespace vaylo::plugins {

class WindowToFrontPlugin : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const MethodBytes& reply)>;

    // window: any widget of the app's window (its top-level window is raised); may be null.
    explicit WindowToFrontPlugin(QWidget* window, QObject* parent = nullptr);

    void handleMessage(std::span<const std::uint8_t> message, Reply reply);

private:
    QPointer<QWidget> m_window;
};

}  // namespace vaylo::plugins
