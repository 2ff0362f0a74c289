// Who owns the process's QApplication.
#pragma once

namespace vaylo::engine {

// A host that is a Qt program (the Linux runner, test suites) creates its QApplication before the
// first engine and keeps it to the end; the engine then only uses it. A host that is not (the
// Windows runner) has none: the first engine creates one, owned by this library, and the last
// engine to shut down deletes it. A QCoreApplication that is not a QApplication cannot host
// widgets, so no engine starts under it.
//
// acquireApplication() is called once per engine created; false means no engine may start.
bool acquireApplication();
void releaseApplication();

}  // namespace vaylo::engine
