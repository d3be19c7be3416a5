#include "platform/oauth/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/oauth/errors.h"

extern char** environ;

namespace brisvane::oauth {

namespace {

std::string browserProgram() {
    const char* chosen = std::getenv("BROWSER");
    return chosen && *chosen ? chosen : "xdg-open";
}

// The browser may run for as long as the user keeps it open. It is reaped
// when a later browser is opened rather than by a waiting thread: this code
// lives in a plug-in the host may unload, and a thread left running in it
// would outlive its code. At most one finished browser waits as a zombie.
std::mutex spawnedMutex;
std::vector<pid_t> spawned;

void reapFinishedBrowsers() {
    std::lock_guard lock(spawnedMutex);
    std::erase_if(spawned, [](pid_t child) {
        int status = 0;
        return waitpid(child, &status, WNOHANG) != 0;  // exited, or not ours any more
    });
}

void remember(pid_t child) {
    std::lock_guard lock(spawnedMutex);
    spawned.push_back(child);
}

}  // namespace

std::optional<PlatformError> openInDefaultBrowser(const std::string& url) {
    reapFinishedBrowsers();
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
    remember(child);
    return std::nullopt;
}

}  // namespace brisvane::oauth
