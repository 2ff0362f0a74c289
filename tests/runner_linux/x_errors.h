// X protocol errors in a test program. Xlib's default handler prints the error and ends the
// process with exit(): no GoogleTest report is written and no destructor stops what the test
// started (the bundle, the window manager). Here an error is the running test's failure instead,
// named with the request that caused it, and the test goes on to its own end.
#pragma once

namespace vaylo::test {

// Installs the handler, once for the process; every Xlib connection of the program reports through
// it from then on. Called by every helper that opens a display.
void reportXErrorsAsTestFailures();

// While one lives, X errors of the code `errorCode` (BadWindow of a window that went away while
// it was read, say) are what the caller expects and are not reported; other codes still are.
class XErrorsExpected {
public:
    explicit XErrorsExpected(unsigned char errorCode);
    ~XErrorsExpected();
    XErrorsExpected(const XErrorsExpected&) = delete;
    XErrorsExpected& operator=(const XErrorsExpected&) = delete;

private:
    int m_previous;
};

// X errors reported so far in this process (for a caller that must know whether its own request
// failed: compare the count before and after it).
int xErrorCount();

}  // namespace vaylo::test
