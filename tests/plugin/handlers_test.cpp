// The plug-in's own functions (version, last error, trace log), called
// through the host as a calculation would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "bundle_host.h"
#include "editions/server_log_folder.h"
#include "fmx/fmplugin.h"
#include "platform/text/utf.h"

namespace fs = std::filesystem;
using namespace brisvane::testing;
using brisvane::host::Result;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

// The banners the plug-in writes into the trace log, and the answer text of a failed call.
const std::string kStart = "************* SESSION STARTED *************";
const std::string kEnd = "************* SESSION ENDED *************";
const std::string kCleared = "************* CONTENT CLEARED *************";
const std::string kError = "!!ERROR!!";

// The text after the time stamp, with its tabs.
std::vector<std::string> logTexts(const std::string& path, std::streamoff from = 0) {
    std::ifstream in(path);
    in.seekg(from);
    static const std::regex stamp(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d)");
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, stamp) || m.position(0) != 0) {
            ADD_FAILURE() << "no time stamp: " << line;
            continue;
        }
        texts.push_back(m.suffix());
    }
    return texts;
}

// Every test gets a new host for its edition. initialise must return 65 before any call is made,
// and TearDown shuts the host down even when the test failed.
class Handlers : public testing::TestWithParam<const EditionCase*> {
protected:
    const EditionCase& edition() const { return *GetParam(); }
    void SetUp() override {
        host_ = loadBundle(edition());
        ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    }
    void TearDown() override { host_->shutdown(); }

    // Each call must end with host error code 0 and a text result. Failures name the function, and
    // the text is returned for the test's own checks.
    std::string call(const std::string& name, const std::vector<Value>& args = {}) {
        const Result result = host_->call(name, args);
        EXPECT_EQ(result.hostErrorCode, 0) << name;
        EXPECT_EQ(result.type, Result::Type::Text) << name;
        return result.text();
    }

    std::unique_ptr<Host> host_;
};

// The generated test names end in the edition name, such as "desktop" or "server".
INSTANTIATE_TEST_SUITE_P(Editions, Handlers, testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// Logging is tried on the desktop edition, whose log lies in the test's HOME.
class DesktopLog : public Handlers {
protected:
    // HOME must be set in the test's environment, and the log path is built under it.
    DesktopLog()
        : logPath_(std::string(std::getenv("HOME")) + "/Desktop/QRVN/BRISVANE/LogFile.txt") {}
    void SetUp() override {
        Handlers::SetUp();
        // Removing the whole Desktop folder after the host is set up means no log file from an
        // earlier test is left over.
        fs::remove_all(std::string(std::getenv("HOME")) + "/Desktop");
    }
    bool logExists() const { return fs::exists(logPath_); }

    std::string logPath_;
};

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopLog, testing::Values(&kDesktop),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace

// The short form is given only for exactly one argument whose text starts with 's' or '1' in any
// case; the number 1 counts too. An empty text, a leading space, other digits or a second argument
// all give the long form.
TEST_P(Handlers, VersionIsShortOnlyForOneArgumentStartingWith1OrS) {
    const std::string shortForm = "1.0.1.3";
    const std::string longForm = edition().longVersion;
    const std::pair<std::vector<Value>, std::string> cases[] = {
        {{}, longForm},
        {texts({"short"}), shortForm},
        {texts({"Short"}), shortForm},
        {texts({"s"}), shortForm},
        {texts({"1"}), shortForm},
        {texts({"1.0"}), shortForm},
        {{Value::number(1)}, shortForm},
        {texts({""}), longForm},
        {texts({"long"}), longForm},
        {texts({"0"}), longForm},
        {texts({"2"}), longForm},
        {texts({" s"}), longForm},
        {texts({"s", "s"}), longForm},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : brisvane::text::utf16ToUtf8(args[0].units()));
        EXPECT_EQ(call("ZORV_Version", args), expected);
    }
}

// One argument of "Number", "0" or "2" gives only the code. No argument, an empty text, "text" in
// either case, or "1" gives the whole text. Two arguments give the error marker.
TEST_P(Handlers, LastErrorIsTheWholeTextOrTheCodeAlone) {
    const std::string whole = "Message: Success\r\nCode: 0";
    const std::pair<std::vector<Value>, std::string> cases[] = {
        {{}, whole},
        {texts({""}), whole},
        {texts({"text"}), whole},
        {texts({"TEXT"}), whole},
        {texts({"1"}), whole},
        {texts({"Number"}), "0"},
        {texts({"0"}), "0"},
        {texts({"2"}), "0"},
        {texts({"text", "text"}), kError},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args.size());
        EXPECT_EQ(call("ZORV_GetLastError", args), expected);
    }
}

// Whichever host call fails inside a handler, the host still gets an answer
// and the error code 0, never an exception.
TEST_P(Handlers, AFailingHostCallInsideAHandlerAnswersError) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::string normal;
    };
    const Case cases[] = {
        {"ZORV_Version", texts({"s"}), "1.0.1.3"},
        {"ZORV_GetLastError", texts({"Number"}), "0"},
        {"ZORV_GetLastError", {}, "Message: Success\r\nCode: 0"},
        {"ZORV_LogSet", texts({"0"}), "0"},
        {"ZORV_LogClear", {}, kError},
        {"ZORV_OpenFolder", texts({"INBOX", "mail"}), kError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The difference in sdkCallCount is the number of host SDK calls one normal run makes.
        // Each pass then arms an injected error with index failing, alternating the general and
        // out-of-memory codes, and disarms it after the call.
        const uint64_t before = Host::sdkCallCount();
        ASSERT_EQ(call(c.name, c.args), c.normal);
        const uint64_t callsOfHandler = Host::sdkCallCount() - before;
        for (uint64_t failing = 0; failing < callsOfHandler; ++failing) {
            SCOPED_TRACE(failing);
            Host::injectError(failing % 2 ? FMX_ERR_OUT_OF_MEMORY : FMX_ERR_GENERAL, failing);
            Result result;
            ASSERT_NO_THROW(result = host_->call(c.name, c.args));
            Host::injectError(FMX_ERR_NONE);
            EXPECT_EQ(result.hostErrorCode, 0);
            EXPECT_THAT(result.text(), testing::AnyOf(c.normal, kError));
            // When the injected error has index 0, the answer must be the error marker; later
            // failures may still let the normal answer through.
            if (failing == 0) {
                EXPECT_EQ(result.text(), kError);
            }
        }
    }
}

// LogSet reads its argument differently from isYesWord: numeric texts count by value, so " 7" and
// "+01" are true while "-0" is false, and "on" is false. Each case turns logging off and removes
// the file, so the next case starts without a log.
TEST_P(DesktopLog, LogSetReadsItsArgumentAsAPlatformBoolean) {
    const std::pair<const char*, bool> cases[] = {
        {"yes", true}, {"true", true}, {"1", true},  {" 7", true}, {"Y", true},   {"+01", true},
        {"on", false}, {"no", false},  {"0", false}, {"", false},  {"-0", false}, {" ", false},
    };
    for (const auto& [word, on] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(call("ZORV_LogSet", texts({word})), "0");
        EXPECT_EQ(logExists(), on);
        EXPECT_EQ(call("ZORV_LogSet", texts({"0"})), "0");
        fs::remove(logPath_);
    }
}

// A wrong argument count answers the error marker and changes nothing. Logging stays off at first,
// and once it is on, a two-argument "0" does not turn it off, which is why LogClear still
// succeeds.
TEST_P(DesktopLog, LogSetWithAnotherArgumentCountChangesNothing) {
    EXPECT_EQ(call("ZORV_LogSet", {}), kError);
    EXPECT_EQ(call("ZORV_LogSet", texts({"1", "1"})), kError);
    EXPECT_FALSE(logExists());
    ASSERT_EQ(call("ZORV_LogSet", texts({"1"})), "0");
    EXPECT_EQ(call("ZORV_LogSet", texts({"0", "0"})), kError);
    EXPECT_EQ(call("ZORV_LogClear"), "0");  // still on
}

TEST_P(DesktopLog, ATracedCallWritesIndentedLinesBetweenTheBanners) {
    ASSERT_EQ(call("ZORV_LogSet", texts({"true"})), "0");
    // A second LogSet while logging is on must not start another session, which is why only one
    // start banner appears. The LogSet calls themselves are not traced.
    ASSERT_EQ(call("ZORV_LogSet", texts({"yes"})), "0");  // already on: the same logger
    call("ZORV_Version", texts({"S"}));
    call("ZORV_Version");
    ASSERT_EQ(call("ZORV_LogSet", texts({"false"})), "0");
    call("ZORV_Version");  // logging is off again
    EXPECT_THAT(logTexts(logPath_),
                ElementsAre("\t" + kStart, "\tFUNCTION ENTER: ZORV_Version",
                            "\t\tReturning 1.0.1.3", "\tFUNCTION EXIT: ZORV_Version",
                            "\tFUNCTION ENTER: ZORV_Version", "\t\tReturning Brisvane 1.0.1.3",
                            "\tFUNCTION EXIT: ZORV_Version", "\t" + kEnd));
}

// LogClear fails while logging is off. While logging is on, it ignores its argument and replaces
// the whole content with a single cleared banner, dropping the start banner and the traced lines.
TEST_P(DesktopLog, LogClearEmptiesTheLogOnlyWhileLoggingIsOn) {
    EXPECT_EQ(call("ZORV_LogClear"), kError);
    EXPECT_FALSE(logExists());
    ASSERT_EQ(call("ZORV_LogSet", texts({"1"})), "0");
    call("ZORV_Version");
    EXPECT_EQ(call("ZORV_LogClear", texts({"ignored"})), "0");
    EXPECT_THAT(logTexts(logPath_), ElementsAre("\t" + kCleared));
}

// shutdown writes the end banner and drops the logger. After a new initialise, a later LogSet
// appends a new session to the same file rather than overwriting it.
TEST_P(DesktopLog, ShutDownEndsTheLogAndANewOneCanStartAfterwards) {
    ASSERT_EQ(call("ZORV_LogSet", texts({"1"})), "0");
    host_->shutdown();
    EXPECT_THAT(logTexts(logPath_), ElementsAre("\t" + kStart, "\t" + kEnd));

    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    EXPECT_EQ(call("ZORV_LogClear"), kError);  // no logger survived
    ASSERT_EQ(call("ZORV_LogSet", texts({"1"})), "0");
    EXPECT_THAT(logTexts(logPath_), ElementsAre("\t" + kStart, "\t" + kEnd, "\t" + kStart));
}

// Calling initialise again while logging is on first ends the running session with its banner, and
// the logger does not survive the call.
TEST_P(DesktopLog, AnotherInitialiseEndsTheRunningLogInsteadOfLosingIt) {
    ASSERT_EQ(call("ZORV_LogSet", texts({"1"})), "0");
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    EXPECT_THAT(logTexts(logPath_), ElementsAre("\t" + kStart, "\t" + kEnd));
    EXPECT_EQ(call("ZORV_LogClear"), kError);
}

// The server's log lies in FileMaker Server's own log folder. The test removes
// whatever it created there.
TEST(ServerLog, LogSetWritesIntoFileMakerServersLogFolder) {
    // Every folder from the root down to FileMaker Server's log folder.
    const fs::path logFolder = BRISVANE_SERVER_LOG_FOLDER;
    // Lists every folder from just below the root down to the log folder, outermost first, so the
    // first missing one is the highest folder the test would have to create.
    std::vector<fs::path> folders;
    for (fs::path f = logFolder; f != f.root_path(); f = f.parent_path())
        folders.insert(folders.begin(), f);
    const fs::path log = logFolder / "LogFile.txt";
    std::vector<fs::path> created;
    for (const fs::path& f : folders) {
        if (!fs::exists(f)) created.push_back(f);
    }
    // The test is skipped when the parent of the highest missing folder is not writable by the
    // current user.
    if (!created.empty() && access(fs::path(created.front()).parent_path().c_str(), W_OK) != 0) {
        GTEST_SKIP() << "cannot create " << created.front() << " as this user";
    }
    const bool logExisted = fs::exists(log);
    // The log may already hold lines from FileMaker Server, so reading starts at the old file
    // size.
    const auto sizeBefore = logExisted ? static_cast<std::streamoff>(fs::file_size(log)) : 0;
    // The destructor runs on every exit, ASSERT failures included. It removes the log only if the
    // test created it, then the created folders innermost first, ignoring errors.
    struct Cleanup {
        const fs::path& log;
        bool logExisted;
        std::vector<fs::path>& created;
        ~Cleanup() {
            std::error_code ignored;
            if (!logExisted) fs::remove(log, ignored);
            for (auto f = created.rbegin(); f != created.rend(); ++f) fs::remove(*f, ignored);
        }
    } cleanup{log, logExisted, created};

    auto host = loadBundle(kServer);
    ASSERT_EQ(host->initialise(57, kServer.hostKind), 65);
    EXPECT_EQ(host->call("ZORV_LogSet", texts({"1"})).text(), "0");
    // LogSet must have created every missing folder on the way to the log.
    for (const fs::path& f : folders) EXPECT_TRUE(fs::is_directory(f)) << f;
    host->call("ZORV_Version");
    EXPECT_EQ(host->call("ZORV_LogSet", texts({"0"})).text(), "0");
    host->shutdown();
    EXPECT_THAT(logTexts(log.string(), sizeBefore),
                ElementsAre("\t" + kStart, "\tFUNCTION ENTER: ZORV_Version",
                            "\t\tReturning Brisvane Server 1.0.1.3",
                            "\tFUNCTION EXIT: ZORV_Version", "\t" + kEnd));
    // The server edition must not write anything under the desktop log location.
    EXPECT_FALSE(fs::exists(std::string(std::getenv("HOME")) + "/Desktop"));
}
