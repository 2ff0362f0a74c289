/*
 * Builds the Gridlet page and runs play. The page owns the GridletBoard, and the board view and
 * legend read it by reference. Taps, keys, the keypad and the hint button change the board and,
 * when something changed, call refresh to bring every widget back in line. newPuzzle asks m_source
 * for a board of the chosen size and pack and falls back to an empty board and the failure message
 * when the source throws. finish logs completion, plays confetti and sound, adds history and arms
 * the share button. m_startedAtMs is set only while a puzzle is in play, and applyCompactness,
 * placeStatus and fitStatus adapt the layout to the page size.
 */
#include "app/screens/games/gridlet/gridlet_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_confetti.h"
#include "app/screens/games/gridlet/gridlet_board_view.h"
#include "app/screens/games/gridlet/gridlet_keypad.h"
#include "app/screens/games/gridlet/gridlet_legend.h"
#include "app/screens/games/gridlet/gridlet_paint.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/share_result_button.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/secure_random.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/core/debug_log.h"

#include <cmath>

namespace vaylo {

using gridlet::kLightAmber;
using gridlet::qs;

namespace {

// Used for the mistake count and the failure message.
constexpr QRgb kMistakeRed = 0xFFEF9A9A;

// Strong focus makes the pill buttons reachable by both Tab and click.
QPushButton* pillButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// One generator, seeded once from the system's secure random source, is shared by every call. The
// shared_ptr keeps it alive inside the copied std::function, so successive puzzles continue one
// random sequence.
GridletScreen::PuzzleSource defaultSource() {
    auto generator =
        std::make_shared<GridletGenerator>(SeededRandom(SecureRandom::system().nextU64()));
    return [generator](const GridletSpec& spec, const GridletPack& pack) {
        return generator->generate(spec, pack);
    };
}

}  // namespace

// An empty source falls back to defaultSource. The page starts on the first size preset and the
// first pack preset.
GridletScreen::GridletScreen(AppServices services, PuzzleSource source, QWidget* parent)
    : GamePage(QStringLiteral("Gridlet"),
               QColor::fromRgba(services.cosmetics.activeTheme().tertiary), parent),
      m_services(services),
      m_source(source ? std::move(source) : defaultSource()),
      m_spec(GridletSpec::presets().front()),
      m_pack(GridletPack::presets().front()) {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor tertiary = QColor::fromRgba(theme.tertiary);
    const QColor secondary = QColor::fromRgba(theme.secondary);
    setBackground(QColor::fromRgba(theme.background), withOpacity(secondary, 0.22));

    auto* help = barIconButton(game_icons::kHelpOutline, QStringLiteral("How to play"), this);
    // fireAndForget starts the rules coroutine without the click handler waiting for the sheet to
    // close.
    connect(help, &QToolButton::clicked, this,
            [this] { fireAndForget(showRules(), "GridletScreen"); });
    addBarAction(help);
    auto* refreshButton = barIconButton(game_icons::kRefresh, QStringLiteral("New puzzle"), this);
    connect(refreshButton, &QToolButton::clicked, this, [this] { newPuzzle(); });
    addBarAction(refreshButton);

    auto* content = new QVBoxLayout();
    content->setContentsMargins(16, 4, 16, 12);
    content->setSpacing(10);
    body()->addLayout(content, 1);

    // Size chips.
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    chips->addStretch(1);
    for (const GridletSpec& spec : GridletSpec::presets()) {
        auto* chip = pillButton(qs(spec.label), this);
        chip->setCheckable(true);
        chip->setAccessibleName(qs(spec.label));
        // spec is captured by value. A chip always starts a new puzzle, even for the current size.
        connect(chip, &QPushButton::clicked, this, [this, spec] { newPuzzle(spec); });
        chips->addWidget(chip);
        m_sizeChips.push_back(chip);
    }
    chips->addStretch(1);
    content->addLayout(chips);

    // Pack row.
    auto* packs = new QHBoxLayout();
    packs->setSpacing(8);
    for (const GridletPack& pack : GridletPack::presets()) {
        auto* button = pillButton(QString(), this);
        button->setFont(emojiFont(14, font()));
        button->setAccessibleName(qs(pack.name));
        button->setToolTip(qs(pack.name));
        connect(button, &QPushButton::clicked, this, [this, pack] {
            // Only a different pack rebuilds. refresh also disables the current pack's button.
            if (pack.id != m_pack.id)
                newPuzzle(std::nullopt, pack);
        });
        packs->addWidget(button, 1);
        m_packButtons.push_back(button);
    }
    content->addLayout(packs);

    // Status bar: the title line, the mistakes and the two buttons on one row, or the title line
    // on a row of its own when it would not fit beside them (placeStatus).
    m_statusBar = new QWidget(this);
    m_statusGrid = new QGridLayout(m_statusBar);
    m_statusGrid->setContentsMargins(0, 0, 0, 0);
    m_statusGrid->setHorizontalSpacing(8);
    m_statusGrid->setVerticalSpacing(4);
    m_statusGrid->setColumnStretch(0, 1);
    m_status = gameLabel(QString(), Qt::white, 14, QFont::Bold, m_statusBar);
    m_status->setMinimumWidth(40);
    // The Ignored width policy lets the title shrink below its text width so a long title does not
    // widen the row; fitStatus then cuts it to fit.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filters on m_status and m_statusBar route their resize events through eventFilter to
    // fitStatus and placeStatus.
    m_status->installEventFilter(this);
    m_mistakes = gameLabel(QString(), Qt::white, 13, QFont::Bold, m_statusBar);
    m_hintButton = pillButton(QStringLiteral("Hint"), m_statusBar);
    setLabelGlyph(m_hintButton, game_icons::kLightbulb, 18);
    m_hintButton->setAccessibleName(QStringLiteral("Hint"));
    connect(m_hintButton, &QPushButton::clicked, this, [this] { hint(); });
    m_newButton = pillButton(QStringLiteral("New puzzle"), m_statusBar);
    setLabelGlyph(m_newButton, game_icons::kRefresh, 18);
    m_newButton->setAccessibleName(QStringLiteral("New puzzle"));
    connect(m_newButton, &QPushButton::clicked, this, [this] { newPuzzle(); });
    // Only the buttons are placed here. The first placeStatus call, from refresh, adds the title
    // and the count.
    m_statusGrid->addWidget(m_hintButton, 0, 2);
    m_statusGrid->addWidget(m_newButton, 0, 3);
    m_statusBar->installEventFilter(this);
    content->addWidget(m_statusBar);
    for (QPushButton* b : {m_hintButton, m_newButton}) {
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(255,255,255,26); color: white; border: 1px solid "
            "rgba(255,255,255,50); border-radius: 14px; padding: 5px 10px; font-weight: 700; }"
            "QPushButton:hover { background: rgba(255,255,255,48); }"));
    }

    // Board, or the message that stands in for it.
    GridletBoardView::Callbacks board;
    board.onTap = [this](int cell) { selectCell(cell); };
    board.onKey = [this](QKeyEvent* event) { return handleBoardKey(event); };
    board.onKeyboardFocus = [this] {
        // Tabbing onto a board with nothing selected starts at its first empty cell.
        if (m_board.selected() || !m_board.hasPuzzle())
            return;
        // first stays 0 when every cell is filled, so the top-left cell is selected.
        int first = 0;
        for (int i = 0; i < m_board.cellCount(); ++i) {
            if (m_board.entries()[static_cast<std::size_t>(i)] == 0) {
                first = i;
                break;
            }
        }
        selectCell(first);
    };
    // The view and legend keep a reference to m_board. newPuzzle assigns a new board into the same
    // object, so the reference stays valid across puzzles.
    m_boardView = new GridletBoardView(m_board, tertiary, std::move(board), this);
    content->addWidget(m_boardView, 1);
    // Hidden until refresh sees m_failed.
    m_failure = gameLabel(kGeneratorFailedText, QColor(kMistakeRed), 15, QFont::Bold, this);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->hide();
    content->addWidget(m_failure, 1);

    m_legend = new GridletLegend(m_board, tertiary, this);
    content->addWidget(m_legend);
    m_keypad =
        new GridletKeypad([this](int v) { enterValue(v); }, [this] { clearSelected(); }, this);
    content->addWidget(m_keypad);

    // Completion panel.
    m_completion = new QWidget(this);
    m_completion->setObjectName(QStringLiteral("gridletCompletion"));
    m_completion->setAttribute(Qt::WA_StyledBackground);
    m_completion->setStyleSheet(
        QStringLiteral("#gridletCompletion { background: rgba(255,193,7,40); border: 1px solid "
                       "rgba(255,193,7,120); border-radius: 16px; }"));
    auto* panel = new QHBoxLayout(m_completion);
    panel->setContentsMargins(14, 8, 10, 8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_completionChoice = gameLabel(QString(), QColor(kLightAmber), 24, QFont::Black, this);
    m_completionChoice->setFont(emojiFont(24, m_completionChoice->font()));
    m_completionLine = gameLabel(QString(), QColor(255, 255, 255, 190), 13, QFont::DemiBold, this);
    m_completionLine->setWordWrap(true);  // the size and pack's name wrap beside SHARE UNLOCK
    texts->addWidget(m_completionChoice);
    texts->addWidget(m_completionLine);
    panel->addLayout(texts, 1);
    // The button starts with an empty request, which finish replaces.
    m_share = new ShareResultButton({}, QStringLiteral("SHARE UNLOCK"), /*compact=*/false,
                                    m_completion, m_services.shares);
    panel->addWidget(m_share, 0, Qt::AlignVCenter);
    m_completion->hide();
    content->addWidget(m_completion);

    // Confetti from the top centre, downward, for 3 s.
    m_confetti = makeGameConfetti(this, 0.04,
                                  {QColor::fromRgba(theme.accent), secondary, tertiary, Qt::white});

    // Runs after every widget exists, because newPuzzle and refresh reach the board view, keypad,
    // legend and status widgets.
    newPuzzle();
}

GridletScreen::~GridletScreen() {
    // m_startedAtMs is cleared on a failed build and in finish, so only a started, unfinished
    // puzzle is logged as abandoned.
    if (!m_board.completed() && m_startedAtMs)
        logGameAbandoned(m_services, kDecisionType, m_spec.size * m_spec.size,
                         QStringLiteral("board"));
}

// Known pack ids get a short word for the pack buttons; any other pack shows its full name.
QString GridletScreen::packShortLabel(const GridletPack& pack) {
    if (pack.id == "snacks")
        return QStringLiteral("Snack");
    if (pack.id == "adventure")
        return QStringLiteral("Tiny");
    if (pack.id == "moods")
        return QStringLiteral("Mood");
    return qs(pack.name);
}

void GridletScreen::newPuzzle(std::optional<GridletSpec> spec, std::optional<GridletPack> pack) {
    const GridletSpec nextSpec = spec.value_or(m_spec);
    const GridletPack nextPack = pack.value_or(m_pack);
    // The board is built into an optional first, so a throwing source leaves no partly built
    // board.
    std::optional<GridletBoard> next;
    try {
        next.emplace(m_source(nextSpec, nextPack));
    } catch (const std::exception&) {
        debugPrint("[Gridlet] puzzle generation failed: " + describe(std::current_exception()));
    }
    // Spec and pack are kept even on failure, so the chips show what was asked for and New puzzle
    // retries the same choice.
    m_spec = nextSpec;
    m_pack = nextPack;
    m_failed = !next;
    m_board = next ? std::move(*next) : GridletBoard();
    // Reset before branching, so a failed build never counts as a started game.
    m_startedAtMs.reset();
    if (m_failed) {
        refresh();
        return;
    }
    m_startedAtMs = gameNowMs(m_services);
    // The spec must be set before boardChanged and painting, because the box lines read its
    // boxRows and boxCols.
    m_boardView->setSpec(m_spec);
    // newBoard=true sets the colours without blending from the previous puzzle. The refresh below
    // then runs a blend between equal colours.
    m_boardView->boardChanged(/*newBoard=*/true);
    // The keys are rebuilt for each puzzle's symbols and size, so the tab order has to be set
    // again.
    m_keypad->setSymbols(m_board.puzzle().symbols, m_board.size(), m_compact);
    applyTabOrder();
    refresh();
    logGameStarted(m_services, kDecisionType, m_spec.size * m_spec.size);
}

void GridletScreen::selectCell(int index) {
    m_board.select(index);
    refresh();
}

void GridletScreen::enterValue(int value) {
    const GridletBoard::Result result = m_board.enter(value);
    // Ignored input plays no sound and skips refresh.
    if (result == GridletBoard::Result::ignored)
        return;
    fireAndForget(m_services.audio.playGridletPlaceTile(), "GridletSound");
    applyResult(result, false);
}

void GridletScreen::clearSelected() {
    // Clearing a cell plays no sound.
    if (m_board.clearSelected() != GridletBoard::Result::ignored)
        refresh();
}

void GridletScreen::hint() {
    const GridletBoard::Result result = m_board.hint();
    if (result == GridletBoard::Result::ignored)
        return;
    // A hint plays the correct-answer sound instead of the place-tile sound.
    fireAndForget(m_services.audio.playGridletCorrect(), "GridletSound");
    applyResult(result, true);
}

void GridletScreen::applyResult(GridletBoard::Result result, bool) {
    // finish runs before refresh, so the completion panel appears with its share request already
    // set.
    if (result == GridletBoard::Result::completed)
        finish();
    refresh();
}

void GridletScreen::finish() {
    // Copied, then cleared before logging, so completion is logged once and the destructor no
    // longer sees a running game.
    const std::optional<std::int64_t> startedAt = m_startedAtMs;
    m_startedAtMs.reset();
    m_confetti->play();
    fireAndForget(m_services.audio.playGridletComplete(), "GridletSound");
    // The option count is the cell count, for example 36 for a 6x6 board.
    const int options = m_spec.size * m_spec.size;
    logGameCompleted(m_services, kDecisionType, options, startedAt);
    QStringList entry = {qs(m_spec.label), qs(m_pack.name)};
    for (const GridletSymbol& s : m_board.puzzle().symbols) {
        // The entry holds the size label, the pack name, then symbols as emoji and label.
        // entry.size()-2 counts the symbols already added, so only the first size symbols are
        // listed, for example 6 of a larger pack on a 6x6 board.
        if (entry.size() - 2 >= m_board.size())
            break;
        entry << qs(s.emoji) + QLatin1Char(' ') + qs(s.label);
    }
    addGameHistory(m_services, kDecisionType, qs(m_board.hiddenChoice().label), entry);

    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    ShareRequest request;
    request.title = QStringLiteral("Gridlet Unlock");
    request.result = qs(m_board.hiddenChoice().label);
    // The detail reads as the size label and the pack name joined by a middle dot.
    request.detail = qs(m_spec.label) + QString::fromUtf8(" \u00B7 ") + qs(m_pack.name);
    request.label = theme.name;
    request.colors = {QColor::fromRgba(theme.secondary), QColor::fromRgba(theme.accent)};
    m_share->setRequest(std::move(request));
}

void GridletScreen::applyTabOrder() {
    // Reading order: the board, then its keypad (rebuilt with each puzzle), then sharing.
    QWidget* previous = m_boardView;
    for (QPushButton* key : m_keypad->keys()) {
        QWidget::setTabOrder(previous, key);
        previous = key;
    }
    // The share button follows the last keypad key, which is backspace.
    QWidget::setTabOrder(previous, m_share);
}

QString GridletScreen::statusText() const {
    // While solved, the status shows the unlocked choice instead of the size and pack.
    if (m_board.completed())
        return QStringLiteral("Unlocked ") + qs(m_board.hiddenChoice().label);
    return qs(m_spec.label) + QStringLiteral(" - ") + qs(m_pack.name);
}

QString GridletScreen::mistakesText() const {
    const int mistakes = m_board.mistakes();
    // Only exactly 1 takes the singular; 0 reads "0 mistakes".
    return mistakes == 1 ? QStringLiteral("1 mistake")
                         : QStringLiteral("%1 mistakes").arg(mistakes);
}

void GridletScreen::placeStatus() {
    // The title line stays beside the count and the buttons while it fits there whole.
    const int beside = m_mistakes->sizeHint().width() + m_hintButton->sizeHint().width() +
                       m_newButton->sizeHint().width() + 3 * m_statusGrid->horizontalSpacing();
    const int needed = m_status->fontMetrics().horizontalAdvance(statusText());
    // Example: 360 px of content with 220 px beside leaves 140 px, so a 150 px title moves to its
    // own line.
    const bool ownLine = needed > m_statusBar->contentsRect().width() - beside;
    // The grid is rebuilt only on the first call or when the choice flips, so repeated refreshes
    // leave the layout alone.
    if (m_statusPlaced && ownLine == m_statusOnOwnLine)
        return;
    m_statusPlaced = true;
    m_statusOnOwnLine = ownLine;
    m_statusGrid->removeWidget(m_status);
    m_statusGrid->removeWidget(m_mistakes);
    m_statusGrid->removeWidget(m_hintButton);
    m_statusGrid->removeWidget(m_newButton);
    const int row = ownLine ? 1 : 0;
    if (ownLine)
        m_statusGrid->addWidget(m_status, 0, 0, 1, 4);
    else
        m_statusGrid->addWidget(m_status, 0, 0);
    m_statusGrid->addWidget(m_mistakes, row, ownLine ? 0 : 1);
    m_statusGrid->addWidget(m_hintButton, row, 2);
    m_statusGrid->addWidget(m_newButton, row, 3);
}

void GridletScreen::fitStatus() {
    // Cut only when even a line of its own is too narrow (a long unlocked choice).
    const QString status = statusText();
    // Cuts to the label's current width, at least 20 px. The full text stays in the tooltip and
    // accessible name set by refresh.
    m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideRight,
                                                         std::max(20, m_status->width())));
}

bool GridletScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_statusBar)
            placeStatus();
        else if (watched == m_status)
            fitStatus();
    }
    // Events are always passed on, never consumed here.
    return GamePage::eventFilter(watched, event);
}

QWidget* GridletScreen::boardView() const {
    return m_boardView;
}

void GridletScreen::refresh() {
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    const QColor tertiary = QColor::fromRgba(theme.tertiary);
    for (std::size_t i = 0; i < m_sizeChips.size(); ++i) {
        // A chip is checked when its preset's size equals the current size.
        const bool on = GridletSpec::presets()[i].size == m_spec.size;
        m_sizeChips[i]->setChecked(on);
        m_sizeChips[i]->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: %2; border: 1px solid %3; "
                "border-radius: 14px; padding: %4; font-weight: 700; min-height: 18px; }")
                .arg(on ? tertiary.name() : QStringLiteral("rgba(255,255,255,20)"),
                     on ? QStringLiteral("black") : QStringLiteral("white"),
                     on ? tertiary.name() : QStringLiteral("rgba(255,255,255,60)"),
                     m_compact ? QStringLiteral("3px 8px") : QStringLiteral("6px 12px")));
    }
    for (std::size_t i = 0; i < m_packButtons.size(); ++i) {
        const GridletPack& pack = GridletPack::presets()[i];
        const bool current = pack.id == m_pack.id;
        QPushButton* b = m_packButtons[i];
        // The current pack gets a check mark. Every pack needs at least one emoji, because front()
        // is read.
        b->setText((current ? QString::fromUtf8("\u2713 ") : QString()) + qs(pack.emojis.front()) +
                   QLatin1Char(' ') + packShortLabel(pack));
        b->setEnabled(!current);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 14px; padding: %4; font-weight: 800; }")
                .arg(current ? tertiary.name() : QStringLiteral("rgba(255,255,255,22)"),
                     current ? QStringLiteral("black") : QStringLiteral("white"),
                     current ? tertiary.name() : QStringLiteral("rgba(255,255,255,50)"),
                     m_compact ? QStringLiteral("4px") : QStringLiteral("8px")));
    }
    const QString status = statusText();
    // A change of placement resizes m_status, and that resize reaches fitStatus again through
    // eventFilter.
    placeStatus();
    fitStatus();
    m_status->setToolTip(status);
    m_status->setAccessibleName(status);
    m_mistakes->setText(mistakesText());
    QPalette mp = m_mistakes->palette();
    mp.setColor(QPalette::WindowText,
                m_board.mistakes() > 0 ? QColor(kMistakeRed) : QColor(255, 255, 255, 153));
    m_mistakes->setPalette(mp);

    m_boardView->setVisible(!m_failed);
    m_failure->setVisible(m_failed);
    m_legend->setVisible(!m_failed);
    m_keypad->setVisible(!m_failed);
    // Every refresh blends the cells from their shown colours to the new state over 120 ms.
    m_boardView->boardChanged(/*newBoard=*/false);
    m_legend->refresh();

    const bool done = m_board.completed();
    m_completion->setVisible(done);
    if (done) {
        m_completionChoice->setText(qs(m_board.hiddenChoice().label));
        m_completionLine->setText(qs(m_spec.label) + QStringLiteral(" - ") + qs(m_pack.name));
    }
    // Playing, the board takes the keys; solved (or unbuilt), a new puzzle is next.
    setMainAction(done || m_failed ? static_cast<QWidget*>(m_newButton)
                                   : static_cast<QWidget*>(m_boardView));
}

void GridletScreen::applyCompactness() {
    // Example: a page 820 px high gives a body of 764, which is compact but not below 700, so the
    // gap is 8.
    const int bodyHeight = height() - 56;
    const bool compact = bodyHeight < 800;
    if (compact != m_compact) {
        m_compact = compact;
        m_boardView->setCompact(compact);
        // The keypad is rebuilt only when a puzzle exists; after a failed build the next newPuzzle
        // sets its size.
        if (m_board.hasPuzzle()) {
            m_keypad->setSymbols(m_board.puzzle().symbols, m_board.size(), m_compact);
            applyTabOrder();
        }
    }
    // The first item of body() is the content layout added in the constructor. The cast skips the
    // spacing change if it is not a QVBoxLayout.
    if (auto* content = qobject_cast<QVBoxLayout*>(body()->itemAt(0)->layout())) {
        const int gap = bodyHeight < 700 ? 6 : compact ? 8 : 12;
        content->setSpacing(gap);
        const int side = compact ? 10 : 16;
        content->setContentsMargins(side, 4, side, compact ? 8 : 12);
    }
}

void GridletScreen::resizeEvent(QResizeEvent* event) {
    GamePage::resizeEvent(event);
    applyCompactness();
    // refresh follows, so the status placement and the compact paddings in the style sheets match
    // the new size.
    refresh();
}

void GridletScreen::keyPressEvent(QKeyEvent* event) {
    // Board keys also work here when the page, not the board, receives the key.
    if (handleBoardKey(event))
        return;
    GamePage::keyPressEvent(event);
}

bool GridletScreen::handleBoardKey(QKeyEvent* event) {
    // Keyboard play: arrows move the selection, 1..N enter a value, Backspace/Delete clear.
    const int n = m_board.size();
    // Without a puzzle every key passes on.
    if (n == 0)
        return false;
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Key_1..Key_9 become values 1..9 by subtracting Key_0, whatever the board size, and the
        // key counts as used even if the board ignores it.
        enterValue(key - Qt::Key_0);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        clearSelected();
        return true;
    }
    const int at = m_board.selected().value_or(0);
    int row = at / n;
    int col = at % n;
    switch (key) {
        case Qt::Key_Left:
            // Arrows wrap around. For example, Left from column 0 on a 6-wide board goes to column
            // 5.
            col = (col + n - 1) % n;
            break;
        case Qt::Key_Right:
            col = (col + 1) % n;
            break;
        case Qt::Key_Up:
            row = (row + n - 1) % n;
            break;
        case Qt::Key_Down:
            row = (row + 1) % n;
            break;
        default:
            return false;
    }
    // With nothing selected, any arrow selects cell 0 instead of moving, because row and col came
    // from the fallback 0.
    selectCell(m_board.selected() ? row * n + col : 0);
    return true;
}

QColor GridletScreen::entryColor(const QColor& tertiary) {
    // The player's right entries wear the theme's tertiary colour unless that reads as the
    // wrong-entry red; then white, so right and wrong never look alike.
    const QColor preferred = withOpacity(tertiary, 0.92);
    // The theme's tertiary colour is used unless it lies within kMinEntryColorDistance of the
    // wrong-entry red.
    if (colorDistance(tertiary, QColor(kWrongColor)) >= kMinEntryColorDistance)
        return preferred;
    return withOpacity(Qt::white, 0.92);
}

double GridletScreen::colorDistance(const QColor& a, const QColor& b) {
    // The "redmean" weighted RGB distance: cheap and close enough to perceived difference.
    const double meanRed = (a.red() + b.red()) / 2.0;
    const double dr = a.red() - b.red();
    const double dg = a.green() - b.green();
    const double db = a.blue() - b.blue();
    return std::sqrt((2 + meanRed / 256) * dr * dr + 4 * dg * dg +
                     (2 + (255 - meanRed) / 256) * db * db);
}

QRect GridletScreen::cellRect(int index) const {
    // Rounds the view's fractional cell rect out to whole pixels.
    return m_boardView->cellRect(index).toAlignedRect();
}

QCoro::Task<> GridletScreen::showRules() {
    const QColor tertiary = QColor::fromRgba(m_services.cosmetics.activeTheme().tertiary);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(12);
    layout->addWidget(new JuiceTitle(QStringLiteral("Decode Your Choice"), tertiary, content), 0,
                      Qt::AlignHCenter);
    const std::vector<std::pair<char32_t, QString>> rules = {
        {game_icons::kGridOn,
         QStringLiteral("Every row, column, and outlined box uses each symbol once.")},
        {game_icons::kTouchApp,
         QStringLiteral("Select an open cell, then tap a symbol to place it.")},
        {game_icons::kAutoAwesome,
         QString::fromUtf8("Solve the grid to reveal Fate\u2019s hidden choice.")},
    };
    for (const auto& [icon, text] : rules) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("gridletRule"));
        row->setAttribute(Qt::WA_StyledBackground);
        // HexArgb keeps the opacity in the style sheet colour; the plain name() form would drop
        // it.
        row->setStyleSheet(QStringLiteral("#gridletRule { background: %1; border: 1px solid %2; "
                                          "border-radius: 14px; }")
                               .arg(withOpacity(tertiary, 0.12).name(QColor::HexArgb),
                                    withOpacity(tertiary, 0.35).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        auto* glyph = gameLabel(iconText(icon), tertiary, 22, QFont::Normal, row);
        glyph->setFont(iconFont(22));
        h->addWidget(glyph);
        auto* label = gameLabel(text, Qt::white, 14, QFont::DemiBold, row);
        label->setWordWrap(true);
        h->addWidget(label, 1);
        layout->addWidget(row);
    }
    // Waits until the rules sheet is dismissed.
    co_await showGameRulesSheet(this, content, QColor(0xFF10131A));
}

}  // namespace vaylo
