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
// Pattern 20, "dd/MM/yyyy": the last pattern, reached after pattern 18 of the
// same shape refused month 31.
BENCHMARK_CAPTURE(readText, last_pattern, "31/12/2024", true);
// Shaped like patterns 14 and 16; hour 25 is out of range in both, so ICU is
// never asked.
BENCHMARK_CAPTURE(readText, refused_by_two_patterns, "12/31/2024 25:00", false);
// Shaped like no pattern: refused before ICU is asked.
BENCHMARK_CAPTURE(readText, refused_by_shape, "next tuesday", false);
