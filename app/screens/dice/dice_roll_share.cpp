/*
 * Connects the share button to the roll session. The constructor creates the button as a child of
 * the body with an empty request. showState rebuilds the whole request from the session and the
 * theme on every call, then sets visibility. shownFor is the single visibility rule, and
 * leavingWithFocus reuses it.
 */
#include "app/screens/dice/dice_roll_share.h"

#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/share_fab.h"

namespace vaylo {

using dice_ui::argb;

DiceRollShare::DiceRollShare(QWidget* body, ShareCardService& service) {
    m_button = new ShareFab(false, ShareRequest(), body, service);
    m_button->setObjectName(QStringLiteral("dice_share"));
}

bool DiceRollShare::shownFor(const DiceRollSession& session) {
    return session.hasResult() && !session.rolling();
}

// True when the button has focus and the current session state is about to hide it.
bool DiceRollShare::leavingWithFocus(const DiceRollSession& session) const {
    return m_button->hasFocus() && !shownFor(session);
}

void DiceRollShare::showState(const DiceRollSession& session, const CosmeticTheme& theme,
                              std::function<QCoro::Task<QImage>()> capture) {
    ShareRequest request;
    request.title = session.modeTitle();
    request.result = session.shareResult();
    request.detail = session.shareSubtitle();
    // The room's accent comes first and the theme's secondary second.
    request.colors = {argb(session.environment().accentColor), argb(theme.secondary)};
    request.label = theme.name;
    request.capture = std::move(capture);
    m_button->setRequest(std::move(request));
    m_button->setShown(shownFor(session));
}

}  // namespace vaylo
