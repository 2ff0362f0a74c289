// The application's own scope inside the host process. The engine runs the application in a
// process whose QApplication, thread pool and windows outlive it, and releases it when its view
// goes (the library's code stays mapped to the end of the process). Whatever the application hangs
// on those longer-lived objects must be taken off again at the release, or it would run after the
// engine, its channels and the view are gone, or be destroyed by Qt's own teardown.
//
// - appScope(): the context object for application-wide connections, timers and posted calls
//   that have no widget of their own to belong to. It is deleted at release, which disconnects
//   them and discards calls not yet delivered.
// - atAppRelease(undo): registers the undoing of something installed on a longer-lived object
//   (a post routine, an accessibility factory, a connection to the QApplication). Register it
//   where the thing is installed, once.
// - releaseAppScope(): the engine's release step (after the view is gone):
//   runs the undo actions, newest first, then deletes the scope object. A later appScope() or
//   atAppRelease() starts a new scope.
//
// Threading: UI thread only.
#pragma once

#include <functional>

class QObject;

namespace vaylo {

QObject* appScope();
void atAppRelease(std::function<void()> undo);
void releaseAppScope();

}  // namespace vaylo
