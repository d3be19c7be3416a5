// Main of every test program: each process gets its own HOME in a temporary
// folder, and a fixed TZ and LANG unless the test's environment chose others,
// so nothing touches the machine's user and ICU sees one setting per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void useTemporaryHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvane-test-home-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) {
        setenv("HOME", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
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
