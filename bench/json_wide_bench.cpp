// An answer holding one object of 10 k, 100 k and 1 M members, read by the
// reader every answer goes through (simdjson) and by the library's parser it
// falls back to. Reading is linear in the members: ten times the members take
// about ten times as long.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rest/json_object.h"

namespace {

namespace rest = brisvane::rest;

// {"items":[{"m0":0,"m1":1,...}]}, each name once.
std::string wideAnswer(int64_t members) {
    std::string text = R"({"items":[{)";
    for (int64_t i = 0; i < members; ++i) {
        if (i > 0) text += ',';
        text += "\"m" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}]}";
}

template <class Read>
void readWide(benchmark::State& state, Read read) {
    const std::string text = wideAnswer(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(read(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void simdjsonFirst(benchmark::State& state) {
    readWide(state, [](std::string_view text) { return rest::parseJson(text); });
}

void libraryParser(benchmark::State& state) {
    readWide(state, [](std::string_view text) { return rest::parseJsonWithLibrary(text); });
}

BENCHMARK(simdjsonFirst)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(libraryParser)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
