/*
 * Gathers the process-wide instance of each service, plus the system clock and scheduler, into one
 * ToolScreenServices for screens running in the app.
 */
#include "app/widgets/tool_screen_services.h"

#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/scheduler.h"

namespace vaylo {

ToolScreenServices ToolScreenServices::app() {
    return {HistoryService::instance(),  AnalyticsService::instance(), AudioService::instance(),
            CosmeticService::instance(), ShareCardService::instance(), Clock::system(),
            Scheduler::system()};
}

}  // namespace vaylo
