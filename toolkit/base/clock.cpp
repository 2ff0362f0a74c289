/*
 * SystemClock reads Qt's UTC time and the monotonic deadline-timer clock; system() returns one
 * function-local static instance.
 */
#include "toolkit/base/clock.h"

#include <QDeadlineTimer>

namespace vaylo {

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::nowUtc() const {
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::monotonicMs() const {
    return QDeadlineTimer::current().deadline();
}

}  // namespace vaylo
