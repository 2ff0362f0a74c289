#include "runner/linux/quit_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace vaylo::runner {

namespace {

// The handler reads only this: a lock-free atomic is safe to read in a signal handler.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The read end, and the instance that handles the signals now; both touched on the UI thread only.
int g_readEnd = -1;
const QuitSignals* g_handling = nullptr;

extern "C" void onQuitSignal(int signal) {
    const int savedErrno = errno;
    const int writeEnd = g_writeEnd.load(std::memory_order_relaxed);
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; nothing else may be done here.
    if (writeEnd != -1) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

bool openPipeOnce() {
    if (g_readEnd != -1)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_readEnd = ends[0];
    g_writeEnd.store(ends[1]);
    return true;
}

void drain(int fd) {
    unsigned char bytes[16];
    while (::read(fd, bytes, sizeof(bytes)) > 0) {
    }
}

}  // namespace

QuitSignals::QuitSignals(std::initializer_list<int> handled, std::function<void(int)> handler)
    : m_handler(std::move(handler)) {
    if (g_handling != nullptr || !openPipeOnce())
        return;
    // A byte that an earlier instance's last signal left is not this instance's to handle.
    drain(g_readEnd);
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so no other code of the process sees EINTR for these.
    action.sa_flags = SA_RESTART;
    for (int signal : handled) {
        Replaced replaced{signal, {}};
        if (::sigaction(signal, &action, &replaced.before) != 0) {
            // All or none: the ones set so far get back what they had.
            for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it)
                ::sigaction(it->signal, &it->before, nullptr);
            m_replaced.clear();
            return;
        }
        m_replaced.push_back(replaced);
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_readEnd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                     [this] { readPending(); });
    g_handling = this;
    m_installed = true;
}

QuitSignals::~QuitSignals() {
    if (!m_installed)
        return;
    // The run is ending: a quit signal from here on asks for what is already happening, and must
    // not end the process by the signal instead of with its exit code.
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    for (const Replaced& replaced : m_replaced)
        ::sigaction(replaced.signal, &action, nullptr);
    m_notifier.reset();
    g_handling = nullptr;
}

void QuitSignals::readPending() {
    unsigned char bytes[16];
    ssize_t count = 0;
    std::vector<int> received;
    while ((count = ::read(g_readEnd, bytes, sizeof(bytes))) > 0) {
        received.insert(received.end(), bytes, bytes + count);
    }
    for (int signal : received) {
        if (m_handler) {
            m_handler(signal);
        }
    }
}

}  // namespace vaylo::runner
