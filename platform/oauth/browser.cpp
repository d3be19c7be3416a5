#include "platform/oauth/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/oauth/errors.h"

extern char** environ;

namespace brisvane::oauth {

namespace {

std::string browserProgram() {
    const char* chosen = std::getenv("BROWSER");
    return chosen && *chosen ? chosen : "xdg-open";
}

// The browser may run for as long as the user keeps it open: a thread of its
// own waits for it, so it leaves no zombie behind.
void reapInBackground(pid_t child) {
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::optional<PlatformError> openInDefaultBrowser(const std::string& url) {
    const std::string program = browserProgram();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser inherits none of our descriptors (sockets, files) beyond
    // standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string programArgument = program;
    std::string urlArgument = url;
    char* argv[] = {programArgument.data(), urlArgument.data(), nullptr};
    pid_t child = 0;
    const int failure = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        return PlatformError{"The web browser could not be opened.", kBrowserNotOpened,
                             program + ": " + std::strerror(failure)};
    }
    reapInBackground(child);
    return std::nullopt;
}

}  // namespace brisvane::oauth
