// The keychain item and its user-defaults entry, over a store in memory.
#include "platform/keystore/keychain.h"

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

// Used as the store's service name; the account is always "OAuth" in these tests.
constexpr const char* kItem = "Maker: Product";

// A store that fails the operations a test chooses, as a broken keychain would.
class FailingStore : public MemorySecretStore {
public:
    // While false, each operation passes straight to the in-memory store.
    bool failStore = false;
    bool failRemove = false;
    std::optional<PlatformError> store(const std::string& service, const std::string& account,
                                       const std::string& secret) override {
        if (failStore) return PlatformError{"store refused", kSecretServiceFailed, std::nullopt};
        return MemorySecretStore::store(service, account, secret);
    }
    std::optional<PlatformError> remove(const std::string& service,
                                        const std::string& account) override {
        if (failRemove) return PlatformError{"remove refused", kSecretServiceFailed, std::nullopt};
        return MemorySecretStore::remove(service, account);
    }
};

class KeychainTest : public ::testing::Test {
protected:
    // The defaults file sits under HOME in a folder named after the current test, so each test
    // starts without an entry; HOME must be set.
    KeychainTest()
        : store_(std::make_shared<FailingStore>()),
          defaultsPath_((fs::path(std::getenv("HOME")) / "defaults" /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() / "d.json")
                            .string()),
          keychain_(store_, UserDefaults(defaultsPath_)) {}

    // Reads the file afresh, so it sees what the keychain saved to disk; the literal key checks
    // the entry's name as well as its value.
    bool entry() const { return UserDefaults(defaultsPath_).boolForKey("OAuth2: Maker: Product"); }
    std::optional<std::string> storedSecret() const {
        // std::get throws if find gave back its other alternative instead of an optional secret.
        return std::get<std::optional<std::string>>(store_->find(kItem, "OAuth"));
    }

    std::shared_ptr<FailingStore> store_;
    std::string defaultsPath_;
    Keychain keychain_;
};

TEST_F(KeychainTest, AWrittenItemIsReadBackAndMarkedInTheDefaults) {
    EXPECT_EQ(keychain_.read(kItem), std::nullopt);
    ASSERT_EQ(keychain_.write(kItem, "{\"archived\":1}"), std::nullopt);
    EXPECT_EQ(keychain_.read(kItem), "{\"archived\":1}");
    EXPECT_EQ(storedSecret(), "{\"archived\":1}") << "service = the item name, account \"OAuth\"";
    EXPECT_TRUE(entry());
    // Another item name finds nothing, even with an item stored under kItem.
    EXPECT_EQ(keychain_.read("Maker: Other"), std::nullopt);
}

TEST_F(KeychainTest, ReadingNeedsBothTheYesEntryAndTheItem) {
    struct Case {
        const char* name;
        bool item;
        std::optional<bool> entry;
        bool found;
    };
    // Only the first row has both an item and a YES entry, and only it is found.
    const Case cases[] = {
        {"both", true, true, true},
        {"entry NO", true, false, false},
        {"no entry", true, std::nullopt, false},
        {"entry YES, no item", false, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts with neither item nor entry; removing an absent item here is ignored.
        store_->remove(kItem, "OAuth");
        UserDefaults defaults(defaultsPath_);
        defaults.removeKey(defaultsKeyFor(kItem));
        if (c.item) store_->store(kItem, "OAuth", "data");
        if (c.entry) defaults.setBool(defaultsKeyFor(kItem), *c.entry);
        EXPECT_EQ(keychain_.read(kItem).has_value(), c.found) << c.name;
    }
}

TEST_F(KeychainTest, WritingOverAnExistingItemFailsAndKeepsIt) {
    ASSERT_EQ(keychain_.write(kItem, "first"), std::nullopt);
    const auto refused = keychain_.write(kItem, "second");
    ASSERT_TRUE(refused);
    // The second write leaves the first value in place rather than overwriting it.
    EXPECT_EQ(refused->code, kDuplicateItem);
    EXPECT_EQ(keychain_.read(kItem), "first");

    // An item without its entry still blocks a write: callers remove first.
    UserDefaults(defaultsPath_).removeKey(defaultsKeyFor(kItem));
    EXPECT_EQ(keychain_.write(kItem, "third")->code, kDuplicateItem);
    ASSERT_EQ(keychain_.remove(kItem), std::nullopt);
    ASSERT_EQ(keychain_.write(kItem, "third"), std::nullopt);
    EXPECT_EQ(keychain_.read(kItem), "third");
}

// A replacement is the new item or, when it fails, the old one: never none.
TEST_F(KeychainTest, ReplacingPutsTheNewItemInPlaceOrKeepsTheOld) {
    ASSERT_EQ(keychain_.replace(kItem, "first"), std::nullopt);
    EXPECT_EQ(keychain_.read(kItem), "first");
    ASSERT_EQ(keychain_.replace(kItem, "second"), std::nullopt);
    EXPECT_EQ(keychain_.read(kItem), "second");

    // The old item must survive a replacement whose new store fails.
    store_->failStore = true;
    EXPECT_EQ(keychain_.replace(kItem, "third")->description, "store refused");
    EXPECT_EQ(keychain_.read(kItem), "second");
    store_->failStore = false;

    // The defaults file's folder is taken by a plain file: the entry cannot
    // be written, so the item goes back to what it was.
    fs::create_directories(fs::path(defaultsPath_).parent_path().parent_path());
    // Clears the folder earlier writes in this test created, so a plain file can take its place.
    fs::remove_all(fs::path(defaultsPath_).parent_path());
    std::ofstream(fs::path(defaultsPath_).parent_path()) << "in the way";
    EXPECT_EQ(keychain_.replace(kItem, "fourth")->code, kDefaultsNotWritten);
    // The store held "fourth" for a moment; failing the entry put "second" back.
    EXPECT_EQ(storedSecret(), "second");
    store_->remove(kItem, "OAuth");
    EXPECT_EQ(keychain_.replace(kItem, "fifth")->code, kDefaultsNotWritten);
    // With no item before, a failed replacement leaves none rather than an item without its entry.
    EXPECT_EQ(storedSecret(), std::nullopt);
}

TEST_F(KeychainTest, RemovingTakesItemAndEntryAndSaysWhetherThereWasAnItem) {
    ASSERT_EQ(keychain_.write(kItem, "data"), std::nullopt);
    EXPECT_EQ(keychain_.remove(kItem), std::nullopt);
    EXPECT_EQ(keychain_.read(kItem), std::nullopt);
    EXPECT_EQ(storedSecret(), std::nullopt);
    EXPECT_FALSE(entry());

    // An entry left behind by an item that is gone is still cleared.
    UserDefaults(defaultsPath_).setBool(defaultsKeyFor(kItem), true);
    // The result says there was no item, yet the stale entry is cleared anyway.
    const auto missing = keychain_.remove(kItem);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, kItemNotFound);
    EXPECT_FALSE(entry());
}

TEST_F(KeychainTest, AFailingStoreIsReportedAndLeavesNoEntry) {
    store_->failStore = true;
    const auto error = keychain_.write(kItem, "data");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "store refused");
    EXPECT_FALSE(entry());

    store_->failStore = false;
    ASSERT_EQ(keychain_.write(kItem, "data"), std::nullopt);
    store_->failRemove = true;
    EXPECT_EQ(keychain_.remove(kItem)->description, "remove refused");
    // A failed removal leaves the secret in the store.
    EXPECT_EQ(storedSecret(), "data");
}

TEST_F(KeychainTest, AnEntryThatCannotBeSavedUndoesTheWrite) {
    // The defaults file's folder is taken by a plain file.
    fs::create_directories(fs::path(defaultsPath_).parent_path().parent_path());
    // This test has written nothing yet, so the folder does not exist and the file can be made
    // directly.
    std::ofstream(fs::path(defaultsPath_).parent_path()) << "in the way";
    const auto error = keychain_.write(kItem, "data");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kDefaultsNotWritten);
    // The secret stored before the entry failed has been taken out again.
    EXPECT_EQ(storedSecret(), std::nullopt);
}

}  // namespace
}  // namespace brisvane::keystore
