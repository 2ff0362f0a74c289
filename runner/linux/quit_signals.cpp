#include "runner/linux/quit_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vaylo::runner {

namespace {

// Read and write ends of the pipe; -1 while no instance lives.
int g_pipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; nothing else may be done here.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::initializer_list<int> handled, std::function<void(int)> handler)
    : m_handler(std::move(handler)) {
    if (g_pipe[0] != -1 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                     [this] { readPending(); });
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so no other code of the process sees EINTR for these.
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (int signal : handled) {
        if (::sigaction(signal, &action, nullptr) == 0) {
            m_signals.push_back(signal);
        } else {
            m_installed = false;
        }
    }
}

QuitSignals::~QuitSignals() {
    // The run is ending: a quit signal from here on asks for what is already happening, and must
    // not end the process by the signal instead of with its exit code.
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    for (int signal : m_signals) {
        ::sigaction(signal, &action, nullptr);
    }
    m_notifier.reset();
    if (g_pipe[0] != -1) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void QuitSignals::readPending() {
    unsigned char bytes[16];
    ssize_t count = 0;
    std::vector<int> received;
    while ((count = ::read(g_pipe[0], bytes, sizeof(bytes))) > 0) {
        received.insert(received.end(), bytes, bytes + count);
    }
    for (int signal : received) {
        if (m_handler) {
            m_handler(signal);
        }
    }
}

}  // namespace vaylo::runner
