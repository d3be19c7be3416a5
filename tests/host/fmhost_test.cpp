// fmhost run as a subprocess on small scripts against the fixture bundles.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/host/test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::runProgram;
using hosttest::writeFile;

// Each test gets a fresh temporary folder holding photo.bin, whose five bytes "hello" show up as
// FILE=5 in packed containers, and a script demo.fmh that exercises quoting, variables, both ";"
// and "," as argument separators, whole-line and trailing "#" comments, File() paths, containers,
// and a call that sets no result.
class FmhostTest : public testing::Test {
protected:
    void SetUp() override {
        dir = hosttest::makeTempDir();
        writeFile(dir / "photo.bin", "hello");
        script = dir / "demo.fmh";
        writeFile(script, R"(# a comment line

$greeting = FX_Echo("Grüße"; "a\"b")   # kept for later
FX_Echo($greeting, 1.9, -12)
FX_Echo(File(")" + (dir / "photo.bin").string() +
                              R"("))
$packed = FX_Pack(File(")" + (dir / "photo.bin").string() +
                              R"("); "renamed.bin")
FX_Pack($packed; "again.bin")
FX_Echo($packed)
FX_Echo("two\nlines")
FX_Fail(0)
FX_Whole("-7.9")
)");
    }

    // Puts --bundle first so that tests can add options or script paths after it; FIXTURE_BUNDLE
    // is the desktop build of the fixture.
    std::vector<std::string> withBundle(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--bundle", FIXTURE_BUNDLE});
        return args;
    }

    fs::path dir, script;
};

TEST_F(FmhostTest, PrintsOneResultPerCallInOrder) {
    hosttest::MessageLog log;
    const auto r = runProgram(FMHOST_PATH, withBundle({"-e", R"(FX_Echo("first"))", script}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The -e call prints before the script. Echoing a container prints its file name. FX_Fail(0)
    // sets nothing and prints an empty line. FX_Whole("-7.9") prints -7, so the fraction is cut
    // off toward zero.
    EXPECT_EQ(r.out,
              "first\n"
              "Grüße|a\"b\n"
              "Grüße|a\"b|1.9|-12\n"
              "photo.bin\n"
              "[container FILE=5 name=renamed.bin]\n"
              "[container FILE=5 name=again.bin]\n"
              "renamed.bin\n"
              "two\nlines\n"
              "\n"
              "-7\n");
    // With no options the host announces version 57 and kind 1, and it shuts the bundle down
    // exactly once after the last call.
    EXPECT_EQ(log.text(), "init 57 1\nshutdown 57\n");
}

TEST_F(FmhostTest, JsonPrintsOneObjectPerCall) {
    const auto r = runProgram(FMHOST_PATH, withBundle({"--json", script}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> lines;
    std::istringstream out(r.out);
    // Each output line must parse as JSON on its own, so one call's object never spans lines; the
    // escaped "two\nlines" text stays inside a single line.
    for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
    using nlohmann::json;
    // "call" is the call's source text exactly as written, with its separators unchanged. A call
    // that leaves the result unset reports type "none" rather than an empty text.
    const std::vector<json> expected = {
        {{"call", R"(FX_Echo("Grüße"; "a\"b"))"}, {"type", "text"}, {"text", "Grüße|a\"b"}},
        {{"call", "FX_Echo($greeting, 1.9, -12)"},
         {"type", "text"},
         {"text", "Grüße|a\"b|1.9|-12"}},
        {{"call", "FX_Echo(File(\"" + (dir / "photo.bin").string() + "\"))"},
         {"type", "text"},
         {"text", "photo.bin"}},
        {{"call", "FX_Pack(File(\"" + (dir / "photo.bin").string() + "\"); \"renamed.bin\")"},
         {"type", "container"},
         {"streams", {{"FILE", 5}}},
         {"name", "renamed.bin"}},
        {{"call", R"(FX_Pack($packed; "again.bin"))"},
         {"type", "container"},
         {"streams", {{"FILE", 5}}},
         {"name", "again.bin"}},
        {{"call", "FX_Echo($packed)"}, {"type", "text"}, {"text", "renamed.bin"}},
        {{"call", R"(FX_Echo("two\nlines"))"}, {"type", "text"}, {"text", "two\nlines"}},
        {{"call", "FX_Fail(0)"}, {"type", "none"}},
        {{"call", R"(FX_Whole("-7.9"))"}, {"type", "text"}, {"text", "-7"}},
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(FmhostTest, OptionsReachTheBundleAndStdinIsAScript) {
    hosttest::MessageLog log;
    // "-" makes stdin the script, and the "\r\n" ending after FX_Init shows that CRLF lines parse
    // like LF lines. FX_Init with no parentheses is still a call.
    const auto r =
        runProgram(FMHOST_PATH, withBundle({"--host-version", "56", "--app-kind", "2", "-"}),
                   "FX_Init\r\nFX_Echo(\"from stdin\")\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // FX_Init answers the version, kind and bundle path that initialise received, so this line
    // proves the two options reached the bundle unchanged.
    EXPECT_EQ(r.out, std::string("56 2 ") + FIXTURE_BUNDLE + "\nfrom stdin\n");
    EXPECT_EQ(log.text(), "init 56 2\nshutdown 56\n");
}

// A script file's paths are read from its own folder; -e calls and stdin read
// them from the current folder. Two files of one name but different sizes
// show which was read.
TEST_F(FmhostTest, AScriptReadsFilesFromItsOwnFolder) {
    const fs::path here = hosttest::makeTempDir();
    writeFile(here / "photo.bin", "abc");
    fs::create_directory(dir / "sub");
    writeFile(dir / "sub" / "photo.bin", "hello");
    const std::string call = R"(FX_Pack(File("photo.bin"); "x"))";
    writeFile(dir / "sub" / "relative.fmh", call + "\n");
    const fs::path before = fs::current_path();
    // Changing the current folder lets the -e call and stdin resolve photo.bin to here's
    // three-byte copy, while the script resolves it to sub's five-byte copy.
    fs::current_path(here);
    const auto fromFile =
        runProgram(FMHOST_PATH, withBundle({"-e", call, dir / "sub/relative.fmh"}));
    const auto fromStdin = runProgram(FMHOST_PATH, withBundle({"-"}), call + "\n");
    // A script named by a path relative to the current folder.
    const auto relative = runProgram(
        FMHOST_PATH, withBundle({fs::relative(dir / "sub/relative.fmh", here), "-e", call}));
    // The folder is restored before any check, so a failing expectation cannot leave later tests
    // running in here.
    fs::current_path(before);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, "[container FILE=3 name=x]\n[container FILE=5 name=x]\n");
    EXPECT_EQ(fromStdin.out, "[container FILE=3 name=x]\n") << fromStdin.err;
    // The -e call comes after the script on this command line yet still prints first, so -e calls
    // run before the script whatever their position.
    EXPECT_EQ(relative.out, "[container FILE=3 name=x]\n[container FILE=5 name=x]\n")
        << relative.err;
}

// As FileMaker Server does, --thread-per-call evaluates each call on a thread
// of its own: nothing a call leaves on its thread is there for the next. What
// a call raises on its thread still stops the run.
TEST_F(FmhostTest, AThreadPerCallRunsEachCallOnAThreadOfItsOwn) {
    const std::vector<std::string> calls = {"-e", "FX_ThreadCalls()", "-e", "FX_ThreadCalls()",
                                            "-e", "FX_ThreadCalls()"};
    const auto one = runProgram(FMHOST_PATH, withBundle(calls));
    EXPECT_EQ(one.status, 0) << one.err;
    // FX_ThreadCalls counts with a thread_local counter, so 1, 2, 3 means all three calls shared
    // one thread.
    EXPECT_EQ(one.out, "1\n2\n3\n");

    std::vector<std::string> perCall = withBundle(calls);
    perCall.insert(perCall.begin(), "--thread-per-call");
    const auto each = runProgram(FMHOST_PATH, perCall);
    EXPECT_EQ(each.status, 0) << each.err;
    EXPECT_EQ(each.out, "1\n1\n1\n");

    const auto raised =
        runProgram(FMHOST_PATH, withBundle({"--thread-per-call", "-e", "FX_Echo(\"a\")", "-e",
                                            "FX_Throw()", "-e", "FX_Echo(\"never\")"}));
    // FX_Throw throws out of its handler instead of answering through answering(), and the host
    // reports that as a fault numbered by -e position, stopping before the third call.
    EXPECT_EQ(raised.status, 2);
    EXPECT_EQ(raised.out, "a\n");
    EXPECT_NE(raised.err.find("-e #2: host-boundary fault"), std::string::npos) << raised.err;
}

TEST_F(FmhostTest, FailuresStopWithStatusTwo) {
    const struct {
        std::vector<std::string> args;
        std::string script;
        std::string out;
        std::string err;  // part of the message
        // False only where the run stops before the bundle is initialised: a refused initialise or
        // a rejected option.
        bool shutdown;    // whether the bundle was initialised and shut down
    } cases[] = {
        {{},
         "FX_Echo(\"a\")\n\nFX_Echo(\"b\"\nFX_Echo(\"c\")\n",
         "a\n",
         "demo.fmh:3: syntax error",
         true},
        {{}, "FX_Echo(\"a\")\nNope()\n", "a\n", "demo.fmh:2: unknown function Nope", true},
        {{}, "FX_Echo($missing)\n", "", "demo.fmh:1: unknown variable $missing", true},
        {{}, "FX_Echo(File(\"/no/such/file\"))\n", "", "demo.fmh:1: not a readable file", true},
        {{}, "FX_Throw()\n", "", "demo.fmh:1: host-boundary fault", true},
        {{"-e", "FX_Echo("}, "FX_Echo(\"never\")\n", "", "-e #1: syntax error", true},
        {{"--app-kind", "4"}, "FX_Echo(\"a\")\n", "", "refused to initialise", false},
        {{"--bogus"}, "", "", "unknown option --bogus", false},
        {{"--app-kind", "256"}, "", "", "--app-kind expects a whole number", false},
    };
    for (const auto& c : cases) {
        // A new MessageLog for each case keeps the shutdown check from seeing an earlier case's
        // lines.
        hosttest::MessageLog log;
        writeFile(script, c.script);
        std::vector<std::string> args = withBundle(c.args);
        args.push_back(script);
        const auto r = runProgram(FMHOST_PATH, args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, c.out) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(log.text().find("shutdown") != std::string::npos, c.shutdown) << c.err;
    }
}

TEST_F(FmhostTest, ABundleThatCannotBeLoadedIsStatusTwo) {
    const auto r = runProgram(
        FMHOST_PATH, {"--bundle", (dir / "missing.fmx64").string(), "-e", "FX_Echo(\"a\")"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot load bundle"), std::string::npos) << r.err;
}

// The default bundles are the build tree's, found beside the executable.
TEST_F(FmhostTest, DefaultBundlesAreFoundBesideTheExecutable) {
    // The folder is made canonical because the host prints the bundle path it found, and a
    // temporary folder reached through a symbolic link would otherwise not compare equal.
    const fs::path tree = fs::canonical(dir);
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "bundles");
    fs::copy_file(FMHOST_PATH, tree / "bin" / "fmhost");
    fs::copy_file(FIXTURE_BUNDLE, tree / "bundles" / "Brisvane.fmx64");
    fs::copy_file(FIXTURE_SERVER_BUNDLE, tree / "bundles" / "BrisvaneServer.fmx64");
    const std::string fmhost = (tree / "bin" / "fmhost").string();

    const auto desktop = runProgram(fmhost, {"-e", "FX_Init"});
    EXPECT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_EQ(desktop.out, "57 1 " + (tree / "bundles" / "Brisvane.fmx64").string() + "\n");

    const auto server = runProgram(fmhost, {"--server", "-e", "FX_Init"});
    EXPECT_EQ(server.status, 0) << server.err;
    // The server fixture accepts only FMX_APP_SERVER, so the 3 here is the kind --server
    // announces; it also picks BrisvaneServer.fmx64 from the same bundles folder.
    EXPECT_EQ(server.out, "57 3 " + (tree / "bundles" / "BrisvaneServer.fmx64").string() + "\n");

    // --server together with an explicit --bundle is rejected with status 2.
    const auto both = runProgram(fmhost, {"--server", "--bundle", FIXTURE_BUNDLE});
    EXPECT_EQ(both.status, 2);
}

}  // namespace

TEST(FmhostList, PrintsTheRegisteredFunctionsBeforeTheCalls) {
    const auto r = runProgram(FMHOST_PATH,
                              {"--bundle", FIXTURE_BUNDLE, "--list", "-e", R"(FX_Echo("after"))"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first two lines are the first entry: its ID, two spaces and the prototype, then the
    // description indented by six spaces. The "About" text means the host announced a version
    // above 55, so registration went through the Ex call.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "1  FX_Echo( ... )\n      About FX_Echo\n");
    EXPECT_NE(r.out.find("8  FX_Init( ... )\n"), std::string::npos);
    // The search for the newline starts at size minus 2 to skip the final newline, which leaves
    // the last line, the result of the -e call that ran after the listing.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "after\n");
}
