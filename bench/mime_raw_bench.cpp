// The MIME text of a mail carrying Gmail's largest attachment (25 MB, about
// 34 MB once in 64-character Base64 lines): time per raw() and the memory it
// takes on top of the builder, which should be the output text alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_support.h"
#include "platform/text/base64.h"
#include "services/mail/qrv_mail_msg.h"

namespace {

using namespace brisvane::bench;

constexpr size_t kAttachmentBytes = 25u << 20;

std::shared_ptr<brisvane::QRVMailMsg> mailWithLargeAttachment() {
    auto msg = brisvane::QRVMailMsg::init();
    msg->setTo("bob@example.com");
    msg->setSubject("The scans");
    msg->setBody("Here they are.");
    msg->addAttachment(brisvane::text::base64EncodeLines(pseudoRandomBytes(kAttachmentBytes)),
                       "scans.pdf");
    return msg;
}

void rawWithLargeAttachment(benchmark::State& state) {
    const auto msg = mailWithLargeAttachment();
    const bool peakReset = resetPeak();
    const double rssBefore = statusBytes("VmRSS");
    size_t rawSize = 0;
    for (auto _ : state) {
        std::string raw = msg->raw();
        rawSize = raw.size();
        benchmark::DoNotOptimize(raw.data());
    }
    const double peak = statusBytes("VmHWM");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rawSize));
    state.counters["raw_MiB"] = rawSize / kMiB;
    state.counters["rss_before_MiB"] = rssBefore / kMiB;
    state.counters["peak_MiB"] = peak / kMiB;
    // Peak growth over the raw text's own size: 1 means the text was built in
    // place with no second copy of the attachment alive at any moment.
    state.counters["growth_per_raw"] = peakReset ? (peak - rssBefore) / rawSize : -1;
}

// The floor raw() is measured against: one plain copy of the attachment's
// text into a fresh string.
void copyOfAttachmentText(benchmark::State& state) {
    const std::string text = brisvane::text::base64EncodeLines(pseudoRandomBytes(kAttachmentBytes));
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(rawWithLargeAttachment)->Name("MimeRaw/Attachment25MB")->Unit(benchmark::kMillisecond);
BENCHMARK(copyOfAttachmentText)->Name("MimeRaw/CopyOnly25MB")->Unit(benchmark::kMillisecond);
