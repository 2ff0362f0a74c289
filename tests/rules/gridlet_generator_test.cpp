/*
 * Tests the gridlet generator: the spec and pack presets, generated puzzles checked by a local
 * backtracking counter, solution counting, repeatability under a fixed seed, symbol choice and the
 * argument checks. `ReferenceCounter` and `isCompleteLatinGrid` judge the generator's output
 * without calling its own solver, so a fault in that solver cannot hide itself. Each test builds
 * its own `GridletGenerator` from a `SeededRandom` seed, so every run sees the same random
 * sequence.
 */
#include "app/game/gridlet_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vaylo {
namespace {

// An independent completion counter: plain backtracking in cell order with full row, column and
// box scans, no candidate ordering and no randomness. Stops at `limit` completions.
class ReferenceCounter {
public:
    // The grid is taken by value and search fills and clears cells in this copy only, while the
    // spec is held by reference and must outlive the counter.
    ReferenceCounter(const GridletSpec& spec, std::vector<int> grid)
        : m_spec(spec), m_grid(std::move(grid)) {}

    // Each call resets the tally, so one counter can be asked again with another limit. The
    // default limit of 2 is enough to tell zero, one and many completions apart.
    int count(int limit = 2) {
        m_limit = limit;
        m_found = 0;
        search(0);
        return m_found;
    }

private:
    // Only called on a blank cell, so that cell's own 0 never matches `value`. One loop scans the
    // row and the column together, then the box is found from the top-left corner: on a 6x6 spec
    // with 2x3 boxes, cell 16 is row 2, col 4, so top = 2 and left = 3.
    bool allowed(int cell, int value) const {
        const int n = m_spec.size;
        const int row = cell / n;
        const int col = cell % n;
        for (int k = 0; k < n; ++k) {
            if (m_grid[row * n + k] == value || m_grid[k * n + col] == value) {
                return false;
            }
        }
        const int top = row - row % m_spec.boxRows;
        const int left = col - col % m_spec.boxCols;
        for (int r = top; r < top + m_spec.boxRows; ++r) {
            for (int c = left; c < left + m_spec.boxCols; ++c) {
                if (m_grid[r * n + c] == value) {
                    return false;
                }
            }
        }
        return true;
    }

    // Skips given cells, counts a completion on reaching the end, and tries values 1..N in order
    // on the first blank. Each value is cleared again after the recursion so the grid is back as
    // it was for the next value.
    void search(int cell) {
        const int cells = m_spec.size * m_spec.size;
        while (cell < cells && m_grid[cell] != 0) {
            ++cell;
        }
        if (cell == cells) {
            ++m_found;
            return;
        }
        // Checking `m_found < m_limit` in the loop stops every level as soon as the limit is
        // reached, so a grid with many completions stops early instead of being searched in full.
        for (int value = 1; value <= m_spec.size && m_found < m_limit; ++value) {
            if (allowed(cell, value)) {
                m_grid[cell] = value;
                search(cell + 1);
                m_grid[cell] = 0;
            }
        }
    }

    const GridletSpec& m_spec;
    std::vector<int> m_grid;
    int m_limit = 2;
    int m_found = 0;
};

// Every row, column and box holds 1..N once.
bool isCompleteLatinGrid(const GridletSpec& spec, const std::vector<int>& grid) {
    // A grid of the wrong length is not complete, and returning early also keeps the indexing
    // below inside the vector.
    const int n = spec.size;
    if (static_cast<int>(grid.size()) != n * n) {
        return false;
    }
    for (int unit = 0; unit < n; ++unit) {
        std::set<int> row, col, box;
        // `n / boxCols` is the number of boxes side by side, so unit maps to a box: for 6x6 with
        // 2x3 boxes, unit 3 gives top = 1*2 = 2 and left = 1*3 = 3. The k-th cell of the box is
        // then row top + k / boxCols, column left + k % boxCols.
        const int top = (unit / (n / spec.boxCols)) * spec.boxRows;
        const int left = (unit % (n / spec.boxCols)) * spec.boxCols;
        for (int k = 0; k < n; ++k) {
            row.insert(grid[unit * n + k]);
            col.insert(grid[k * n + unit]);
            box.insert(grid[(top + k / spec.boxCols) * n + left + k % spec.boxCols]);
        }
        // Comparing whole sets with {1..N} rejects both a repeat, which leaves the set short, and
        // any value outside the range such as a blank 0.
        const std::set<int> all = [n] {
            std::set<int> values;
            for (int v = 1; v <= n; ++v) {
                values.insert(v);
            }
            return values;
        }();
        if (row != all || col != all || box != all) {
            return false;
        }
    }
    return true;
}

TEST(GridletSpec, Presets) {
    const auto& specs = GridletSpec::presets();
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].label, "Quick 4x4");
    EXPECT_EQ(specs[1].label, "Twist 6x6");
    EXPECT_EQ(specs[2].label, "Full 9x9");
    for (const GridletSpec& spec : specs) {
        // Every preset's boxes multiply out to its size, so the boxes can tile the grid.
        EXPECT_EQ(spec.boxRows * spec.boxCols, spec.size);
    }
    EXPECT_EQ(specs[1].boxRows, 2);
    EXPECT_EQ(specs[1].boxCols, 3);
    EXPECT_EQ((std::vector<int>{specs[0].clues, specs[1].clues, specs[2].clues}),
              (std::vector<int>{8, 16, 34}));
    const auto& packs = GridletPack::presets();
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0].id, "snacks");
    EXPECT_EQ(packs[1].name, "Tiny Adventure");
    EXPECT_EQ(packs[2].labels[4], "Bright");
    EXPECT_EQ(packs[2].emojis[4], "\u2600\uFE0F");
    EXPECT_EQ(packs[0].emojis[1], "\U0001F374");
}

// Over many seeds and every size: valid solutions, givens that agree with them, the target count
// of givens (never fewer), and exactly one completion by the independent counter.
TEST(GridletGenerator, GeneratedPuzzlesHaveExactlyOneSolution) {
    // Larger grids get fewer seeds because each unique-solution check costs more there.
    struct Run {
        int specIndex;
        int seeds;
    };
    for (const Run& run : {Run{0, 400}, Run{1, 200}, Run{2, 60}}) {
        const GridletSpec& spec = GridletSpec::presets()[static_cast<std::size_t>(run.specIndex)];
        int atTarget = 0;
        for (int seed = 0; seed < run.seeds; ++seed) {
            // Seed 0 gives 1 and seed 1 gives 7920, so no run starts from seed 0 and neighbouring
            // runs start far apart.
            GridletGenerator generator(SeededRandom(static_cast<std::uint64_t>(seed) * 7919 + 1));
            const GridletPuzzle puzzle = generator.generate(
                spec, GridletPack::presets()[static_cast<std::size_t>(seed % 3)]);
            ASSERT_TRUE(isCompleteLatinGrid(spec, puzzle.solution)) << spec.label << " " << seed;
            ASSERT_EQ(puzzle.puzzle.size(), puzzle.solution.size());
            int givens = 0;
            for (std::size_t i = 0; i < puzzle.puzzle.size(); ++i) {
                if (puzzle.puzzle[i] != 0) {
                    ++givens;
                    ASSERT_EQ(puzzle.puzzle[i], puzzle.solution[i]);
                }
            }
            // The removal pass may stop above the target when no more cells can go, but never
            // below it. `atTarget` counts the runs that land exactly on it.
            ASSERT_GE(givens, spec.clues);
            atTarget += givens == spec.clues ? 1 : 0;
            // With the default limit of 2, a count of 1 means the puzzle has exactly one
            // completion.
            ASSERT_EQ(ReferenceCounter(spec, puzzle.puzzle).count(), 1)
                << spec.label << " seed " << seed;
            ASSERT_GE(puzzle.hiddenIndex, 0);
            ASSERT_LT(puzzle.hiddenIndex, spec.size * spec.size);
            ASSERT_EQ(static_cast<int>(puzzle.symbols.size()), spec.size);
        }
        // The removal pass reaches its target nearly always.
        EXPECT_GE(atTarget * 10, run.seeds * 9) << spec.label;
    }
}

TEST(GridletGenerator, CountSolutions) {
    const GridletSpec& quick = GridletSpec::presets()[0];
    GridletGenerator generator(SeededRandom(3));
    // Rows 1234, 3412, 2341, 4123: a valid 4x4 grid with 2x2 boxes.
    const std::vector<int> solved = {1, 2, 3, 4, 3, 4, 1, 2, 2, 3, 4, 1, 4, 1, 2, 3};
    EXPECT_TRUE(isCompleteLatinGrid(quick, solved));
    EXPECT_EQ(generator.countSolutions(quick, solved), 1);

    // Cell 5 (row 1, col 1): its row holds 3 and 1, its column 2 and 4.
    std::vector<int> dead = {1, 2, 0, 0, 3, 0, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0};
    // The local counter agrees, so the zero does not depend on how the generator's solver orders
    // its search.
    EXPECT_EQ(generator.countSolutions(quick, dead), 0);
    EXPECT_EQ(ReferenceCounter(quick, dead).count(), 0);

    // A blank grid has many completions, but only "more than one" is promised, not the full
    // number.
    EXPECT_GT(generator.countSolutions(quick, std::vector<int>(16, 0)), 1);

    std::vector<int> oneBlank = solved;
    oneBlank[7] = 0;
    // One blank in a complete grid has just one value left, so the count is exactly 1.
    EXPECT_EQ(generator.countSolutions(quick, oneBlank), 1);
    EXPECT_EQ(oneBlank[7], 0);  // counts on its own copy

    // Two blank boxes in one stack: several completions, reported as more than one.
    std::vector<int> twoWays = solved;
    // Cells 0, 1, 4, 5 are the top-left box and 8, 9, 12, 13 the bottom-left box, so together they
    // blank columns 0 and 1 in rows 0 to 3.
    for (int cell : {0, 1, 4, 5}) {
        twoWays[static_cast<std::size_t>(cell)] = 0;
    }
    for (int cell : {8, 9, 12, 13}) {
        twoWays[static_cast<std::size_t>(cell)] = 0;
    }
    // The local counter first confirms that at least two completions really exist before the
    // generator's answer is judged.
    ASSERT_GE(ReferenceCounter(quick, twoWays).count(10), 2);
    EXPECT_GT(generator.countSolutions(quick, twoWays), 1);
}

TEST(GridletGenerator, PuzzleKeepsTheSolutionUntouched) {
    const GridletSpec& twist = GridletSpec::presets()[1];
    GridletGenerator generator(SeededRandom(11));
    const std::vector<int> solution = generator.makeSolution(twist);
    const std::vector<int> copy = solution;
    // The solution passed in must come back unchanged, and the puzzle must differ from it, so at
    // least one cell was blanked.
    const std::vector<int> puzzle = generator.makePuzzleWithUniqueSolution(twist, solution);
    EXPECT_EQ(solution, copy);
    EXPECT_NE(puzzle, solution);
}

TEST(GridletGenerator, SymbolsAndHiddenCell) {
    const GridletPack& pack = GridletPack::presets()[1];
    SeededRandom random(99);
    // Each symbol's emoji must sit at the same index in the pack as its label, so labels and
    // emojis stay paired.
    const std::vector<GridletSymbol> all = pack.symbolsFor(9, random);
    std::set<std::string> labels;
    for (const GridletSymbol& symbol : all) {
        labels.insert(symbol.label);
        const auto position = std::find(pack.labels.begin(), pack.labels.end(), symbol.label);
        ASSERT_NE(position, pack.labels.end());
        EXPECT_EQ(symbol.emoji,
                  pack.emojis[static_cast<std::size_t>(position - pack.labels.begin())]);
    }
    // Nine distinct labels show that no token was picked twice.
    EXPECT_EQ(labels.size(), 9u);
    const std::vector<GridletSymbol> four = pack.symbolsFor(4, random);
    EXPECT_EQ(four.size(), 4u);
    std::set<std::string> fourLabels;
    for (const GridletSymbol& symbol : four) {
        fourLabels.insert(symbol.label);
    }
    EXPECT_EQ(fourLabels.size(), 4u);

    // The hidden cell covers every cell, givens included, about evenly.
    const GridletSpec& quick = GridletSpec::presets()[0];
    // 3200 runs over 16 cells expect 200 hits per cell. The bounds of 140 and 260 allow for random
    // spread.
    std::vector<int> hits(16, 0);
    int onGiven = 0;
    GridletGenerator generator(SeededRandom(1234));
    constexpr int kRuns = 3200;
    for (int i = 0; i < kRuns; ++i) {
        const GridletPuzzle puzzle = generator.generate(quick, pack);
        ++hits[static_cast<std::size_t>(puzzle.hiddenIndex)];
        onGiven += puzzle.puzzle[static_cast<std::size_t>(puzzle.hiddenIndex)] != 0 ? 1 : 0;
    }
    for (int count : hits) {
        EXPECT_GT(count, 140);
        EXPECT_LT(count, 260);
    }
    // With 8 of 16 cells given at target, an even choice lands on a given about half the time, so
    // 1600 plus or minus 250.
    EXPECT_GT(onGiven, kRuns / 2 - 250);
    EXPECT_LT(onGiven, kRuns / 2 + 250);
}

TEST(GridletGenerator, SameSeedSamePuzzle) {
    const GridletSpec& full = GridletSpec::presets()[2];
    GridletGenerator a(SeededRandom(42));
    GridletGenerator b(SeededRandom(42));
    const GridletPuzzle first = a.generate(full, GridletPack::presets()[0]);
    const GridletPuzzle second = b.generate(full, GridletPack::presets()[0]);
    EXPECT_EQ(first.solution, second.solution);
    EXPECT_EQ(first.puzzle, second.puzzle);
    EXPECT_EQ(first.symbols, second.symbols);
    EXPECT_EQ(first.hiddenIndex, second.hiddenIndex);
    // Only a lower bound: the node count shows the solver ran, and its exact value is not fixed.
    EXPECT_GT(a.solverNodes(), 0u);
}

// Specs and packs that would index past the grid or the pack, loop without end or return a grid
// of the wrong size are refused with an argument error naming the fault.
TEST(GridletGenerator, RefusesBadSpecsAndPacks) {
    const GridletPack& snacks = GridletPack::presets()[0];
    struct Case {
        GridletSpec spec;
        const char* fault;
    };
    // Spec fields in brace order are size, box rows, box columns, clues and label, as the clue
    // cases show: 17 is one more than 4x4.
    const std::vector<Case> badSpecs = {
        {{0, 1, 1, 0, "empty"}, "size must be"},
        {{-4, 2, 2, 8, "negative"}, "size must be"},
        {{10, 2, 5, 40, "past the pack"}, "size must be"},
        {{4, 2, 3, 8, "boxes too wide"}, "boxes must tile"},
        {{6, 4, 2, 16, "boxes overlap"}, "boxes must tile"},
        {{4, 0, 4, 8, "no box rows"}, "boxes must tile"},
        {{4, 2, 2, -1, "negative clues"}, "clues must be"},
        {{4, 2, 2, 17, "more clues than cells"}, "clues must be"},
    };
    // Both entry points must refuse each bad spec: `generate` with a message holding the named
    // fault, and `makeSolution` with any argument error.
    for (const Case& c : badSpecs) {
        SCOPED_TRACE(c.spec.label);
        GridletGenerator generator(SeededRandom(3));
        try {
            generator.generate(c.spec, snacks);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos) << error.what();
        }
        EXPECT_THROW(generator.makeSolution(c.spec), std::invalid_argument);
    }

    // A pack of 5 tokens is too short for 9x9 but enough for 4x4. The uneven pack has one more
    // label than emojis.
    GridletPack shortPack = snacks;
    shortPack.labels.resize(5);
    shortPack.emojis.resize(5);
    GridletPack unevenPack = snacks;
    unevenPack.emojis.pop_back();
    GridletGenerator generator(SeededRandom(3));
    const GridletSpec& full = GridletSpec::presets()[2];
    EXPECT_THROW(generator.generate(full, shortPack), std::invalid_argument);
    EXPECT_THROW(generator.generate(full, unevenPack), std::invalid_argument);
    EXPECT_NO_THROW(generator.generate(GridletSpec::presets()[0], shortPack));

    // Grids handed to the public steps must match the spec.
    const GridletSpec& quick = GridletSpec::presets()[0];
    // Nine cells is the wrong length for 4x4, and sixteen 5s hold a value outside 1..4, so both
    // are refused before any counting.
    EXPECT_THROW(generator.countSolutions(quick, std::vector<int>(9, 0)), std::invalid_argument);
    EXPECT_THROW(generator.countSolutions(quick, std::vector<int>(16, 5)), std::invalid_argument);
    EXPECT_THROW(generator.makePuzzleWithUniqueSolution(quick, {}), std::invalid_argument);

    // The edges of the clue range are fine: 0 clues pares as far as uniqueness allows, N² keeps
    // the whole grid.
    GridletSpec allGiven = quick;
    // With every cell kept as a clue, nothing is removed and the puzzle equals the solution.
    allGiven.clues = 16;
    const GridletPuzzle given = generator.generate(allGiven, snacks);
    EXPECT_EQ(given.puzzle, given.solution);
    GridletSpec noClues = quick;
    noClues.clues = 0;
    // With a target of 0, removal goes on until one more blank would allow a second completion, so
    // the result still has exactly one.
    const GridletPuzzle pared = generator.generate(noClues, snacks);
    EXPECT_EQ(pared.puzzle.size(), 16u);
    EXPECT_EQ(ReferenceCounter(noClues, pared.puzzle).count(), 1);
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

// Every public entry refuses what it cannot build with an argument error, before any work: box
// shapes the game has no preset for, more tokens than a pack holds, and solutions that are not
// complete grids.
TEST(GridletGenerator, RefusesShapesTokenCountsAndSolutionsItCannotBuild) {
    const GridletPack& snacks = GridletPack::presets()[0];
    const GridletSpec& quick = GridletSpec::presets()[0];
    GridletGenerator source(SeededRandom(11));
    // A real 4x4 solution from a separate generator, used as the base for the broken grids.
    const std::vector<int> solution = source.makeSolution(quick);
    std::vector<int> swapped = solution;
    std::swap(swapped[0], swapped[1]);  // two cells of one row: each column now repeats a value
    std::vector<int> oneBlank = solution;
    // Blanking cell 5 must be reported by its index, as the "cell 5 is blank" case checks.
    oneBlank[5] = 0;
    GridletPack fourTokens = snacks;
    fourTokens.labels.resize(4);
    fourTokens.emojis.resize(4);

    using Call = std::function<void(GridletGenerator&)>;
    // Each helper wraps a call in `Call` so it can run later against a fresh generator. The spec
    // and grid are captured by value, and the packs by reference, which stay alive through the
    // loop.
    const auto generate = [&](GridletSpec spec) {
        return Call([spec, &snacks](GridletGenerator& g) { g.generate(spec, snacks); });
    };
    const auto pare = [&](std::vector<int> grid) {
        return Call(
            [grid, &quick](GridletGenerator& g) { g.makePuzzleWithUniqueSolution(quick, grid); });
    };
    const auto symbols = [](const GridletPack& pack, int count) {
        // `symbolsFor` takes the generator's own random source, so token checks go through the
        // same generator as the other calls.
        return Call([&pack, count](GridletGenerator& g) { pack.symbolsFor(count, g.random()); });
    };
    struct Case {
        const char* name;
        Call call;
        const char* fault;
    };
    // Sizes other than 4, 6 and 9 are refused even where the boxes would tile, such as 1x1 with
    // 1x1 boxes. Box shapes that do tile but differ from the presets, such as 1x4 or 3x2, are
    // refused as "boxes must tile".
    const Case cases[] = {
        {"1x1, boxes 1x1", generate({1, 1, 1, 0, ""}), "size must be 4, 6 or 9"},
        {"2x2, boxes 1x2", generate({2, 1, 2, 2, ""}), "size must be 4, 6 or 9"},
        {"3x3, boxes 1x3", generate({3, 1, 3, 4, ""}), "size must be 4, 6 or 9"},
        {"5x5, boxes 1x5", generate({5, 1, 5, 12, ""}), "size must be 4, 6 or 9"},
        {"7x7, boxes 1x7", generate({7, 1, 7, 24, ""}), "size must be 4, 6 or 9"},
        {"8x8, boxes 2x4", generate({8, 2, 4, 30, ""}), "size must be 4, 6 or 9"},
        {"4x4, boxes 1x4", generate({4, 1, 4, 8, ""}), "boxes must tile"},
        {"6x6, boxes 3x2", generate({6, 3, 2, 16, ""}), "boxes must tile"},
        {"6x6, boxes 1x6", generate({6, 1, 6, 16, ""}), "boxes must tile"},
        {"9x9, boxes 1x9", generate({9, 1, 9, 34, ""}), "boxes must tile"},
        {"10 tokens of 9", symbols(snacks, 10), "has 9 tokens, 10 needed"},
        {"100 tokens of 9", symbols(snacks, 100), "has 9 tokens, 100 needed"},
        {"INT_MAX tokens of 9", symbols(snacks, std::numeric_limits<int>::max()), "needed"},
        {"9 tokens of 4", symbols(fourTokens, 9), "has 4 tokens, 9 needed"},
        {"-1 tokens", symbols(snacks, -1), "-1 tokens asked"},
        {"all zeros", pare(std::vector<int>(16, 0)), "is blank"},
        {"one blank cell", pare(oneBlank), "cell 5 is blank"},
        {"all ones", pare(std::vector<int>(16, 1)), "repeats 1"},
        {"two cells swapped", pare(swapped), "repeats"},
    };
    // A fresh generator for each case, so no random state or node count carries from one case into
    // the next.
    for (const Case& c : cases) {
        GridletGenerator generator(SeededRandom(3));
        try {
            c.call(generator);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
    // The edges that stay valid: every token of a pack, none, and a real solution.
    GridletGenerator generator(SeededRandom(3));
    // Asking for every token of a pack, or for none, is allowed. An empty request gives an empty
    // list, not an error.
    EXPECT_EQ(snacks.symbolsFor(9, generator.random()).size(), 9u);
    EXPECT_EQ(fourTokens.symbolsFor(4, generator.random()).size(), 4u);
    EXPECT_TRUE(snacks.symbolsFor(0, generator.random()).empty());
    EXPECT_EQ(generator.makePuzzleWithUniqueSolution(quick, solution).size(), 16u);
}

}  // namespace
}  // namespace vaylo
