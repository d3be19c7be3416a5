// The bundles' entry point as the host drives it: initialise, shut down, get
// string, and what happens when the host's calls fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "bundle_host.h"
#include "fmx/fmplugin.h"
#include "platform/text/utf.h"

using namespace brisvane::testing;
using brisvane::host::StringBuffer;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Each test loads a fresh bundle for its edition, and TearDown shuts it down even when a failed
// assertion ends the test early.
class Lifecycle : public testing::TestWithParam<const EditionCase*> {
protected:
    const EditionCase& edition() const { return *GetParam(); }
    void SetUp() override { host_ = loadBundle(edition()); }
    void TearDown() override { host_->shutdown(); }

    // Functions and script steps are summed, so one number says whether anything at all is still
    // registered.
    size_t registeredCount() const {
        return host_->functions().size() + host_->scriptSteps().size();
    }

    std::unique_ptr<Host> host_;
};

INSTANTIATE_TEST_SUITE_P(Editions, Lifecycle, testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

const size_t kFunctionCount = expectedFunctions().size();

}  // namespace

TEST_P(Lifecycle, InitialiseAcceptsInterfaceVersions50To255) {
    // 49 and 256 lie just outside the accepted range and get -1 with nothing registered; 50 and
    // 255 are its edges and get 65 with every function registered.
    const std::pair<int16_t, int64_t> cases[] = {{49, -1}, {50, 65}, {255, 65}, {256, -1}};
    for (const auto& [version, answer] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(host_->initialise(version, edition().hostKind), answer);
        EXPECT_EQ(host_->functions().size(), answer == 65 ? kFunctionCount : 0u);
        host_->shutdown();
    }
}

TEST_P(Lifecycle, EachEditionServesItsOwnKindOfHost) {
    const bool desktop = GetParam() == &kDesktop;
    for (const uint8_t kind : {0, 1, 2, 3, 4, 5, 255}) {
        SCOPED_TRACE(int(kind));
        // Desktop serves host kinds 0 to 2 and server serves kinds 3 and up, 255 included; for
        // example, kind 4 on desktop expects -1 and empty lists.
        const bool served = desktop ? kind <= 2 : kind >= 3;
        // At version 57 script steps are registered too, so both lists can be checked against the
        // function count.
        EXPECT_EQ(host_->initialise(57, kind), served ? 65 : -1);
        EXPECT_EQ(host_->functions().size(), served ? kFunctionCount : 0u);
        EXPECT_EQ(host_->scriptSteps().size(), served ? kFunctionCount : 0u);
        host_->shutdown();
    }
}

TEST_P(Lifecycle, ShutDownLeavesNothingRegisteredAtAnyVersion) {
    for (const int16_t version : {55, 56, 57, 255}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(host_->initialise(version, edition().hostKind), 65);
        ASSERT_GT(registeredCount(), 0u);
        host_->shutdown();
        EXPECT_EQ(registeredCount(), 0u);
        // The test host throws std::out_of_range for a name it does not hold, which shows the
        // function is gone and not merely uncounted.
        EXPECT_THROW(host_->call("ZORV_GetAllRecords"), std::out_of_range);
    }
}

TEST_P(Lifecycle, AnInitialiseAfterShutDownRegistersEverythingAgain) {
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    host_->shutdown();
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    EXPECT_EQ(host_->functions().size(), kFunctionCount);
    EXPECT_EQ(host_->call("ZORV_Version").text(), edition().longVersion);
}

TEST_P(Lifecycle, OtherMessagesChangeNothing) {
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    for (const uint8_t message : {1, 2, 3, 5, 6, 8, 255}) {
        SCOPED_TRACE(int(message));
        // The last argument is the answer already in place; the bundle must hand it back unchanged
        // and keep its full registration.
        EXPECT_EQ(host_->sendMessage(message, 0, 0, 12345), 12345);
        EXPECT_EQ(host_->functions().size(), kFunctionCount);
        EXPECT_EQ(host_->scriptSteps().size(), kFunctionCount);
    }
}

TEST_P(Lifecycle, InitialiseWritesItsTwoSystemLogLines) {
    // Routes the bundle's system log to stderr so it can be captured; it is unset right after, so
    // later tests log as usual.
    setenv("BRISVANE_SYSLOG_STDERR", "1", 1);
    testing::internal::CaptureStderr();
    host_->initialise(57, edition().hostKind);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("BRISVANE_SYSLOG_STDERR");
    EXPECT_THAT(err, HasSubstr("About to init BVFuncs\nGot to this point!\n"));
}

// ---- Get string (message 7) ----------------------------------------------

TEST_P(Lifecycle, GetStringAnswersTheBundlesOwnStrings) {
    // Needs no initialise first. Strings come back as UTF-16 units, so the expected name is
    // converted from the edition's UTF-8 text.
    const StringBuffer name = host_->getString(FMX_STR_NAME, 256);
    EXPECT_EQ(name.text(), brisvane::text::utf8ToUtf16(edition().stringsName));
    EXPECT_FALSE(host_->getString(FMX_STR_ABOUT, 256).text().empty());
    EXPECT_THAT(brisvane::text::utf16ToUtf8(host_->getString(FMX_STR_OPTIONS, 256).text()),
                StartsWith("ZORV"));
    // The host learns only the buffer: the result field still holds its address.
    EXPECT_EQ(name.result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(name.units.data())));
}

// Writing needs two units more than the text. For an 8-unit name, sizes 0, 1, 8 and 9 leave the
// buffer untouched, and only 10 gets the text and its terminator.
TEST_P(Lifecycle, GetStringWritesOnlyWhenTheTextFitsWithRoomToSpare) {
    const size_t length = host_->getString(FMX_STR_NAME, 256).text().size();
    ASSERT_GT(length, 0u);
    struct Case {
        uint32_t size;
        bool written;
    };
    const Case cases[] = {
        {0, false},
        {1, false},
        {uint32_t(length), false},
        {uint32_t(length + 1), false},
        {uint32_t(length + 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const StringBuffer buffer = host_->getString(FMX_STR_NAME, c.size);
        EXPECT_EQ(buffer.untouched(), !c.written);
        if (c.written) {
            EXPECT_EQ(buffer.units[length], 0);  // terminated, and nothing past the NUL
            EXPECT_EQ(buffer.text().size(), length);
        }
    }
}

TEST_P(Lifecycle, GetStringLeavesTheBufferUntouchedForUnknownIds) {
    // Ids the bundle does not answer must leave even a 1024-unit buffer exactly as the host
    // prepared it.
    for (const uint8_t id : {0, 1, 127, 130, 132, 255}) {
        SCOPED_TRACE(int(id));
        EXPECT_TRUE(host_->getString(id, 1024).untouched());
    }
}

// ---- Failures of the host's calls ------------------------------------------

// Whichever host call fails during initialise, the host sees either a
// complete registration (a failed delete call changes nothing) or a refusal
// with nothing left registered, and no exception crosses the boundary.
TEST_P(Lifecycle, AFailingHostCallDuringInitialiseLeavesNothingHalfRegistered) {
    // A clean run first counts the SDK calls of one initialise, so the loop below can make each of
    // them fail in turn.
    const uint64_t before = Host::sdkCallCount();
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    const uint64_t callsOfInitialise = Host::sdkCallCount() - before;
    host_->shutdown();

    int refusals = 0;
    for (uint64_t failing = 0; failing < callsOfInitialise; ++failing) {
        SCOPED_TRACE(failing);
        // Fails the call at index failing: out-of-memory on even indexes, a general error on odd
        // ones.
        Host::injectError(failing % 2 ? FMX_ERR_GENERAL : FMX_ERR_OUT_OF_MEMORY, failing);
        int64_t answer = 0;
        ASSERT_NO_THROW(answer = host_->initialise(57, edition().hostKind));
        // Injection is switched off before the checks, so the shut-down and later tests meet a
        // working host.
        Host::injectError(FMX_ERR_NONE);
        ASSERT_TRUE(answer == 65 || answer == -1) << answer;
        // At version 57 a full registration is each function plus its script step.
        EXPECT_EQ(registeredCount(), answer == 65 ? 2 * kFunctionCount : 0u);
        refusals += answer == -1;
        host_->shutdown();
    }
    // Some failure must end in a refusal; otherwise ignoring every error would pass as well.
    EXPECT_GT(refusals, 0);
}

TEST_P(Lifecycle, ARefusedReinitialiseTakesBackTheEarlierRegistration) {
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    Host::injectError(FMX_ERR_GENERAL);
    // A failure during a second initialise must refuse it and also remove what the first one
    // registered.
    EXPECT_EQ(host_->initialise(57, edition().hostKind), -1);
    EXPECT_EQ(registeredCount(), 0u);
}

// Whichever host call fails during shut-down, it costs at most the one
// function or script step whose unregistration it was.
TEST_P(Lifecycle, AFailingUnregistrationDoesNotKeepTheOthersRegistered) {
    ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    const uint64_t before = Host::sdkCallCount();
    host_->shutdown();
    const uint64_t callsOfShutDown = Host::sdkCallCount() - before;

    int oneLeft = 0;
    for (uint64_t failing = 0; failing < callsOfShutDown; ++failing) {
        SCOPED_TRACE(failing);
        ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
        Host::injectError(FMX_ERR_GENERAL, failing);
        ASSERT_NO_THROW(host_->shutdown());
        Host::injectError(FMX_ERR_NONE);
        // Only the entry whose removal failed may remain; the shut-down below clears it before the
        // next round.
        EXPECT_LE(registeredCount(), 1u);
        oneLeft += registeredCount() == 1;
        host_->shutdown();
    }
    // Some index must actually leave an entry, which shows the injected failures reach the
    // removals.
    EXPECT_GT(oneLeft, 0);
}
