// The platform's "reduce motion" accessibility setting: when on, decorative animations draw
// nothing or a still frame. Absent counts as off.
//
// On Windows the answer is the "Show animations in Windows" switch. On Linux it is the desktop's
// own setting, read through a `ReducedMotionSource` (the freedesktop settings portal, which
// carries GNOME's "enable-animations", with KDE's animation speed factor where the portal has
// none) and followed while the app runs: when the answer changes, every widget receives a
// QEvent::ThemeChange (as Qt delivers platform setting changes) and `reducedMotionNotifier()`
// emits `changed`. Views re-read `reducedMotion()` then, or on their next frame.
//
// Threading: UI thread only.
#pragma once

#include <QObject>

#include <memory>
#include <optional>

namespace vaylo {

// True when the platform asks applications to disable animations (or a test said so).
bool reducedMotion();

// Replaces the platform's answer; std::nullopt goes back to asking the platform. Tests that
// change it deliver the change to their views themselves.
void setReducedMotionOverride(std::optional<bool> value);

// Where the desktop's setting comes from. `current` is std::nullopt while the source does not
// know (not read yet, or the desktop has no such setting); it emits `changed` when that may
// have changed.
class ReducedMotionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<bool> current() const = 0;

signals:
    void changed();
};

// Emits `changed(bool)` whenever the effective answer of `reducedMotion()` changes because the
// desktop's setting changed.
class ReducedMotionNotifier : public QObject {
    Q_OBJECT
signals:
    void changed(bool reduced);
};
ReducedMotionNotifier* reducedMotionNotifier();

// Starts following the desktop's setting (on Linux: the portal and KDE sources on the session
// bus), if nothing follows it yet. Needs the application object; reducedMotion() calls it too.
void watchDesktopReducedMotion();

// Replaces the desktop source (the old one is dropped); null stops following the desktop. The
// new source's answer is delivered like any change.
void setReducedMotionSource(std::unique_ptr<ReducedMotionSource> source);

}  // namespace vaylo
