/*
 * Builds the scout's result cards: NearbyPlaceCard draws one place with its pin, name, facts line,
 * address and a heart button, and LocalScoutCard arranges such cards in a grid under a header with
 * a radar icon and a spinner. LocalScoutCard keeps the latest state from setState and rebuilds
 * every child card from it. Each card only calls back with its own place; saving or opening is
 * left to the callbacks. A new saved set or a column count change therefore shows up through a
 * rebuild, never by editing a card in place.
 */
#include "app/screens/adventure/adventure_place_cards.h"

#include "app/screens/adventure/adventure_spinner_dot.h"
#include "app/shell/app_fonts.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/plain_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vaylo {

// --- NearbyPlaceCard

NearbyPlaceCard::NearbyPlaceCard(const NearbyAdventurePlace& place, bool saved,
                                 const ScoutColors& colors, std::function<void()> onOpen,
                                 std::function<void()> onHeart, QWidget* parent)
    : QWidget(parent),
      m_colors(colors),
      m_onOpen(std::move(onOpen)),
      m_heart(new QToolButton(this)) {
    setMinimumHeight(108);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(place.label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 8, 12);
    layout->setSpacing(12);
    auto* pin = plainLabel(iconText(MaterialIcon::place), this);
    pin->setFont(iconFont(22));
    pin->setFixedSize(36, 36);
    pin->setAlignment(Qt::AlignCenter);
    pin->setStyleSheet(QStringLiteral("QLabel { color: white; border-radius: 10px; background:"
                                      " qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1,"
                                      " stop:1 %2); }")
                           .arg(scoutRgba(colors.accent), scoutRgba(colors.secondary)));
    // The pin and every label let mouse events through, so a press anywhere on the card except the
    // heart reaches mouseReleaseEvent and opens the place.
    pin->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(pin, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    // At most two lines; a word longer than the card breaks inside it.
    auto* label = new ClampedText(place.label, 2, Qt::white, this);
    QFont labelFont = label->font();
    labelFont.setPixelSize(15);
    labelFont.setWeight(QFont::ExtraBold);
    label->setFont(labelFont);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label);
    const QString facts = placeFactsLine(place);
    if (!facts.isEmpty()) {
        auto* f = plainLabel(facts, this);
        styleLabel(f, colors.tertiaryText, 12, 600);
        // An Ignored horizontal policy lets a long facts or address line be cut to the card's
        // width instead of widening the card and with it the grid column.
        f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(f);
    }
    if (!place.address.isEmpty()) {
        auto* a = plainLabel(place.address, this);
        styleLabel(a, withOpacity(Qt::white, 0.55), 11, 400);
        a->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(a);
    }
    texts->addStretch(1);
    // A sweep over every QLabel child, so any label added above also passes clicks through; the
    // heart is a QToolButton and keeps its own clicks.
    for (QLabel* l : findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addLayout(texts, 1);
    // The tooltip, icon and colour are fixed from saved when the card is built; a later change
    // needs LocalScoutCard to rebuild the card.
    const QString tip = saved ? QStringLiteral("Remove favorite") : QStringLiteral("Save favorite");
    m_heart->setToolTip(tip);
    m_heart->setAccessibleName(tip);
    m_heart->setAutoRaise(true);
    m_heart->setIcon(glyphIcon(saved ? MaterialIcon::favorite : MaterialIcon::favoriteBorder, 22,
                               saved ? colors.tertiary : withOpacity(Qt::white, 0.6)));
    m_heart->setIconSize(QSize(22, 22));
    m_heart->setFixedSize(40, 40);
    // The callback is moved into the lambda, so the button owns it; an empty callback makes the
    // click do nothing.
    connect(m_heart, &QToolButton::clicked, this, [onHeart = std::move(onHeart)] {
        if (onHeart)
            onHeart();
    });
    layout->addWidget(m_heart, 0, Qt::AlignTop);
}

void NearbyPlaceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus shows as a 2 px accent outline; without focus the outline is a faint 1 px white.
    p.setPen(QPen(hasFocus() ? m_colors.accent : withOpacity(Qt::white, 0.12), hasFocus() ? 2 : 1));
    p.setBrush(withOpacity(m_colors.surface, 0.9));
    // Inset by 1 px so the wider focus stroke is not clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

void NearbyPlaceCard::mouseReleaseEvent(QMouseEvent* event) {
    // Opens only when the left button is released inside the card, so pressing and then dragging
    // off the card cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onOpen)
        m_onOpen();
    // The base handler still runs, even after an open.
    QWidget::mouseReleaseEvent(event);
}

void NearbyPlaceCard::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Space open the place for keyboard users, which StrongFocus makes possible;
    // the event is consumed and goes no further.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onOpen) {
        m_onOpen();
        return;
    }
    // Other keys, and these keys when there is no callback, go to the base class.
    QWidget::keyPressEvent(event);
}

// --- LocalScoutCard

LocalScoutCard::LocalScoutCard(std::function<void(const NearbyAdventurePlace&)> onOpen,
                               std::function<void(const NearbyAdventurePlace&)> onHeart,
                               QWidget* parent)
    : QWidget(parent),
      m_onOpen(std::move(onOpen)),
      m_onHeart(std::move(onHeart)),
      m_spinner(new SpinnerDot(Qt::white, 18, this)),
      m_message(plainLabel(QString(), this)),
      m_gridHost(new QWidget(this)),
      m_grid(new QGridLayout(m_gridHost)) {
    // The title text doubles as the accessible name.
    setAccessibleName(QStringLiteral("LOCAL SCOUT"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* radar = plainLabel(iconText(MaterialIcon::radar), this);
    radar->setFont(iconFont(20));
    // The object name lets setState find this label later and recolour it.
    radar->setObjectName(QStringLiteral("radar"));
    header->addWidget(radar);
    auto* title = plainLabel(QStringLiteral("LOCAL SCOUT"), this);
    styleLabel(title, Qt::white, 13, 900, 1.2);
    header->addWidget(title, 1);
    header->addWidget(m_spinner);
    layout->addLayout(header);
    m_message->setWordWrap(true);
    styleLabel(m_message, withOpacity(Qt::white, 0.78), 13, 500);
    layout->addWidget(m_message);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    layout->addWidget(m_gridHost);
    auto* footer = plainLabel(QStringLiteral("Place details \u00B7 Google"), this);
    styleLabel(footer, withOpacity(Qt::white, 0.4), 10, 400);
    layout->addWidget(footer);
    // The spinner starts stopped; only setState turns it on.
    m_spinner->setRunning(false);
}

// Replaces the whole state, copying the places and saved ids, then rebuilds the grid and repaints
// the frame in the new colours.
void LocalScoutCard::setState(bool scouting, const std::vector<NearbyAdventurePlace>& places,
                              const QSet<QString>& savedIds, const ScoutColors& colors) {
    m_scouting = scouting;
    m_places = places;
    m_saved = savedIds;
    m_colors = colors;
    if (auto* radar = findChild<QLabel*>(QStringLiteral("radar")))
        setLabelColor(radar, colors.secondary);
    m_spinner->setRunning(scouting);
    rebuild();
    update();
}

// Rebuilds only when the width gives a different column count, so an ordinary resize keeps the
// existing cards.
void LocalScoutCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scoutGrid(m_gridHost->width()).columns != m_columns)
        rebuild();
}

void LocalScoutCard::rebuild() {
    // Empties the grid. deleteLater defers each card's deletion to the event loop instead of
    // destroying it immediately.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The 32 matches the 16 px left and right margins; a width of at least 1 is always passed.
    const ScoutGrid grid = scoutGrid(std::max(1, width() - 32));
    m_columns = grid.columns;
    m_shown = 0;
    // With no places, the message replaces the grid. It says places are still being looked for
    // while scouting and offers catalogue picks otherwise.
    if (m_places.empty()) {
        m_message->setText(m_scouting
                               ? QStringLiteral("Finding nearby favorites\u2026")
                               : QStringLiteral("Curated wild cards are ready. Local picks appear "
                                                "when scouting is available."));
        m_message->setVisible(true);
        m_gridHost->setVisible(false);
        return;
    }
    m_message->setVisible(false);
    m_gridHost->setVisible(true);
    // At most grid.maxCards cards are shown, whatever the number of places.
    const int count = std::min<int>(grid.maxCards, static_cast<int>(m_places.size()));
    for (int i = 0; i < count; ++i) {
        // Each card's callbacks capture their own copy of the place, so they stay valid after
        // m_places is replaced.
        const NearbyAdventurePlace place = m_places[static_cast<std::size_t>(i)];
        auto* card = new NearbyPlaceCard(
            place, m_saved.contains(place.placeId), m_colors,
            [this, place] {
                if (m_onOpen)
                    m_onOpen(place);
            },
            [this, place] {
                if (m_onHeart)
                    m_onHeart(place);
            },
            m_gridHost);
        // Fills row by row; with 2 columns, the card at index 5 goes to row 2, column 1.
        m_grid->addWidget(card, i / grid.columns, i % grid.columns);
    }
    m_shown = count;
}

void LocalScoutCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(m_colors.secondary, 0.7), 1));
    p.setBrush(lerpColor(m_colors.surface, m_colors.secondary, 0.20));
    // A half-pixel inset puts the 1 px outline on whole pixels so it stays sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace vaylo
