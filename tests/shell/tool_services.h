// The services a tool screen is built with, each its own test instance over one in-memory store
// and a share sheet that shows nothing.
#pragma once

#include "app/live_home_actions.h"
#include "app/screens/games/common/game_services.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "tests/services/no_share_sheet.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"

#include <QImage>

namespace vaylo::test {

struct ToolServices {
    MemoryPreferencesStore store;
    HistoryService history{&store};
    CosmeticService cosmetics{&store};
    AnalyticsService analytics;
    NoShareSheet sheet;
    ShareCardService shares{&sheet, &analytics, [] { return QImage(); },
                            QStringLiteral("https://example.test")};
    HomeActions actions = makeHomeActions({history, cosmetics, analytics, shares});
    GameServices games() {
        return {history, analytics,       AudioService::instance(), cosmetics,
                &shares, Clock::system(), Scheduler::system()};
    }
};

}  // namespace vaylo::test
