// The Gmail record walk of many messages, as a FileMaker script runs it:
// ZORV_OpenFolder("INBOX"; "mail"), ZORV_GetFirstRecord, then
// ZORV_GetNextRecord until "END", through the real desktop bundle in the test
// host, against the emulator holding every answer for a given latency, with
// Gmail's per-user quota on. Beside it:
//   - the one-at-a-time floor: the same gets sent one after another with
//     libcurl on one kept-alive connection, quota off (what a walk that waits
//     for each answer before asking the next can reach at best);
//   - the quota bound: N / 50 s (250 units a second, 5 a get).
//
//   walk_bench [messages] [latency-ms ...]   (1000 messages at 0, 20 and 100 ms by default)
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "brisvane_host/host.hpp"
#include "platform/text/base64.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"

namespace {

using Clock = std::chrono::steady_clock;
using brisvane::host::Value;

constexpr double kGetsPerSecond = 50;  // 250 quota units a second, 5 a get

std::string mail(size_t number) {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\nSubject: Message " +
           std::to_string(number) + "\r\nDate: " + std::to_string(number % 28 + 1) +
           " Jan 2025 09:00:00 +0000\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
           "Hello, this is message " +
           std::to_string(number) + ".\r\n";
}

std::string demoSession() {
    return brisvane::text::base64Encode(
        std::string("session_source=WIN&{\"access_token\":\"") + brisvane::fake::kDemoAccessToken +
        "\",\"refresh_token\":\"" + brisvane::fake::kDemoRefreshToken + "\"}");
}

void useScratchHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvane-bench-XXXXXX").string();
    if (const char* made = mkdtemp(pattern.data())) {
        setenv("HOME", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + made + "/none").c_str(), 1);
    }
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The floor: each message's get sent after the last one's answer, on one
// kept-alive connection.
double oneAtATime(const std::string& root, const std::vector<std::string>& ids) {
    CURL* easy = curl_easy_init();
    const std::string auth =
        std::string("Authorization: Bearer ") + brisvane::fake::kDemoAccessToken;
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    const auto start = Clock::now();
    for (const std::string& id : ids) {
        const std::string url = root + "/gmail/v1/users/me/messages/" + id + "?prettyPrint=false";
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            std::cerr << "the floor's get of " << id << " failed (" << status << ")\n";
            exit(2);
        }
    }
    const double took = secondsSince(start);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return took;
}

// The plug-in's walk, from opening the folder to "END"; every step must answer
// the next message's ID.
double pluginWalk(const std::vector<std::string>& ids) {
    brisvane::host::Host host(std::string(BRISVANE_BUNDLE_DIR) + "/Brisvane.fmx64");
    host.initialise(57, 1);
    if (host.call("ZORV_LoadSession", {Value::text(demoSession())}).text() != "0") {
        std::cerr << "the bundle could not sign in\n";
        exit(2);
    }
    const auto start = Clock::now();
    host.call("ZORV_OpenFolder", {Value::text("INBOX"), Value::text("mail")});
    std::string answer = host.call("ZORV_GetFirstRecord").text();
    size_t walked = 0;
    while (answer != "END") {
        if (walked >= ids.size() || answer != ids[walked]) {
            std::cerr << "step " << walked << " answered " << answer << ": "
                      << host.call("ZORV_GetLastError").text() << "\n";
            exit(2);
        }
        ++walked;
        answer = host.call("ZORV_GetNextRecord").text();
    }
    const double took = secondsSince(start);
    host.shutdown();
    if (walked != ids.size()) {
        std::cerr << "the walk ended after " << walked << " of " << ids.size() << "\n";
        exit(2);
    }
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const size_t count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    std::vector<int> latencies;
    for (int i = 2; i < argc; ++i) latencies.push_back(atoi(argv[i]));
    if (latencies.empty()) latencies = {0, 20, 100};

    useScratchHome();
    brisvane::fake::FakeGoogle google;
    google.start();
    setenv("BRISVANE_GOOGLE_API_ROOT", google.root().c_str(), 1);
    for (size_t i = 0; i < count; ++i) google.gmail().addMessage(mail(i + 1), {"INBOX"});
    std::vector<std::string> ids;
    for (const auto& message : google.gmail().messagesNewestFirst()) ids.push_back(message.id);

    const double quotaBound = static_cast<double>(count) / kGetsPerSecond;
    std::printf("Gmail walk of %zu messages (seconds; the plug-in with Gmail's quota on)\n", count);
    std::printf("%8s %12s %14s %12s %14s %14s\n", "latency", "plug-in", "one at a time",
                "quota bound", "vs floor", "vs quota bound");
    for (int latency : latencies) {
        google.setLatency(std::chrono::milliseconds(latency));
        google.setGmailQuota(false);
        const double floor = oneAtATime(google.root(), ids);
        google.setGmailQuota(true);
        const double plugin = pluginWalk(ids);
        std::printf("%6d ms %12.2f %14.2f %12.2f %13.2fx %13.2fx\n", latency, plugin, floor,
                    quotaBound, plugin / floor, plugin / quotaBound);
        std::fflush(stdout);
    }
    // Without the quota the walk is bound by the round trip alone.
    google.setLatency(std::chrono::milliseconds(0));
    google.setGmailQuota(false);
    const double floor = oneAtATime(google.root(), ids);
    const double plugin = pluginWalk(ids);
    std::printf("%6d ms %12.2f %14.2f %12s %13.2fx %14s   (quota off)\n", 0, plugin, floor, "-",
                plugin / floor, "-");
    google.stop();
    return 0;
}
