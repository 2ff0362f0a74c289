// Preloaded into a program under test: writes one line to the file named by VAYLO_FORK_LOG for
// every fork(), then forks.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

pid_t fork(void) {
    pid_t (*next)(void) = NULL;
    void* symbol = dlsym(RTLD_NEXT, "fork");
    memcpy(&next, &symbol, sizeof next);
    const char* log = getenv("VAYLO_FORK_LOG");
    if (log != NULL) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!write(fd, "fork\n", 5);
            close(fd);
        }
    }
    return next();
}
