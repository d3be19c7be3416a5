// Main of every test program: each process gets its own HOME in a temporary
// folder, and a fixed TZ and LANG unless the test's environment chose others,
// so nothing touches the machine's user and ICU sees one setting per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string temporaryHome;

void removeTemporaryHome() {
    std::error_code ignored;
    std::filesystem::remove_all(temporaryHome, ignored);
}

void useTemporaryHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvane-test-home-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) {
        setenv("HOME", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
        temporaryHome = made;
        std::atexit(removeTemporaryHome);
    }
}

// BRISVANE_TEST_ENV holds "VAR=value|VAR=value": the settings of the test's
// registration, packed into one variable so they survive test discovery.
void applyPackedEnvironment() {
    const char* packed = std::getenv("BRISVANE_TEST_ENV");
    if (!packed) return;
    std::string rest = packed;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        const std::string entry = rest.substr(0, bar);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && eq > 0) {
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    applyPackedEnvironment();
    useTemporaryHome();
    setenv("TZ", std::getenv("BRISVANE_TEST_TZ") ? std::getenv("BRISVANE_TEST_TZ") : "UTC", 1);
    const char* lang = std::getenv("BRISVANE_TEST_LANG");
    setenv("LANG", lang ? lang : "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    tzset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
