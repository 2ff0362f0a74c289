// Turns the signals that end a desktop session's programs (SIGTERM at logout or from a service
// manager, SIGINT from the terminal's Ctrl+C) into an ordinary close on the event loop, so the
// run ends as a closed window does: the engine shuts the application down in order and the
// program exits with 0. A signal handler may do almost nothing, so it only writes a byte to a
// pipe; a QSocketNotifier on the pipe's other end calls the handler on the UI thread.
//
// One instance at a time; it needs the QApplication and must be destroyed before it. While it
// lives, every signal is handled (a second one during shutdown calls the handler again). It is
// meant to live until the run ends: once it is destroyed, the signals are ignored, so one that
// arrives during the rest of the shutdown cannot turn a clean exit into death by that signal.
#pragma once

#include <QObject>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vaylo::runner {

class QuitSignals : public QObject {
public:
    // Handles the given signals from now on; false from installed() when the pipe or a handler
    // could not be set up (the signals then keep their default action).
    QuitSignals(std::initializer_list<int> handled, std::function<void(int signal)> handler);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool installed() const { return m_installed; }

private:
    void readPending();

    std::function<void(int)> m_handler;
    std::vector<int> m_signals;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

}  // namespace vaylo::runner
