/*
 * Builds the contents of the two dice bottom sheets and the coroutines that show them. RoomRow is
 * a self-painted button for one room. DiceRoomsSheet stacks one RoomRow per catalogue room and
 * closes its own route with the clicked room's id. showDiceRoomsSheet awaits that result and turns
 * the id back into a catalogue room. showCeeLoRulesSheet only waits for the rules sheet to close.
 */
#include "app/screens/dice/dice_roll_sheets.h"

#include "app/screens/dice/dice_setup_model.h"
#include "app/screens/dice/dice_ui.h"
#include "app/shell/app_fonts.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vaylo {
namespace {

using dice_ui::plainLabel;
using dice_ui::qs;

// Paints itself in three parts: an emoji column, the name over a word-wrapped blurb, and a check
// icon only on the current room's row. It holds the room by reference, so the room must outlive
// the row.
class RoomRow : public QAbstractButton {
public:
    RoomRow(const DiceEnvironment& room, bool current, QWidget* parent)
        : QAbstractButton(parent), m_room(room), m_current(current) {
        setObjectName(QStringLiteral("dice_room_row_") + qs(room.id));
        setAccessibleName(qs(room.name));
        setAccessibleDescription(qs(room.blurb));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(72);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {360, 76}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        // A faint rounded highlight marks both keyboard focus and mouse hover, so keyboard users
        // see which row Enter or Space will pick.
        if (hasFocus() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 20));
            p.drawRoundedRect(r, 14, 14);
        }
        p.setFont(emojiFont(28, font()));
        p.setPen(Qt::white);
        p.drawText(QRectF(r.left() + 12, r.top(), 44, r.height()), Qt::AlignCenter,
                   qs(m_room.emoji));
        const double textLeft = r.left() + 66;
        // On the current row the text stops 48 px short of the right edge to leave room for the
        // check icon; on other rows it stops 12 px short. With the 360-wide hint, r runs from 2 to
        // 358 and textLeft is 68. textRight is then 310 on the current row (242 px of text) and
        // 346 on the others (278 px).
        const double textRight = r.right() - (m_current ? 48 : 12);
        p.setFont(dice_ui::font(font(), 16, 900));
        p.drawText(QRectF(textLeft, r.top() + 10, textRight - textLeft, 22),
                   Qt::AlignLeft | Qt::AlignVCenter, qs(m_room.name));
        p.setFont(dice_ui::font(font(), 13, 500));
        p.setPen(QColor(255, 255, 255, 180));
        // The blurb starts below the 22 px name line and gets the rest of the row's height, so
        // long blurbs wrap instead of overlapping the name.
        p.drawText(QRectF(textLeft, r.top() + 34, textRight - textLeft, r.height() - 36),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qs(m_room.blurb));
        if (m_current) {
            p.setFont(iconFont(26));
            p.setPen(dice_ui::argb(m_room.accentColor));
            p.drawText(QRectF(r.right() - 44, r.top(), 36, r.height()), Qt::AlignCenter,
                       iconText(dice_ui::icon::checkCircle));
        }
    }

private:
    const DiceEnvironment& m_room;
    bool m_current;
};

}  // namespace

CeeLoRulesSheet::CeeLoRulesSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cee_lo_rules_sheet"));
    setAccessibleName(QStringLiteral("Cee-lo rules"));
    // The sheet scrolls the rules when they are taller than the window; a scroll of their own
    // would size the sheet from that scroll's guess rather than from the rules.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 8, 22, 24);
    layout->setSpacing(14);

    auto* titleRow = new QHBoxLayout();
    QLabel* icon = plainLabel(iconText(dice_ui::icon::casino), this);
    icon->setFont(iconFont(24));
    QLabel* title = plainLabel(QString::fromUtf8("CEE-LO \u00B7 THREE DICE"), this);
    title->setFont(dice_ui::font(font(), 20, 900, 1.2));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // Each pair is a hand label and its meaning. The escapes are UTF-8, so both columns go through
    // QString::fromUtf8.
    const std::pair<const char*, const char*> rows[] = {
        {"4 \u00B7 5 \u00B7 6", "Instant win \u2014 the highest hand."},
        {"TRIPLES", "Beat every point; higher triples beat lower triples."},
        {"PAIR + 1", "The unmatched die becomes your point."},
        {"1 \u00B7 2 \u00B7 3", "Instant loss \u2014 the lowest hand."},
        {"ANYTHING ELSE", "No score. Roll all three dice again."},
    };
    for (const auto& [label, text] : rows) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        QLabel* l = plainLabel(QString::fromUtf8(label), this);
        l->setFont(dice_ui::font(font(), 12, 900, 0.7));
        // The fixed 116 px label column keeps every explanation starting at the same x, whatever
        // the label's length.
        l->setFixedWidth(116);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* t = plainLabel(QString::fromUtf8(text), this, QColor(255, 255, 255, 184));
        t->setFont(dice_ui::font(font(), 14, 500));
        t->setWordWrap(true);
        row->addWidget(l, 0, Qt::AlignTop);
        row->addWidget(t, 1);
        layout->addLayout(row);
    }
    QLabel* note = plainLabel(
        QStringLiteral("Cee-lo has many regional house rules. Vaylo uses this clear classic "
                       "ranking and does not handle wagers."),
        this, QColor(255, 255, 255, 153));
    note->setWordWrap(true);
    note->setFont(dice_ui::font(font(), 13, 500));
    layout->addSpacing(6);
    layout->addWidget(note);
    layout->addStretch(1);
}

DiceRoomsSheet::DiceRoomsSheet(const DiceEnvironment& current, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dice_rooms_sheet"));
    setAccessibleName(QStringLiteral("Choose a Dice Room"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 20);
    layout->setSpacing(6);
    QLabel* title = plainLabel(QStringLiteral("Choose a Dice Room"), this);
    title->setFont(dice_ui::font(font(), 22, 900));
    layout->addWidget(title);
    layout->addSpacing(6);
    // Looks up the current room by id, because the check below compares addresses. A room passed
    // in as a copy then still matches its catalogue entry, and an unknown id checks the default
    // room.
    const DiceEnvironment& chosen = diceEnvironmentById(current.id);
    for (const DiceEnvironment& room : diceEnvironments()) {
        auto* row = new RoomRow(room, &room == &chosen, this);
        const QString id = qs(room.id);
        // Captures the id by value. A click closes this sheet's route with the id as its result.
        // Without a navigator above the sheet, the click does nothing.
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (Navigator* nav = Navigator::of(this))
                nav->close(this, id);
        });
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

// The rules sheet opens at full height. Its result is ignored: the coroutine only finishes once
// the sheet has closed.
QCoro::Task<> showCeeLoRulesSheet(QWidget* context, QColor surface) {
    BottomSheetOptions options;
    options.background = surface;
    options.fullHeight = true;
    QCoro::Task<QVariant> sheet = showModalBottomSheet(context, new CeeLoRulesSheet(), options);
    co_await sheet;
}

QCoro::Task<const DiceEnvironment*> showDiceRoomsSheet(QWidget* context,
                                                       const DiceEnvironment& current,
                                                       QColor background) {
    BottomSheetOptions options;
    options.background = background;
    options.topRadius = 24;
    QCoro::Task<QVariant> sheet =
        showModalBottomSheet(context, new DiceRoomsSheet(current), options);
    const QVariant result = co_await sheet;
    // An invalid result means the sheet was dismissed without a pick, which is reported as
    // nullptr.
    if (!result.isValid())
        co_return nullptr;
    // Maps the returned id back to a catalogue entry. An id not in the catalogue gives the default
    // room, so this branch never yields null.
    co_return &diceEnvironmentById(result.toString().toStdString());
}

}  // namespace vaylo
