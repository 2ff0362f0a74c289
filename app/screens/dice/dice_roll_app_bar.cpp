/*
 * Builds the bar's three-column grid once; showState then restyles it from the session and theme
 * whenever the screen refreshes. fitSubtitle keeps the room line on one line by lowering its size
 * in half-point steps from 9 to 7 and then eliding it. It runs after every showState and every
 * resize and always starts from the stored full text, so an already elided string is never cut
 * again.
 */
#include "app/screens/dice/dice_roll_app_bar.h"

#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_theme.h"
#include "app/widgets/emoji_text.h"
#include "app/widgets/juice_title.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QToolButton>

#include <algorithm>

namespace vaylo {

using dice_ui::argb;
using dice_ui::qs;

// The title starts with the session's mode title and room accent. The room line starts empty until
// the first showState fills it.
DiceRollAppBar::DiceRollAppBar(const DiceRollSession& session, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dice_app_bar"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    m_back = dice_ui::barButton(this, dice_ui::icon::arrowBack, QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("dice_roll_back"));
    connect(m_back, &QToolButton::clicked, this, &DiceRollAppBar::backClicked);
    auto* titleBox = new QWidget(this);
    auto* titleLayout = new QVBoxLayout(titleBox);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    m_title =
        new JuiceTitle(session.modeTitle(), argb(session.environment().accentColor), titleBox);
    m_subtitle = new EmojiText({}, 9, std::nullopt, QFont::Black, std::nullopt, 1.7, {}, titleBox);
    m_subtitle->setObjectName(QStringLiteral("dice_room_line"));
    titleLayout->addStretch();
    titleLayout->addWidget(m_title, 0, Qt::AlignHCenter);
    titleLayout->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    titleLayout->addStretch();

    m_roomsButton = dice_ui::barButton(this, dice_ui::icon::meetingRoom, {});
    m_roomsButton->setObjectName(QStringLiteral("dice_rooms_button"));
    connect(m_roomsButton, &QToolButton::clicked, this, &DiceRollAppBar::roomsClicked);
    m_themesButton = dice_ui::barButton(this, dice_ui::icon::palette, {});
    m_themesButton->setObjectName(QStringLiteral("dice_themes_button"));
    connect(m_themesButton, &QToolButton::clicked, this, &DiceRollAppBar::themesClicked);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(0);
    actions->addWidget(m_roomsButton);
    actions->addWidget(m_themesButton);
    // The title is centred on the bar between two side columns of one width, so on a narrow
    // window it shrinks (the title elides, the room line wraps) instead of running under the
    // buttons.
    grid->addWidget(m_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(titleBox, 0, 1);
    grid->addLayout(actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // Measured once from the size hints at construction, and both side columns are held to it, so
    // column 1 sits centred on the bar. A later change to a button's size hint does not move the
    // columns.
    m_side = std::max(m_back->sizeHint().width(), actions->sizeHint().width());
    grid->setColumnMinimumWidth(0, m_side);
    grid->setColumnMinimumWidth(2, m_side);
    grid->setColumnStretch(1, 1);
}

void DiceRollAppBar::showState(const DiceRollSession& session, const CosmeticTheme& theme) {
    const DiceEnvironment& room = session.environment();
    const QColor accent = argb(room.accentColor);
    const bool rolling = session.rolling();
    // A diagonal gradient from the theme's surface to its background, both at 92% opacity, over a
    // bottom border in the room's accent at alpha 97 of 255.
    setStyleSheet(
        QStringLiteral("#dice_app_bar { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 %1, stop:1 %2); border-bottom: 1.4px solid rgba(%3,%4,%5,97); }")
            .arg(withOpacity(argb(theme.surface), 0.92).name(QColor::HexArgb))
            .arg(withOpacity(argb(theme.background), 0.92).name(QColor::HexArgb))
            .arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue()));
    m_title->setAccentColor(accent);
    // The full text is kept apart from the label because the label may end up holding an elided
    // copy.
    m_subtitleText = session.appBarSubtitle();
    m_subtitle->setText(m_subtitleText);
    m_subtitle->setTextStyle(
        EmojiText::style(withOpacity(accent, 0.88), QFont::Black, 9, std::nullopt, 1.7));
    // Runs after the style is reset to size 9, so the fit starts again from full size.
    fitSubtitle();
    m_roomsButton->setToolTip(QStringLiteral("Dice room: ") + qs(room.name));
    m_roomsButton->setAccessibleName(m_roomsButton->toolTip());
    m_themesButton->setToolTip(QStringLiteral("Theme pack: ") + theme.name);
    m_themesButton->setAccessibleName(m_themesButton->toolTip());
    // Changing room or theme is blocked for the whole of a throw.
    m_roomsButton->setEnabled(!rolling);
    m_themesButton->setEnabled(!rolling);
}

// A new width changes the room the room line has, so it is fitted again.
void DiceRollAppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSubtitle();
}

void DiceRollAppBar::fitSubtitle() {
    const QString& text = m_subtitleText;
    // The bar's width less its side columns, margins and spacing.
    const int room = width() - 2 * m_side - 2 * 6 - 2 * 8;
    EmojiTextStyle style = m_subtitle->textStyle();
    double size = 9.0;
    const auto widthAt = [&](double s) {
        style.size = s;
        return QFontMetrics(style.font(m_subtitle->font())).horizontalAdvance(text);
    };
    // This takes at most four steps (9, 8.5, 8, 7.5, 7). When room is 0 or less, as before the bar
    // has a width, the text keeps size 9 and is not elided.
    while (room > 0 && size > 7.0 && widthAt(size) > room)
        size -= 0.5;
    style.size = size;
    // elidedText returns the text unchanged when it already fits at the final size, so elision
    // only happens once the size has reached 7.
    const QString shown =
        room > 0
            ? QFontMetrics(style.font(m_subtitle->font())).elidedText(text, Qt::ElideRight, room)
            : text;
    // Each setter runs only on a real change, so a resize that changes nothing leaves the label
    // untouched.
    if (!(m_subtitle->textStyle() == style))
        m_subtitle->setTextStyle(style);
    if (m_subtitle->text() != shown)
        m_subtitle->setText(shown);
}

}  // namespace vaylo
