// fake-google [--port N] [--page-size N] [--expire-tokens-after N] [--latency-ms N]
//             [--gmail-quota]
//
// Serves the demo data on 127.0.0.1 until SIGINT or SIGTERM. The first line of
// output is "root: http://127.0.0.1:PORT", the value for BRISVANE_GOOGLE_API_ROOT.
// --expire-tokens-after N lets the access tokens serve N API requests; the next
// one is answered 401, so a client must refresh (the refreshed token stays valid).
// --latency-ms N holds every answer N ms, as a distant service's would be.
// --gmail-quota enforces Gmail's per-user quota (250 units a second, 5 for a
// message get or list) and answers a call over it 429 rateLimitExceeded.
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "testing/fake_google/demo_calendar.h"
#include "testing/fake_google/demo_mailbox.h"
#include "testing/fake_google/demo_people.h"
#include "testing/fake_google/demo_tasks.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"

namespace {

// Digits only: strtoul alone would also take blanks, a sign and "-1" as a huge number.
std::optional<unsigned long> numberArgument(const char* text, unsigned long max) {
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end || value > max) return std::nullopt;
    return value;
}

struct Arguments {
    brisvane::fake::FakeGoogle::Options options;
    std::optional<size_t> expireTokensAfter;
};

struct Flag {
    const char* name;
    unsigned long min;
    unsigned long max;
    bool takesValue = true;
};

constexpr Flag kFlags[] = {
    {"--port", 0, 65535},
    {"--page-size", 1, 100000},
    {"--expire-tokens-after", 0, 1000000000},
    {"--latency-ms", 0, 60000},
    {"--gmail-quota", 0, 0, false},
};

constexpr const char* kUsage =
    "usage: fake-google [--port N] [--page-size N] [--expire-tokens-after N] [--latency-ms N] "
    "[--gmail-quota]\n";

// Each flag at most once, each with a whole number in its range where it takes
// one; anything else is refused.
std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const Flag* flag = nullptr;
        for (const Flag& known : kFlags) {
            if (name == known.name) flag = &known;
        }
        if (!flag || !seen.insert(name).second) return std::nullopt;
        if (!flag->takesValue) {
            if (name == "--gmail-quota") arguments.options.gmailQuota = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::optional<unsigned long> value = numberArgument(argv[++i], flag->max);
        if (!value || *value < flag->min) return std::nullopt;
        if (name == "--port") arguments.options.port = static_cast<uint16_t>(*value);
        if (name == "--page-size") arguments.options.pageSize = *value;
        if (name == "--expire-tokens-after") arguments.expireTokensAfter = *value;
        if (name == "--latency-ms") arguments.options.latency = std::chrono::milliseconds(*value);
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << kUsage;
        return 2;
    }
    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        brisvane::fake::FakeGoogle google(arguments->options);
        brisvane::fake::loadDemoMailbox(google.gmail());
        brisvane::fake::loadDemoTasks(google.tasks());
        brisvane::fake::loadDemoPeople(google.people());
        brisvane::fake::loadDemoCalendar(google.calendar());
        if (arguments->expireTokensAfter)
            google.oauth().expireAccessTokensAfter(*arguments->expireTokensAfter);
        google.start();
        std::cout << "root: " << google.root() << "\n"
                  << "access token: " << brisvane::fake::kDemoAccessToken << "\n"
                  << "refresh token: " << brisvane::fake::kDemoRefreshToken << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        google.stop();
    } catch (const std::exception& error) {
        std::cerr << "fake-google: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
