// A Gmail message-list page of 500 messages (the most Gmail gives in one
// page) read into the typed views: parsing the JSON text, then the views.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/rest/gmail.h"

namespace {

using brisvane::rest::Json;
using brisvane::rest::gmail::ListMessagesResponse;

constexpr int kMessages = 500;

// Thread IDs step with i / 3, so three messages share a thread: 500 messages give 167 threads. An
// entry is at most 56 characters, well inside the 96-character buffer.
std::string listPageText() {
    std::string text = "{\"messages\":[";
    char entry[96];
    for (int i = 0; i < kMessages; ++i) {
        std::snprintf(entry, sizeof entry, "%s{\"id\":\"18c%013x\",\"threadId\":\"18c%013x\"}",
                      i == 0 ? "" : ",", 0x4f2a9b0 + i * 7, 0x4f2a9b0 + i / 3 * 7);
        text += entry;
    }
    text += "],\"nextPageToken\":\"09876543210987654321\",\"resultSizeEstimate\":1234}";
    return text;
}

void countMessages(benchmark::State& state) {
    // Items are messages, so all three cases report a cost per message and can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void parseOnly(benchmark::State& state) {
    const std::string text = listPageText();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    countMessages(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void viewsOfAParsedPage(benchmark::State& state) {
    // Parsed once, outside the loop, so only walking the views is timed.
    const ListMessagesResponse page(Json::parse(listPageText()));
    for (auto _ : state) {
        std::size_t idBytes = 0;
        // Summing the ID sizes touches every view, so the walk cannot be optimised away. Every
        // entry built above has an "id".
        for (const auto& message : page.messages()) idBytes += message.identifier()->size();
        benchmark::DoNotOptimize(idBytes);
    }
    countMessages(state);
}

void parseIntoViews(benchmark::State& state) {
    const std::string text = listPageText();
    for (auto _ : state) {
        // Parsing and building the views are both timed here, so this case should cost about as
        // much as the other two together.
        const ListMessagesResponse page(Json::parse(text));
        std::size_t idBytes = 0;
        for (const auto& message : page.messages()) idBytes += message.identifier()->size();
        benchmark::DoNotOptimize(idBytes);
    }
    countMessages(state);
    // Counts the JSON text, as parseOnly does, so their byte rates compare.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(parseOnly);
BENCHMARK(viewsOfAParsedPage);
BENCHMARK(parseIntoViews);

}  // namespace
