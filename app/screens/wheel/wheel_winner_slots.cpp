#include "app/screens/wheel/wheel_winner_slots.h"

#include <algorithm>

#include "app/widgets/swap_transition.h"

namespace vaylo {
namespace {

constexpr std::chrono::milliseconds kWinnerSwapDuration{420};

}  // namespace

void WheelWinnerSlots::build(QWidget* panel, QWidget* area, QObject* context,
                             std::function<void()> relayout) {
    m_panelTop = new SwapTransition(kWinnerSwapDuration, 0.88, panel);
    m_panelTop->lower();  // beneath the panel's own controls, which its bleed may reach
    m_areaBottom = new SwapTransition(kWinnerSwapDuration, 0.82, area);
    for (SwapTransition* swap : {m_panelTop, m_areaBottom})
        QObject::connect(swap, &SwapTransition::layoutChanged, context, relayout);
}

WheelWinnerBanner* WheelWinnerSlots::banner(bool wide) const {
    return qobject_cast<WheelWinnerBanner*>((wide ? m_panelTop : m_areaBottom)->current());
}

void WheelWinnerSlots::refresh(const Look& look, const WheelWinnerBanner::Actions& actions) {
    // Made inside their box, so that the banner's live-region announcement reaches assistive
    // technology from where it will show.
    auto makeBanner = [&](QWidget* box) -> QWidget* {
        return new WheelWinnerBanner(*look.winner, look.colour, look.accepts, actions, box);
    };
    // Winner keys carry a prefix so that no option text can pass for the empty keys.
    const QString winnerKey = look.winner ? QStringLiteral("winner:") + *look.winner : QString();
    // A change of layout fills the other box at once; only changes within one layout animate.
    const bool animate = m_filledWide == look.wide;
    m_filledWide = look.wide;
    SwapTransition* active = look.wide ? m_panelTop : m_areaBottom;
    SwapTransition* inactive = look.wide ? m_areaBottom : m_panelTop;
    const QString key = look.winner ? winnerKey
                        : look.wide ? QStringLiteral("wheel-ready-card")
                                    : QStringLiteral("no-wheel-winner");
    if (key != active->currentKey()) {
        QWidget* child = nullptr;
        if (look.winner) {
            // A change of layout moves the banner across: the same control keeps the keyboard
            // focus, and the winner is not announced twice.
            child = inactive->currentKey() == key ? inactive->takeChild() : makeBanner(active);
        } else if (look.wide) {
            child = new WheelReadyCard(active);
        }
        active->setChild(child, key, animate);
    }
    // Emptied only now: a hidden box would hand the focus of a banner still in it down the chain.
    inactive->setChild(nullptr, QString(), false);
    inactive->hide();
    active->show();
    if (auto* card = qobject_cast<WheelReadyCard*>(active->current()))
        card->setValues(look.colour, look.busy);
    if (WheelWinnerBanner* shown = banner(look.wide))
        shown->setActionsEnabled(!look.busy);
}

int WheelWinnerSlots::placeInPanel(int panelWidth) {
    const int h = m_panelTop->contentHeightForWidth(panelWidth - 24);
    m_panelTop->placeContent(QRect(12, 12, panelWidth - 24, h));
    return 12 + h + 4;
}

void WheelWinnerSlots::placeUnderWheel(QSize area) {
    const int w = std::max(0, area.width() - 32);
    const int h = m_areaBottom->contentHeightForWidth(w);
    m_areaBottom->placeContent(QRect(16, area.height() - 8 - h, w, h));
    m_areaBottom->raise();
}

}  // namespace vaylo
