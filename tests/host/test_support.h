// Helpers shared by the host's tests: temporary folders, files, the fixture's
// message log, and running fmhost as a subprocess.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hosttest {

// A fresh folder under the test's temporary HOME.
std::filesystem::path makeTempDir();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// While it lives, the fixture bundles (in this process and in children)
// append every message they receive to a fresh file.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    std::string text() const { return readFile(path_); }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out, err;
};

// Runs `program` with `args` (no shell), feeding `input` on its standard input.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = "");

}  // namespace hosttest
