/*
 * Support for the host tests: fresh temporary folders, whole-file reads and writes, a MessageLog
 * that points FIXTURE_MESSAGE_LOG at a new file while it lives, and runProgram, which starts a
 * program with its three standard streams redirected to files in a new folder, waits for it, and
 * returns its exit status and captured output.
 */
#include "tests/host/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace hosttest {

std::filesystem::path makeTempDir() {
    const char* home = std::getenv("HOME");
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created path; /tmp is used when
    // HOME is unset.
    std::string pattern = std::string(home ? home : "/tmp") + "/host-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

MessageLog::MessageLog() : path_(makeTempDir() / "messages.log") {
    // Overwrites any earlier value; children started by runProgram inherit it through environ.
    setenv("FIXTURE_MESSAGE_LOG", path_.c_str(), 1);
}

MessageLog::~MessageLog() {
    // Removes the variable rather than restoring any earlier value.
    unsetenv("FIXTURE_MESSAGE_LOG");
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input) {
    const auto dir = makeTempDir();
    writeFile(dir / "in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files rather than pipes, so a child writing a lot cannot block while the
    // parent sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as given, with no PATH search and no shell.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult result;
    // A child ended by a signal reports -1.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = readFile(dir / "out");
    result.err = readFile(dir / "err");
    return result;
}

}  // namespace hosttest
