// Saving Gmail's largest attachment (25 MB) into a container, as FileMaker
// calls it: ZORV_SaveAttachment("1"; 0) on an opened message, through the
// real desktop bundle in the test host, against the emulator. The floor it is
// measured against: the same answer fetched with libcurl into a buffer and its
// "data" decoded. Each run of a case is a fresh child process of this program,
// so its peak memory is its own: the emulator runs in the parent, and serves
// the attachment's answer from a copy made once, so that its own encoding of
// the answer is not part of either figure.
//
//   attachment_container_bench [runs]   (5 runs of each case by default)
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "brisvane_host/host.hpp"
#include "platform/text/base64.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"

namespace {

using namespace brisvane::bench;

constexpr size_t kAttachmentBytes = 25u << 20;
constexpr char kFileName[] = "scans.pdf";

// What one child measured around its one save.
struct Run {
    double seconds = 0;
    double peakGrowth = 0;  // VmHWM over the RSS before the save, in bytes
    double peak = 0;        // VmHWM, in bytes
};

std::string mailWithLargeAttachment() {
    return "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: The scans\r\n"
           "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\n\r\nHere they are.\r\n"
           "--b\r\nContent-Type: application/pdf\r\n"
           "Content-Disposition: attachment; filename=\"" +
           std::string(kFileName) +
           "\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           brisvane::text::base64EncodeLines(pseudoRandomBytes(kAttachmentBytes)) + "\r\n--b--\r\n";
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

std::string_view bytesIn(const std::string& bytes) {
    return bytes;
}

std::string_view bytesIn(const brisvane::host::Result& result) {
    const auto* file = result.container.stream("FILE");
    if (!file) return {};
    return {reinterpret_cast<const char*>(file->data()), file->size()};
}

// Times `work` and reads the peak it reached; what `work` answers is checked
// against the attachment afterwards.
template <class Work>
Run measure(Work work) {
    const bool peakReset = resetPeak();
    const double before = statusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const auto answer = work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    Run run{took.count(), 0, statusBytes("VmHWM")};
    run.peakGrowth = peakReset ? run.peak - before : -1;
    if (bytesIn(answer) != pseudoRandomBytes(kAttachmentBytes)) {
        std::cerr << "the saved bytes are not the attachment's (" << bytesIn(answer).size()
                  << " bytes)\n";
        exit(2);
    }
    return run;
}

// ---- the floor: libcurl into a buffer, then the "data" string decoded ----

size_t appendTo(char* data, size_t size, size_t count, void* buffer) {
    static_cast<std::string*>(buffer)->append(data, size * count);
    return size * count;
}

std::string curlGet(CURL* easy, const std::string& url) {
    std::string body;
    const std::string auth =
        std::string("Authorization: Bearer ") + brisvane::fake::kDemoAccessToken;
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(easy);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        std::cerr << "curl: " << curl_easy_strerror(result) << "\n";
        exit(2);
    }
    return body;
}

std::string attachmentIdOf(const nlohmann::json& part) {
    if (part.value("filename", "") == kFileName) return part["body"].value("attachmentId", "");
    for (const auto& inner : part.value("parts", nlohmann::json::array())) {
        if (std::string id = attachmentIdOf(inner); !id.empty()) return id;
    }
    return "";
}

std::string decodedData(const std::string& answer) {
    const size_t key = answer.find("\"data\"");
    const size_t open = answer.find('"', answer.find(':', key) + 1);
    const size_t close = answer.find('"', open + 1);
    auto bytes = brisvane::text::webSafeBase64Decode(
        std::string_view(answer).substr(open + 1, close - open - 1));
    return bytes ? std::move(*bytes) : std::string();
}

// The attachment's URL, found by fetching its message (which opens the
// connection the download then reuses).
std::string attachmentUrl(CURL* easy, const std::string& id) {
    const std::string message =
        std::string(getenv("BRISVANE_GOOGLE_API_ROOT")) + "/gmail/v1/users/me/messages/" + id;
    const nlohmann::json answer = nlohmann::json::parse(curlGet(easy, message));
    return message + "/attachments/" + attachmentIdOf(answer["payload"]);
}

Run curlAndDecode(const std::string& id) {
    CURL* easy = curl_easy_init();
    const std::string url = attachmentUrl(easy, id);
    const Run run = measure([&] { return decodedData(curlGet(easy, url)); });
    curl_easy_cleanup(easy);
    return run;
}

// ---- the plug-in: ZORV_SaveAttachment into a container ----

Run saveIntoContainer(const std::string& id) {
    using brisvane::host::Value;
    brisvane::host::Host host(std::string(BRISVANE_BUNDLE_DIR) + "/Brisvane.fmx64");
    host.initialise(57, 1);
    if (host.call("ZORV_LoadSession", {Value::text(demoSession())}).text() != "0" ||
        host.call("ZORV_OpenRecord", {Value::text(id), Value::text("mail")}).text() != "0") {
        std::cerr << "the bundle could not sign in or open the message\n";
        exit(2);
    }
    const Run run = measure([&] {
        return host.call("ZORV_SaveAttachment", {Value::text("1"), Value::number(0)});
    });
    host.shutdown();
    return run;
}

// ---- the parent: the emulator, the children, the figures ----

Run runChild(const std::string& self, const std::string& which, const std::string& id) {
    const std::string command = self + " --case " + which + " " + id;
    FILE* child = popen(command.c_str(), "r");
    Run run;
    if (!child || fscanf(child, "%lf %lf %lf", &run.seconds, &run.peakGrowth, &run.peak) != 3) {
        std::cerr << "the " << which << " run gave no figures\n";
    }
    if (child) pclose(child);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
    double seconds;
    double peakGrowth;
    double peak;
};

Figures summary(const std::vector<Run>& runs) {
    std::vector<double> seconds, growth, peak;
    for (const Run& run : runs) {
        seconds.push_back(run.seconds);
        growth.push_back(run.peakGrowth);
        peak.push_back(run.peak);
    }
    return {median(seconds), *std::max_element(growth.begin(), growth.end()), median(peak)};
}

void print(const char* name, const Figures& f) {
    std::printf("%-32s %9.1f ms   peak growth %7.1f MiB (%.2fx the attachment)   VmHWM %7.1f MiB\n",
                name, f.seconds * 1000, f.peakGrowth / kMiB, f.peakGrowth / kAttachmentBytes,
                f.peak / kMiB);
}

int runParent(int runs) {
    useScratchHome();
    brisvane::fake::FakeGoogle google;
    google.start();
    setenv("BRISVANE_GOOGLE_API_ROOT", google.root().c_str(), 1);
    const std::string id = google.gmail().addMessage(mailWithLargeAttachment());
    CURL* easy = curl_easy_init();
    google.injectFault("gmail.users.messages.attachments.get",
                       brisvane::fake::Fault::body(curlGet(easy, attachmentUrl(easy, id))),
                       2 * runs);
    curl_easy_cleanup(easy);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    std::vector<Run> curlRuns, pluginRuns;
    for (int i = 0; i < runs; ++i) {
        curlRuns.push_back(runChild(self, "curl", id));
        pluginRuns.push_back(runChild(self, "plugin", id));
    }
    const Figures floor = summary(curlRuns), plugin = summary(pluginRuns);
    std::printf("A %.0f MiB attachment, median time and largest peak growth of %d runs each\n",
                kAttachmentBytes / kMiB, runs);
    print("libcurl into a buffer + decode", floor);
    print("ZORV_SaveAttachment (container)", plugin);
    std::printf("time against the floor: %.2fx (goal 1.2x); peak: %.2fx the attachment (goal 4x)\n",
                plugin.seconds / floor.seconds, plugin.peakGrowth / kAttachmentBytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (argc == 4 && std::string(argv[1]) == "--case") {
        const std::string which = argv[2];
        const Run run = which == "curl" ? curlAndDecode(argv[3]) : saveIntoContainer(argv[3]);
        std::printf("%.6f %.0f %.0f\n", run.seconds, run.peakGrowth, run.peak);
        return 0;
    }
    return runParent(argc > 1 ? std::max(1, atoi(argv[1])) : 5);
}
