/*
 * Keeps one count, shared by every SerialQueue, of jobs enqueued and not yet finished.
 */
#include "toolkit/base/serial_queue.h"

namespace vaylo {

namespace {
int g_runningJobs = 0;
}  // namespace

int SerialQueue::runningJobs() {
    return g_runningJobs;
}

void SerialQueue::jobStarted() {
    ++g_runningJobs;
}

void SerialQueue::jobFinished() {
    --g_runningJobs;
}

}  // namespace vaylo
