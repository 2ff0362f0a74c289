// The home hub: the bar with the title and its actions, the tagline with the account button and
// the grid of eight tool cards that fills the rest of the page.
//
// The hub opens its screens through HomeActions; a card or entry whose action is empty stays
// visible and does nothing when tapped.
#pragma once

#include "app/screens/home/home_card.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_texts.h"
#include "app/shell/app_theme.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/ui/app_lifecycle.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;

namespace vaylo {

// What the home share hands to the share service.
struct HomeShareContent {
    QColor firstColor;
    QColor secondColor;
    QString result;
    QString detail;
    QString label;
    QString title;
};

struct HomeActions {
    // Builds the screen of a tool card (null: the card does nothing yet).
    std::function<QWidget*(HomeTool)> makeToolScreen;
    std::function<QWidget*()> makeHistoryScreen;
    // The account screen, built with the account-screen controller.
    std::function<QWidget*()> makeAccountScreen;
    // The themes sheet's content.
    std::function<QWidget*()> makeCosmeticSheet;
    std::function<void(QWidget* context)> showAbout;
    std::function<void(QWidget* context, const HomeShareContent&)> share;
    // The compact share button of the wide bar, carrying the home share's content.
    std::function<QWidget*(const HomeShareContent&, QWidget* parent)> makeShareButton;
    // Whether the device holds a signed-in account, asked at start, on resume and after the
    // account screen closes (empty: it holds none).
    std::function<bool()> hasStoredAccount;
};

class HomeScreen : public QWidget, private AppLifecycleListener {
    Q_OBJECT
public:
    static inline const QString kTagline = kAppTagline;
    static inline const QString kShareDetail = QString::fromUtf8(
        "Coin \u00B7 Wheel \u00B7 Dice \u00B7 Duel \u00B7 Adventure \u00B7 Bracket \u00B7 Games");

    HomeScreen(CosmeticService& cosmetics, HomeActions actions, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The scheme of the root view's theme (blended while the theme changes).
    void setAppTheme(const AppTheme& theme);

    bool isShowingCosmetics() const { return m_showingCosmetics; }
    bool isNarrow() const { return width() < kHomeWideBarWidth; }
    const std::vector<HomeCardView*>& cards() const { return m_cards; }
    HomeShareContent shareContent() const;

    QCoro::Task<> showCosmetics();
    QCoro::Task<> openAccount();
    QCoro::Task<> openTool(HomeTool tool);
    QCoro::Task<> openHistory();
    QCoro::Task<> showCardInfo(int index);
    void refreshAccountState();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void didChangeAppLifecycleState(AppLifecycleState state) override;
    void rebuild();
    void applyTabOrder();
    void layoutContent();
    void updateAccountButton();
    void shareHome();

    CosmeticService& m_cosmetics;
    HomeActions m_actions;
    AppTheme m_scheme;
    bool m_hasRecoverableAccount = false;
    bool m_showingCosmetics = false;
    QString m_shareLabel;  // the theme's name as of the last build

    QWidget* m_title;
    QToolButton* m_more;
    QWidget* m_share;
    QToolButton* m_history;
    QToolButton* m_about;
    QToolButton* m_themes;
    QLabel* m_tagline;
    QToolButton* m_account;
    std::vector<HomeCardView*> m_cards;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
