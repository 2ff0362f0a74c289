// The shared services a screen reports to, handed to it as its first constructor argument so
// that a test can give doubles (a memory-backed history, a recording analytics sink, silent
// sound players, a virtual clock and scheduler). app() gives the run's single instances; only
// the composition root (the entry point and the hub's live wiring) calls it. docs/services.md
// says how screens and tests use it.
//
// Ownership: every service must outlive the screens that hold these references.
// Threading: UI thread only.
#pragma once

namespace vaylo {

class AnalyticsService;
class AudioService;
class ChannelClient;
class Clock;
class CosmeticService;
class HistoryService;
class Scheduler;
class ShareCardService;

struct AppServices {
    HistoryService& history;
    AnalyticsService& analytics;
    AudioService& audio;
    CosmeticService& cosmetics;
    ShareCardService& shares;
    const Clock& clock;
    Scheduler& scheduler;
    // The engine's message channels, through which links open in the browser.
    ChannelClient& links;

    // The single instances of the run, the system clock and the UI thread's scheduler.
    static AppServices app();
};

}  // namespace vaylo
