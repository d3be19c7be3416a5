// Reading a typed date: the cost per text when the first pattern reads it,
// when the last pattern that can read a text does, and when none does.
#include <benchmark/benchmark.h>

#include "platform/dates/input_date.h"

namespace {

using brisvane::dates::parseInputDate;

void readText(benchmark::State& state, const char* text, bool readable) {
    if (parseInputDate(text).has_value() != readable) state.SkipWithError("unexpected outcome");
    for (auto _ : state) benchmark::DoNotOptimize(parseInputDate(text));
}

}  // namespace

// Pattern 1, "MM-dd-yyyy hh:mm:ss a".
BENCHMARK_CAPTURE(readText, first_pattern, "12-31-2024 09:30:15 PM", true);
// Pattern 18, "MM/dd/yyyy": the last pattern a text can reach. Pattern 20
// ("dd/MM/yyyy") has the same shape, and the lenient month carries any number
// over, so no text that pattern 18 refuses is read by pattern 20.
BENCHMARK_CAPTURE(readText, pattern_18, "31/12/2024", true);
// Shaped like patterns 14 and 16; ICU refuses hour 25 in both.
BENCHMARK_CAPTURE(readText, refused_by_two_patterns, "12/31/2024 25:00", false);
// Shaped like no pattern: refused before ICU is asked.
BENCHMARK_CAPTURE(readText, refused_by_shape, "next tuesday", false);
