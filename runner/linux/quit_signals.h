// Turns the signals that end a desktop session's programs (SIGTERM at logout or from a service
// manager, SIGINT from the terminal's Ctrl+C, SIGHUP when the terminal that started the program
// goes away) into an ordinary close on the event loop, so the run ends as a closed window does:
// the engine shuts the application down in order and the program exits with 0. A signal handler
// may do almost nothing, so it only writes a byte to a pipe; a QSocketNotifier on the pipe's
// other end calls the handler on the UI thread.
//
// One instance handles the signals at a time: one made while another handles them is refused
// (installed() is false) and changes nothing, neither when it is made nor when it is destroyed.
// It needs the QApplication and must be destroyed before it. While it lives, every signal is
// handled (a second one during shutdown calls the handler again). It is meant to live until the
// run ends: once the handling instance is destroyed, the signals are ignored, so one that arrives
// during the rest of the shutdown cannot turn a clean exit into death by that signal.
//
// The pipe is the process's from the first instance on and is never closed: a handler still
// running on another thread when an instance goes can never write into a closed descriptor whose
// number was handed out again.
#pragma once

#include <QObject>

#include <signal.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vaylo::runner {

class QuitSignals : public QObject {
public:
    // Handles the given signals from now on; false from installed() when another instance
    // handles them, or when the pipe or one handler could not be set up (every signal then keeps
    // the action it had).
    QuitSignals(std::initializer_list<int> handled, std::function<void(int signal)> handler);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool installed() const { return m_installed; }

private:
    struct Replaced {
        int signal;
        struct sigaction before;
    };

    void readPending();

    std::function<void(int)> m_handler;
    std::vector<Replaced> m_replaced;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

}  // namespace vaylo::runner
