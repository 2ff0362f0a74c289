/*
 * Gathers each service's process-wide instance, the system clock and the UI scheduler into one
 * bundle of references.
 */
#include "app/services/app_services.h"

#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/scheduler.h"

namespace vaylo {

// Designated initializers must follow the members' declaration order, and every reference member
// must be bound here because AppServices is an aggregate.
AppServices AppServices::app() {
    return {.history = HistoryService::instance(),
            .analytics = AnalyticsService::instance(),
            .audio = AudioService::instance(),
            .cosmetics = CosmeticService::instance(),
            .shares = ShareCardService::instance(),
            .clock = Clock::system(),
            .scheduler = Scheduler::system(),
            .links = ChannelClient::instance()};
}

}  // namespace vaylo
