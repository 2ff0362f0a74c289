/*
 * Builds the Rozar Izide screen: a status pill, a grid of twelve animated card widgets and a NEW
 * CACHE button above a MatchCacheBoard that holds all game state. Card clicks go to tapCard(),
 * which asks the board and then refreshes. The board's callbacks drive refresh() after a settle or
 * flip-back, play the match sound, and call finish() when the last pair settles. refresh() pushes
 * the board state into every card, the pill, the share button and the main action. The widgets
 * only redraw what they were last given.
 */
#include "app/screens/games/rozar_izide/match_cache_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_confetti.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/secure_random.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace vaylo {

// One card. Turning swaps the face with a fade-and-scale (220 ms); a matched card shrinks to
// 0.94 (160 ms). Only a face-down card takes taps and is a button for assistive technology.
class MatchCardView : public QAbstractButton {
public:
    // Two animations drive the card: m_turn runs 0 to 1 for a face change, and m_size eases
    // between 1.0 and 0.94 for matched cards. Both repaint the widget on every step.
    MatchCardView(QColor accent, QColor secondary, QColor darkLabel, QWidget* parent)
        : QAbstractButton(parent),
          m_accent(accent),
          m_secondary(secondary),
          m_darkLabel(darkLabel),
          m_turn(new AnimatedValue(this, 0.0, std::chrono::milliseconds(220), Curve::easeOutBack,
                                   [this] { update(); })),
          m_size(new AnimatedValue(this, 1.0, std::chrono::milliseconds(160), Curve::easeOut,
                                   [this] { update(); })) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    void present(const MatchToken& token, bool faceUp, bool matched) {
        // A card counts as turned when its face flips or it now shows a different token, as
        // happens after a new deal.
        const bool turned = faceUp != m_faceUp || token.id != m_token.id;
        m_token = token;
        // A real flip restarts the turn animation from 0. A token change on the same face jumps
        // straight to 1, so a redeal does not animate face-down cards.
        if (faceUp != m_faceUp) {
            m_faceUp = faceUp;
            m_turn->jumpTo(0.0);
            m_turn->animateTo(1.0);
        } else if (turned) {
            m_turn->jumpTo(1.0);
        }
        m_matched = matched;
        // Calling animateTo on every present() is harmless when the target has not changed, so
        // refresh() may call present() on all cards each time.
        m_size->animateTo(matched ? 0.94 : 1.0);
        // A face-up card is no Tab stop, but it stays enabled: a disabled control would hand
        // its focus on to the next card, and Space or Enter must never move the focus. Its
        // taps are ignored by the board.
        setFocusPolicy(faceUp ? Qt::NoFocus : Qt::StrongFocus);
        // A face-down card is announced generically, so its token is not revealed to screen
        // readers.
        setAccessibleName(faceUp ? token.label : QStringLiteral("Hidden match card"));
        setCursor(faceUp ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
    }

    bool faceUp() const { return m_faceUp; }
    bool matched() const { return m_matched; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ease-out-back curve overshoots past 1, so t may exceed 1. The clamp bounds it at
        // 1.2, and the new face's scale briefly goes over 1 for a bounce.
        const double t = std::clamp(m_turn->value(), 0.0, 1.2);
        const double side = std::min(width(), height()) * m_size->value();
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        // The new face enters growing from 0.7 and fading in; the old one shrinks and fades out.
        paintFace(p, box, m_faceUp, std::min(1.0, t), 0.7 + 0.3 * t);
        // Midway, at t = 0.5, the new face is drawn at opacity 0.5 and scale 0.85. The old face is
        // drawn over it at opacity 0.5 and scale 0.925. Once t reaches 1, only the new face is
        // drawn.
        if (t < 1.0)
            paintFace(p, box, !m_faceUp, 1.0 - t, 1.0 - 0.3 * t * t);
    }

private:
    void paintFace(QPainter& p, const QRectF& box, bool up, double opacity, double scale) {
        // Nearly invisible faces are skipped, which also covers an opacity of 0 at either end of
        // the turn.
        if (opacity <= 0.01)
            return;
        p.save();
        p.setOpacity(opacity);
        // Scaling is applied about the box centre, so the face shrinks or grows in place rather
        // than toward the top-left corner.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        // The 2 px inset keeps the 2 px border pen inside the widget.
        const QRectF r = box.adjusted(2, 2, -2, -2);
        const double radius = r.width() * 0.16;
        if (!up) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, m_secondary);
            g.setColorAt(1, m_accent);
            p.setBrush(g);
            p.setPen(QPen(m_accent, 2));
            p.drawRoundedRect(r, radius, radius);
            QFont f = font();
            f.setPixelSize(int(r.height() * 0.42));
            f.setWeight(QFont::Black);
            p.setFont(f);
            // The mark sits mid-gradient: every colour under it must let it read.
            p.setPen(labelColorOn(
                {lerpColor(m_secondary, m_accent, 0.3), lerpColor(m_secondary, m_accent, 0.5),
                 lerpColor(m_secondary, m_accent, 0.7)},
                m_darkLabel, labelSizeOf(f.pixelSize(), f.weight())));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        } else {
            // A matched face gets a brighter fill and border, alpha 46 and 110 against 26 and 80,
            // to set solved pairs apart.
            p.setBrush(QColor(255, 255, 255, m_matched ? 46 : 26));
            p.setPen(QPen(QColor(255, 255, 255, m_matched ? 110 : 80), 1));
            p.drawRoundedRect(r, radius, radius);
            p.setFont(emojiFont(int(r.height() * 0.46)));
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, m_token.emoji);
        }
        p.restore();
    }

    QColor m_accent;
    QColor m_secondary;
    QColor m_darkLabel;
    MatchToken m_token;
    bool m_faceUp = false;
    bool m_matched = false;
    AnimatedValue* m_turn;
    AnimatedValue* m_size;
};

// The grid: square cells 10 apart in a box of columns-to-rows aspect, centred in the area.
class MatchCardGrid : public QWidget {
public:
    explicit MatchCardGrid(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(120, 120);
    }

    void setCards(std::vector<MatchCardView*> cards) {
        m_cards = std::move(cards);
        place();
    }
    const std::vector<MatchCardView*>& cards() const { return m_cards; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        // With no cards there is nothing to place, and the column count keeps its previous value.
        const int count = static_cast<int>(m_cards.size());
        if (count == 0)
            return;
        m_columns = matchCacheColumnsFor(QSizeF(size()), count);
        // The row count rounds up with integer division, so 12 cards in 4 columns give 3 rows.
        const int rows = (count + m_columns - 1) / m_columns;
        constexpr double gap = 10;
        // Each cell is the largest square that fits both across and down. For 400x300 with 4
        // columns and 3 rows: min((400-30)/4, (300-20)/3) = 92.5. The grid is then 400 by 297.5,
        // centred with 1.25 px above it.
        const double cell = std::max(1.0, std::min((width() - gap * (m_columns - 1)) / m_columns,
                                                   (height() - gap * (rows - 1)) / rows));
        const double gridW = cell * m_columns + gap * (m_columns - 1);
        const double gridH = cell * rows + gap * (rows - 1);
        const double left = (width() - gridW) / 2;
        const double top = (height() - gridH) / 2;
        for (int i = 0; i < count; ++i) {
            // Cards are laid out row by row, so card i sits in the cell of deck index i.
            const int row = i / m_columns;
            const int col = i % m_columns;
            m_cards[static_cast<std::size_t>(i)]->setGeometry(
                QRectF(left + col * (cell + gap), top + row * (cell + gap), cell, cell)
                    .toAlignedRect());
        }
    }

    std::vector<MatchCardView*> m_cards;
    int m_columns = 1;
};

// The status pill: its text on a rounded tint that turns amber when the board is cleared; text
// and tint change over 220 ms.
class MatchStatusPill : public QWidget {
public:
    MatchStatusPill(QColor playing, QWidget* parent)
        : QWidget(parent),
          m_playing(playing),
          m_mix(new AnimatedValue(this, 0.0, std::chrono::milliseconds(220), Curve::easeOut,
                                  [this] { update(); })) {
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setState(const QString& text, bool cleared) {
        if (text != m_text) {
            m_text = text;
            setAccessibleName(text);
        }
        // The mix runs to 1 when the board is cleared, fading the tint toward amber over 220 ms,
        // and back to 0 on a new deal.
        m_mix->animateTo(cleared ? 1.0 : 0.0);
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = lerpColor(m_playing, QColor(game_colors::kAmber), m_mix->value());
        QFont f = font();
        // The text font: the emoji font first would draw the digits too; the sparkle falls back.
        f.setPixelSize(14);
        f.setWeight(QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        p.setFont(f);
        // The pill hugs the text with 18 px of padding on each side, but is never wider than the
        // widget. The half-height corner radius gives it rounded ends.
        const double w = std::min<double>(width(), QFontMetricsF(f).horizontalAdvance(m_text) + 36);
        const QRectF r((width() - w) / 2, 2, w, height() - 4);
        p.setPen(QPen(withOpacity(tint, 0.7), 1.2));
        p.setBrush(withOpacity(tint, 0.18));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, m_text);
    }

private:
    QColor m_playing;
    QString m_text;
    AnimatedValue* m_mix;
};

MatchCacheScreen::MatchCacheScreen(AppServices services, std::optional<std::uint64_t> seed,
                                   QWidget* parent)
    : GamePage(QStringLiteral("Rozar Izide"),
               QColor::fromRgba(services.cosmetics.activeTheme().tertiary), parent),
      m_services(services) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor tertiary = QColor::fromRgba(theme.tertiary);
    const QColor secondary = QColor::fromRgba(theme.secondary);
    setBackground(QColor::fromRgba(theme.background), withOpacity(secondary, 0.24));

    // A given seed makes the deal reproducible; otherwise the board is seeded from system
    // randomness. The callbacks map changed to refresh, matched to the match sound, and cleared to
    // finish.
    m_board = std::make_unique<MatchCacheBoard>(
        m_services.scheduler, SeededRandom(seed ? *seed : SecureRandom::system().nextU64()),
        MatchCacheBoard::Callbacks{
            [this] { refresh(); },
            [this] { fireAndForget(m_services.audio.playGridletCorrect(), "RozarIzideSound"); },
            [this] { finish(); }});

    ShareRequest request;
    request.title = QStringLiteral("Rozar Izide");
    request.detail = QStringLiteral("All 6 pairs matched");
    request.label = theme.name;
    request.colors = {secondary, tertiary};
    // The share button stays hidden until the board is cleared. refresh() then fills in the result
    // and shows it.
    m_share = new ShareResultButton(request, QStringLiteral("SHARE"), /*compact=*/true, this,
                                    m_services.shares);
    m_share->hide();
    addBarAction(m_share);
    auto* help = barIconButton(game_icons::kHelpOutline, QStringLiteral("How to play"), this);
    connect(help, &QToolButton::clicked, this,
            [this] { fireAndForget(showRules(), "RozarIzideScreen"); });
    addBarAction(help);
    auto* again = barIconButton(game_icons::kRefresh, QStringLiteral("New board"), this);
    connect(again, &QToolButton::clicked, this, [this] { start(); });
    addBarAction(again);

    auto* content = new QVBoxLayout();
    content->setContentsMargins(16, 6, 16, 12);
    content->setSpacing(12);
    body()->addLayout(content, 1);
    m_pill = new MatchStatusPill(tertiary, this);
    content->addWidget(m_pill);
    m_grid = new MatchCardGrid(this);
    content->addWidget(m_grid, 1);
    m_newCache = new JuiceButton([this] { start(); }, game_icons::kRefresh,
                                 QStringLiteral("NEW CACHE"), {secondary, tertiary}, this);
    content->addWidget(m_newCache, 0, Qt::AlignHCenter);

    std::vector<MatchCardView*> cards;
    // The screen makes exactly twelve cards, one per deck position. Card i always reports index i
    // to tapCard.
    for (int i = 0; i < 2 * MatchCacheBoard::kPairs; ++i) {
        auto* card = new MatchCardView(tertiary, secondary, darkLabelColor(theme), m_grid);
        connect(card, &QAbstractButton::clicked, this, [this, i] { tapCard(i); });
        cards.push_back(card);
    }
    // Reading order: the cards row by row, then NEW CACHE under them.
    for (std::size_t i = 0; i + 1 < cards.size(); ++i)
        QWidget::setTabOrder(cards[i], cards[i + 1]);
    QWidget::setTabOrder(cards.back(), m_newCache);
    m_grid->setCards(std::move(cards));

    m_confetti = makeGameConfetti(this, 0.04,
                                  {QColor::fromRgba(theme.accent), secondary, tertiary, Qt::white});

    // start() runs last because it calls refresh(), which needs the pill, the grid with its cards,
    // the share button and NEW CACHE to exist.
    start();
}

MatchCacheScreen::~MatchCacheScreen() {
    // A game counts as abandoned only if it was started and not cleared. finish() resets
    // m_startedAtMs, so a cleared game is never logged here.
    if (!m_board->cleared() && m_startedAtMs)
        logGameAbandoned(m_services, kDecisionType, 12, QStringLiteral("grid"));
    // The board goes first, taking its pending wait with it.
    m_board.reset();
}

void MatchCacheScreen::start() {
    m_board->deal();
    // The start time is recorded after the deal and consumed by finish() when the game is logged
    // as completed.
    m_startedAtMs = gameNowMs(m_services);
    refresh();
    logGameStarted(m_services, kDecisionType, static_cast<int>(m_board->deck().size()));
}

void MatchCacheScreen::tapCard(int index) {
    // Ignored taps play no sound and skip the refresh. Turning a card does not fire the board's
    // changed callback, so the screen refreshes here itself.
    if (m_board->tap(index) == MatchCacheBoard::Tap::ignored)
        return;
    fireAndForget(m_services.audio.playGridletPlaceTile(), "RozarIzideSound");
    refresh();
}

void MatchCacheScreen::finish() {
    // The start time is copied and then cleared, so the completion is logged once and the
    // destructor does not also log an abandonment.
    const std::optional<std::int64_t> startedAt = m_startedAtMs;
    m_startedAtMs.reset();
    m_confetti->play();
    fireAndForget(m_services.audio.playTimeWasterWin(), "RozarIzideSound");
    logGameCompleted(m_services, kDecisionType, static_cast<int>(m_board->deck().size()),
                     startedAt);
    QStringList options;
    // The history options list every token as its emoji and label, in the fixed table order.
    for (const MatchToken& token : matchTokens())
        options << token.emoji + QLatin1Char(' ') + token.label;
    addGameHistory(m_services, kDecisionType,
                   QStringLiteral("Matched in %1 moves").arg(m_board->moves()), options);
}

QString MatchCacheScreen::statusText() const {
    // After 9 moves with 4 pairs, %1 is 9 and %2 is 4. Once cleared, only the move count is shown.
    if (m_board->cleared())
        return QString::fromUtf8("\u2728 CLEARED IN %1 MOVES").arg(m_board->moves());
    return QString::fromUtf8("MOVES  %1  \u00B7  PAIRS  %2/6")
        .arg(m_board->moves())
        .arg(m_board->pairs());
}

const std::vector<MatchCardView*>& MatchCacheScreen::cards() const {
    return m_grid->cards();
}

void MatchCacheScreen::refresh() {
    const auto& deck = m_board->deck();
    const auto& cards = m_grid->cards();
    // The loop is bounded by both the card count and the deck size, so an empty deck updates no
    // cards.
    for (std::size_t i = 0; i < cards.size() && i < deck.size(); ++i) {
        const int index = static_cast<int>(i);
        cards[i]->present(deck[i], m_board->isFaceUp(index), m_board->matched().count(index) > 0);
    }
    m_pill->setState(statusText(), m_board->cleared());
    // The share request is rebuilt on each refresh while cleared, so its result carries the final
    // move count.
    if (m_board->cleared()) {
        ShareRequest request;
        const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
        request.title = QStringLiteral("Rozar Izide");
        request.result = QStringLiteral("Cleared in %1 moves!").arg(m_board->moves());
        request.detail = QStringLiteral("All 6 pairs matched");
        request.label = theme.name;
        request.colors = {QColor::fromRgba(theme.secondary), QColor::fromRgba(theme.tertiary)};
        m_share->setRequest(std::move(request));
    }
    m_share->setVisible(m_board->cleared());
    // The next card to turn (the first face down), or a new cache once all are matched.
    QWidget* next = m_newCache;
    // While a pair waits, both of its cards are face up, so the main action moves on to the next
    // face-down card. When all cards are matched, it falls to NEW CACHE.
    for (std::size_t i = 0; i < cards.size() && !m_board->cleared(); ++i) {
        if (!m_board->isFaceUp(static_cast<int>(i))) {
            next = cards[i];
            break;
        }
    }
    setMainAction(next);
}

QCoro::Task<> MatchCacheScreen::showRules() {
    const QColor tertiary = QColor::fromRgba(m_services.cosmetics.activeTheme().tertiary);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(new JuiceTitle(QStringLiteral("Prime Your Memory"), tertiary, content), 0,
                      Qt::AlignHCenter);
    // Each rule row pairs an icon code point with its text. The icon is drawn with the icon font
    // in the theme's tertiary colour.
    const std::vector<std::pair<char32_t, QString>> bits = {
        {game_icons::kTouchApp, QStringLiteral("Flip two cards per move")},
        {game_icons::kAutoAwesome, QStringLiteral("Matching symbols stay revealed")},
        {game_icons::kGridOn, QStringLiteral("Clear all six pairs in as few moves as possible")},
    };
    for (const auto& [icon, text] : bits) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        auto* glyph = gameLabel(iconText(icon), tertiary, 20, QFont::Normal, content);
        glyph->setFont(iconFont(20));
        row->addWidget(glyph);
        // A rule longer than a narrow sheet is wide goes on to a second line.
        QLabel* rule = gameLabel(text, QColor(255, 255, 255, 220), 14, QFont::DemiBold, content);
        rule->setWordWrap(true);
        row->addWidget(rule, 1);
        layout->addLayout(row);
    }
    // The rules sheet is awaited, so this coroutine stays suspended until the sheet closes. The
    // help button starts it without waiting on it.
    co_await showGameRulesSheet(this, content, QColor(0xFF15101A));
}

}  // namespace vaylo
