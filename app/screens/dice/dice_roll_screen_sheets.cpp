// What the roller opens over itself: the cee-lo rules, the rooms and themes sheets, the set
// builder for a new set, and the picture of the scene for a share card.
#include "app/screens/dice/dice_roll_arena.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/dice/dice_roll_sheets.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/themes_sheet.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"

#include <QPointer>

#include "toolkit/core/debug_log.h"

namespace vaylo {

using dice_ui::argb;

QCoro::Task<> DiceRollScreen::showCeeLoRules() {
    // The rules can open at any time, even mid-throw, because they change no state and drop no
    // grab.
    QCoro::Task<> sheet = showCeeLoRulesSheet(this, argb(activeTheme().surface));
    co_await sheet;
}

QCoro::Task<> DiceRollScreen::showRooms() {
    // A room change mid-throw would restyle the stage under a roll in flight, so the sheet is
    // refused. Otherwise the grab is ended before the sheet covers the arena.
    if (m_session.rolling())
        co_return;
    dropHold();
    const LifetimeGuard::Token alive = m_lifetime.token();
    QCoro::Task<const DiceEnvironment*> sheet =
        showDiceRoomsSheet(this, m_session.environment(), argb(activeTheme().background));
    const DiceEnvironment* room = co_await sheet;
    // The screen may have closed while the sheet was open, so the token is checked before any
    // member is read. A null room means the sheet was dismissed without a choice.
    if (!alive || m_closing || !room)
        co_return;
    m_session.setEnvironment(*room);
    refresh();
}

QCoro::Task<> DiceRollScreen::showThemes() {
    if (m_session.rolling())
        co_return;
    dropHold();
    BottomSheetOptions options;
    options.fullHeight = true;
    options.topRadius = 24;
    options.background = argb(activeTheme().background);
    QCoro::Task<QVariant> sheet = showModalBottomSheet(
        this, new CosmeticSheet(m_services.cosmetics, m_services.analytics), options);
    // Unlike showRooms, nothing is applied here after the sheet closes.
    co_await sheet;  // the next build reads the new theme
}

QCoro::Task<> DiceRollScreen::changeDiceSet() {
    // Craps and cee-lo fix their own sets, so only the custom mode can change dice, and never
    // during a throw.
    if (m_session.isGame() || m_session.rolling())
        co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    dropHold();
    DiceSetupScreen::Options options;
    options.initialSpec = m_session.spec();
    options.initialFinish = m_session.finish();
    options.initialEnvironment = &m_session.environment();
    options.returnSelection = true;
    const LifetimeGuard::Token alive = m_lifetime.token();
    QCoro::Task<QVariant> route = nav->push(new DiceSetupScreen(m_services, {}, options));
    // The setup screen returns its choice as the route's result, because returnSelection is set.
    const QVariant result = co_await route;
    if (!alive || m_closing)
        co_return;
    Navigator* still = Navigator::of(this);
    // Even while the screen is alive, it must still be shown by a navigator. Otherwise a selection
    // returned after the screen left the stack is dropped.
    if (!still || !still->stillShown(this))
        co_return;
    const auto selection = result.value<std::optional<DiceSetupSelection>>();
    // An empty optional means the setup screen closed without a selection, so the set stays as it
    // was.
    if (!selection)
        co_return;
    m_session.applySelection(*selection);
    refresh();
}

QCoro::Task<QImage> DiceRollScreen::captureScene() {
    if (m_closing)
        co_return QImage();
    // A capture failure is logged and turned into a null image, so the share flow gets "no
    // picture" rather than an exception.
    try {
        co_return m_arena->captureScene();
    } catch (const std::exception&) {
        debugPrint("[DiceRoll] scene capture failed: " + describe(std::current_exception()));
        co_return QImage();
    }
}

}  // namespace vaylo
