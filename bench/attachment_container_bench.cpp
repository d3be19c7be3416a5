// Saving Gmail's largest attachment (25 MB) into a container, as FileMaker
// calls it: ZORV_SaveAttachment("1"; 0) on an opened message, through the
// real desktop bundle in the test host, against the in-process emulator. It
// prints the time per save and the peak memory the saves reach over the
// process before them: the download's text, the decoded bytes and the host's
// container, and the emulator's answer too, since it runs in this process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "brisvane_host/host.hpp"
#include "platform/text/base64.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"

namespace {

constexpr size_t kAttachmentBytes = 25u << 20;
constexpr double kMiB = 1024.0 * 1024.0;

std::string bytesOf(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;  // xorshift
        byte = static_cast<char>(state);
    }
    return bytes;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when absent.
double statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key + ":") {
            double kib = 0;
            status >> kib;
            return kib * 1024.0;
        }
    }
    return 0;
}

// Brings the high-water mark down to the present RSS, so the peak read later
// belongs to the loop. False where the kernel refuses.
bool resetPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return clearRefs.good();
}

std::string mailWithLargeAttachment() {
    return "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: The scans\r\n"
           "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\n\r\nHere they are.\r\n"
           "--b\r\nContent-Type: application/pdf\r\n"
           "Content-Disposition: attachment; filename=\"scans.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           brisvane::text::base64EncodeLines(bytesOf(kAttachmentBytes)) + "\r\n--b--\r\n";
}

std::string demoSession() {
    return brisvane::text::base64Encode(
        std::string("session_source=WIN&{\"access_token\":\"") + brisvane::fake::kDemoAccessToken +
        "\",\"refresh_token\":\"" + brisvane::fake::kDemoRefreshToken + "\"}");
}

// A home of its own, so the bundle's settings never touch the user's.
void useScratchHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvane-bench-XXXXXX").string();
    if (const char* made = mkdtemp(pattern.data())) {
        setenv("HOME", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + made + "/none").c_str(), 1);
    }
}

void saveAttachmentIntoContainer(benchmark::State& state) {
    useScratchHome();
    brisvane::fake::FakeGoogle google;
    google.start();
    setenv("BRISVANE_GOOGLE_API_ROOT", google.root().c_str(), 1);
    const std::string id = google.gmail().addMessage(mailWithLargeAttachment());

    using brisvane::host::Value;
    brisvane::host::Host host(std::string(BRISVANE_BUNDLE_DIR) + "/Brisvane.fmx64");
    host.initialise(57, 1);
    if (host.call("ZORV_LoadSession", {Value::text(demoSession())}).text() != "0" ||
        host.call("ZORV_OpenRecord", {Value::text(id), Value::text("mail")}).text() != "0") {
        state.SkipWithError("the bundle could not sign in or open the message");
        return;
    }

    const bool peakReset = resetPeak();
    const double rssBefore = statusBytes("VmRSS");
    size_t saved = 0;
    for (auto _ : state) {
        const brisvane::host::Result result =
            host.call("ZORV_SaveAttachment", {Value::text("1"), Value::number(0)});
        const auto* file = result.container.stream("FILE");
        saved = file ? file->size() : 0;
        if (saved != kAttachmentBytes) state.SkipWithError("the container lacks the attachment");
    }
    const double peak = statusBytes("VmHWM");
    host.shutdown();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * saved));
    state.counters["attachment_MiB"] = saved / kMiB;
    state.counters["rss_before_MiB"] = rssBefore / kMiB;
    state.counters["peak_MiB"] = peak / kMiB;
    // Peak growth over the attachment's own size, for the whole exchange.
    state.counters["growth_per_attachment"] = peakReset ? (peak - rssBefore) / saved : -1;
}

}  // namespace

BENCHMARK(saveAttachmentIntoContainer)
    ->Name("SaveAttachment/Container25MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
