// Start-up time of the bundle against a bare Qt window: each program is started in turn (the one
// that goes first alternates from round to round, so drift on a shared machine hits both alike)
// and timed from the spawn to the X server's MapNotify of its first top-level window. Each start
// gets a fresh, empty home folder, as on a first run. Prints every start, both medians and the
// ratio. For the bundle it also notes when the application's start-up sequence writes its first
// log line ("[Firebase] ...", right after the UI toolkit's fonts are loaded), which splits a start
// into what comes before the application runs (libraries, the toolkit, the engine, the plug-ins)
// and what the application does until its first frame.
//
// Usage: startup_bench [rounds] [--bundle PATH] [--bare PATH]   (default 9 rounds; needs X)
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

struct Program {
    std::string label;
    std::string path;
    std::vector<double> ms;
    std::vector<double> entryMs;  // spawn to the entry point's first log line, where it has one
    std::vector<double> afterEntryMs;  // that line to the window
};

// The entry point's first line of the start-up sequence.
constexpr const char* kEntryMarker = "[Firebase] Skipping Firebase";

struct StartTimes {
    double mapped = 0;
    std::optional<double> entry;
};

std::vector<std::string> environmentWithHome(const std::string& home) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // A fresh home: the program's preferences and caches start empty, as on a first run.
        if (text.rfind("HOME=", 0) == 0 || text.rfind("XDG_DATA_HOME=", 0) == 0 ||
            text.rfind("XDG_CONFIG_HOME=", 0) == 0 || text.rfind("XDG_CACHE_HOME=", 0) == 0)
            continue;
        env.push_back(text);
    }
    env.push_back("HOME=" + home);
    return env;
}

void drainEvents(Display* display) {
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// Milliseconds from the spawn to the first top-level map (and to the entry marker), or nothing
// when no window came in time.
std::optional<StartTimes> timeOneStart(Display* display, const Program& program,
                                       const std::filesystem::path& home) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::vector<std::string> envText = environmentWithHome(home.string());
    std::vector<char*> envp;
    for (const std::string& entry : envText)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::string path = program.path;
    char* argv[] = {path.data(), nullptr};

    drainEvents(display);
    // The bundle finds its data folder beside the executable whatever the working folder is.
    const Clock::time_point started = Clock::now();
    // The programs' own log lines would drown the figures: standard output is dropped, and the
    // standard error is read here only for the entry marker.
    int logPipe[2] = {-1, -1};
    if (pipe2(logPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "cannot make a pipe\n");
        return std::nullopt;
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, logPipe[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    close(logPipe[1]);
    if (spawned != 0) {
        close(logPipe[0]);
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        return std::nullopt;
    }

    const auto sinceStart = [started] {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    std::optional<double> elapsed;
    std::optional<double> entry;
    std::string log;
    const Clock::time_point deadline = started + std::chrono::seconds(30);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {logPipe[0], POLLIN, 0}};
    while (!elapsed && Clock::now() < deadline) {
        char buffer[4096];
        ssize_t got = 0;
        while (!entry && (got = read(logPipe[0], buffer, sizeof buffer)) > 0) {
            log.append(buffer, static_cast<size_t>(got));
            if (log.find(kEntryMarker) != std::string::npos)
                entry = sinceStart();
        }
        if (got == 0 || entry)
            fds[1].fd = -1;  // closed, or nothing more to look for
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                event.xmap.event == DefaultRootWindow(display)) {
                elapsed = sinceStart();
                break;
            }
        }
        if (!elapsed)
            poll(fds, 2, 5);
    }
    // Closed before the program is stopped: a later line then fails to write, never blocks.
    close(logPipe[0]);

    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    drainEvents(display);
    if (!elapsed)
        return std::nullopt;
    return StartTimes{*elapsed, entry};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    Program bundle{"bundle", VAYLO_BUNDLE_PROGRAM, {}, {}, {}};
    Program bare{"bare Qt window", VAYLO_BARE_PROGRAM, {}, {}, {}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bundle" && i + 1 < argc)
            bundle.path = argv[++i];
        else if (arg == "--bare" && i + 1 < argc)
            bare.path = argv[++i];
        else if (std::atoi(arg.c_str()) > 0)
            rounds = std::atoi(arg.c_str());
        else {
            std::fprintf(stderr, "usage: %s [rounds] [--bundle PATH] [--bare PATH]\n", argv[0]);
            return 2;
        }
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display (run it under scripts/xvfb-exec.sh)\n");
        return 2;
    }
    XSetErrorHandler(&ignoreXErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    char pattern[] = "/tmp/vaylo-startup-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    const std::filesystem::path scratch(made);

    // One untimed start of each first: the timed ones then all find the libraries in the page
    // cache, so the first round is not the only one that reads them from disk.
    for (Program* program : {&bundle, &bare}) {
        if (!timeOneStart(display, *program, scratch / "warm-up")) {
            std::fprintf(stderr, "%s: no window within 30 s\n", program->path.c_str());
            std::filesystem::remove_all(scratch);
            return 1;
        }
    }

    for (int round = 0; round < rounds; ++round) {
        Program* order[2] = {&bundle, &bare};
        if (round % 2 == 1)
            std::swap(order[0], order[1]);
        for (Program* program : order) {
            const std::optional<StartTimes> times =
                timeOneStart(display, *program, scratch / ("home-" + std::to_string(round)));
            if (!times) {
                std::fprintf(stderr, "%s: no window within 30 s\n", program->path.c_str());
                continue;
            }
            program->ms.push_back(times->mapped);
            std::printf("round %d  %-15s %7.1f ms", round + 1, program->label.c_str(),
                        times->mapped);
            if (times->entry) {
                program->entryMs.push_back(*times->entry);
                program->afterEntryMs.push_back(times->mapped - *times->entry);
                std::printf("  (entry point at %.1f ms)", *times->entry);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(scratch);
    XCloseDisplay(display);

    if (bundle.ms.empty() || bare.ms.empty())
        return 1;
    const double bundleMedian = median(bundle.ms);
    const double bareMedian = median(bare.ms);
    std::printf("median bundle          %7.1f ms (%zu starts)\n", bundleMedian, bundle.ms.size());
    if (!bundle.entryMs.empty()) {
        std::printf("  before the entry point %7.1f ms\n", median(bundle.entryMs));
        std::printf("  entry point to window  %7.1f ms\n", median(bundle.afterEntryMs));
    }
    std::printf("median bare Qt window  %7.1f ms (%zu starts)\n", bareMedian, bare.ms.size());
    std::printf("ratio                  %7.2fx\n", bundleMedian / bareMedian);
    return 0;
}
