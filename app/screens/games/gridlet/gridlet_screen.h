// The Gridlet page: size chips, pack buttons, the status bar with mistakes, Hint and New puzzle,
// the board, the choice legend, the keypad and, once solved, the unlock panel with its share
// button. Solving the grid reveals Fate's hidden choice, records it in the history and logs the
// decision; a puzzle left unsolved logs an abandoned decision when the page closes.
//
// Puzzles come from `source` (by default a generator of the page's own), called synchronously in
// the handler that starts a puzzle. When it fails the page shows a message in the board's place
// and every control stays usable.
//
// Ownership: the services must outlive the page. Threading: UI thread only.
#pragma once

#include "app/game/gridlet_generator.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/common/game_services.h"
#include "app/screens/games/gridlet/gridlet_board.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace vaylo {

class ConfettiEmitter;
class GridletBoardView;
class GridletKeypad;
class GridletLegend;
class ShareResultButton;

class GridletScreen : public GamePage {
    Q_OBJECT
public:
    using PuzzleSource = std::function<GridletPuzzle(const GridletSpec&, const GridletPack&)>;

    static inline const QString kDecisionType = QStringLiteral("gridlet");
    static inline const QString kGeneratorFailedText =
        QStringLiteral("Could not build this puzzle. Tap New puzzle to try again.");

    // `source` empty: a generator seeded from the secure random source.
    explicit GridletScreen(AppServices services, PuzzleSource source = {},
                           QWidget* parent = nullptr);
    ~GridletScreen() override;

    const GridletBoard& board() const { return m_board; }
    const GridletSpec& spec() const { return m_spec; }
    const GridletPack& pack() const { return m_pack; }
    bool generationFailed() const { return m_failed; }

    // Each option not given keeps its current value.
    void newPuzzle(std::optional<GridletSpec> spec = std::nullopt,
                   std::optional<GridletPack> pack = std::nullopt);
    void selectCell(int index);
    void enterValue(int value);
    void clearSelected();
    void hint();
    QCoro::Task<> showRules();

    // "Snack", "Tiny", "Mood", else the pack's name.
    static QString packShortLabel(const GridletPack& pack);

    // Wrong entries are marked in this red; the player's right entries in entryColor(tertiary),
    // which is always at least kMinEntryColorDistance away from it.
    static constexpr QRgb kWrongColor = 0xFFE57373;
    static constexpr double kMinEntryColorDistance = 150;
    static QColor entryColor(const QColor& tertiary);
    static double colorDistance(const QColor& a, const QColor& b);

    // What the page shows: the title line ("<size> - <pack>", then "Unlocked <choice>") and the
    // count of wrong entries ("1 mistake", "2 mistakes").
    QString statusText() const;
    QString mistakesText() const;
    QLabel* statusLabel() const { return m_status; }
    bool isCompact() const { return m_compact; }
    QWidget* boardView() const;
    // Where cell `index` is drawn, in the board view's coordinates.
    QRect cellRect(int index) const;
    QWidget* completionPanel() const { return m_completion; }
    ShareResultButton* shareButton() const { return m_share; }
    const std::vector<QPushButton*>& sizeChips() const { return m_sizeChips; }
    const std::vector<QPushButton*>& packButtons() const { return m_packButtons; }
    QPushButton* newPuzzleButton() const { return m_newButton; }
    const ConfettiEmitter* confetti() const { return m_confetti; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the title line beside the count and buttons, or on a line of its own above them.
    void placeStatus();
    // Shows the title line, cut only when its room is too narrow for it.
    void fitStatus();
    bool handleBoardKey(QKeyEvent* event);
    void applyTabOrder();
    void applyResult(GridletBoard::Result result, bool fromHint);
    void finish();
    void refresh();
    void applyCompactness();

    AppServices m_services;
    PuzzleSource m_source;
    GridletSpec m_spec;
    GridletPack m_pack;
    GridletBoard m_board;
    bool m_failed = false;
    std::optional<std::int64_t> m_startedAtMs;
    bool m_compact = false;

    std::vector<QPushButton*> m_sizeChips;
    std::vector<QPushButton*> m_packButtons;
    QWidget* m_statusBar;
    QGridLayout* m_statusGrid;
    bool m_statusPlaced = false;
    bool m_statusOnOwnLine = false;
    QLabel* m_status;
    QLabel* m_mistakes;
    QPushButton* m_hintButton;
    QPushButton* m_newButton;
    GridletBoardView* m_boardView;
    QLabel* m_failure;
    GridletLegend* m_legend;
    GridletKeypad* m_keypad;
    QWidget* m_completion;
    QLabel* m_completionChoice;
    QLabel* m_completionLine;
    ShareResultButton* m_share;
    ConfettiEmitter* m_confetti;
};

}  // namespace vaylo
