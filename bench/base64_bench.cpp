// Base64 in its three forms at the sizes the plug-in meets: a typical
// attachment (1 MB) and Gmail's largest (25 MB).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "platform/text/base64.h"

namespace {

using namespace brisvane::text;
using brisvane::bench::pseudoRandomBytes;

// Counts the raw bytes, not the encoded text, so the encode and decode of one form report
// throughput on the same scale.
void reportBytes(benchmark::State& state, size_t size) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

template <std::string (*Encode)(std::string_view)>
void encodeBench(benchmark::State& state) {
    // Built once, outside the timed loop; the fixed xorshift seed gives each size the same input
    // in every case.
    const std::string bytes = pseudoRandomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Encode(bytes));
    reportBytes(state, bytes.size());
}

template <std::string (*Encode)(std::string_view),
          std::optional<std::string> (*Decode)(std::string_view)>
void decodeBench(benchmark::State& state) {
    const std::string bytes = pseudoRandomBytes(static_cast<size_t>(state.range(0)));
    // Each decoder is fed the text of its own encoder, so the alphabet and line form match; this
    // encoding is done before the loop and not timed.
    const std::string text = Encode(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(Decode(text));
    reportBytes(state, bytes.size());
}

constexpr int64_t kOneMb = 1 << 20;
// 25 << 20 is 26,214,400 bytes.
constexpr int64_t kTwentyFiveMb = 25 << 20;

}  // namespace

// Six registrations of two sizes each give twelve cases.
BENCHMARK(encodeBench<base64Encode>)->Name("Base64/Encode")->Arg(kOneMb)->Arg(kTwentyFiveMb);
BENCHMARK(decodeBench<base64Encode, base64Decode>)
    ->Name("Base64/Decode")
    ->Arg(kOneMb)
    ->Arg(kTwentyFiveMb);
BENCHMARK(encodeBench<webSafeBase64Encode>)
    ->Name("WebSafeBase64/Encode")
    ->Arg(kOneMb)
    ->Arg(kTwentyFiveMb);
BENCHMARK(decodeBench<webSafeBase64Encode, webSafeBase64Decode>)
    ->Name("WebSafeBase64/Decode")
    ->Arg(kOneMb)
    ->Arg(kTwentyFiveMb);
BENCHMARK(encodeBench<base64EncodeLines>)
    ->Name("Base64Lines/Encode")
    ->Arg(kOneMb)
    ->Arg(kTwentyFiveMb);
BENCHMARK(decodeBench<base64EncodeLines, base64DecodeLines>)
    ->Name("Base64Lines/Decode")
    ->Arg(kOneMb)
    ->Arg(kTwentyFiveMb);
