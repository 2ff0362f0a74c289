/*
 * Sends X protocol errors of every Xlib connection in the process to one handler, which counts
 * each unexpected error and records it as a GoogleTest failure naming the request. XErrorsExpected
 * tolerates one error code for its lifetime and restores the previous code when destroyed, so
 * nested scopes unwind in order.
 */
#include "x_errors.h"

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <string>

namespace vaylo::test {

namespace {

// -1 matches no error code, since codes fit in an unsigned char.
std::atomic<int> g_expectedCode{-1};
std::atomic<int> g_errors{0};

int reportError(Display* display, XErrorEvent* error) {
    if (error->error_code == g_expectedCode.load())
        return 0;
    ++g_errors;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    char request[256] = {};
    const std::string code = std::to_string(error->request_code);
    // The request's major code, as text, looks up its name; when the database has none, the number
    // itself is the default.
    XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), request, sizeof request);
    ADD_FAILURE() << "X error of a request of this test: " << text << ", request " << request
                  << " (major " << int(error->request_code) << ", minor " << int(error->minor_code)
                  << "), resource 0x" << std::hex << error->resourceid;
    return 0;
}

}  // namespace

void reportXErrorsAsTestFailures() {
    // call_once makes later calls do nothing; the handler XSetErrorHandler replaces is dropped.
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(&reportError); });
}

// Only one code is tolerated at a time: an inner scope replaces the outer's code until it ends.
XErrorsExpected::XErrorsExpected(unsigned char errorCode)
    : m_previous(g_expectedCode.exchange(errorCode)) {}

XErrorsExpected::~XErrorsExpected() {
    g_expectedCode.store(m_previous);
}

int xErrorCount() {
    return g_errors.load();
}

}  // namespace vaylo::test
