// What each bundle registers with hosts of each interface version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "bundle_host.h"
#include "editions/server_log_folder.h"

using namespace brisvane::testing;
using brisvane::host::FunctionEntry;
using brisvane::host::ScriptStepEntry;
using testing::HasSubstr;

namespace {

// Each test loads a fresh bundle for its edition; TearDown shuts it down, so nothing stays
// registered after an early failure.
class Registration : public testing::TestWithParam<const EditionCase*> {
protected:
    const EditionCase& edition() const { return *GetParam(); }
    void SetUp() override { host_ = loadBundle(edition()); }
    void TearDown() override { host_->shutdown(); }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void. After a refusal, the empty list makes the caller's checks fail.
    std::vector<FunctionEntry> registerAt(int16_t version) {
        EXPECT_EQ(host_->initialise(version, edition().hostKind), 65);
        return host_->functions();
    }

    // Keyed and ordered by id; a repeated id would keep only the last step.
    std::map<int16_t, ScriptStepEntry> stepsById() const {
        std::map<int16_t, ScriptStepEntry> steps;
        for (const auto& step : host_->scriptSteps()) steps[step.id] = step;
        return steps;
    }

    std::unique_ptr<Host> host_;
};

INSTANTIATE_TEST_SUITE_P(Editions, Registration, testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// Every step definition begins with this target parameter, which carries no ID attribute.
constexpr const char* kTarget = R"~(<parameter type="target" label="Results" showinline="true"/>)~";

// Wraps parameter markup into a full step definition; step("") is a step with only the target.
std::string step(const std::string& parameters) {
    return std::string("<pluginstep>") + kTarget + parameters + "</pluginstep>";
}

}  // namespace

TEST_P(Registration, EveryFunctionIsRegisteredWithItsNameCountsAndPrototype) {
    for (const int16_t version : {55, 56, 57}) {
        SCOPED_TRACE(version);
        const auto functions = registerAt(version);
        ASSERT_EQ(functions.size(), expectedFunctions().size());
        // Compared by position, so the registration order must follow the expected table.
        for (size_t i = 0; i < functions.size(); ++i) {
            const FunctionEntry& got = functions[i];
            const ExpectedFunction& want = expectedFunctions()[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.minArgs, want.minArgs);
            EXPECT_EQ(got.maxArgs, want.maxArgs);
            EXPECT_EQ(got.flags, 0xFF01u);
            EXPECT_EQ(got.pluginId, "ZORV");
            // The prototype is the name followed by its parameter list, if any.
            EXPECT_EQ(got.prototype.substr(0, got.prototype.find('(')), want.name);
            // Parentheses appear exactly for the functions that take arguments.
            EXPECT_EQ(got.prototype.find('(') != std::string::npos, want.maxArgs > 0);
        }
        host_->shutdown();
    }
}

TEST_P(Registration, DescriptionsAndScriptStepsDependOnTheHostVersion) {
    struct Case {
        int16_t version;
        bool descriptions;
        bool steps;
    };
    // Version 55 gets neither descriptions nor steps, 56 adds descriptions, and 57 adds one script
    // step per function.
    for (const Case c : {Case{55, false, false}, Case{56, true, false}, Case{57, true, true}}) {
        SCOPED_TRACE(c.version);
        for (const FunctionEntry& f : registerAt(c.version)) {
            SCOPED_TRACE(f.name);
            ASSERT_EQ(f.description.has_value(), c.descriptions);
            if (c.descriptions) {
                // Each description must be longer than 20 characters and end with a full stop.
                EXPECT_GT(f.description->size(), 20u);
                EXPECT_EQ(f.description->back(), '.');
            }
        }
        const auto steps = host_->scriptSteps();
        ASSERT_EQ(steps.size(), c.steps ? expectedFunctions().size() : 0u);
        for (const ScriptStepEntry& s : steps) {
            // Each step must pair with the function of the same name and share its id and
            // description.
            const auto function = host_->function(s.name);
            ASSERT_TRUE(function.has_value()) << s.name;
            EXPECT_EQ(s.id, function->id);
            EXPECT_EQ(s.description, function->description);
            EXPECT_EQ(s.flags, 0xFF01u);
            EXPECT_EQ(s.pluginId, "ZORV");
        }
        host_->shutdown();
    }
}

TEST_P(Registration, ScriptStepDefinitionsAreExact) {
    registerAt(57);
    const auto steps = stepsById();
    // These ten steps are compared byte for byte, with attribute spelling and case included; the
    // other steps are checked only for shape in the next test.
    const std::map<int16_t, std::string> expected = {
        {150,
         step(
             R"~(<parameter type="list" showinline="true" label="Version Type" default="0" ID="0">)~"
             R"~(<value ID="0">Please Select</value><value ID="1">Short</value>)~"
             R"~(<value ID="2">Long</value></parameter>)~")},
        {153,
         step(R"~(<parameter type="list" showinline="true" label="Error Type" default="0" ID="0">)~"
              R"~(<value ID="0">Please Select</value><value ID="1">Text</value>)~"
              R"~(<value ID="2">Number</value></parameter>)~")},
        {154,
         step(
             R"~(<parameter type="bool" showinline="true" label="Set Log On" Default="false" ID="0"/>)~")},
        {155, step("")},
        {212,
         step(
             R"~(<parameter type="calc" showinline="true" label="Folder Name" datatype="Text" ID="0"/>)~")},
        {217,
         step(
             R"~(<parameter type="calc" showinline="true" label="Record ID" datatype="Text" ID="0"/>)~"
             R"~(<parameter type="bool" showinline="true" label="Permanent" default="False" ID="1"/>)~")},
        {219,
         step(
             R"~(<parameter type="calc" showinline="true" label="Field Name" datatype="Text" ID="0"/>)~"
             R"~(<parameter type="calc" showinline="false" label="Field Type (Optional)" datatype="Text" ID="1"/>)~")},
        {232,
         step(
             R"~(<parameter type="bool" showinline="true" label="Save As Binary data" default="false" ID="0"/>)~"
             R"~(<parameter type="calc" showinline="true" label="Index" datatype="Text" ID="1"/>)~"
             R"~(<parameter type="calc" showinline="true" label="(Optional) File Path" datatype="Text" ID="2"/>)~")},
        {234,
         step(
             R"~(<parameter type="calc" showinline="true" label="Contact Image" datatype="Container" ID="0"/>)~")},
        {236,
         step(
             R"~(<parameter type="calc" showinline="true" label="Record Type" datatype="Text" ID="0"/>)~")},
    };
    for (const auto& [id, xml] : expected) {
        ASSERT_TRUE(steps.count(id)) << id;
        EXPECT_EQ(steps.at(id).definition, xml) << id;
    }
}

// Parameter IDs must count 0, 1, 2 in order of appearance. The regex needs an ID attribute inside
// a single tag, so the target is never counted.
TEST_P(Registration, EveryStepHasTheTargetFirstAndItsParametersNumberedFromZero) {
    registerAt(57);
    const std::regex parameterId(R"~(<parameter [^>]*? ID="(\d+)")~");
    // Parameter counts for steps outside the exact table; 223, for example, must number its IDs 0
    // to 6.
    const std::map<int16_t, size_t> parameterCounts = {{155, 0}, {200, 0}, {208, 2}, {220, 3},
                                                       {223, 7}, {224, 6}, {225, 7}, {228, 3}};
    for (const auto& [id, s] : stepsById()) {
        SCOPED_TRACE(s.name);
        // rfind at position 0 can only match at the start, so this is a starts-with check.
        ASSERT_EQ(s.definition.rfind(std::string("<pluginstep>") + kTarget, 0), 0u);
        ASSERT_TRUE(s.definition.ends_with("</pluginstep>"));
        size_t next = 0;
        for (auto m = std::sregex_iterator(s.definition.begin(), s.definition.end(), parameterId);
             m != std::sregex_iterator(); ++m) {
            EXPECT_EQ((*m)[1].str(), std::to_string(next++));
        }
        if (parameterCounts.count(id)) {
            EXPECT_EQ(next, parameterCounts.at(id));
        }
    }
}

TEST_P(Registration, TheScriptStepRunsTheFunctionsHandler) {
    registerAt(57);
    EXPECT_EQ(host_->callScriptStep("ZORV_Version", texts({"Short"})).text(), "1.0.1.3");
    EXPECT_EQ(host_->callScriptStep("ZORV_Version").text(), edition().longVersion);
}

// Loads both editions at version 56, which registers descriptions but no steps, and indexes their
// functions by id.
TEST(RegistrationTexts, TheServerDescribesItsOwnSignIn) {
    std::map<std::string, std::map<int16_t, FunctionEntry>> byEdition;
    for (const EditionCase* e : {&kDesktop, &kServer}) {
        auto host = loadBundle(*e);
        ASSERT_EQ(host->initialise(56, e->hostKind), 65);
        for (const auto& f : host->functions()) byEdition[e->name][f.id] = f;
        host->shutdown();
    }
    const auto& desktop = byEdition["desktop"];
    const auto& server = byEdition["server"];
    // Prototypes must match across editions; at throws, failing the test, if the server lacks an
    // id that the desktop has.
    for (const auto& [id, f] : desktop) EXPECT_EQ(f.prototype, server.at(id).prototype);
    EXPECT_THAT(*server.at(200).description, HasSubstr("ZORV_LoadSession"));
    EXPECT_NE(desktop.at(200).description, server.at(200).description);
    // The descriptions of 200 and 154 are where the editions differ: the server names its own log
    // folder macro, and the desktop names a folder under Desktop.
    EXPECT_THAT(*server.at(154).description, HasSubstr(BRISVANE_SERVER_LOG_FOLDER));
    EXPECT_THAT(*desktop.at(154).description, HasSubstr("Desktop/QRVN/BRISVANE"));
}
