/*
 * Generates Gridlet puzzles. It builds a complete grid from a shifted pattern and shuffles it,
 * then blanks cells one by one, keeping each blank only while a backtracking counter still finds
 * exactly one completion. Last, it picks the pack's symbols and a hidden cell index. The
 * generator's single SeededRandom feeds every shuffle, including the solver's value order, so a
 * seed fixes the whole puzzle. The solver also adds to the generator's node counter. Bad specs,
 * grids or packs throw std::invalid_argument before any work is done.
 */
#include "app/game/gridlet_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace vaylo {

namespace {

// Fisher-Yates from the back, one draw per position above the first.
template <typename T>
void shuffle(std::vector<T>& items, SeededRandom& random) {
    // Here i is the size of the still-unshuffled prefix. For 3 items this draws below 3 and then
    // below 2; with 0 or 1 items nothing is drawn.
    for (std::size_t i = items.size(); i > 1;) {
        const auto pos = static_cast<std::size_t>(random.nextBelow(i));
        --i;
        std::swap(items[i], items[pos]);
    }
}

// Completion counter over one working copy of the grid. Row, column and box contents are kept as
// bit masks (bit v for value v) so that a cell's candidates are one complement.
class SolutionCounter {
public:
    // m_full has bits 1..size set and bit 0 unused, because values start at 1. For size 9 that is
    // 0x3FE.
    SolutionCounter(const GridletSpec& spec, std::vector<int> grid, SeededRandom& random,
                    std::uint64_t& nodes)
        : m_n(spec.size),
          m_boxRows(spec.boxRows),
          m_boxCols(spec.boxCols),
          m_full(((1u << spec.size) - 1u) << 1),
          m_cells(std::move(grid)),
          m_rows(static_cast<std::size_t>(m_n), 0u),
          m_cols(static_cast<std::size_t>(m_n), 0u),
          m_boxes(static_cast<std::size_t>(m_n), 0u),
          m_random(random),
          m_nodes(nodes) {
        // The givens are recorded in the row, column and box masks so that candidates() sees them.
        for (int i = 0; i < m_n * m_n; ++i) {
            const int value = m_cells[static_cast<std::size_t>(i)];
            if (value != 0) {
                const std::uint32_t bit = 1u << value;
                m_rows[static_cast<std::size_t>(i / m_n)] |= bit;
                m_cols[static_cast<std::size_t>(i % m_n)] |= bit;
                m_boxes[boxOf(i / m_n, i % m_n)] |= bit;
            }
        }
    }

    // The search branches on the empty cell with the fewest candidates. It returns 0 for a dead
    // end, 1 for a single completion, or a count of 2 or more once a second completion is found.
    int solve() {
        ++m_nodes;
        int best = -1;
        int bestCount = std::numeric_limits<int>::max();
        std::uint32_t bestMask = 0;
        for (int i = 0; i < m_n * m_n; ++i) {
            if (m_cells[static_cast<std::size_t>(i)] != 0) {
                continue;
            }
            const std::uint32_t mask = candidates(i);
            const int count = std::popcount(mask);
            // An empty cell with no candidate means this branch cannot be completed, whatever the
            // other cells hold.
            if (count == 0) {
                return 0;
            }
            if (count < bestCount) {
                best = i;
                bestCount = count;
                bestMask = mask;
                // A forced cell is the best possible choice, so the scan stops here.
                if (count == 1) {
                    break;
                }
            }
        }
        // There are no blanks left, so the grid itself is exactly one completion.
        if (best < 0) {
            return 1;
        }

        std::vector<int> values;
        values.reserve(static_cast<std::size_t>(bestCount));
        for (int v = 1; v <= m_n; ++v) {
            if (bestMask & (1u << v)) {
                values.push_back(v);
            }
        }
        // The shuffled order only changes which branches are tried first and how many draws the
        // random source sees. It does not change whether the result is 0, 1 or more.
        shuffle(values, m_random);

        int total = 0;
        for (const int v : values) {
            m_cells[static_cast<std::size_t>(best)] = v;
            toggle(best, v);
            total += solve();
            toggle(best, v);
            m_cells[static_cast<std::size_t>(best)] = 0;
            // Two completions already show the grid is not unique. The cell is restored first, so
            // the working copy stays consistent when returning early.
            if (total > 1) {
                return total;
            }
        }
        return total;
    }

private:
    std::size_t boxOf(int row, int col) const {
        // Boxes are numbered row-major. For a 6x6 grid with 2x3 boxes there are 6 / 3 = 2 boxes
        // per band, so cell (3,4) is in box 1 × 2 + 1 = 3.
        return static_cast<std::size_t>((row / m_boxRows) * (m_n / m_boxCols) + col / m_boxCols);
    }

    std::uint32_t candidates(int cell) const {
        const int row = cell / m_n;
        const int col = cell % m_n;
        // The result is the values missing from the cell's row, column and box, as bits 1..n.
        return m_full & ~(m_rows[static_cast<std::size_t>(row)] |
                          m_cols[static_cast<std::size_t>(col)] | m_boxes[boxOf(row, col)]);
    }

    // Places or lifts a value; a placed value is always a candidate, so its bits are clear.
    void toggle(int cell, int value) {
        const int row = cell / m_n;
        const int col = cell % m_n;
        const std::uint32_t bit = 1u << value;
        // XOR undoes itself, so the second toggle in solve() exactly reverses the first.
        m_rows[static_cast<std::size_t>(row)] ^= bit;
        m_cols[static_cast<std::size_t>(col)] ^= bit;
        m_boxes[boxOf(row, col)] ^= bit;
    }

    int m_n;
    int m_boxRows;
    int m_boxCols;
    std::uint32_t m_full;
    std::vector<int> m_cells;
    std::vector<std::uint32_t> m_rows;
    std::vector<std::uint32_t> m_cols;
    std::vector<std::uint32_t> m_boxes;
    SeededRandom& m_random;
    std::uint64_t& m_nodes;
};

// Row (or column) numbers shuffled within each band of `band` lines; bands keep their order.
std::vector<int> bandOrder(int size, int band, SeededRandom& random) {
    std::vector<int> order;
    for (int start = 0; start < size; start += band) {
        std::vector<int> lines;
        for (int line = start; line < start + band; ++line) {
            lines.push_back(line);
        }
        shuffle(lines, random);
        order.insert(order.end(), lines.begin(), lines.end());
    }
    return order;
}

// A grid of size² cells, each 0 or a value 1..size.
void checkGrid(const GridletSpec& spec, const std::vector<int>& grid) {
    // The size check comes first so that later indexing by row and column stays in range.
    if (grid.size() != static_cast<std::size_t>(spec.size * spec.size)) {
        throw std::invalid_argument("Gridlet grid has " + std::to_string(grid.size()) + " cells, " +
                                    std::to_string(spec.size * spec.size) + " expected");
    }
    for (const int value : grid) {
        if (value < 0 || value > spec.size) {
            throw std::invalid_argument("Gridlet grid holds " + std::to_string(value) +
                                        ", values are 0 to " + std::to_string(spec.size));
        }
    }
}

// A complete grid: values 1..size, each once in every row, column and box.
void checkSolution(const GridletSpec& spec, const std::vector<int>& solution) {
    // checkGrid runs first, so every value is 0..size and the shifts below stay within the masks.
    checkGrid(spec, solution);
    const int n = spec.size;
    const auto fail = [](const std::string& what) {
        throw std::invalid_argument("Gridlet solution is not a complete grid: " + what);
    };
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(n), 0u);
    std::vector<std::uint32_t> cols(static_cast<std::size_t>(n), 0u);
    std::vector<std::uint32_t> boxes(static_cast<std::size_t>(n), 0u);
    for (int i = 0; i < n * n; ++i) {
        const int value = solution[static_cast<std::size_t>(i)];
        const int row = i / n;
        const int col = i % n;
        if (value == 0) {
            fail("cell " + std::to_string(i) + " is blank");
        }
        const std::uint32_t bit = 1u << value;
        const auto box = static_cast<std::size_t>((row / spec.boxRows) * (n / spec.boxCols) +
                                                  col / spec.boxCols);
        // A bit already set in the row, column or box means the value repeats there.
        if ((rows[static_cast<std::size_t>(row)] | cols[static_cast<std::size_t>(col)] |
             boxes[box]) &
            bit) {
            fail("cell " + std::to_string(i) + " repeats " + std::to_string(value) +
                 " in its row, column or box");
        }
        rows[static_cast<std::size_t>(row)] |= bit;
        cols[static_cast<std::size_t>(col)] |= bit;
        boxes[box] |= bit;
    }
}

}  // namespace

const std::vector<GridletSpec>& GridletSpec::presets() {
    // Each preset passes checkSpec. These are the only three shapes it accepts.
    static const std::vector<GridletSpec> specs = {
        {4, 2, 2, 8, "Quick 4x4"},
        {6, 2, 3, 16, "Twist 6x6"},
        {9, 3, 3, 34, "Full 9x9"},
    };
    return specs;
}

const std::vector<GridletPack>& GridletPack::presets() {
    // Each pack holds nine paired tokens, enough for the 9x9 preset, which is the largest size
    // checkPack is asked for.
    static const std::vector<GridletPack> packs = {
        {"snacks",
         "Snack Quest",
         {"Ramen", "Tacos", "Pizza", "Burger", "Curry", "Pho", "Sushi", "Gelato", "Tea"},
         {"\U0001F35C", "\U0001F374", "\U0001F355", "\U0001F354", "\U0001F35B", "\U0001F372",
          "\U0001F363", "\U0001F366", "\u2615"}},
        {"adventure",
         "Tiny Adventure",
         {"Tea Garden", "Bookstore", "Arcade", "Museum", "Market", "Park Walk", "Boat Ride",
          "Jazz Club", "Bakery"},
         {"\U0001F375", "\U0001F4DA", "\U0001F3AE", "\U0001F3A8", "\U0001F6D2", "\U0001F333",
          "\u26F5", "\U0001F3B5", "\U0001F35E"}},
        {"moods",
         "Mood Mix",
         {"Cozy", "Bold", "Weird", "Calm", "Bright", "Spicy", "Curious", "Fancy", "Silly"},
         {"\U0001F60A", "\u26A1", "\U0001F300", "\U0001F60C", "\u2600\uFE0F", "\U0001F525",
          "\U0001F50E", "\U0001F48E", "\U0001F388"}},
    };
    return packs;
}

std::vector<GridletSymbol> GridletPack::symbolsFor(int count, SeededRandom& random) const {
    // checkPack is called only with non-negative sizes, so a negative count is rejected here
    // first.
    if (count < 0) {
        throw std::invalid_argument("Gridlet pack \"" + id + "\": " + std::to_string(count) +
                                    " tokens asked");
    }
    GridletGenerator::checkPack(*this, count);
    std::vector<std::size_t> positions(labels.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    // The whole index list is shuffled and its first `count` entries are taken. The tokens are
    // therefore distinct, and each label stays with its emoji.
    shuffle(positions, random);
    std::vector<GridletSymbol> symbols;
    for (int i = 0; i < count; ++i) {
        const std::size_t position = positions[static_cast<std::size_t>(i)];
        symbols.push_back({emojis[position], labels[position]});
    }
    return symbols;
}

void GridletGenerator::checkSpec(const GridletSpec& spec) {
    const auto fail = [&spec](const std::string& what) {
        throw std::invalid_argument(
            "Gridlet spec " + std::to_string(spec.size) + "x" + std::to_string(spec.size) +
            " (boxes " + std::to_string(spec.boxRows) + "x" + std::to_string(spec.boxCols) +
            ", clues " + std::to_string(spec.clues) + "): " + what);
    };
    // The game is played on the three shapes its presets name; any other box shape (1 x n boxes,
    // which leave a plain Latin square, or 2 x 4) is not a Gridlet.
    if (spec.size != 4 && spec.size != 6 && spec.size != 9) {
        fail("size must be 4, 6 or 9");
    }
    // The expected shapes are 4 → 2x2 boxes, 6 → 2x3 and 9 → 3x3.
    const int rows = spec.size == 9 ? 3 : 2;
    if (spec.boxRows != rows || spec.boxCols != spec.size / rows) {
        fail("boxes must tile the grid as 2x2 (4x4), 2x3 (6x6) or 3x3 (9x9)");
    }
    // With 0 clues the remover tries every cell. With size² clues nothing is removed.
    if (spec.clues < 0 || spec.clues > spec.size * spec.size) {
        fail("clues must be from 0 to size x size");
    }
}

void GridletGenerator::checkPack(const GridletPack& pack, int size) {
    if (pack.labels.size() != pack.emojis.size()) {
        throw std::invalid_argument("Gridlet pack \"" + pack.id +
                                    "\": every token needs one label and one emoji");
    }
    if (static_cast<int>(pack.labels.size()) < size) {
        throw std::invalid_argument("Gridlet pack \"" + pack.id + "\" has " +
                                    std::to_string(pack.labels.size()) + " tokens, " +
                                    std::to_string(size) + " needed");
    }
}

// The draws come in a fixed order: solution shuffles, removal order and solver shuffles, symbols,
// then the hidden index. Reordering these calls changes the puzzle a seed produces.
GridletPuzzle GridletGenerator::generate(const GridletSpec& spec, const GridletPack& pack) {
    checkSpec(spec);
    checkPack(pack, spec.size);
    GridletPuzzle result;
    result.solution = makeSolution(spec);
    result.puzzle = makePuzzleWithUniqueSolution(spec, result.solution);
    result.symbols = pack.symbolsFor(spec.size, m_random);
    // The hidden index is drawn from nextInt over all size² cells.
    result.hiddenIndex = m_random.nextInt(spec.size * spec.size);
    return result;
}

std::vector<int> GridletGenerator::makeSolution(const GridletSpec& spec) {
    // Cell (r,c) gets base[(c + boxCols·(r mod boxRows) + r / boxRows) mod n]. In 4x4, rows 0-3
    // are shifted by 0, 2, 1 and 3, so each row and box holds every value. Relabelling through the
    // shuffled base, and shuffling rows and columns within their bands, keeps the grid valid.
    checkSpec(spec);
    const int n = spec.size;
    std::vector<int> base(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        base[static_cast<std::size_t>(v)] = v + 1;
    }
    shuffle(base, m_random);
    const std::vector<int> rows = bandOrder(n, spec.boxRows, m_random);
    const std::vector<int> cols = bandOrder(n, spec.boxCols, m_random);

    std::vector<int> grid;
    grid.reserve(static_cast<std::size_t>(n * n));
    for (const int r : rows) {
        for (const int c : cols) {
            grid.push_back(base[static_cast<std::size_t>(
                (c + spec.boxCols * (r % spec.boxRows) + r / spec.boxRows) % n)]);
        }
    }
    return grid;
}

std::vector<int> GridletGenerator::makePuzzleWithUniqueSolution(const GridletSpec& spec,
                                                                const std::vector<int>& solution) {
    // The solution is fully checked, because removal relies on it being a valid complete grid.
    checkSpec(spec);
    checkSolution(spec, solution);
    std::vector<int> grid = solution;
    const int cellCount = spec.size * spec.size;
    int givens = cellCount;
    std::vector<int> order(static_cast<std::size_t>(cellCount));
    for (int i = 0; i < cellCount; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    shuffle(order, m_random);
    for (const int cell : order) {
        // The result may keep more givens than spec.clues when no further cell can be blanked
        // without losing uniqueness.
        if (givens <= spec.clues) {
            break;
        }
        const auto index = static_cast<std::size_t>(cell);
        const int value = grid[index];
        grid[index] = 0;
        // Each attempt runs a full count. A cell whose removal breaks uniqueness stays a given and
        // is never retried.
        if (countSolutions(spec, grid) == 1) {
            --givens;
        } else {
            grid[index] = value;
        }
    }
    return grid;
}

int GridletGenerator::countSolutions(const GridletSpec& spec, const std::vector<int>& grid) {
    checkSpec(spec);
    checkGrid(spec, grid);
    // The counter works on its own copy of the grid, so the caller's grid is left unchanged.
    SolutionCounter counter(spec, grid, m_random, m_solverNodes);
    return counter.solve();
}

}  // namespace vaylo
