// Runs a program for a bundle test so that nothing it starts outlives the test, however the test
// ends (startOwned() in bundle_user.h starts every program through it).
//
// Usage: vaylo_owned_run CHANNEL PROGRAM [ARGUMENT...]
//
// Two processes of this program stand between the test and PROGRAM:
// - the front, the process the test started and holds: the signals a test sends to end a program
//   (TERM, INT, HUP, QUIT, USR1, USR2) go on to PROGRAM, and it ends as PROGRAM ended (its exit
//   code, or the signal that ended it);
// - below it the reaper, a child subreaper (PR_SET_CHILD_SUBREAPER) whose child is PROGRAM.
//   Whatever PROGRAM forks stays below the reaper, also a daemon that forks twice into a session
//   of its own (a session-bus launch, xdg-open as Qt starts it): when its parent ends, the kernel
//   hands it to the reaper, never to init. The reaper ends everything below it (SIGKILL, until
//   nothing is left) when PROGRAM ends, when the test program closes its end of CHANNEL (a socket
//   whose other end this program was given) or dies, which closes it too, and when the front
//   dies, even by SIGKILL, as a QProcess destroyed while it runs sends.
// Once PROGRAM runs, the reaper writes its pid as a line on CHANNEL (0 when it could not run).
//
// Neither process forks: they start their child with vfork, which a preloaded fork() (the tests'
// fork counter) never sees, and that child only makes system calls before its exec.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

static const char kReaperRole[] = "--reaper";

// The signals that reach PROGRAM through the front and the reaper.
static const int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

// Blocks SIGCHLD and the forwarded signals and reads them from the returned descriptor. A child
// started afterwards inherits the mask through exec, so what arrives before it reads is kept.
static int readSignals(void) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    for (size_t i = 0; i < sizeof kForwarded / sizeof kForwarded[0]; ++i)
        sigaddset(&set, kForwarded[i]);
    sigprocmask(SIG_BLOCK, &set, NULL);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

static int readSignal(int signals) {
    struct signalfd_siginfo info;
    for (;;) {
        const ssize_t got = read(signals, &info, sizeof info);
        if (got == (ssize_t)sizeof info)
            return (int)info.ssi_signo;
        if (got < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

// Ends this process as a child that ended with `status` (from waitpid) did.
static void endAs(int status) {
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        // A signal that dumps core: the child's core is its own, this process leaves none.
        const struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        struct sigaction plain;
        memset(&plain, 0, sizeof plain);
        plain.sa_handler = SIG_DFL;
        sigaction(number, &plain, NULL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, number);
        sigprocmask(SIG_UNBLOCK, &only, NULL);
        raise(number);
        _exit(128 + number);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Starts `arguments` as a child: `path` when given, else arguments[0] along PATH. For PROGRAM
// (`program`), the child gets an empty signal mask and SIGKILL as its parent-death signal. -1
// when it could not run, with the reason in `error`.
static pid_t spawn(const char* path, char* const arguments[], int program, int* error) {
    const pid_t parent = getpid();
    sigset_t none;
    sigemptyset(&none);
    volatile int failure = 0;
    const pid_t child = vfork();
    if (child == 0) {
        if (program) {
            sigprocmask(SIG_SETMASK, &none, NULL);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
        }
        if (path != NULL)
            execv(path, arguments);
        else
            execvp(arguments[0], arguments);
        failure = errno;
        _exit(127);
    }
    if (child < 0) {
        *error = errno;
        return -1;
    }
    if (failure != 0) {
        *error = failure;
        waitpid(child, NULL, 0);
        return -1;
    }
    return child;
}

// SIGKILL to every child of this process: what PROGRAM forked that is left, and what the kernel
// handed over as its parent ended. Reads the children list the kernel keeps, or, without one,
// every process's parent.
static void killChildren(void) {
    const pid_t self = getpid();
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/children", (int)self);
    FILE* list = fopen(path, "re");
    if (list != NULL) {
        int pid = 0;
        while (fscanf(list, "%d", &pid) == 1)
            kill(pid, SIGKILL);
        fclose(list);
        return;
    }
    DIR* processes = opendir("/proc");
    if (processes == NULL)
        return;
    for (struct dirent* entry; (entry = readdir(processes)) != NULL;) {
        const int pid = atoi(entry->d_name);
        if (pid <= 0)
            continue;
        char statPath[64];
        snprintf(statPath, sizeof statPath, "/proc/%d/stat", pid);
        FILE* stat = fopen(statPath, "re");
        if (stat == NULL)
            continue;
        char line[1024];
        const size_t length = fread(line, 1, sizeof line - 1, stat);
        fclose(stat);
        line[length] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
        const char* close = strrchr(line, ')');
        char state = 0;
        int parent = 0;
        if (close != NULL && sscanf(close + 1, " %c %d", &state, &parent) == 2 && parent == self)
            kill(pid, SIGKILL);
    }
    closedir(processes);
}

// Ends and reaps everything below this process; `status` gets the program's end if it comes now.
static void endEverything(pid_t program, int* status) {
    for (;;) {
        killChildren();
        int ended = 0;
        const pid_t pid = waitpid(-1, &ended, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            return;  // no child left
        }
        if (pid == program)
            *status = ended;
    }
}

// Writes the program's pid on the channel; the test program may be gone (no SIGPIPE then).
static void tell(int channel, pid_t pid) {
    char line[16];
    const int length = snprintf(line, sizeof line, "%d\n", (int)pid);
    send(channel, line, (size_t)length, MSG_NOSIGNAL);
}

static int reaper(int channel, int life, char* program[]) {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        dprintf(STDERR_FILENO, "vaylo_owned_run: what %s forks may outlive it: %s\n", program[0],
                strerror(errno));
    const int signals = readSignals();
    fcntl(channel, F_SETFD, FD_CLOEXEC);
    fcntl(life, F_SETFD, FD_CLOEXEC);
    int error = 0;
    const pid_t child = spawn(NULL, program, 1, &error);
    if (child < 0) {
        dprintf(STDERR_FILENO, "vaylo_owned_run: cannot run %s: %s\n", program[0], strerror(error));
        tell(channel, 0);
        _exit(127);
    }
    tell(channel, child);

    int status = 0;
    int programEnded = 0;
    while (!programEnded) {
        struct pollfd watched[3] = {{signals, POLLIN, 0}, {channel, POLLIN, 0}, {life, POLLIN, 0}};
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents & POLLIN) {
            const int number = readSignal(signals);
            if (number == SIGCHLD) {
                int ended = 0;
                for (pid_t pid; (pid = waitpid(-1, &ended, WNOHANG)) > 0;) {
                    if (pid == child) {
                        status = ended;
                        programEnded = 1;
                    }
                }
            } else if (number != 0) {
                kill(child, number);
            }
        }
        // The test program closed its end or died, or the front died: end it all now. (Nobody
        // writes on either, so anything readable is their end.)
        if ((watched[1].revents | watched[2].revents) & (POLLIN | POLLHUP | POLLERR))
            break;
    }
    if (!programEnded)
        kill(child, SIGKILL);
    endEverything(child, &status);
    endAs(status);
    return 1;
}

int main(int argc, char* argv[]) {
    if (argc >= 5 && strcmp(argv[1], kReaperRole) == 0)
        return reaper(atoi(argv[2]), atoi(argv[3]), argv + 4);
    if (argc < 3) {
        fprintf(stderr, "usage: vaylo_owned_run CHANNEL PROGRAM [ARGUMENT...]\n");
        return 2;
    }

    // The front.
    const int signals = readSignals();
    // The reaper reads the end of `life` until the front has gone.
    int life[2];
    if (pipe2(life, O_CLOEXEC) != 0) {
        perror("vaylo_owned_run: pipe");
        return 127;
    }
    fcntl(life[0], F_SETFD, 0);
    char lifeNumber[16];
    snprintf(lifeNumber, sizeof lifeNumber, "%d", life[0]);
    char** arguments = calloc((size_t)argc + 3, sizeof *arguments);
    if (arguments == NULL)
        return 127;
    arguments[0] = argv[0];
    arguments[1] = (char*)kReaperRole;
    arguments[2] = argv[1];
    arguments[3] = lifeNumber;
    for (int i = 2; i < argc; ++i)
        arguments[i + 2] = argv[i];
    int error = 0;
    const pid_t reaperPid = spawn("/proc/self/exe", arguments, 0, &error);
    free(arguments);
    close(life[0]);
    if (reaperPid < 0) {
        fprintf(stderr, "vaylo_owned_run: cannot run its reaper: %s\n", strerror(error));
        return 127;
    }
    for (;;) {
        const int number = readSignal(signals);
        if (number == SIGCHLD) {
            int status = 0;
            if (waitpid(reaperPid, &status, WNOHANG) == reaperPid)
                endAs(status);
        } else if (number != 0) {
            kill(reaperPid, number);
        } else {
            return 1;
        }
    }
}
