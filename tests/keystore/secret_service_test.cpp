// The keychain against a real Secret Service (gnome-keyring in the private
// D-Bus session of with-secret-service.sh, CTest's keystore_secret_service),
// and with no D-Bus session at all, where it keeps items in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/keystore/keychain.h"

namespace brisvane::keystore {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What a command prints on its standard output (the test's own arguments only).
std::string commandOutput(const std::string& command) {
    // Reads the pipe in 512-byte chunks until fread returns 0. If popen fails, the result is an
    // empty string, which is the same answer a lookup of a missing item gives.
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        // The exit status is dropped, so callers judge the command only by what it printed.
        pclose(pipe);
    }
    return output;
}

// The item as another client of the Secret Service sees it.
std::string lookedUpBySecretTool(const std::string& service) {
    // Standard error goes to /dev/null, so an item that is not there reads as an empty string. The
    // service is single-quoted for the shell, which holds because test names carry no quote.
    return commandOutput("secret-tool lookup xdg:schema org.brisvane.Keychain service '" + service +
                         "' account OAuth 2>/dev/null");
}

// Each test puts its own name into the service, so items of different tests never share attributes
// and one test's leftovers cannot satisfy another.
std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only presence is tested, so any value, even an empty one, runs these tests.
        if (!std::getenv("BRISVANE_TEST_SECRET_SERVICE")) {
            GTEST_SKIP() << "runs inside a private Secret Service (CTest: keystore_secret_service)";
        }
    }
};

TEST_F(SecretServiceTest, StoresFindsAndRemovesItemsThatOtherClientsSee) {
    SecretServiceStore store;
    const std::string service = "Brisvane Test: " + testName();
    ASSERT_EQ(store.store(service, "OAuth", "{\"access_token\":\"a b\"}"), std::nullopt);
    const Lookup found = store.find(service, "OAuth");
    // Lookup holds either the optional secret or a PlatformError; if it holds the error, its
    // details are printed.
    ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(found))
        << std::get<PlatformError>(found).details.value_or("");
    EXPECT_EQ(std::get<std::optional<std::string>>(found), "{\"access_token\":\"a b\"}");
    // The same bytes must reach a second client, which shows the item lives in the Secret Service
    // and not in this object.
    EXPECT_EQ(lookedUpBySecretTool(service), "{\"access_token\":\"a b\"}");
    // Standard error is merged in so that whatever secret-tool reports is searched too, and the
    // label is expected to equal the service.
    const std::string listed =
        commandOutput("secret-tool search --all service '" + service + "' 2>&1");
    EXPECT_THAT(listed, HasSubstr("label = " + service));
    EXPECT_THAT(listed, HasSubstr("attribute.account = OAuth"));
    // An account with no item gives an empty optional, not an error.
    EXPECT_EQ(std::get<std::optional<std::string>>(store.find(service, "other account")),
              std::nullopt);

    ASSERT_EQ(store.remove(service, "OAuth"), std::nullopt);
    EXPECT_EQ(std::get<std::optional<std::string>>(store.find(service, "OAuth")), std::nullopt);
    EXPECT_EQ(lookedUpBySecretTool(service), "");
    // A second remove reports kItemNotFound, so a missing item is told apart from success.
    EXPECT_EQ(store.remove(service, "OAuth")->code, kItemNotFound);
}

TEST_F(SecretServiceTest, FindsAnItemAnotherClientStored) {
    const std::string service = "Brisvane Test: " + testName();
    // printf %s adds no trailing newline, so the stored secret is exactly "from outside". The
    // label x differs from the service, yet find must still return the item.
    commandOutput(
        "printf %s 'from outside' | secret-tool store --label=x xdg:schema org.brisvane.Keychain "
        "service '" +
        service + "' account OAuth");
    EXPECT_EQ(std::get<std::optional<std::string>>(SecretServiceStore().find(service, "OAuth")),
              "from outside");
}

TEST_F(SecretServiceTest, TheKeychainKeepsItsItemInTheSecretServiceNotInMemory) {
    auto store = std::make_shared<SecretServiceWithMemoryFallback>();
    // The keychain's item name serves as the service, with account OAuth, as the secret-tool
    // lookup below shows.
    Keychain keychain(store);
    const std::string item = "Brisvane Test: " + testName();
    ASSERT_EQ(keychain.write(item, "archived"), std::nullopt);
    EXPECT_FALSE(store->isUsingMemory());
    EXPECT_EQ(lookedUpBySecretTool(item), "archived");
    // A freshly built Keychain finds the item, which only works if the item lives outside the
    // first store.
    EXPECT_EQ(Keychain().read(item), "archived") << "a second keychain of the process finds it";
    ASSERT_EQ(keychain.remove(item), std::nullopt);
    EXPECT_EQ(lookedUpBySecretTool(item), "");
}

// No session bus: nothing to reach, so items live in memory and on no disk.
class NoSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME must be set. The bus path, the runtime folder and the later scan all sit under it.
        home_ = std::getenv("HOME");
        // Together with the moved XDG_RUNTIME_DIR and the removed DISPLAY, a bus address naming a
        // socket that does not exist leaves the store no session bus to reach.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home_ + "/no-such-bus").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
        unsetenv("DISPLAY");
    }
    std::string home_;
};

TEST_F(NoSecretServiceTest, TheSecretServiceStoreSaysItCannotBeReached) {
    SecretServiceStore store;
    const Lookup found = store.find("Brisvane Test", "OAuth");
    ASSERT_TRUE(std::holds_alternative<PlatformError>(found));
    // Every call reports kSecretServiceUnreachable rather than an empty answer, so a caller can
    // tell "no service" from "no item".
    EXPECT_EQ(std::get<PlatformError>(found).code, kSecretServiceUnreachable);
    EXPECT_EQ(store.store("Brisvane Test", "OAuth", "x")->code, kSecretServiceUnreachable);
    EXPECT_EQ(store.remove("Brisvane Test", "OAuth")->code, kSecretServiceUnreachable);
}

TEST_F(NoSecretServiceTest, TheKeychainKeepsItsItemInMemoryAndWritesNoSecretToDisk) {
    const std::string secret = "refresh-token-that-must-not-reach-the-disk";
    auto store = std::make_shared<SecretServiceWithMemoryFallback>();
    Keychain keychain(store);
    ASSERT_EQ(keychain.write("Brisvane Test", secret), std::nullopt);
    EXPECT_TRUE(store->isUsingMemory());
    EXPECT_EQ(keychain.read("Brisvane Test"), secret);
    // The memory store keeps one item per name, so a second write reports kDuplicateItem.
    EXPECT_EQ(keychain.write("Brisvane Test", "again")->code, kDuplicateItem);

    bool sawDefaults = false;
    // Every regular file under HOME is read in binary mode and must not contain the secret.
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        EXPECT_THAT(content.str(), ::testing::Not(HasSubstr(secret))) << entry.path();
        // The user-defaults file must be among the scanned files, so the check covers the one file
        // the keychain does write.
        sawDefaults = sawDefaults || entry.path() == keychain.defaults().path();
    }
    EXPECT_TRUE(sawDefaults) << "the entry itself is on disk";

    ASSERT_EQ(keychain.remove("Brisvane Test"), std::nullopt);
    EXPECT_EQ(keychain.read("Brisvane Test"), std::nullopt);
}

}  // namespace
}  // namespace brisvane::keystore
