/*
 * Shows the result of one finished duel inside a scroll area: a trophy, the winner's name, the
 * pairing, chips for hits and time, PLAY AGAIN and BACK TO CHOICES. A share button is pinned to
 * the bottom-right corner, and a confetti burst plays over everything. Every colour follows the
 * winning side: blue shades when the first option won, red ones otherwise. The constructor builds
 * everything from the DuelResult. resizeEvent keeps the scroll area full-size and re-raises the
 * share button and confetti above it. The static helpers format the chip texts and the share card.
 */
#include "app/screens/duel/duel_winner_view.h"

#include "app/screens/duel/duel_icons.h"
#include "app/services/text_cut.h"
#include "app/shell/app_fonts.h"
#include "app/shell/material_colors.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/share_fab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

#include <numbers>

namespace vaylo {
namespace {

using namespace material;

class TrophyDisc : public QWidget {
public:
    TrophyDisc(int diameter, QWidget* parent) : QWidget(parent) {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is inset by 2 px so the 3-pixel ring, half of which lies outside the ellipse's
        // path, is not clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(color(amber), 3));
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(box);
        p.setPen(color(amber300));
        p.setFont(iconFont(width() / 2));
        p.drawText(rect(), Qt::AlignCenter, iconText(duel_icons::trophy));
    }
};

// A dark pill with an amber icon and white text.
class StatChip : public QWidget {
public:
    // The font is set before measuring, so the width fits the 14-pixel extra-bold text. It adds 12
    // px of left padding, the 18-pixel icon, a 6-pixel gap and 14 px on the right, so text 60 px
    // wide gives a 110-pixel chip.
    StatChip(char32_t icon, QString text, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_text(std::move(text)) {
        setAccessibleName(m_text);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::ExtraBold);
        setFont(f);
        setFixedSize(fontMetrics().horizontalAdvance(m_text) + 12 + 18 + 6 + 14, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        // A radius of half the 32-pixel height rounds the ends into semicircles.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(color(amber300));
        p.setFont(iconFont(18));
        p.drawText(QRectF(12, 0, 18, height()), Qt::AlignCenter, iconText(m_icon));
        p.setFont(font());
        p.setPen(Qt::white);
        // The text starts at 36, after the icon box (12 to 30) and the gap, and keeps 12 px on the
        // right; the 14 px reserved in the width covers this.
        p.drawText(QRectF(36, 0, width() - 36 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m_text);
    }

private:
    char32_t m_icon;
    QString m_text;
};

}  // namespace

// For example, 7 gives "7 HITS".
QString DuelWinnerView::hitsText(int hits) {
    return QStringLiteral("%1 HITS").arg(hits);
}

// Rounded to one decimal: 3.46 gives "3.5 SEC".
QString DuelWinnerView::durationText(double seconds) {
    return QString::number(seconds, 'f', 1) + QStringLiteral(" SEC");
}

// Builds the share card from the result: the winner line, the pairing, the theme name as label,
// the winning side's 700 and 900 shades, and one stats line such as "12 hits · 8.3s".
ShareRequest DuelWinnerView::shareRequest(const DuelResult& r, const QString& themeName) {
    ShareRequest request;
    request.title = QStringLiteral("Decision Duel");
    request.result =
        QString::fromUtf8("\U0001F3C6 ") + isolatedText(r.winner) + QStringLiteral(" wins!");
    request.detail =
        isolatedText(r.firstName) + QStringLiteral(" vs ") + isolatedText(r.secondName);
    request.label = themeName;
    request.colors = {color(r.winnerIsFirst ? blue700 : red700),
                      color(r.winnerIsFirst ? blue900 : red900)};
    request.stats = QStringList{
        QStringLiteral("%1 hits \u00B7 %2s").arg(r.hits).arg(QString::number(r.duration, 'f', 1))};
    return request;
}

DuelWinnerView::DuelWinnerView(DuelResult result, QString themeName, ShareCardService& shares,
                               const Clock& clock, std::function<void()> onPlayAgain,
                               std::function<void()> onBack, bool compact, QWidget* parent)
    : QWidget(parent), m_result(std::move(result)) {
    setAccessibleName(QStringLiteral("Duel winner"));
    // The winning side's 300 shade is shared by the PLAY AGAIN colours and the confetti.
    const QColor shade300 = color(m_result.winnerIsFirst ? blue300 : red300);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The second selector reaches the holder inside the viewport, so the gradient this view paints
    // shows through.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    m_scroll = scroll;
    auto* holder = new QWidget();
    auto* outer = new QHBoxLayout(holder);
    // The 72-pixel bottom margin lets the last buttons scroll clear of the share button, which is
    // pinned 20 px from the bottom-right corner.
    outer->setContentsMargins(16, 16, 16, 72);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(680);
    auto* v = new QVBoxLayout(column);
    v->setSpacing(compact ? 10 : 16);
    // Stretches above and below centre the column vertically when it is shorter than the view.
    v->addStretch(1);
    v->addWidget(new TrophyDisc(compact ? 66 : 96, column), 0, Qt::AlignHCenter);
    auto* caption = plainLabel(QStringLiteral("FATE HAS SPOKEN"), column, color(0xFFFFFFFF, 0.8),
                               compact ? 14 : 16, QFont::Black);
    caption->setAlignment(Qt::AlignCenter);
    v->addWidget(caption);
    auto* name =
        new JuicyResultText(m_result.winner, color(amber300), compact ? 30 : 42, 2, column);
    name->setAccessibleName(m_result.winner);
    v->addWidget(name);
    // Two lines at most, cut at a character boundary: a long name never widens the view.
    auto* pairing = new ClampedText(isolatedText(m_result.firstName) + QStringLiteral("  VS  ") +
                                        isolatedText(m_result.secondName),
                                    2, color(0xFFFFFFFF, 0.55), column);
    QFont pairingFont = pairing->font();
    pairingFont.setPixelSize(15);
    pairingFont.setWeight(QFont::Bold);
    pairing->setFont(pairingFont);
    pairing->setAlignment(Qt::AlignHCenter);
    v->addWidget(pairing);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(10);
    chips->addStretch(1);
    chips->addWidget(new StatChip(duel_icons::hockey, hitsText(m_result.hits), column));
    chips->addWidget(new StatChip(duel_icons::timer, durationText(m_result.duration), column));
    chips->addStretch(1);
    v->addLayout(chips);
    v->addSpacing(compact ? 4 : 12);
    auto* again =
        new JuiceButton(std::move(onPlayAgain), duel_icons::replay, QStringLiteral("PLAY AGAIN"),
                        {shade300, color(amberAccent)}, column);
    again->setAccessibleName(QStringLiteral("PLAY AGAIN"));
    m_again = again;
    v->addWidget(again, 0, Qt::AlignHCenter);
    auto* back = new QPushButton(glyphIcon(duel_icons::home, 20, color(0xFFFFFFFF, 0.6)),
                                 QStringLiteral("BACK TO CHOICES"), column);
    back->setAccessibleName(QStringLiteral("BACK TO CHOICES"));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(
        QStringLiteral("QPushButton { color: rgba(255,255,255,153); border: none;"
                       " background: transparent; font-weight: 700;"
                       " font-size: 14px; padding: 8px 14px; }"));
    connect(back, &QPushButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    m_back = back;
    v->addWidget(back, 0, Qt::AlignHCenter);
    v->addStretch(1);
    outer->addWidget(column, 1, Qt::AlignHCenter);
    // The column never narrows below 280 px.
    column->setMinimumWidth(280);
    scroll->setWidget(holder);

    m_share = new ShareFab(true, shareRequest(m_result, themeName), this, shares);
    m_guard = new PressGuard(clock, {m_again, m_back, m_share}, this);

    ConfettiEmitterSettings settings;
    settings.blastDirection = std::numbers::pi / 2;
    settings.emissionFrequency = 0.03;
    settings.particlesPerEmission = 40;
    settings.minBlastForce = 5;
    settings.maxBlastForce = 12;
    settings.gravity = 0.2;
    settings.minimumSize = {20, 10};
    settings.maximumSize = {30, 15};
    settings.particleDrag = 0.05;
    // The confetti mixes the winning side's 300 and 100 shades with white and amber. play() starts
    // it at once, so the burst runs as soon as the view is built.
    settings.colors = {shade300, color(m_result.winnerIsFirst ? blue100 : red100), Qt::white,
                       color(amber)};
    m_confetti = new ConfettiEmitter(this, settings, std::chrono::milliseconds(3000), {0, -1});
    m_confetti->play();
}

DuelWinnerView::~DuelWinnerView() = default;

void DuelWinnerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area fills the view, and the share button sits 20 px in from the bottom-right
    // corner. Raising the share button and then the confetti keeps the confetti on top of
    // everything.
    m_scroll->setGeometry(rect());
    m_share->move(width() - 20 - m_share->width(), height() - 20 - m_share->height());
    m_share->raise();
    m_confetti->raise();
}

void DuelWinnerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool first = m_result.winnerIsFirst;
    // The diagonal background runs from black at the top left, through the winning side's 900
    // shade at 55%, to its 600 shade at the bottom right.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, Qt::black);
    g.setColorAt(0.55, color(first ? blue900 : red900));
    g.setColorAt(1, color(first ? blue600 : red600));
    p.fillRect(rect(), g);
    // A faint white glow of radius 360 is centred on the top-left corner, so only the quarter
    // inside the view shows.
    QRadialGradient glow(QPointF(0, 0), 360);
    glow.setColorAt(0, QColor(255, 255, 255, 30));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 360, 360);
}

}  // namespace vaylo
