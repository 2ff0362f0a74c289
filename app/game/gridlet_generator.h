// Gridlet: a Latin square with boxes (N = 4, 6 or 9) whose symbols are choice tokens. The
// generator builds one puzzle: a random complete grid, a copy pared down to a target number of
// givens while it keeps exactly one solution, N tokens drawn from a pack, and Fate's hidden cell.
// Pure computation; the caller owns the generator and its random source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/core/seeded_random.h"

namespace vaylo {

struct GridletSpec {
    int size = 4;
    int boxRows = 2;
    int boxCols = 2;
    int clues = 8;
    std::string label;

    // "Quick 4x4", "Twist 6x6", "Full 9x9"; the first is the default.
    static const std::vector<GridletSpec>& presets();
};

struct GridletSymbol {
    std::string emoji;
    std::string label;

    bool operator==(const GridletSymbol&) const = default;
};

struct GridletPack {
    std::string id;
    std::string name;
    std::vector<std::string> labels;  // 9 tokens
    std::vector<std::string> emojis;  // position for position with labels

    // "snacks", "adventure", "moods"; the first is the default.
    static const std::vector<GridletPack>& presets();

    // `count` distinct tokens in random order; std::invalid_argument when the pack has fewer (or
    // its labels and emojis do not pair up).
    std::vector<GridletSymbol> symbolsFor(int count, SeededRandom& random) const;
};

// Cells are row-major (row * N + column); 0 is blank, 1..N a value shown as symbols[value - 1].
struct GridletPuzzle {
    std::vector<GridletSymbol> symbols;
    std::vector<int> solution;
    std::vector<int> puzzle;
    int hiddenIndex = 0;
};

class GridletGenerator {
public:
    explicit GridletGenerator(SeededRandom random) : m_random(random) {}

    // Throws std::invalid_argument (see checkSpec, checkPack) before any work on a bad input.
    GridletPuzzle generate(const GridletSpec& spec, const GridletPack& pack);

    // One of the game's shapes (4x4 with 2x2 boxes, 6x6 with 2x3, 9x9 with 3x3) and 0..size²
    // clues; otherwise std::invalid_argument naming the fault.
    static void checkSpec(const GridletSpec& spec);
    // As many labels as emojis, and at least `size` of them.
    static void checkPack(const GridletPack& pack, int size);

    // A complete grid (the spec is checked): every row a cyclic shift of a shuffled base, rows
    // shuffled within bands and columns within stacks.
    std::vector<int> makeSolution(const GridletSpec& spec);

    // The givens: cells blanked in random order while the grid keeps exactly one completion,
    // down to spec.clues givens (never fewer). The solution must be a complete grid that keeps
    // the rules; otherwise std::invalid_argument.
    std::vector<int> makePuzzleWithUniqueSolution(const GridletSpec& spec,
                                                  const std::vector<int>& solution);

    // 0, 1, or a number of at least 2 (the search stops once a second completion is found).
    int countSolutions(const GridletSpec& spec, const std::vector<int>& grid);

    // Search nodes visited by countSolutions since construction.
    std::uint64_t solverNodes() const { return m_solverNodes; }

    SeededRandom& random() { return m_random; }

private:
    SeededRandom m_random;
    std::uint64_t m_solverNodes = 0;
};

}  // namespace vaylo
