/*
 * Builds the bracket's battle view and defines two of its parts. ClashSign cross-fades between a
 * "VS" label and a rounded "CLASH" badge, driven by one 140 ms AnimatedValue. FateButton is a
 * styled push button that swaps its text and icon and runs a BusySpinner while busy.
 * buildBracketBattleView stacks the heading, the two cards around the sign, the fate button and a
 * compact map in a transparent scroll area, and returns pointers to these parts for the caller.
 */
#include "app/screens/bracket/bracket_battle_view.h"

#include "app/shell/app_fonts.h"
#include "app/shell/material_colors.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vaylo {

using namespace material;

ClashSign::ClashSign(QWidget* parent)
    : QWidget(parent),
      m_value(new AnimatedValue(this, 0.0, std::chrono::milliseconds(140), Curve::easeOut,
                                [this] { update(); })) {
    setFixedWidth(78);
    setAccessibleName(QStringLiteral("VS"));
}

void ClashSign::setClash(bool clash) {
    // Only the animation target moves here, so the picture changes over 140 ms while the
    // accessible name changes at once.
    m_value->animateTo(clash ? 1.0 : 0.0);
    setAccessibleName(clash ? QStringLiteral("CLASH") : QStringLiteral("VS"));
}

void ClashSign::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = m_value->value();
    QFont f = font();
    f.setWeight(QFont::Black);
    // Mid-switch both layers are drawn: "VS" at opacity 1 - t and the badge at t, so at t = 0.5
    // each is at half strength.
    if (t < 1) {
        p.setOpacity(1 - t);
        f.setPixelSize(26);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("VS"));
    }
    if (t > 0) {
        p.setOpacity(t);
        // A pill 32 px high, centred vertically and inset 3 px at each side (72 px wide at the
        // fixed 78 px width); a radius of 16 rounds its ends fully.
        const QRectF badge(3, height() / 2.0 - 16, width() - 6, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(color(deepOrangeAccent));
        p.drawRoundedRect(badge, 16, 16);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("CLASH"));
    }
}

FateButton::FateButton(int height, QWidget* parent)
    : QPushButton(QStringLiteral("Let Fate Battle"), parent), m_spinner(new BusySpinner(this)) {
    setFixedHeight(height);
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setIcon(glyphIcon(MaterialIcon::autoAwesome, 20, color(deepOrangeAccent)));
    setIconSize(QSize(20, 20));
    setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: white; border: 2px solid #FF6E40;"
        " border-radius: 16px; font-size: 16px; font-weight: 800; }"
        "QPushButton:hover { background: rgba(255,110,64,40); }"
        "QPushButton:disabled { color: rgba(255,255,255,150);"
        " border: 2px solid rgba(255,110,64,110); }"));
}

void FateButton::setBusy(bool busy) {
    setEnabled(!busy);
    setText(busy ? QStringLiteral("Battling...") : QStringLiteral("Let Fate Battle"));
    setAccessibleName(text());
    setIcon(busy ? QIcon() : glyphIcon(MaterialIcon::autoAwesome, 20, color(deepOrangeAccent)));
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
}

void FateButton::paintEvent(QPaintEvent* event) {
    // The spinner goes on top of the stock button, so the base paint must run first.
    QPushButton::paintEvent(event);
    if (!m_spinner->isRunning())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double textWidth = fontMetrics().horizontalAdvance(text());
    // An 18 px square ending 10 px before the centred text: for 100 px of text on a 300 px button
    // its left edge is 150 - 50 - 28 = 72, so it ends at 90 and the text starts near 100.
    const QRectF box(width() / 2.0 - textWidth / 2 - 28, height() / 2.0 - 9, 18, 18);
    m_spinner->paint(p, box, color(deepOrangeAccent), 2.5);
}

BracketBattleView buildBracketBattleView(const BracketModel& model, bool tight,
                                         std::function<void(bool right)> onPick,
                                         std::function<void()> onFate, QWidget* parent) {
    BracketBattleView parts;
    auto* scroll = transparentScrollArea(parent);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* view = new QWidget();
    auto* v = new QVBoxLayout(view);
    const int margin = tight ? 14 : 18;
    // The top margin is half the others: 7 px when tight, 9 otherwise.
    v->setContentsMargins(margin, margin / 2, margin, margin);
    v->setSpacing(tight ? 10 : 14);

    auto* title = plainLabel(model.heading(), view, Qt::white, 20, QFont::ExtraBold);
    title->setAlignment(Qt::AlignCenter);
    title->setAccessibleName(model.heading());
    v->addWidget(title);

    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    // The left card is blue with side -1 and the right is red with side +1, so each lunges toward
    // the middle. Each copy of onPick is told false or true for its side.
    parts.left = new BracketBattleCard(
        model.leftName(), color(blue500), color(blue900), -1, [onPick] { onPick(false); }, view);
    parts.right = new BracketBattleCard(
        model.rightName(), color(red500), color(red900), 1, [onPick] { onPick(true); }, view);
    auto* sign = new ClashSign(view);
    parts.sign = sign;
    // The cards get stretch 1 and the sign none, so they split the spare width equally while the
    // sign keeps its fixed 78 px.
    row->addWidget(parts.left, 1);
    row->addWidget(sign);
    row->addWidget(parts.right, 1);
    auto* rowHolder = new QWidget(view);
    rowHolder->setLayout(row);
    rowHolder->setMinimumHeight(tight ? 140 : 190);
    v->addWidget(rowHolder, 1);

    auto* fate = new FateButton(tight ? 48 : 52, view);
    // With the button as context, the connection ends when the button is destroyed.
    QObject::connect(fate, &QPushButton::clicked, fate, std::move(onFate));
    parts.fate = fate;
    v->addWidget(fate);

    BracketMapContent content;
    content.rounds = model.visibleRounds();
    content.entrants = static_cast<int>(model.entries().size());
    // The model's round counts from 1 and the map's columns from 0, so round 1 is column 0. The
    // map marks slots currentMatch and currentMatch + 1 as the pair.
    content.currentRound = model.round() - 1;
    content.currentMatch = model.matchIndex();
    content.compact = true;
    auto* map = new BracketMapArea(content, view);
    map->setFixedHeight(tight ? 218 : 252);
    parts.map = map->map();
    v->addWidget(map);
    scroll->setWidget(view);
    parts.view = scroll;
    return parts;
}

}  // namespace vaylo
