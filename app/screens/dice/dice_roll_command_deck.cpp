#include "app/screens/dice/dice_roll_command_deck.h"

#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juicy_result_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>

#include <algorithm>

namespace vaylo {

using dice_ui::argb;
using dice_ui::plainLabel;

// The custom mode's set card: tap to change the dice.
class DiceRollCommandDeck::CustomSetCard : public QAbstractButton {
public:
    explicit CustomSetCard(QWidget* parent);
    // `shorter`: forms of the text that keep the set, tried before the text is cut.
    void setContent(const QString& text, const QColor& accent, const QStringList& shorter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent = Qt::white;
    QStringList m_shorter;
};

// The games' status card: the state of the game, green after a win, red after a loss.
class DiceRollCommandDeck::GameStatusCard : public QWidget {
public:
    explicit GameStatusCard(QWidget* parent);
    void setContent(const QString& title, const QString& detail, const QColor& color, bool compact,
                    bool showDetail);

private:
    QLabel* m_title;
    QLabel* m_detail;
};

// The deck's faces line: wrapped, or on one line cut to its width with an ellipsis where the
// deck has room for one line only. The whole line stays its accessible name.
class DiceRollCommandDeck::DetailLine : public QLabel {
public:
    explicit DetailLine(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    void setLine(const QString& line, bool oneLine);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString m_line;
    bool m_oneLine = false;
};

DiceRollCommandDeck::DiceRollCommandDeck(const DiceRollSession& session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("dice_command_deck"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#dice_command_deck { background: rgba(8,10,14,200); border: 1px solid "
                       "rgba(255,255,255,36); border-radius: 22px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addStretch(1);
    layout->setSpacing(8);

    m_eyebrow = plainLabel({}, this);
    m_eyebrow->setObjectName(QStringLiteral("dice_eyebrow"));
    m_eyebrow->setAlignment(Qt::AlignCenter);
    m_eyebrow->setFont(dice_ui::font(font(), 12, 900, 1.8));
    layout->addWidget(m_eyebrow);

    m_heroBox = new QWidget(this);
    auto* heroStack = new QStackedLayout(m_heroBox);
    m_rollingText = plainLabel(QStringLiteral("Rolling..."), m_heroBox);
    m_rollingText->setAlignment(Qt::AlignCenter);
    m_rollingText->setFont(dice_ui::font(font(), 20, 900));
    m_diceIcon = plainLabel(iconText(dice_ui::icon::casino), m_heroBox);
    m_diceIcon->setAlignment(Qt::AlignCenter);
    m_diceIcon->setFont(iconFont(40));
    m_hero = new JuicyResultText(std::nullopt, Qt::white, 56, 1, m_heroBox);
    m_hero->setObjectName(QStringLiteral("dice_hero"));
    heroStack->addWidget(m_rollingText);
    heroStack->addWidget(m_diceIcon);
    heroStack->addWidget(m_hero);
    layout->addWidget(m_heroBox);

    m_detail = new DetailLine(this);
    dice_ui::setTextColor(m_detail, QColor(255, 255, 255, 153));
    m_detail->setObjectName(QStringLiteral("dice_detail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    layout->addWidget(m_detail);

    m_rulesButton = new QPushButton(QStringLiteral("RULES"), this);
    m_rulesButton->setObjectName(QStringLiteral("dice_rules"));
    m_rulesButton->setIcon(glyphIcon(dice_ui::icon::menuBook, 16, Qt::white));
    m_rulesButton->setCursor(Qt::PointingHandCursor);
    m_rulesButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,20); border: 1px solid "
        "rgba(255,255,255,60); border-radius: 14px; padding: 4px 14px; font-weight: 900; }"));
    connect(m_rulesButton, &QPushButton::clicked, this, &DiceRollCommandDeck::rulesClicked);
    layout->addWidget(m_rulesButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    m_setCard = new CustomSetCard(this);
    connect(m_setCard, &QAbstractButton::clicked, this, &DiceRollCommandDeck::changeSetClicked);
    layout->addWidget(m_setCard);
    m_statusCard = new GameStatusCard(this);
    layout->addWidget(m_statusCard);
    m_setCard->setVisible(!m_session.isGame());
    m_statusCard->setVisible(m_session.isGame());

    m_mainButton = new JuiceButton({}, dice_ui::icon::casino, {}, {}, this);
    m_mainButton->setObjectName(QStringLiteral("dice_roll_button"));
    m_mainButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_mainButton);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("dice_loading"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading dice"));
    // The bar keeps its room while hidden: were the deck to grow and shrink with it, the stage's
    // size would change with its own readiness and each change would make a new 3D view.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    layout->addWidget(m_progress);
}

void DiceRollCommandDeck::fitTo(QSize body) {
    // The short deck sits closer around its rows, so the arena keeps the room its faces line
    // takes.
    if (auto* deckLayout = layout()) {
        deckLayout->setContentsMargins(16, m_form.shortDeck ? 8 : 14, 16,
                                       m_form.shortDeck ? 8 : 14);
        deckLayout->setSpacing(m_form.shortDeck ? 5 : 8);
    }
    if (m_form.side) {
        setFixedWidth(std::clamp(static_cast<int>(0.34 * body.width()), 300, 390));
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void DiceRollCommandDeck::showState(const CosmeticTheme& theme, bool shareLeaving) {
    const QColor accent = argb(m_session.environment().accentColor);
    const bool rolling = m_session.rolling();
    const bool compact = m_form.compact;
    const bool side = m_form.side;
    dice_ui::setTextColor(m_eyebrow, accent);
    m_eyebrow->setText(m_session.eyebrow());
    m_heroBox->setFixedHeight(compact ? 46 : (side ? 92 : 48));
    auto* stack = static_cast<QStackedLayout*>(m_heroBox->layout());
    if (rolling) {
        stack->setCurrentWidget(m_rollingText);
    } else if (!m_session.hasResult()) {
        dice_ui::setTextColor(m_diceIcon, withOpacity(accent, 0.85));
        m_diceIcon->setFont(iconFont(compact ? 36 : (side ? 64 : 40)));
        stack->setCurrentWidget(m_diceIcon);
    } else {
        const bool ceeLo = m_session.mode() == DiceGameMode::ceeLo;
        m_hero->setMaxFontSize(ceeLo ? (compact ? 24 : (side ? 42 : 28))
                                     : (compact ? 34 : (side ? 56 : 38)));
        m_hero->setGlowColor(accent);
        m_hero->setText(m_session.resultHero());
        stack->setCurrentWidget(m_hero);
    }
    m_detail->setVisible(!compact);
    if (m_session.hasResult()) {
        m_detail->setFont(dice_ui::font(font(), 14, 800));
    } else {
        m_detail->setFont(dice_ui::font(font(), 13, 500));
    }
    // The short deck keeps one line for it, always of the same height (a deck that grew with a
    // result would resize the stage), with the line cut to the deck's width.
    const int lineSpacing = QFontMetrics(dice_ui::font(font(), 14, 800)).lineSpacing();
    if (m_form.shortDeck) {
        m_detail->setFixedHeight(lineSpacing + 2);
    } else {
        m_detail->setMinimumHeight(0);
        m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * (side ? 4 : 2) +
                                   2);
    }
    m_detail->setLine(m_session.detailLine(), m_form.shortDeck);
    m_rulesButton->setVisible(m_session.mode() == DiceGameMode::ceeLo && !compact);
    if (!m_session.isGame()) {
        m_setCard->setContent(m_session.setCardText(), accent, m_session.setCardShorterTexts());
        m_setCard->setEnabled(!rolling);
    } else {
        QColor tone = accent;
        if (m_session.statusTone() == DiceGameTone::win)
            tone = QColor::fromRgba(0xFFB2FF59);
        else if (m_session.statusTone() == DiceGameTone::loss)
            tone = QColor::fromRgba(0xFFFF5252);
        // The short deck keeps the status card to its title, so the main button keeps its
        // whole height: the faces line under the hero already tells the hand.
        m_statusCard->setContent(m_session.statusTitle(), m_session.statusDetail(), tone, compact,
                                 !compact && !m_form.shortDeck);
    }

    // A throw disables the main button and hides the share button; Qt would pass a focus they
    // hold on down the Tab chain, so that the next Space shares or resets. The deck (no Tab stop
    // of its own) holds it meanwhile and hands it back to the main button when it can throw.
    const bool canThrow = m_session.canThrow();
    if ((m_mainButton->hasFocus() && !canThrow) || shareLeaving) {
        if (canThrow)
            m_mainButton->setFocus(Qt::OtherFocusReason);
        else
            holdFocus();
    }

    m_mainButton->setColors({accent, argb(theme.secondary)});
    m_mainButton->setLabel(m_session.mainButtonLabel(), m_session.mainButtonShorterLabels());
    m_mainButton->setIconGlyph(rolling ? dice_ui::icon::autorenew : dice_ui::icon::casino);
    if (canThrow) {
        m_mainButton->setOnPressed([this] { emit rollPressed(); });
    } else {
        m_mainButton->setOnPressed({});
    }
    m_progress->setVisible(!m_session.stageReady());
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,26); border: none; } "
                       "QProgressBar::chunk { background: %1; }")
            .arg(accent.name()));

    if (canThrow) {
        // The deck only holds the focus while the roll cannot be pressed. Asked of the window,
        // not the application: while the window is not active (the stage came up before it was)
        // no widget has the application's focus, and the deck would keep it when it comes back.
        QWidget* held = window()->focusWidget();
        if (held == this || (m_focusBackToMain && !held))
            m_mainButton->setFocus(Qt::OtherFocusReason);
        m_focusBackToMain = false;
    }
}

void DiceRollCommandDeck::takeFocus() {
    if (m_session.canThrow())
        m_mainButton->setFocus(Qt::OtherFocusReason);
    else
        holdFocus();
}

void DiceRollCommandDeck::holdFocus() {
    setFocus(Qt::OtherFocusReason);
    m_focusBackToMain = true;
}

DiceRollCommandDeck::CustomSetCard::CustomSetCard(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("dice_change_set"));
    setAccessibleName(QStringLiteral("Change dice"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiceRollCommandDeck::CustomSetCard::setContent(const QString& text, const QColor& accent,
                                                    const QStringList& shorter) {
    setText(text);
    m_shorter = shorter;
    m_accent = accent;
    update();
}

void DiceRollCommandDeck::CustomSetCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(withOpacity(m_accent, 0.14));
    p.setPen(QPen(hasFocus() ? QColor(Qt::white) : withOpacity(m_accent, 0.6), hasFocus() ? 2 : 1));
    p.drawRoundedRect(r, 14, 14);
    p.setFont(iconFont(20));
    p.setPen(m_accent);
    p.drawText(QRectF(r.left() + 10, r.top(), 24, r.height()), Qt::AlignCenter,
               iconText(dice_ui::icon::tune));
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    p.drawText(QRectF(r.right() - 34, r.top(), 24, r.height()), Qt::AlignCenter,
               iconText(dice_ui::icon::chevronRight));
    p.setOpacity(1.0);
    p.setPen(Qt::white);
    const QRectF textRect(r.left() + 42, r.top(), r.width() - 84, r.height());
    // One line: a smaller size, then the shorter forms that keep the set, before an ellipsis.
    QFont textFont = dice_ui::font(font(), 12, 900, 1.0);
    for (int size = 12; size > 9; --size) {
        textFont = dice_ui::font(font(), size, 900, size >= 11 ? 1.0 : 0.4);
        if (QFontMetricsF(textFont).horizontalAdvance(text()) <= textRect.width())
            break;
    }
    p.setFont(textFont);
    p.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft,
        ClampedText::firstThatFits(QStringList{text()} + m_shorter, textFont, textRect.width()));
}

DiceRollCommandDeck::GameStatusCard::GameStatusCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dice_game_status"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(3);
    m_title = plainLabel({}, this);
    m_title->setObjectName(QStringLiteral("dice_game_status_title"));
    m_detail = plainLabel({}, this, QColor(255, 255, 255, 178));
    m_detail->setObjectName(QStringLiteral("dice_game_status_detail"));
    m_detail->setWordWrap(true);
    m_detail->setFont(dice_ui::font(font(), 12, 500));
    m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * 2 + 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
}

void DiceRollCommandDeck::GameStatusCard::setContent(const QString& title, const QString& detail,
                                                     const QColor& color, bool compact,
                                                     bool showDetail) {
    m_title->setText(title);
    m_title->setFont(dice_ui::font(font(), compact ? 13 : 16, 900));
    dice_ui::setTextColor(m_title, color);
    m_detail->setText(detail);
    m_detail->setVisible(showDetail);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setStyleSheet(QStringLiteral("#dice_game_status { border: 1.5px solid %1; border-radius: "
                                 "14px; background: rgba(%2,%3,%4,28); }")
                      .arg(color.name())
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue()));
}

void DiceRollCommandDeck::DetailLine::setLine(const QString& line, bool oneLine) {
    m_line = line;
    m_oneLine = oneLine;
    setWordWrap(!oneLine);
    // On one line the deck's width decides, never the line's length.
    setSizePolicy(oneLine ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                  oneLine ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    setAccessibleName(line);
    fit();
}

void DiceRollCommandDeck::DetailLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void DiceRollCommandDeck::DetailLine::fit() {
    QString shown = m_line;
    if (m_oneLine && contentsRect().width() > 0)
        shown = fontMetrics().elidedText(m_line, Qt::ElideRight, contentsRect().width());
    if (text() != shown)
        setText(shown);
}

QWidget* DiceRollCommandDeck::resultText() const {
    return m_hero;
}

}  // namespace vaylo
