// The Gridlet board as played: the entries over a puzzle's givens, the selected cell, mistakes
// and completion. Plain state without UI; the screen paints it and plays the sounds it reports.
//
// Input that does not apply changes nothing: entering or clearing with no cell selected, on a
// given (locked) cell or on a completed board; a hint on a completed board or with no target.
#pragma once

#include "app/game/gridlet_generator.h"

#include <optional>
#include <string>
#include <vector>

namespace vaylo {

class GridletBoard {
public:
    // What an input did.
    enum class Result {
        ignored,    // nothing changed
        changed,    // the board changed and is still open
        completed,  // the board changed and is now solved (reported once)
    };

    GridletBoard() = default;
    // Starts playing `puzzle` (its givens as the board, no selection, not completed).
    explicit GridletBoard(GridletPuzzle puzzle);

    bool hasPuzzle() const { return m_size > 0; }
    int size() const { return m_size; }
    int cellCount() const { return m_size * m_size; }
    const GridletPuzzle& puzzle() const { return m_puzzle; }
    const std::vector<int>& entries() const { return m_entries; }
    std::optional<int> selected() const { return m_selected; }
    bool completed() const { return m_completed; }

    bool isLocked(int index) const;
    // A non-zero entry that differs from the solution.
    bool isWrong(int index) const;
    int mistakes() const;
    // "" for 0, else the emoji of the value's symbol.
    std::string labelFor(int value) const;
    // The symbol of the solution value at the hidden cell.
    const GridletSymbol& hiddenChoice() const;

    // Any cell, locked or open, also after completion; out-of-range indexes are ignored.
    void select(int index);
    Result enter(int value);
    Result clearSelected();
    Result hint();

private:
    Result checkComplete();

    GridletPuzzle m_puzzle;
    int m_size = 0;
    std::vector<int> m_entries;
    std::optional<int> m_selected;
    bool m_completed = false;
};

}  // namespace vaylo
