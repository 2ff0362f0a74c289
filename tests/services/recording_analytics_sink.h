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
    int count(const QString& name) const { return static_cast<int>(named(name).size()); }
    // The value of `param` in the last event called `name` (an empty text when there is none).
    AnalyticsEvent::Value last(const QString& name, const QString& param) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name != name)
                continue;
            for (const auto& [key, value] : it->params)
                if (key == param)
                    return value;
        }
        return QString();
    }
    std::vector<AnalyticsEvent> events;
};

}  // namespace vaylo::test
