#include "app/live_home_actions.h"

#include "app/screens/account/account_screen.h"
#include "app/services/ad_service.h"
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/widgets/about_sheet.h"
#include "app/widgets/share_request.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/themes_sheet.h"
#include "toolkit/base/fire_and_forget.h"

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

}  // namespace

HomeActions makeHomeActions(const HomeServices& services) {
    HistoryService& history = services.history;
    CosmeticService& cosmetics = services.cosmetics;
    AnalyticsService& analytics = services.analytics;
    ShareCardService& shares = services.shares;

    HomeActions actions;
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
