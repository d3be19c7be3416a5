/*
 * Tests the platform file helpers: home and special folders, tilde expansion, capped whole-file
 * reads and atomic writes. FilesTest gives each test its own folder under HOME, named after the
 * test, with helpers to put, read and list files there. ScopedHome sets or unsets HOME for one
 * test and restores it on destruction. The atomic-write tests check the target's content, its
 * permission bits and the folder listing afterwards, so a changed mode or a stray temporary file
 * fails them. The other-user test forks a child that changes user and reports back only through
 * its exit code.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using namespace brisvane;
using namespace brisvane::files;

namespace {

// A fresh folder under the test's temporary HOME.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is built from whatever HOME holds when the test starts. The test name keeps
        // tests from sharing files, and create_directories does not fail if the folder already
        // exists.
        dir_ = fs::path(std::getenv("HOME")) /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void put(const std::string& name, const std::string& bytes) const {
        // Binary mode lets NUL, 0xff and CR LF reach the file unchanged. The temporary stream
        // closes at the end of the statement, so the bytes are flushed before any later read.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string contentOf(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // Names are sorted so a listing compares equal to a literal vector, whatever order the
        // directory yields.
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

    fs::path dir_;
};

// Restores HOME however the test ends.
class ScopedHome {
public:
    explicit ScopedHome(const char* value) : saved_(std::getenv("HOME")) {
        if (value) {
            setenv("HOME", value, 1);
        } else {
            unsetenv("HOME");
        }
    }
    ~ScopedHome() { setenv("HOME", saved_.c_str(), 1); }

private:
    std::string saved_;
};

// This is the expected home when HOME is empty or unset, read from the password entry of the real
// user id.
std::string passwordHome() {
    return getpwuid(getuid())->pw_dir;
}

// A save never turns a FIFO, a device or a link into a regular file, and a
// file it replaces keeps who may read it.
TEST_F(FilesTest, AnAtomicWriteRefusesWhatIsNotARegularFileAndKeepsAFilesMode) {
    // The FIFO and the symlink are the targets that must be refused with EINVAL. The link points
    // at a regular file, whose content must survive the refused write.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    put("real", "kept");
    fs::create_symlink(path("real"), path("link"));
    for (const std::string target : {"pipe", "link"}) {
        SCOPED_TRACE(target);
        PlatformError error;
        EXPECT_FALSE(writeFileAtomically(path(target), "x", &error));
        EXPECT_EQ(error.code, EINVAL);
    }
    EXPECT_TRUE(fs::is_fifo(path("pipe")));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(contentOf("real"), "kept");

    put("private", "old");
    fs::permissions(path("private"), fs::perms::owner_read | fs::perms::owner_write);
    // Replacing an existing file keeps its 0600 mode rather than the mode a new file would get.
    ASSERT_TRUE(writeFileAtomically(path("private"), "new"));
    EXPECT_EQ(contentOf("private"), "new");
    EXPECT_EQ(fs::status(path("private")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // NewFileAccess::ownerOnly applies to a file that does not exist yet and gives it owner read
    // and write only.
    ASSERT_TRUE(
        writeFileAtomically(path("mails.txt"), "Bcc: x", nullptr, NewFileAccess::ownerOnly));
    EXPECT_EQ(fs::status(path("mails.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

// An empty HOME counts as unset: both fall back to the password database, and Desktop and
// Documents are built on whichever home was chosen.
TEST(HomeFolder, ComesFromHomeWhenSetElseFromThePasswordDatabase) {
    struct Case {
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/someone", "/srv/someone"},
        {"", passwordHome()},
        {nullptr, passwordHome()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        ScopedHome home(c.home);
        EXPECT_EQ(homeFolder(), c.expected);
        EXPECT_EQ(desktopFolder(), c.expected + "/Desktop");
        EXPECT_EQ(documentsFolder(), c.expected + "/Documents");
    }
}

// A ~ is replaced only when it stands alone or is followed by /. A ~user form and a ~ later in the
// path are left as written, and an empty path stays empty.
TEST(HomeFolder, TildeIsExpandedOnlyAsTheFirstPartOfAPath) {
    ScopedHome home("/home/ann");
    const std::pair<const char*, const char*> cases[] = {
        {"~", "/home/ann"},
        {"~/Desktop/QRVN", "/home/ann/Desktop/QRVN"},
        {"~bob/x", "~bob/x"},
        {"/tmp/~/x", "/tmp/~/x"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(expandTilde(in), out) << in;
}

TEST_F(FilesTest, ReadsAWholeFileByteForByte) {
    // The length argument keeps all six bytes, including those after the NUL that a plain C-string
    // constructor would stop at.
    const std::string content("a\0b\xff\r\n", 6);
    put("data.bin", content);
    EXPECT_EQ(readWholeFile(path("data.bin"), 1024), bytes(content));
    put("empty", "");
    EXPECT_EQ(readWholeFile(path("empty"), 1024), Bytes{});
}

// The cap is inclusive: a ten-byte file reads with a cap of 10 and fails with a cap of 9, giving
// EFBIG and a description that names the file.
TEST_F(FilesTest, AFileIsReadUpToTheCapAndRefusedBeyondIt) {
    put("ten", std::string(10, 'x'));
    EXPECT_TRUE(readWholeFile(path("ten"), 10).has_value());
    PlatformError error;
    EXPECT_FALSE(readWholeFile(path("ten"), 9, &error).has_value());
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_NE(error.description.find("ten"), std::string::npos);
}

TEST_F(FilesTest, RefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        // A pipe nobody writes to must be refused, not waited on.
        auto read = std::async(std::launch::async, [&] {
            PlatformError error;
            const bool got = readWholeFile(path(name), 1024, &error).has_value();
            return std::make_pair(got, error);
        });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const auto [got, error] = read.get();
        EXPECT_FALSE(got);
        EXPECT_NE(error.code, 0);
        EXPECT_FALSE(error.description.empty());
    }
}

// For a plain missing file, details stays empty, the code is ENOENT and the description names the
// path.
TEST_F(FilesTest, AMissingFileReportsWhyItCouldNotBeRead) {
    PlatformError error;
    EXPECT_FALSE(readWholeFile(path("missing"), 1024, &error).has_value());
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_NE(error.description.find("missing"), std::string::npos);
    EXPECT_FALSE(error.details.has_value());
}

// The second, shorter write must leave no tail of the first. The listing checks that no temporary
// file is left beside the target.
TEST_F(FilesTest, AnAtomicWriteCreatesOrReplacesTheWholeFileAndLeavesNothingElse) {
    ASSERT_TRUE(writeFileAtomically(path("out.txt"), std::string_view("first version, long")));
    EXPECT_EQ(contentOf("out.txt"), "first version, long");
    ASSERT_TRUE(writeFileAtomically(path("out.txt"), bytes("short")));
    EXPECT_EQ(contentOf("out.txt"), "short");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

TEST_F(FilesTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    PlatformError error;
    // A missing parent folder fails with ENOENT.
    EXPECT_FALSE(writeFileAtomically(path("no/such/folder/out.txt"), "x", &error));
    EXPECT_EQ(error.code, ENOENT);

    // Renaming over a folder fails after the temporary file was written.
    fs::create_directory(path("taken"));
    put("taken/inside", "kept");
    // The target is a non-empty folder, so the final rename fails. The listing holding only taken
    // shows that the temporary file written before the rename was removed.
    EXPECT_FALSE(writeFileAtomically(path("taken"), "x", &error));
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(contentOf("taken/inside"), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

// A file protected against writing is not replaced by writing beside it and
// renaming: without a write bit it is refused even where the process could
// write it (as root), with the error of a file that cannot be written.
TEST_F(FilesTest, AnAtomicWriteRefusesAFileWithoutAWriteBitAndLeavesIt) {
    // No mode here has the owner write bit. Each case name is also the file name, so the final
    // listing checks that exactly these four files remain and no temporary file was left.
    const std::pair<const char*, fs::perms> cases[] = {
        {"0444", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        {"0400", fs::perms::owner_read},
        {"0555", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec},
        {"0000", fs::perms::none},
    };
    for (const auto& [name, mode] : cases) {
        SCOPED_TRACE(name);
        put(name, "kept");
        fs::permissions(path(name), mode);
        PlatformError error;
        EXPECT_FALSE(writeFileAtomically(path(name), "replaced", &error));
        EXPECT_EQ(error.code, EACCES);
        // The description is checked word for word: the quoted path followed by the system message
        // for EACCES.
        EXPECT_EQ(error.description,
                  "Cannot write the file \"" + path(name) + "\": " + std::strerror(EACCES));
        EXPECT_EQ(contentOf(name), "kept");
        EXPECT_EQ(fs::status(path(name)).permissions(), mode);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"0000", "0400", "0444", "0555"}));
}

// Another user's file in a folder anyone may write: the process could put a
// file of its own in its place, but may not write it, so it is refused. Run
// as root, the write is made by a child that has become nobody.
TEST(AtomicWriteAsAnotherUser, AFileTheProcessMayNotWriteIsRefusedAndLeft) {
    // The file must belong to a user other than the one writing, and only root can create that
    // setup.
    if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    char pattern[] = "/tmp/brisvane-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // Without the sticky bit, any user may create, rename and remove entries here. A refusal must
    // therefore come from the file's own permissions.
    fs::permissions(dir, fs::perms::all);  // 0777, no sticky bit
    const std::string owned = (dir / "owned.txt").string();
    std::ofstream(owned) << "kept";
    fs::permissions(owned, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit, so it runs no test framework or atexit handlers of the copied
    // parent. Its only result is the exit code.
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group is dropped before the user, because once the user is no longer root, setgid
        // would fail.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
        // The folder takes a new file of this user, so a refusal is the file's own.
        if (!writeFileAtomically((dir / "fresh.txt").string(), "new")) ::_exit(11);
        PlatformError error;
        if (writeFileAtomically(owned, "replaced", &error)) ::_exit(12);
        ::_exit(error.code == EACCES ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user change, 11: the folder refused a new file, "
                                         "12: replaced, 13: another error";
    std::ifstream in(owned);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_EQ(fs::status(owned).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
    // The two entries are owned.txt and the child's fresh.txt, so neither write left a temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
    fs::remove_all(dir);
}
