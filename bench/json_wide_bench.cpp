// An answer holding one object of 10 k, 100 k and 1 M members, read by the
// reader every answer goes through (simdjson) and by the library's parser it
// falls back to. Reading is linear in the members: ten times the members take
// about ten times as long. The same with 16 k and 64 k names that all share
// one std::hash value, and names of the same size that do not: a server
// choosing its names makes reading no slower.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rest/json_object.h"
#include "tests/support/colliding_names.h"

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

// {"items":[{name:0,...}]} with 2^blocks names of 16 * blocks bytes, either
// all of one hash value or random letters.
std::string namedAnswer(int blocks, bool colliding) {
    std::vector<std::string> names = brisvane::testing::collidingNames(blocks);
    if (!colliding) {
        for (size_t i = 0; i < names.size(); ++i) {
            for (char& c : names[i]) c = static_cast<char>('a' + (c + i * 7919) % 26);
        }
    }
    std::string text = R"({"items":[{)";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ',';
        text += '"' + names[i] + "\":" + std::to_string(i);
    }
    return text + "}]}";
}

template <class Read>
void readNamed(benchmark::State& state, bool colliding, Read read) {
    const std::string text = namedAnswer(static_cast<int>(state.range(0)), colliding);
    for (auto _ : state) benchmark::DoNotOptimize(read(text));
    state.SetItemsProcessed(state.iterations() * (int64_t{1} << state.range(0)));
}

void collidingNamesSimdjsonFirst(benchmark::State& state) {
    readNamed(state, true, [](std::string_view text) { return rest::parseJson(text); });
}
void collidingNamesLibraryParser(benchmark::State& state) {
    readNamed(state, true, [](std::string_view text) { return rest::parseJsonWithLibrary(text); });
}
void randomNamesSimdjsonFirst(benchmark::State& state) {
    readNamed(state, false, [](std::string_view text) { return rest::parseJson(text); });
}

BENCHMARK(simdjsonFirst)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(libraryParser)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// The argument is log2 of the members: 16 k and 64 k.
BENCHMARK(collidingNamesSimdjsonFirst)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(collidingNamesLibraryParser)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(randomNamesSimdjsonFirst)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
