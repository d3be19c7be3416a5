// fake-google [--port N] [--page-size N]
//
// Serves the demo data on 127.0.0.1 until SIGINT or SIGTERM. The first line of
// output is "root: http://127.0.0.1:PORT", the value for BRISVANE_GOOGLE_API_ROOT.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "testing/fake_google/demo_calendar.h"
#include "testing/fake_google/demo_mailbox.h"
#include "testing/fake_google/demo_tasks.h"
#include "testing/fake_google/demo_people.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"

namespace {

std::optional<unsigned long> numberArgument(const char* text, unsigned long max) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || value > max || text[0] == '-') return std::nullopt;
    return value;
}

std::optional<brisvane::fake::FakeGoogle::Options> parseArguments(int argc, char** argv) {
    brisvane::fake::FakeGoogle::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if ((flag != "--port" && flag != "--page-size") || i + 1 >= argc) return std::nullopt;
        const std::optional<unsigned long> value =
            numberArgument(argv[++i], flag == "--port" ? 65535 : 100000);
        if (!value || (flag == "--page-size" && *value == 0)) return std::nullopt;
        if (flag == "--port") options.port = static_cast<uint16_t>(*value);
        if (flag == "--page-size") options.pageSize = *value;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<brisvane::fake::FakeGoogle::Options> options = parseArguments(argc, argv);
    if (!options) {
        std::cerr << "usage: fake-google [--port N] [--page-size N]\n";
        return 2;
    }
    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        brisvane::fake::FakeGoogle google(*options);
        brisvane::fake::loadDemoMailbox(google.gmail());
        brisvane::fake::loadDemoTasks(google.tasks());
        brisvane::fake::loadDemoPeople(google.people());
        brisvane::fake::loadDemoCalendar(google.calendar());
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
