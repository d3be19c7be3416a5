// The user-defaults file: where it lives, what it holds, how it is rewritten.
#include "platform/keystore/user_defaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brisvane::keystore {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(UserDefaultsTest, LivesUnderTheXdgConfigFolderOrElseDotConfig) {
    const std::string home = std::getenv("HOME");
    // An unset variable is saved as empty and restored as empty, which the loop below shows
    // standardPath treats like an unset one.
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(UserDefaults::standardPath(), "/elsewhere/config/brisvane/user-defaults.json");
    // An empty or relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME/.config.
    for (const char* ignored : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ(UserDefaults::standardPath(), home + "/.config/brisvane/user-defaults.json")
            << ignored;
    }
    unsetenv("XDG_CONFIG_HOME");
    // The default constructor takes its path from standardPath.
    EXPECT_EQ(UserDefaults().path(), home + "/.config/brisvane/user-defaults.json");
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(UserDefaultsTest, KeepsBooleansPerKeyAndLeavesOtherEntriesAlone) {
    const fs::path folder = fs::path(std::getenv("HOME")) / "kept";
    // Neither folder exists yet, so the first setBool succeeding shows that the writer creates
    // them.
    UserDefaults defaults((folder / "brisvane" / "user-defaults.json").string());
    EXPECT_FALSE(defaults.boolForKey("OAuth2: A"));
    ASSERT_EQ(defaults.setBool("OAuth2: A", true), std::nullopt);
    ASSERT_EQ(defaults.setBool("OAuth2: B", true), std::nullopt);
    // Setting false keeps the key in the file; only removeKey drops it. Removing a key that was
    // never set still succeeds.
    ASSERT_EQ(defaults.setBool("OAuth2: B", false), std::nullopt);
    EXPECT_TRUE(defaults.boolForKey("OAuth2: A"));
    EXPECT_FALSE(defaults.boolForKey("OAuth2: B"));
    ASSERT_EQ(defaults.removeKey("OAuth2: B"), std::nullopt);
    EXPECT_EQ(defaults.removeKey("never set"), std::nullopt);
    // A second object on the same path reads the value back from the file, not from the first
    // object's memory.
    EXPECT_TRUE(UserDefaults(defaults.path()).boolForKey("OAuth2: A")) << "read back from the file";
    EXPECT_THAT(readFile(defaults.path()), Not(HasSubstr("OAuth2: B")));
    // Rewritten by replacing the file: nothing but the file is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "brisvane"), fs::directory_iterator()),
              1);
}

TEST(UserDefaultsTest, AnUnreadableOrForeignFileCountsAsEmptyAndIsReplacedOnWrite) {
    const fs::path path = fs::path(std::getenv("HOME")) / "foreign" / "user-defaults.json";
    fs::create_directories(path.parent_path());
    // The contents are not JSON, an array, a string and a number. None of them counts as true for
    // the key.
    for (const char* content :
         {"not json", "[true]", R"({"OAuth2: A": "YES"})", R"({"OAuth2: A": 1})"}) {
        // The temporary stream truncates, writes and closes at the end of the statement, so the
        // content is on disk before the reader is built.
        std::ofstream(path) << content;
        UserDefaults defaults(path.string());
        EXPECT_FALSE(defaults.boolForKey("OAuth2: A")) << content;
        ASSERT_EQ(defaults.setBool("OAuth2: A", true), std::nullopt);
        EXPECT_TRUE(defaults.boolForKey("OAuth2: A")) << content;
    }
}

}  // namespace
}  // namespace brisvane::keystore
