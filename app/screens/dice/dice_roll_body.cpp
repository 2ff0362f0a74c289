/*
 * Lays out the arena and the command deck in one box layout whose direction follows the deck's
 * form, and paints the room's backdrop under a radial veil. Nothing is laid out until setContent
 * and setOverlays have both been called. After that, each resize reapplies the layout: the deck's
 * form is set only when it changes, then the deck is fitted, the arena's corner widget placed and
 * the overlays raised.
 */
#include "app/screens/dice/dice_roll_body.h"

#include "app/screens/dice/dice_roll_arena.h"
#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_ui.h"
#include "app/shell/app_theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace vaylo {

using dice_ui::argb;

bool DiceRollBody::usesSideDeck(QSize body) {
    // Both tests must pass: 800x700 gives a side deck (800 > 756), while 800x760 does not (800 <
    // 820.8).
    return body.width() >= kSideDeckMinWidth && body.width() > 1.08 * body.height();
}

DiceRollBody::DiceRollBody(const DiceRollSession& session, QWidget* screen)
    : QWidget(screen), m_session(session) {
    m_main = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_main->setContentsMargins(12, 10, 12, 12);
    m_main->setSpacing(12);
}

void DiceRollBody::setContent(DiceRollArena* arena, DiceRollCommandDeck* deck) {
    m_arena = arena;
    m_deck = deck;
    m_main->addWidget(arena, 1);
    m_main->addWidget(deck, 0);
}

void DiceRollBody::setOverlays(QList<QWidget*> overlays) {
    m_overlays = std::move(overlays);
}

void DiceRollBody::applyLayout() {
    if (!m_arena || !m_deck || m_overlays.isEmpty())
        return;  // still being built
    const QSize body = size();
    DiceDeckForm form;
    form.side = usesSideDeck(body);
    // Compactness reads the screen's height, not the body's.
    form.compact = form.side && parentWidget()->height() < kCompactHeight;
    form.shortDeck = !form.side && body.height() < kShortBodyHeight;
    // m_formSet makes the first pass always set the form and emit formChanged, even if it equals
    // the deck's starting form.
    if (!m_formSet || !(form == m_deck->form())) {
        m_formSet = true;
        m_deck->setForm(form);
        m_main->setDirection(form.side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        emit formChanged();
    }
    // The arena keeps room for the dice at the smallest window: below it the deck drops its
    // detail line (as the compact deck does) rather than squeeze the stage to nothing.
    m_arena->setMinimumHeight(form.side ? 0 : kArenaMinHeight);
    m_deck->fitTo(body);
    m_arena->placeCornerWidget();
    // Raised after the deck and corner widget are placed, in list order, so the last overlay ends
    // on top.
    for (QWidget* overlay : m_overlays)
        overlay->raise();
}

void DiceRollBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const DiceEnvironment& room = m_session.environment();
    dice_ui::paintRoomBackdrop(p, rect(), room);
    // Alignment (-0.35, -0.45), radius 1.25 of the shorter side.
    const double radius = 1.25 * std::min(width(), height());
    // Alignment maps to (1+a)/2 of each side: at 800x600 the centre is (260, 165) and the radius
    // 750.
    QRadialGradient veil(QPointF(width() * (1 - 0.35) / 2.0, height() * (1 - 0.45) / 2.0), radius);
    veil.setColorAt(0, withOpacity(argb(room.accentColor), 0.18));
    veil.setColorAt(0.5, withOpacity(argb(room.deepColor), 0.88));
    veil.setColorAt(1, QColor::fromRgba(0xF206050A));
    p.fillRect(rect(), veil);
}

void DiceRollBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

}  // namespace vaylo
