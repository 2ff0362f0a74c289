// The work behind pasting a list onto the wheel (a 1 MB clipboard of text or of binary junk must
// not stall the page) and one scout pick for a destination.
#include "app/data/adventure_pick.h"
#include "app/screens/adventure/adventure_places.h"
#include "app/screens/adventure/adventure_preferences.h"
#include "app/screens/wheel/option_workshop_model.h"
#include "app/services/json_text_form.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vaylo;

// Appends the same 40-character line until the text reaches 2^20 UTF-16 code units, so the result
// can be up to one line longer than 1 MiB of characters.
QString megabyteOfLines() {
    QString text;
    while (text.size() < (1 << 20))
        text += QStringLiteral("   an option line of ordinary length   \n");
    return text;
}

// Fills exactly 2^20 code units. Because the multiplier is odd, the masked product runs through
// every 16-bit value once per 65536 indices, so each value appears 16 times. That includes control
// characters and lone surrogate halves.
QString megabyteOfJunk() {
    QString junk(1 << 20, QChar(0));
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = QChar(char16_t((i * 7919) & 0xFFFF));
    return junk;
}

// Holds 2^20 newline characters: a paste that is nothing but empty lines.
QString megabyteOfBlankLines() {
    return QString(1 << 20, QLatin1Char('\n'));
}

void pasteInto(benchmark::State& state, const QString& text) {
    // A new empty list on each iteration makes every paste start from the same state.
    // DoNotOptimize keeps the result alive, so the call is not dropped.
    for (auto _ : state) {
        QStringList options;
        benchmark::DoNotOptimize(pasteOptions(options, text));
    }
    // QString stores UTF-16, so each character counts as two bytes in the throughput figure.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_PasteMegabyteOfLines(benchmark::State& state) {
    pasteInto(state, megabyteOfLines());
}
BENCHMARK(BM_PasteMegabyteOfLines)->Unit(benchmark::kMillisecond);

void BM_PasteMegabyteOfJunk(benchmark::State& state) {
    pasteInto(state, megabyteOfJunk());
}
BENCHMARK(BM_PasteMegabyteOfJunk)->Unit(benchmark::kMillisecond);

void BM_PasteMegabyteOfBlankLines(benchmark::State& state) {
    pasteInto(state, megabyteOfBlankLines());
}
BENCHMARK(BM_PasteMegabyteOfBlankLines)->Unit(benchmark::kMillisecond);

void BM_ScoutChoicesForADestination(benchmark::State& state) {
    // The generator is seeded once outside the loop and never reset, so successive iterations may
    // draw different picks for the same destination and tags.
    SeededRandom random(1);
    const std::vector<std::string> tags{"food", "date"};
    for (auto _ : state) {
        QStringList curated;
        for (const std::string& name : pickActivitiesForLocation("Kyoto, Japan", tags, random))
            curated << QString::fromStdString(name);
        curated = refineCuratedAdventureChoices(curated, "Kyoto, Japan", {});
        benchmark::DoNotOptimize(blendAdventureChoices(curated, {}, 0.75));
    }
}
BENCHMARK(BM_ScoutChoicesForADestination)->Unit(benchmark::kMicrosecond);

void BM_ReadCutStoredList(benchmark::State& state) {
    // Builds 100 complete records, then a record cut off inside a key with no closing bracket.
    // This times decoding of a truncated stored list.
    std::string text = "[";
    for (int i = 0; i < 100; ++i)
        text += R"({"id":"x","place_key":"name:rome","note":"a memory of some length here"},)";
    text += R"({"id":"x","place_ke)";
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeStoredObjectList(text));
}
BENCHMARK(BM_ReadCutStoredList)->Unit(benchmark::kMicrosecond);

}  // namespace
