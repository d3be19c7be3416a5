// Deleting a person through the host: ZORV_DeleteRecord asks the mail and
// calendar adapters first, then the contacts adapter, which deletes a person
// it knows and leaves an ID it does not know to the next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

using ContactDeleteFunctionsTest = SignedInFunctionTest;

TEST_F(ContactDeleteFunctionsTest, KnownPersonIsDeletedUnknownIdIsRefused) {
    const std::string ann =
        google_.people().add(nlohmann::ordered_json{{"names", {{{"givenName", "Ann"}}}}});

    EXPECT_EQ(callWith("ZORV_DeleteRecord", {ann, "no"}), "0") << errorText();
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(google_.people().person(ann), std::nullopt);
    EXPECT_EQ(google_.requestCount("people.people.deleteContact"), 1u);

    // Gone now: no adapter knows it.
    EXPECT_EQ(callWith("ZORV_DeleteRecord", {ann, "1"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16011\r\nExtended: DeleteRecord");
    EXPECT_EQ(google_.requestCount("people.people.deleteContact"), 1u);
}

}  // namespace
}  // namespace brisvane::testing
