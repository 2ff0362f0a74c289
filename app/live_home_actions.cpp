/*
 * Builds the home hub's HomeActions, a set of callbacks that each construct a screen, sheet or
 * share button on demand over the app services. The callbacks capture either a copy of `services`
 * or references to single services taken from it, so those services must outlive the returned
 * actions. makeToolScreen maps each HomeTool to a new screen, and every wheel-based tool goes
 * through makeWheelScreen so the option workshop is attached the same way each time. The file also
 * holds the thin adapters that forward start-up's analytics and advertising hooks to the service
 * instances, and the function that registers them.
 */
#include "app/live_home_actions.h"

#include "app/platform/app_platform.h"

#include "app/screens/account/account_screen.h"
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/bracket/bracket_screen.h"
#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/screens/duel/duel_screen.h"
#include "app/screens/games/common/game_services.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/screens/games/time_wasters_screen.h"
#include "app/screens/snap/snap_decide_screen.h"
#include "app/screens/wheel/option_workshop.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/services/ad_service.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/about_sheet.h"
#include "app/widgets/share_request.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/themes_sheet.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"

namespace vaylo {
namespace {

// Copies the home share's fields one to one. The colors are exactly the two content colors, in
// order, and no stats are set, unlike the history share below.
ShareRequest homeShareRequest(const HomeShareContent& content) {
    ShareRequest request;
    request.title = content.title;
    request.result = content.result;
    request.detail = content.detail;
    request.label = content.label;
    request.colors = {content.firstColor, content.secondColor};
    return request;
}

// The decision wheel as the wheel card, the snap entry and the scout open it, with the option
// workshop behind its "Add Option".
WheelScreen* makeWheelScreen(const AppServices& services, QStringList options, QString decisionType,
                             WheelScreenSettings settings = {}) {
    // References are taken here so that the lambda captures the services themselves; the scheduler
    // and cosmetics must therefore outlive every wheel screen built with these settings.
    CosmeticService& cosmetics = services.cosmetics;
    Scheduler& scheduler = services.scheduler;
    settings.optionWorkshop = [&cosmetics, &scheduler](WheelScreen& screen) {
        // The theme is read each time the workshop opens, not when the screen is built, so a theme
        // change made in between shows in the workshop.
        const CosmeticTheme& theme = cosmetics.activeTheme();
        return runOptionWorkshop(screen, scheduler, QColor::fromRgba(theme.tertiary),
                                 darkLabelColor(theme));
    };
    // Any caller-supplied settings are kept; only optionWorkshop is overwritten.
    return new WheelScreen(services, std::move(options), std::move(decisionType),
                           std::move(settings));
}

}  // namespace

HomeActions makeHomeActions(const AppServices& services) {
    CosmeticService& cosmetics = services.cosmetics;
    AnalyticsService& analytics = services.analytics;
    ShareCardService& shares = services.shares;

    HomeActions actions;
    // Each call builds a fresh widget. A tool without a case here yields nullptr, so callers must
    // check the result.
    actions.makeToolScreen = [services](HomeTool tool) -> QWidget* {
        switch (tool) {
            case HomeTool::coinFlip:
                return new CoinFlipScreen(services);
            case HomeTool::timeWasters: {
                GameFactories factories;
                // The factories only say how to build each game; a game screen is created only
                // when the time-wasters screen calls its factory.
                factories.gridlet = [services]() -> QWidget* {
                    return new GridletScreen(services);
                };
                factories.dazodAvuzod = [services]() -> QWidget* {
                    return new LuckyLadderRaceScreen(services);
                };
                factories.rozarIzide = [services]() -> QWidget* {
                    return new MatchCacheScreen(services);
                };
                factories.rizozAzaz = [services]() -> QWidget* {
                    return new QuestRollScreen(services);
                };
                return new TimeWastersScreen(services, std::move(factories));
            }
            case HomeTool::dice: {
                // The setup screen gets a factory rather than a roll screen, so one roll screen is
                // built per DiceRollRequest it issues.
                auto makeRoller = [services](const DiceRollRequest& request) -> QWidget* {
                    return new DiceRollScreen(services, request);
                };
                return new DiceSetupScreen(services, makeRoller, {});
            }
            case HomeTool::duel:
                return new DuelScreen(services);
            case HomeTool::bracket:
                return new BracketScreen(services);
            case HomeTool::wheel:
                // An empty list: the wheel starts with random options of its own.
                return makeWheelScreen(services, {}, QStringLiteral("wheel"));
            case HomeTool::snapDecide:
                return new SnapDecideScreen(
                    services, [services](const QStringList& options) -> QWidget* {
                        return makeWheelScreen(services, options, QStringLiteral("snap"));
                    });
            case HomeTool::adventure: {
                AdventureScreenSettings scout;
                // Only onAcceptWinner, title and shareSubtitle are taken from the request into the
                // settings; the options and decision type are passed as separate arguments.
                scout.makeWheel = [services](const AdventureWheelRequest& request) -> QWidget* {
                    WheelScreenSettings settings;
                    settings.onAcceptWinner = request.onAcceptWinner;
                    settings.title = request.title;
                    settings.shareSubtitle = request.shareSubtitle;
                    return makeWheelScreen(services, request.options, request.decisionType,
                                           std::move(settings));
                };
                return new AdventureScreen(services, std::move(scout));
            }
            default:
                return nullptr;
        }
    };
    actions.makeHistoryScreen = [services, &shares]() -> QWidget* {
        return new HistoryScreen(
            services, [&shares](const HistoryShareContent& content, QWidget* parent) -> QWidget* {
                ShareRequest request;
                request.title = content.title;
                request.result = content.result;
                request.detail = content.detail;
                request.label = content.label;
                request.colors = content.colors;
                request.stats = content.stats;
                return new ShareResultButton(std::move(request), content.buttonText,
                                             /*compact=*/true, parent, shares);
            });
    };
    actions.makeCosmeticSheet = [&cosmetics, &analytics]() -> QWidget* {
        return new CosmeticSheet(cosmetics, analytics);
    };
    // The sheet's task is started and not awaited; the tag names it to fireAndForget.
    actions.showAbout = [&links = services.links](QWidget* context) {
        fireAndForget(showAboutVayloSheet(context, links), "AboutSheet");
    };
    // The menu entry shares directly; the wide bar's button runs the same share itself.
    actions.share = [&shares](QWidget* context, const HomeShareContent& content) {
        // The request is built only to reuse homeShareRequest's field mapping; shareResult then
        // receives its fields one by one.
        const ShareRequest request = homeShareRequest(content);
        fireAndForget(shares.shareResult(shareContextFor(context), request.colors, request.result,
                                         request.detail, request.label, request.title),
                      "HomeShare");
    };
    actions.makeShareButton = [&shares](const HomeShareContent& content,
                                        QWidget* parent) -> QWidget* {
        return new ShareResultButton(homeShareRequest(content), QStringLiteral("Share Vaylo"),
                                     /*compact=*/true, parent, shares);
    };
    actions.makeAccountScreen = [services]() -> QWidget* {
        // Function-local static: it is built on the first account screen and shared by every later
        // one.
        static const LiveAccountScreenController controller(NativeAppPlatformRuntime::instance(),
                                                            ChannelClient::instance());
        return new AccountScreen(services, controller, NativeAppPlatformRuntime::instance());
    };
    // Evaluated on each call, so it reflects the stored account at that moment.
    actions.hasStoredAccount = [] { return hasAppPlatformStoredAccount(); };
    return actions;
}

HomeActions appHomeActions() {
    return makeHomeActions(AppServices::app());
}

// Each hook method forwards to the service unchanged and returns its task.
QCoro::Task<> AnalyticsServiceHooks::initialize() {
    return m_service.initialize();
}

QCoro::Task<> AnalyticsServiceHooks::logAppFirstOpenOur() {
    return m_service.logAppFirstOpenOur();
}

QCoro::Task<> AnalyticsServiceHooks::maybeLogSecondSessionStart() {
    return m_service.maybeLogSecondSessionStart();
}

QCoro::Task<> AnalyticsServiceHooks::logSessionResume(qint64 seconds) {
    return m_service.logSessionResume(seconds);
}

void AdServiceHooks::dispose() {
    m_service.dispose();
}

void installAppServiceHooks() {
    // These statics are built on the first call and live until exit, so the pointers handed to
    // setInstance stay valid; a repeat call sets the same pointers again.
    static AnalyticsServiceHooks analytics(AnalyticsService::instance());
    static AdServiceHooks ads(AdService::instance());
    AnalyticsHooks::setInstance(&analytics);
    AdHooks::setInstance(&ads);
}

}  // namespace vaylo
