// The host driven through the fixture bundles, as FileMaker drives a plug-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "brisvane_host/host.hpp"
#include "tests/host/test_support.h"

namespace {

using brisvane::host::Container;
using brisvane::host::Host;
using brisvane::host::Result;
using brisvane::host::StringBuffer;
using brisvane::host::Value;

// Copies each char of the view into one byte, so UTF-8 text such as "ü" gives its two encoded
// bytes.
std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Keeps the order in which host.functions() yields entries; the registry test compares against an
// ordered list, so order is part of what is checked.
std::vector<std::string> namesOf(const Host& host) {
    std::vector<std::string> names;
    for (const auto& f : host.functions()) names.push_back(f.name);
    return names;
}

// Each test gets a fresh Host on FIXTURE_BUNDLE, initialised with default arguments; asserting in
// SetUp stops a test whose bundle does not answer 65, the same answer the explicit-version tests
// expect.
class HostTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host.initialise(), 65); }
    Host host{FIXTURE_BUNDLE};
};

// Each text goes in as UTF-16 units and is compared unit for unit, so the lone surrogate 0xD800
// coming back unchanged shows the host passes units through without validating them.
TEST_F(HostTest, TextsCrossTheBoundaryAsUtf16Units) {
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"Grüße, ça va", u"Grüße, ça va"},
        {u"clef \U0001D11E and 😀", u"clef \U0001D11E and 😀"},
        {std::u16string(u"a\0b", 3), u"a"},  // a NUL unit ends the text the bundle sets
        {std::u16string(1, u'\xD800'), std::u16string(1, u'\xD800')},  // units kept as they are
    };
    for (const auto& c : cases) {
        const Result r = host.call("FX_Echo", {Value::text16(c.in)});
        EXPECT_EQ(r.type, Result::Type::Text);
        EXPECT_EQ(r.units, c.out) << r.text();
    }
    // With two arguments FX_Echo joins their texts with "|", here one two-byte and one four-byte
    // UTF-8 character.
    EXPECT_EQ(host.call("FX_Echo", {Value::text("Grüße"), Value::text("𝄞")}).text(), "Grüße|𝄞");
}

// FX_Echo gives each argument's text form and FX_Whole its whole-number form: numbers truncate
// toward zero (-2.5 to -2), values beyond int64 clamp to kMax or kMin, text is read from its
// leading number (" -3.7e1x" to -37), non-numeric text and containers read as 0, and a container's
// text is its file name.
TEST_F(HostTest, ArgumentsReadAsTextAndAsWholeNumber) {
    Container named;
    named.streams.emplace_back("FILE", bytesOf("x"));
    named.fileName = "report.pdf";
    constexpr auto kMax = std::numeric_limits<int64_t>::max();
    constexpr auto kMin = std::numeric_limits<int64_t>::min();
    const struct {
        Value arg;
        std::string text;
        int64_t whole;
    } cases[] = {
        {Value::number(3), "3", 3},
        {Value::number(1.9), "1.9", 1},
        {Value::number(-1.9), "-1.9", -1},
        {Value::number(-2.5), "-2.5", -2},
        {Value::number(0.1), "0.1", 0},
        {Value::number(-0.0), "0", 0},
        {Value::number(1e20), "100000000000000000000", kMax},
        {Value::number(-1e30), "-1000000000000000000000000000000", kMin},
        {Value::number(9223372036854775806.0L), "9223372036854775806", kMax - 1},
        // 2^63 fits a double, so it is written with a double's precision.
        {Value::number(9223372036854775808.0L), "9223372036854776000", kMax},
        {Value::number(-9223372036854775808.0L), "-9223372036854776000", kMin},
        {Value::number(-9223372036854775809.0L), "-9223372036854775809", kMin},
        {Value::text("12abc"), "12abc", 12},
        {Value::text(" -3.7e1x"), " -3.7e1x", -37},
        {Value::text("abc"), "abc", 0},
        {Value::text(""), "", 0},
        {Value::text("nan"), "nan", 0},
        {Value::container(named), "report.pdf", 0},
        {Value::container({}), "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.call("FX_Echo", {c.arg}).text(), c.text);
        // The streamed c.text names the failing case, since the Value itself cannot be printed.
        EXPECT_EQ(host.call("FX_Whole", {c.arg}).text(), std::to_string(c.whole)) << c.text;
    }
}

// FX_Pack's result lists the input streams in reverse order (JPEG, FILE, PNGf), drops the "PDF "
// stream, and takes its file name from the second argument rather than from in.fileName.
TEST_F(HostTest, ContainersGoInAndComeOutWithTheirFileName) {
    Container in;
    in.streams = {{"PNGf", bytesOf("png")},
                  {"FILE", {0x00, 0xFF, 0x10, 0x00}},
                  {"PDF ", bytesOf("ignored")},
                  {"JPEG", bytesOf("jpeg data")}};
    in.fileName = "in.txt";
    const Result r = host.call("FX_Pack", {Value::container(in), Value::text("out ü.bin")});
    ASSERT_EQ(r.type, Result::Type::Container);
    const decltype(Container::streams) expected = {{"JPEG", bytesOf("jpeg data")},
                                                   {"FILE", {0x00, 0xFF, 0x10, 0x00}},
                                                   {"PNGf", bytesOf("png")}};
    EXPECT_EQ(r.container.streams, expected);  // the file-name stream is not among them
    EXPECT_EQ(r.container.fileName, "out ü.bin");
    EXPECT_EQ(r.container.stream("PDF "), nullptr);
    ASSERT_NE(r.container.stream("FILE"), nullptr);
    // All four FILE bytes survive, including the leading and trailing 0x00.
    EXPECT_EQ(r.container.stream("FILE")->size(), 4u);

    // Anything but a container reads as an empty one.
    const Result fromText = host.call("FX_Pack", {Value::text("FILE"), Value::text("n")});
    // Even text spelling a stream type, "FILE", yields no streams, while the file name still comes
    // from the second argument.
    EXPECT_TRUE(fromText.container.streams.empty());
    EXPECT_EQ(fromText.container.fileName, "n");
}

// Names match regardless of case, ID 2 reaches FX_Whole (7.5 reads as 7), and script steps are
// found only through callScriptStep.
TEST_F(HostTest, CallsFindFunctionsByNameOrIdAndReportWhatTheHandlerDid) {
    EXPECT_EQ(host.call("fx_echo", {Value::text("any case")}).text(), "any case");
    EXPECT_EQ(host.call(int16_t{2}, {Value::number(7.5)}).text(), "7");
    EXPECT_EQ(host.callScriptStep("FX_Step", {Value::text("a"), Value::text("b")}).text(), "a|b");

    // A handler that reports error 7 yields a result of type None that carries the code in
    // hostErrorCode instead of throwing.
    const Result none = host.call("FX_Fail", {Value::number(7)});
    EXPECT_EQ(none.type, Result::Type::None);
    EXPECT_EQ(none.hostErrorCode, 7);

    // Unknown names, the unregistered ID 11 and a function name used as a script step all throw
    // std::out_of_range.
    EXPECT_THROW(host.call("FX_Missing"), std::out_of_range);
    EXPECT_THROW(host.call(int16_t{11}), std::out_of_range);
    EXPECT_THROW(host.callScriptStep("FX_Echo"), std::out_of_range);
}

// The answer is identical with no arguments and with two, so every position the handler reads lies
// past either count.
TEST_F(HostTest, PositionsPastTheLastArgumentAreErrors) {
    EXPECT_EQ(host.call("FX_ReadPastEnd").text(), "2 2 2 none");
    EXPECT_EQ(host.call("FX_ReadPastEnd", {Value::text("a"), Value::number(1)}).text(),
              "2 2 2 none");
}

// An exception leaving the bundle reaches the caller as std::runtime_error whose message keeps the
// handler's own text; a message the bundle fails on, 99, throws too.
TEST_F(HostTest, ExceptionsEscapingTheBundleBecomeHostBoundaryFaults) {
    try {
        host.call("FX_Throw");
        FAIL() << "no fault reported";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("fixture handler failed"), std::string::npos);
    }
    EXPECT_THROW(host.sendMessage(99), std::runtime_error);
    // The host is still whole afterwards, and no message is left in progress:
    // a registration during a call still has no host to reach.
    EXPECT_EQ(host.call("FX_Echo", {Value::text("after")}).text(), "after");
    EXPECT_EQ(host.call("FX_RegisterLate").text(), "!host error");
}

// A function registered from inside a call fails with "!host error", and the single script step
// registered at initialisation is all that remains.
TEST_F(HostTest, RegistrationOutsideAMessageFails) {
    EXPECT_EQ(host.call("FX_RegisterLate").text(), "!host error");
    EXPECT_EQ(host.scriptSteps().size(), 1u);
}

// Code 1 surfaces as "!out of memory" and code 2 as "!host error"; the rising sdkCallCount shows
// the call went through the host's SDK entry points, and the following "a" shows one call used up
// the injection.
TEST_F(HostTest, AnInjectedErrorFailsExactlyTheNextCall) {
    const struct {
        int32_t code;
        std::string answer;
    } cases[] = {{1, "!out of memory"}, {2, "!host error"}};
    for (const auto& c : cases) {
        const uint64_t before = Host::sdkCallCount();
        Host::injectError(c.code);
        EXPECT_EQ(host.call("FX_Echo", {Value::text("a")}).text(), c.answer);
        EXPECT_GT(Host::sdkCallCount(), before);
        EXPECT_EQ(host.call("FX_Echo", {Value::text("a")}).text(), "a");
    }
}

// First counts the SDK calls one two-argument FX_Echo makes, then injects code 2 with k running
// over 0 to that count minus one, so each call position is tried once.
TEST_F(HostTest, AnErrorInjectedAtAnyCallOfAHandlerIsReportedByThatCallAlone) {
    const std::vector<Value> args{Value::text("a"), Value::text("b")};
    const uint64_t before = Host::sdkCallCount();
    ASSERT_EQ(host.call("FX_Echo", args).text(), "a|b");
    const uint64_t callsOfEcho = Host::sdkCallCount() - before;
    int failures = 0;
    for (uint64_t k = 0; k < callsOfEcho; ++k) {
        Host::injectError(2, k);
        const std::string answer = host.call("FX_Echo", args).text();
        // A failed delete is not reported back by the bundle; any other failure is.
        EXPECT_TRUE(answer == "a|b" || answer == "!host error") << k << ": " << answer;
        failures += answer == "!host error";
        // A clean follow-up call proves the injection did not carry into the next call.
        EXPECT_EQ(host.call("FX_Echo", args).text(), "a|b") << "injection outlived call " << k;
    }
    // At least one position must be reported, so the loop cannot pass with every failure silently
    // swallowed.
    EXPECT_GT(failures, 0);
}

// getString returns size units, each left at kUntouched unless the bundle writes it; ID 128 holds
// "Fixture", 7 units plus a NUL, so size 8 fits exactly while size 7 leaves every unit untouched.
TEST_F(HostTest, GetStringLeavesTheBufferUntouchedWhenTheBundleWritesNothing) {
    const StringBuffer written = host.getString(128, 32);
    EXPECT_EQ(written.text(), u"Fixture");
    // The unit after the NUL still holds kUntouched, so the bundle writes no padding past its
    // text.
    EXPECT_EQ(written.units[8], StringBuffer::kUntouched);
    EXPECT_FALSE(written.untouched());

    EXPECT_EQ(host.getString(128, 8).text(), u"Fixture");  // exactly fits with its NUL
    const struct {
        uint8_t id;
        uint32_t size;
    } untouched[] = {{128, 7}, {200, 32}, {128, 0}};
    for (const auto& c : untouched) {
        const StringBuffer b = host.getString(c.id, c.size);
        EXPECT_EQ(b.units.size(), c.size);
        // The unknown ID 200 and size 0 also leave the buffer as it was.
        EXPECT_TRUE(b.untouched()) << int(c.id) << " " << c.size;
    }
}

// For each version the second argument is 2; the nine function names and their order never change,
// descriptions appear only from 56, and the script step only at 57.
TEST(HostRegistryTest, RegistrationFollowsTheInterfaceVersion) {
    const struct {
        int16_t version;
        bool descriptions;
        bool step;
    } cases[] = {{55, false, false}, {56, true, false}, {57, true, true}};
    for (const auto& c : cases) {
        // Built before the host and kept for the whole iteration, so the log covers both
        // initialisation and shut-down.
        hosttest::MessageLog log;
        Host host(FIXTURE_BUNDLE);
        ASSERT_EQ(host.initialise(c.version, 2), 65);
        EXPECT_EQ(namesOf(host),
                  (std::vector<std::string>{"FX_Echo", "FX_Whole", "FX_Pack", "FX_Throw", "FX_Fail",
                                            "FX_RegisterLate", "FX_ReadPastEnd", "FX_Init",
                                            "FX_ThreadCalls"}));
        const auto whole = host.function("FX_Whole");
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->id, 2);
        EXPECT_EQ(whole->prototype, "FX_Whole( ... )");
        EXPECT_EQ(whole->description.has_value(), c.descriptions);
        EXPECT_EQ(whole->description.value_or("none"), c.descriptions ? "About FX_Whole" : "none");
        EXPECT_EQ(whole->minArgs, 1);
        EXPECT_EQ(whole->maxArgs, 1);
        EXPECT_EQ(whole->flags, 0xFF01u);
        EXPECT_EQ(whole->pluginId, "FXTR");
        ASSERT_EQ(host.scriptSteps().size(), c.step ? 1u : 0u);
        if (c.step) {
            const auto step = host.scriptSteps().front();
            EXPECT_EQ(step.id, 9);
            EXPECT_EQ(step.name, "FX_Step");
            EXPECT_EQ(step.definition, "<pluginstep/>");
            EXPECT_EQ(step.description, "Echoes its parameters");
        }

        // Shut-down unregisters IDs that were never registered too, and that is no error.
        host.shutdown();
        EXPECT_TRUE(host.functions().empty()) << c.version;
        EXPECT_TRUE(host.scriptSteps().empty());
        const std::string v = std::to_string(c.version);
        // The log holds exactly two lines, naming the version and the second argument, so no other
        // message reached the bundle.
        EXPECT_EQ(log.text(), "init " + v + " 2\nshutdown " + v + "\n");
    }
}

// Re-initialising at 57 after 55 replaces each entry instead of adding one, so the count stays
// nine and every entry gains the description version 55 lacked.
TEST(HostRegistryTest, RegisteringAgainReplacesTheEntry) {
    Host host(FIXTURE_BUNDLE);
    ASSERT_EQ(host.initialise(55), 65);
    ASSERT_EQ(host.initialise(57), 65);
    EXPECT_EQ(host.functions().size(), 9u);
    for (const auto& f : host.functions()) EXPECT_TRUE(f.description) << f.name;
}

// Each Host keeps its own registry: FX_Init reports the version, second argument and bundle path
// that its own host passed, and the server bundle's ten functions survive the desktop host's
// shut-down.
TEST(HostRegistryTest, TwoHostsInOneProcessKeepSeparateRegistries) {
    Host desktop(FIXTURE_BUNDLE);
    Host server(FIXTURE_SERVER_BUNDLE);
    ASSERT_EQ(desktop.initialise(57, 1), 65);
    ASSERT_EQ(server.initialise(56, 3), 65);

    EXPECT_FALSE(desktop.function("FX_ServerOnly"));
    EXPECT_TRUE(server.function("FX_ServerOnly"));
    EXPECT_EQ(desktop.scriptSteps().size(), 1u);
    EXPECT_TRUE(server.scriptSteps().empty());
    EXPECT_EQ(desktop.call("FX_Init").text(), std::string("57 1 ") + FIXTURE_BUNDLE);
    EXPECT_EQ(server.call("FX_Init").text(), std::string("56 3 ") + FIXTURE_SERVER_BUNDLE);

    desktop.shutdown();
    EXPECT_TRUE(desktop.functions().empty());
    EXPECT_EQ(server.functions().size(), 10u);
    EXPECT_EQ(server.call("FX_Echo", {Value::text("still here")}).text(), "still here");
}

// A missing file, a file that is not a library and a library without the entry point all throw at
// construction; the server bundle loads, but initialise(57, 1) answers -1 and registers nothing,
// although the same bundle accepted 56 and 3.
TEST(HostLoadTest, BundlesThatCannotBeUsedAreRefusedAtLoad) {
    const auto dir = hosttest::makeTempDir();
    hosttest::writeFile(dir / "not-a-library.fmx64", "plain text");
    for (const std::string& path :
         {(dir / "missing.fmx64").string(), (dir / "not-a-library.fmx64").string(),
          std::string(FMHOST_SDK_LIBRARY)}) {  // no entry point
        EXPECT_THROW(Host{path}, std::runtime_error) << path;
    }
    Host refused(FIXTURE_SERVER_BUNDLE);
    EXPECT_EQ(refused.initialise(57, 1), -1);
    EXPECT_TRUE(refused.functions().empty());
}

}  // namespace
