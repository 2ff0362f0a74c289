// The app's source of time. Code that reads the time or waits takes a Clock and a Scheduler
// (scheduler.h) instead of calling QDateTime or QTimer, so that flows with long waits run in
// virtual time in tests (VirtualClock).
//
// Threading: SystemClock may be read from any thread; VirtualClock belongs to the test's thread.
#pragma once

#include <QDateTime>

namespace vaylo {

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time, in UTC.
    virtual QDateTime nowUtc() const = 0;
    // The same instant in the system's local time zone.
    QDateTime nowLocal() const { return nowUtc().toLocalTime(); }
    // Milliseconds from an arbitrary fixed origin; never goes back, unaffected by clock changes.
    virtual qint64 monotonicMs() const = 0;

    // The real clock (process-wide, lives until exit).
    static Clock& system();
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override;
    qint64 monotonicMs() const override;
};

}  // namespace vaylo
