/*
 * Holds a square symbol puzzle's givens, the player's entries, the selected cell and a completion
 * flag, with 0 meaning an empty cell. enter, clearSelected and hint act on the selection or a
 * chosen cell and report ignored, changed or completed. Once checkComplete finds every entry equal
 * to the solution, the board stays completed and refuses further edits.
 */
#include "app/screens/games/gridlet/gridlet_board.h"

#include <cmath>
#include <stdexcept>

namespace vaylo {

GridletBoard::GridletBoard(GridletPuzzle puzzle) : m_puzzle(std::move(puzzle)) {
    const auto cells = m_puzzle.puzzle.size();
    // The side is the rounded square root of the cell count. 16 cells give 4, while 15 also round
    // to 4 and then fail the 16 ≠ 15 check below.
    m_size = static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells))));
    if (m_size * m_size != static_cast<int>(cells) || m_puzzle.solution.size() != cells ||
        static_cast<int>(m_puzzle.symbols.size()) < m_size || m_puzzle.hiddenIndex < 0 ||
        m_puzzle.hiddenIndex >= static_cast<int>(cells)) {
        throw std::invalid_argument("Gridlet puzzle does not fit its grid");
    }
    // Entries start as the givens. Any nonzero given is locked, so isLocked reads the puzzle and
    // not the entries.
    m_entries = m_puzzle.puzzle;
}

bool GridletBoard::isLocked(int index) const {
    return index >= 0 && index < cellCount() &&
           m_puzzle.puzzle[static_cast<std::size_t>(index)] != 0;
}

bool GridletBoard::isWrong(int index) const {
    if (index < 0 || index >= cellCount())
        return false;
    const auto i = static_cast<std::size_t>(index);
    // Only filled cells can be wrong; an empty cell is not a mistake.
    return m_entries[i] != 0 && m_entries[i] != m_puzzle.solution[i];
}

int GridletBoard::mistakes() const {
    int count = 0;
    for (int i = 0; i < cellCount(); ++i)
        count += isWrong(i) ? 1 : 0;
    return count;
}

std::string GridletBoard::labelFor(int value) const {
    if (value < 1 || value > static_cast<int>(m_puzzle.symbols.size()))
        return {};
    return m_puzzle.symbols[static_cast<std::size_t>(value - 1)].emoji;
}

const GridletSymbol& GridletBoard::hiddenChoice() const {
    static const GridletSymbol none;
    if (!hasPuzzle())
        return none;
    const int value = m_puzzle.solution[static_cast<std::size_t>(m_puzzle.hiddenIndex)];
    // A solution value v maps to symbol v − 1, the same indexing labelFor uses.
    return m_puzzle.symbols[static_cast<std::size_t>(value - 1)];
}

void GridletBoard::select(int index) {
    if (index >= 0 && index < cellCount())
        m_selected = index;
}

GridletBoard::Result GridletBoard::enter(int value) {
    // Values outside 1 to size are ignored. Entering the value a cell already holds still counts
    // as changed.
    if (!m_selected || isLocked(*m_selected) || m_completed || value < 1 || value > m_size)
        return Result::ignored;
    m_entries[static_cast<std::size_t>(*m_selected)] = value;
    return checkComplete();
}

GridletBoard::Result GridletBoard::clearSelected() {
    if (!m_selected || isLocked(*m_selected) || m_completed)
        return Result::ignored;
    auto& entry = m_entries[static_cast<std::size_t>(*m_selected)];
    if (entry == 0)
        return Result::ignored;
    entry = 0;
    return Result::changed;  // clearing never completes a board
}

GridletBoard::Result GridletBoard::hint() {
    if (m_completed || !hasPuzzle())
        return Result::ignored;
    int target = -1;
    // Prefers the selected editable cell, even a filled one, so a wrong entry there is
    // overwritten. Otherwise it takes the first empty cell in index order. If neither exists, the
    // hint is ignored.
    if (m_selected && !isLocked(*m_selected)) {
        target = *m_selected;
    } else {
        for (int i = 0; i < cellCount(); ++i) {
            if (m_entries[static_cast<std::size_t>(i)] == 0) {
                target = i;
                break;
            }
        }
    }
    if (target < 0)
        return Result::ignored;
    const auto i = static_cast<std::size_t>(target);
    m_entries[i] = m_puzzle.solution[i];
    return checkComplete();
}

GridletBoard::Result GridletBoard::checkComplete() {
    for (int i = 0; i < cellCount(); ++i) {
        const auto c = static_cast<std::size_t>(i);
        // Every cell, givens included, must match the solution. The first empty or wrong cell ends
        // the check as changed.
        if (m_entries[c] == 0 || m_entries[c] != m_puzzle.solution[c])
            return Result::changed;
    }
    m_completed = true;
    return Result::completed;
}

}  // namespace vaylo
