// An analytics sink that keeps every composed event, for tests that check what a screen logs.
#pragma once

#include "app/services/analytics_service.h"

#include <vector>

namespace vaylo::test {

class RecordingSink : public AnalyticsSink {
public:
    void logEvent(const AnalyticsEvent& event) override { events.push_back(event); }
    std::vector<AnalyticsEvent> named(const QString& name) const {
        std::vector<AnalyticsEvent> out;
        for (const AnalyticsEvent& e : events)
            if (e.name == name)
                out.push_back(e);
        return out;
    }
    std::vector<AnalyticsEvent> events;
};

}  // namespace vaylo::test
