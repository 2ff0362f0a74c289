/*
 * Checks the analytics and device-identifier services against in-memory fakes. A recording sink
 * captures each event the service composes, and a memory preferences store stands in for saved
 * data, with switches that make its reads or writes fail. Every coroutine is driven to the end
 * with runTask, so each check sees the state after the call has finished.
 */
#include "app/services/analytics_service.h"
#include "app/services/device_id_service.h"
#include "tests/services/recording_analytics_sink.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/memory_preferences_store.h"

#include "toolkit/core/debug_log.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using test::RecordingSink;
using test::runTask;

// Builds an expected event from a name and its parameters in the given order, so the comparison
// also checks parameter order.
AnalyticsEvent event(QString name, std::vector<std::pair<QString, AnalyticsEvent::Value>> params) {
    return {std::move(name), std::move(params)};
}

TEST(AnalyticsServiceTest, ComposesEveryEventInParameterOrder) {
    RecordingSink sink;
    AnalyticsService analytics(&sink);
    runTask(analytics.logDecisionStarted("gridlet", 16));
    runTask(analytics.logDecisionCompleted("coin", 2, 1234));
    runTask(analytics.logDecisionAbandoned("quest_roll", 5, "room_3"));
    runTask(analytics.logSessionResume(5));
    runTask(analytics.logCosmeticSheetViewed(12));
    runTask(analytics.logCosmeticSelected("theme", "neon", "Neon", "cosmetic_sheet"));
    runTask(analytics.logShareCardGenerated("coin_flip", 48));
    // logShare adds no event either: the expected list ends with the share card.
    runTask(analytics.logShare());
    // Gated on the enabled service, which this build never has.
    runTask(analytics.logAppFirstOpenOur());
    runTask(analytics.maybeLogSecondSessionStart());
    runTask(analytics.logActivationMoment());

    // The service adds "source" = "home_palette" to the sheet-viewed event itself; the call passes
    // only the option count.
    const std::vector<AnalyticsEvent> expected = {
        event("decision_started", {{"decision_type", QString("gridlet")}, {"option_count", 16}}),
        // No "activation_moment" after a completed decision while disabled.
        event("decision_completed",
              {{"decision_type", QString("coin")}, {"option_count", 2}, {"time_ms", 1234}}),
        event("decision_abandoned", {{"decision_type", QString("quest_roll")},
                                     {"option_count", 5},
                                     {"at_stage", QString("room_3")}}),
        event("session_resume", {{"seconds_in_background", 5}}),
        event("cosmetic_sheet_viewed", {{"source", QString("home_palette")}, {"option_count", 12}}),
        event("cosmetic_selected", {{"cosmetic_type", QString("theme")},
                                    {"cosmetic_id", QString("neon")},
                                    {"cosmetic_name", QString("Neon")},
                                    {"source", QString("cosmetic_sheet")}}),
        event("share_card_generated",
              {{"card_type", QString("coin_flip")}, {"time_to_render_ms", 48}}),
    };
    EXPECT_EQ(sink.events, expected);
}

TEST(AnalyticsServiceTest, StaysDisabledAndLeavesItsKeysAlone) {
    MemoryPreferencesStore store;
    // Installs the local store as the process-wide instance, so the last check can show that
    // initialize and the gated calls wrote no key to it.
    PreferencesStore::setInstance(&store);
    ScopedDebugLogCapture log;
    AnalyticsService analytics;
    runTask(analytics.initialize());
    runTask(analytics.logAppFirstOpenOur());
    runTask(analytics.maybeLogSecondSessionStart());
    runTask(analytics.logDecisionCompleted("coin", 2, 10));
    // Cleared before the local store goes out of scope, so nothing later reaches a destroyed
    // object through the instance.
    PreferencesStore::setInstance(nullptr);

    EXPECT_FALSE(analytics.isEnabled());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"AnalyticsService: Firebase unavailable; analytics off."});
    EXPECT_TRUE(store.contents().empty());
}

TEST(DeviceIdServiceTest, CreatesOnceAndKeepsTheIdentifier) {
    MemoryPreferencesStore store;
    QString first;
    {
        DeviceIdService service(&store);
        auto a = service.get();
        auto b = service.get();  // overlapping first calls share one read
        // Running a and then b must give the same text, and a get after both have finished returns
        // it again.
        first = runTask(std::move(a));
        EXPECT_EQ(runTask(std::move(b)), first);
        EXPECT_EQ(runTask(service.get()), first);
    }
    // The identifier stays in the store under "device_id_v1" after the service is gone.
    EXPECT_EQ(store.contents()["device_id_v1"], first.toStdString());
    // A lowercase version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression uuid(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(uuid.match(first).hasMatch()) << first.toStdString();

    // A new service on the same store stands for a restart and must read the saved id instead of
    // making a new one.
    DeviceIdService afterRestart(&store);
    EXPECT_EQ(runTask(afterRestart.get()), first);
}

TEST(DeviceIdServiceTest, EmptyStoredValueIsReplacedAndFailuresReachTheCaller) {
    MemoryPreferencesStore store;
    store.setContents({{"device_id_v1", ""}});
    DeviceIdService service(&store);
    // An empty saved string counts as no id: a new one of 36 characters, the length of UUID text,
    // comes back.
    EXPECT_EQ(runTask(service.get()).size(), 36);

    MemoryPreferencesStore failing;
    DeviceIdService unlucky(&failing);
    // With writes failing, the new id cannot be saved and get throws PreferencesError to the
    // caller.
    failing.setFailWrites(true);
    EXPECT_THROW(runTask(unlucky.get()), PreferencesError);
    failing.setFailWrites(false);
    failing.setFailReads(true);
    EXPECT_THROW(runTask(unlucky.get()), PreferencesError);
    failing.setFailReads(false);
    // Nothing was cached by the failed calls.
    const QString id = runTask(unlucky.get());
    // The id returned after the failures is the one written, so a later get or a restart sees the
    // same value.
    EXPECT_EQ(failing.contents()["device_id_v1"], id.toStdString());
}

}  // namespace
}  // namespace vaylo
