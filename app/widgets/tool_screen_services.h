// The shared services a decision tool's screen reports to, passed in so that tests can give
// doubles (a memory-backed history, a recording analytics sink, a virtual clock). app() gives
// the process-wide instances.
//
// Ownership: every service must outlive the screens that hold these references.
#pragma once

namespace vaylo {

class AnalyticsService;
class AudioService;
class Clock;
class CosmeticService;
class HistoryService;
class Scheduler;
class ShareCardService;

struct ToolScreenServices {
    HistoryService& history;
    AnalyticsService& analytics;
    AudioService& audio;
    CosmeticService& cosmetics;
    ShareCardService& shares;
    const Clock& clock;
    Scheduler& scheduler;

    static ToolScreenServices app();
};

}  // namespace vaylo
