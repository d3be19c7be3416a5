// The fake-google program the demo runs: its first line, the demo data and
// tokens, its flags and their checks, and a clean exit on SIGTERM.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/fake_google/gmail_fixture.h"
#include "tests/host/test_support.h"

// Declared here so posix_spawn can pass the test's own environment to the child unchanged.
extern char** environ;

namespace brisvane::fake::test {
namespace {

using ::testing::MatchesRegex;
using Json = nlohmann::json;

const std::string kProgram = std::string(BRISVANE_BIN_DIR) + "/fake-google";

// Runs fake-google as a child whose standard output is piped back to the test; standard error is
// not redirected, so it goes where the test's does. The destructor kills and reaps a child that is
// still running, so a test that stops at a failed ASSERT leaves no server behind.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int fds[2];
        // A failed pipe throws before anything is spawned.
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the write end becomes standard output and the read end is closed, so only
        // the parent ever reads.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // argv[0] is the program's path, put before the caller's arguments.
        arguments.insert(arguments.begin(), kProgram);
        std::vector<char*> argv;
        // posix_spawn needs non-const char*, so these point into the local copy of the arguments,
        // which outlives the call.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // posix_spawn reports failure through its return value, not errno.
        const int spawned =
            posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With its own write end closed, the parent's reads see end of file once the child is gone
        // instead of waiting for ever.
        close(fds[1]);
        output_ = fds[0];
        if (spawned != 0) throw std::runtime_error("cannot start " + kProgram);
    }
    ~Program() {
        if (pid_ > 0) {
            // SIGKILL cannot be caught, so cleanup does not depend on the program's own signal
            // handling.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // The first line of output, or "" when none comes within five seconds.
    std::string firstLine() {
        // Reads one byte at a time, and each byte gets its own poll of up to 5000 ms.
        std::string line;
        char c = 0;
        while (line.empty() || line.back() != '\n') {
            pollfd ready{output_, POLLIN, 0};
            // poll returning 0 (timeout) or -1, or read returning 0 (the child closed its output
            // before a newline), all give "".
            if (poll(&ready, 1, 5000) <= 0 || read(output_, &c, 1) != 1) return "";
            line.push_back(c);
        }
        line.pop_back();
        return line;
    }

    // The exit status after the signal, or -1 when it does not end within
    // thirty seconds (far longer than a slow machine takes to end it).
    int stopWith(int signal) {
        kill(pid_, signal);
        return waitForExit();
    }

    // Polls with WNOHANG 3000 times, 10 ms apart. A death by signal is reported as 128 plus the
    // signal number (an unhandled SIGTERM would give 143), so 0 shows the program handled the
    // signal and exited normally.
    int waitForExit() {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Reset so that the destructor neither signals nor waits on a pid that has already
                // been reaped.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

TEST(FakeGoogleProgram, ServesTheDemoUntilSigterm) {
    // With a page size of 5, the inbox's first page holds five messages and has a nextPageToken.
    Program program({"--page-size", "5"});
    const std::string line = program.firstLine();
    ASSERT_THAT(line, MatchesRegex("root: http://127\\.0\\.0\\.1:[0-9]+"));
    // substr(6) strips the six characters of "root: ", which leaves the base URL.
    httplib::Client client(line.substr(6));
    client.set_bearer_token_auth(kDemoAccessToken);

    const auto inbox = client.Get(kMessages + "?labelIds=INBOX");
    ASSERT_TRUE(inbox);
    EXPECT_EQ(Json::parse(inbox->body)["messages"].size(), 5u);
    EXPECT_TRUE(Json::parse(inbox->body).contains("nextPageToken"));

    // The refresh exchange is a form-encoded POST to /token with the demo refresh token; its
    // answer carries a new access token.
    const auto refreshed = client.Post(
        "/token", "grant_type=refresh_token&refresh_token=demo-refresh-token&client_id=demo",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200) << refreshed->body;
    // A second client carries the new token, showing that the emulator accepts it.
    httplib::Client renewed(line.substr(6));
    renewed.set_bearer_token_auth(Json::parse(refreshed->body)["access_token"].get<std::string>());
    EXPECT_EQ(renewed.Get(kLabels)->status, 200);

    EXPECT_EQ(program.stopWith(SIGTERM), 0);
}

TEST(FakeGoogleProgram, TheDemoTokenExpiresAfterTheGivenNumberOfApiRequests) {
    // Two API requests are served with the demo token, the labels and the task lists, so the count
    // spans APIs; the third is refused with 401.
    Program program({"--expire-tokens-after", "2"});
    const std::string line = program.firstLine();
    ASSERT_THAT(line, MatchesRegex("root: http://127\\.0\\.0\\.1:[0-9]+"));
    httplib::Client client(line.substr(6));
    client.set_bearer_token_auth(kDemoAccessToken);
    EXPECT_EQ(client.Get(kLabels)->status, 200);
    EXPECT_EQ(client.Get("/tasks/v1/users/@me/lists")->status, 200);
    const auto expired = client.Get(kLabels);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 401);

    // This client sends no bearer token, and the refresh still succeeds after the demo token has
    // expired.
    httplib::Client anonymous(line.substr(6));
    const auto refreshed = anonymous.Post(
        "/token", "grant_type=refresh_token&refresh_token=demo-refresh-token&client_id=demo",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200) << refreshed->body;
    anonymous.set_bearer_token_auth(
        Json::parse(refreshed->body)["access_token"].get<std::string>());
    // Three requests, more than the two allowed, all succeed, so the refreshed token is not held
    // to the demo token's count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(anonymous.Get(kLabels)->status, 200);

    EXPECT_EQ(program.stopWith(SIGTERM), 0);
}

TEST(FakeGoogleProgram, HoldsAnswersAndKeepsGmailsQuotaWhenAsked) {
    // --latency-ms holds each answer for 1 ms, and --gmail-quota turns on Gmail's quota.
    Program program({"--latency-ms", "1", "--gmail-quota"});
    const std::string line = program.firstLine();
    ASSERT_THAT(line, MatchesRegex("root: http://127\\.0\\.0\\.1:[0-9]+"));
    httplib::Client client(line.substr(6));
    client.set_bearer_token_auth(kDemoAccessToken);
    // Twenty sends at 100 units each (refused as empty or not, a call spends
    // its units) would need seven seconds of the quota's refill after its
    // first 250 units: far longer than they take, even under sanitizers on a
    // busy machine.
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        const auto answer = client.Post(kMessages + "/send", "{}", "application/json");
        // Every send must get an HTTP answer; only its status may be a refusal.
        ASSERT_TRUE(answer);
        if (answer->status == 429) ++refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(program.stopWith(SIGTERM), 0);
}

TEST(FakeGoogleProgram, StopsOnSigintAndRefusesBadArguments) {
    // Started with no arguments, the program also ends with 0 on SIGINT.
    Program running({});
    ASSERT_THAT(running.firstLine(), MatchesRegex("root: http://127\\.0\\.0\\.1:[0-9]+"));
    EXPECT_EQ(running.stopWith(SIGINT), 0);

    // Each of these must be refused: a flag without its value, a value out of range, an unknown
    // flag, a number with a sign, a leading space, trailing text or too many digits, a repeated
    // flag, and a value given to the switch --gmail-quota.
    const std::vector<std::string> refusals[] = {
        {"--port"},
        {"--page-size", "0"},
        {"--port", "70000"},
        {"--verbose"},
        {"--expire-tokens-after"},
        {"--expire-tokens-after", "-1"},
        {"--expire-tokens-after", "+3"},
        {"--expire-tokens-after", " 3"},
        {"--expire-tokens-after", "3x"},
        {"--expire-tokens-after", "99999999999999999999999"},
        {"--expire-tokens-after", "1", "--expire-tokens-after", "2"},
        {"--port", "0", "--port", "0"},
        {"--latency-ms", "60001"},
        {"--latency-ms"},
        {"--gmail-quota", "1"},
        {"--gmail-quota", "--gmail-quota"},
    };
    // Each refused run must exit with 2, print exactly the usage line on standard error and print
    // nothing on standard output, so the root line never appears before the arguments are checked.
    for (const std::vector<std::string>& arguments : refusals) {
        const hosttest::RunResult refused = hosttest::runProgram(kProgram, arguments);
        const std::string shown = ::testing::PrintToString(arguments);
        EXPECT_EQ(refused.status, 2) << shown;
        EXPECT_EQ(refused.err,
                  "usage: fake-google [--port N] [--page-size N] [--expire-tokens-after N] "
                  "[--latency-ms N] [--gmail-quota]\n")
            << shown;
        EXPECT_EQ(refused.out, "") << shown;
    }
}

}  // namespace
}  // namespace brisvane::fake::test
