#include "app/live_home_actions.h"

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
#include "app/widgets/tool_screen_services.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"

namespace vaylo {
namespace {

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
WheelScreen* makeWheelScreen(const HomeServices& services, QStringList options,
                             QString decisionType, WheelScreenSettings settings = {}) {
    CosmeticService& cosmetics = services.cosmetics;
    settings.optionWorkshop = [&cosmetics](WheelScreen& screen) {
        const CosmeticTheme& theme = cosmetics.activeTheme();
        return runOptionWorkshop(screen, QColor::fromRgba(theme.tertiary), darkLabelColor(theme));
    };
    return new WheelScreen(
        std::move(options), std::move(decisionType),
        WheelScreenServices{services.history, services.analytics, AudioService::instance(),
                            services.shares, cosmetics},
        std::move(settings));
}

}  // namespace

HomeActions makeHomeActions(const HomeServices& services) {
    HistoryService& history = services.history;
    CosmeticService& cosmetics = services.cosmetics;
    AnalyticsService& analytics = services.analytics;
    ShareCardService& shares = services.shares;

    HomeActions actions;
    actions.makeToolScreen = [services, &history, &cosmetics, &analytics,
                              &shares](HomeTool tool) -> QWidget* {
        const GameServices games{history, analytics,       AudioService::instance(), cosmetics,
                                 &shares, Clock::system(), Scheduler::system()};
        switch (tool) {
            case HomeTool::coinFlip: {
                CoinFlipScreenServices coin;
                coin.history = &history;
                coin.cosmetics = &cosmetics;
                coin.analytics = &analytics;
                coin.shares = &shares;
                return new CoinFlipScreen(std::move(coin));
            }
            case HomeTool::timeWasters: {
                GameFactories factories;
                factories.gridlet = [games]() -> QWidget* { return new GridletScreen(games); };
                factories.dazodAvuzod = [games]() -> QWidget* {
                    return new LuckyLadderRaceScreen(games);
                };
                factories.rozarIzide = [games]() -> QWidget* {
                    return new MatchCacheScreen(games);
                };
                factories.rizozAzaz = [games]() -> QWidget* { return new QuestRollScreen(games); };
                return new TimeWastersScreen(cosmetics, std::move(factories));
            }
            case HomeTool::dice: {
                auto makeRoller = [&history, &cosmetics, &analytics,
                                   &shares](const DiceRollRequest& request) -> QWidget* {
                    return new DiceRollScreen(request, {cosmetics,
                                                        history,
                                                        analytics,
                                                        &AudioService::instance(),
                                                        &shares,
                                                        nullptr,
                                                        {}});
                };
                return new DiceSetupScreen(cosmetics, makeRoller, {});
            }
            case HomeTool::duel:
                return new DuelScreen({history, analytics, AudioService::instance(), cosmetics,
                                       shares, Clock::system(), Scheduler::system()});
            case HomeTool::bracket:
                return new BracketScreen({history, analytics, AudioService::instance(), cosmetics,
                                          shares, Clock::system(), Scheduler::system()});
            case HomeTool::wheel:
                // An empty list: the wheel starts with random options of its own.
                return makeWheelScreen(services, {}, QStringLiteral("wheel"));
            case HomeTool::snapDecide:
                return new SnapDecideScreen(
                    [services](const QStringList& options) -> QWidget* {
                        return makeWheelScreen(services, options, QStringLiteral("snap"));
                    },
                    cosmetics);
            case HomeTool::adventure: {
                AdventureScreen::Services scout{
                    cosmetics, [services](const AdventureWheelRequest& request) -> QWidget* {
                        WheelScreenSettings settings;
                        settings.onAcceptWinner = request.onAcceptWinner;
                        settings.title = request.title;
                        settings.shareSubtitle = request.shareSubtitle;
                        return makeWheelScreen(services, request.options, request.decisionType,
                                               std::move(settings));
                    }};
                scout.audio = &AudioService::instance();
                scout.shares = &services.shares;
                return new AdventureScreen(std::move(scout));
            }
            default:
                return nullptr;
        }
    };
    actions.makeHistoryScreen = [&history, &cosmetics, &shares]() -> QWidget* {
        return new HistoryScreen(
            history, cosmetics,
            [&shares](const HistoryShareContent& content, QWidget* parent) -> QWidget* {
                ShareRequest request;
                request.title = content.title;
                request.result = content.result;
                request.detail = content.detail;
                request.label = content.label;
                request.colors = content.colors;
                request.stats = content.stats;
                return new ShareResultButton(std::move(request), content.buttonText,
                                             /*compact=*/true, parent, &shares);
            });
    };
    actions.makeCosmeticSheet = [&cosmetics, &analytics]() -> QWidget* {
        return new CosmeticSheet(cosmetics, analytics);
    };
    actions.showAbout = [](QWidget* context) {
        fireAndForget(showAboutVayloSheet(context), "AboutSheet");
    };
    // The menu entry shares directly; the wide bar's button runs the same share itself.
    actions.share = [&shares](QWidget* context, const HomeShareContent& content) {
        const ShareRequest request = homeShareRequest(content);
        fireAndForget(shares.shareResult(shareContextFor(context), request.colors, request.result,
                                         request.detail, request.label, request.title),
                      "HomeShare");
    };
    actions.makeShareButton = [&shares](const HomeShareContent& content,
                                        QWidget* parent) -> QWidget* {
        return new ShareResultButton(homeShareRequest(content), QStringLiteral("Share Vaylo"),
                                     /*compact=*/true, parent, &shares);
    };
    actions.makeAccountScreen = []() -> QWidget* {
        static const LiveAccountScreenController controller;
        return new AccountScreen(controller);
    };
    return actions;
}

HomeActions appHomeActions() {
    return makeHomeActions({HistoryService::instance(), CosmeticService::instance(),
                            AnalyticsService::instance(), ShareCardService::instance()});
}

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
    static AnalyticsServiceHooks analytics(AnalyticsService::instance());
    static AdServiceHooks ads(AdService::instance());
    AnalyticsHooks::setInstance(&analytics);
    AdHooks::setInstance(&ads);
}

}  // namespace vaylo
