// What start-up and the lifecycle observer need of the analytics and ad services. The defaults
// behave as those services do in this build, which has no analytics back end: analytics stays
// disabled and no advertisement is ever held.
//
// Threading: UI thread only.
#pragma once

#include <qcoro/qcorotask.h>

namespace vaylo {

class AnalyticsHooks {
public:
    virtual ~AnalyticsHooks() = default;

    // Decides whether analytics is enabled; never throws.
    virtual QCoro::Task<> initialize();
    // Both return at once while analytics is disabled.
    virtual QCoro::Task<> logAppFirstOpenOur();
    virtual QCoro::Task<> maybeLogSecondSessionStart();
    // Composes the resume event; nothing is sent in this build.
    virtual QCoro::Task<> logSessionResume(qint64 seconds);

    static AnalyticsHooks& instance();
    // Tests and the analytics service replace the default (ownership stays with the caller;
    // null restores the default).
    static void setInstance(AnalyticsHooks* hooks);
};

class AdHooks {
public:
    virtual ~AdHooks() = default;

    // Releases the held advertisement, if any.
    virtual void dispose();

    static AdHooks& instance();
    static void setInstance(AdHooks* hooks);
};

}  // namespace vaylo
