// Showing a stored time as a record's date field does: an RFC 3339 text read
// and written in the output form of the current locale and the local zone.
// Per value on one thread, on several threads at once, and on a new thread
// for each value, as a host that runs each call on a thread of its own.
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>
#include <thread>

#include "platform/dates/date_format.h"
#include "platform/dates/rfc3339.h"

namespace {

using namespace brisvane;

std::string shown(const std::string& stored) {
    const auto instant = dates::parseRfc3339(stored);
    return instant ? dates::formatDateTime(*instant) : "";
}

const std::string kStored = "2025-01-06T10:00:00Z";

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void showDateTime(benchmark::State& state) {
    if (shown(kStored).empty()) state.SkipWithError("unreadable");
    for (auto _ : state) benchmark::DoNotOptimize(shown(kStored));
}

// The processor time of the call alone, on its thread: neither the thread's
// start nor the machine's other load is counted.
void showDateTimeOnANewThread(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = 0;
        std::thread([&seconds] {
            const double start = threadSeconds();
            benchmark::DoNotOptimize(shown(kStored));
            seconds = threadSeconds() - start;
        }).join();
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK(showDateTime);
BENCHMARK(showDateTime)->Threads(4);
BENCHMARK(showDateTimeOnANewThread)->UseManualTime();
