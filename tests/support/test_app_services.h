// The test doubles of every shared service, over one in-memory store and one virtual clock, and
// the AppServices that hands them to a screen: a memory-backed history, a recording analytics
// sink, scripted sound players that only log what they play (silent), a recording share sheet,
// a channel client without transport (every call answered empty), and the virtual clock as both
// the clock and the scheduler. docs/services.md says how screens and tests use it.
#pragma once

#include "app/services/analytics_service.h"
#include "app/services/app_services.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/services/share_sheet.h"
#include "tests/services/fake_audio_player.h"
#include "tests/services/recording_analytics_sink.h"
#include "tests/support/test_end.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/virtual_clock.h"

#include <QImage>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace vaylo::test {

// Lets the virtual clock run until nothing waits on it (with the queued work of each step). False
// when something keeps waiting: work that goes on although its owner is gone.
inline bool runOutVirtualTime(VirtualClock& clock) {
    for (int step = 0; step < 1000; ++step) {
        runQueuedWork();
        if (clock.pendingTimers() == 0)
            return true;
        clock.advance(60'000);
    }
    return false;
}

// Answers every share as done and keeps what was shared.
class RecordingShareSheet : public ShareSheet {
public:
    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile> files, QString subject,
                                         QString text, QRectF) override {
        for (const ShareFile& f : files)
            cards.push_back(QImage::fromData(f.bytes, "PNG"));
        texts.push_back(text);
        subjects.push_back(subject);
        co_return ShareStatus::success;
    }
    QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF) override {
        texts.push_back(text);
        subjects.push_back(subject);
        co_return ShareStatus::success;
    }
    std::vector<QImage> cards;
    QStringList texts;
    QStringList subjects;
};

struct TestAppServices {
    explicit TestAppServices(QDateTime startUtc = QDateTime(QDate(2026, 1, 1), QTime(0, 0),
                                                            Qt::UTC))
        : clock(startUtc) {}
    // The screens that used these services are gone: what they left waiting on the virtual clock
    // runs out, so that nothing waits on a clock that is about to go.
    ~TestAppServices() {
        EXPECT_TRUE(runOutVirtualTime(clock)) << "work on the virtual clock outlives its screens";
    }
    TestAppServices(const TestAppServices&) = delete;
    TestAppServices& operator=(const TestAppServices&) = delete;

    // How many sounds were started whose asset contains `asset`.
    int playedCount(const std::string& asset) const {
        return static_cast<int>(
            std::count_if(sounds.log.begin(), sounds.log.end(), [&](const std::string& line) {
                const auto op = line.find(" play ");
                return op != std::string::npos && line.find(asset, op) != std::string::npos;
            }));
    }

    // The same doubles on the system clock and the UI thread's scheduler, for tests that let real
    // time run (a whole window, focus order, layouts).
    AppServices onSystemTime() {
        return {.history = history,
                .analytics = analytics,
                .audio = audio,
                .cosmetics = cosmetics,
                .shares = shares,
                .clock = Clock::system(),
                .scheduler = Scheduler::system(),
                .links = links};
    }

    static QImage logo() {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    }

    MemoryPreferencesStore store;
    VirtualClock clock;
    HistoryService history{&store, &clock};
    CosmeticService cosmetics{&store};
    RecordingSink sink;
    AnalyticsService analytics{&sink};
    FakeAudio sounds;
    AudioService audio{sounds, clock};
    RecordingShareSheet sheet;
    ShareCardService shares{&sheet, &analytics, &TestAppServices::logo,
                            QStringLiteral("https://example.test")};
    ChannelClient links;
    AppServices services{.history = history,
                         .analytics = analytics,
                         .audio = audio,
                         .cosmetics = cosmetics,
                         .shares = shares,
                         .clock = clock,
                         .scheduler = clock,
                         .links = links};
};

}  // namespace vaylo::test
