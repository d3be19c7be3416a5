/*
 * Makes a thousand UUIDs and checks that each has the upper-case canonical version-4 layout and
 * that no two repeat. It also checks that the layout checker refuses a lower-case UUID.
 */
#include "platform/text/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

using brisvane::text::makeUuid;

namespace {

// 8-4-4-4-12 upper-case hex digits, version 4, variant 1 (8, 9, A or B).
bool isCanonicalVersion4(std::string_view uuid) {
    if (uuid.size() != 36) return false;
    for (size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (c == '-')) return false;
        if (!dash && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    // Position 14 holds the version digit. Position 19 holds the variant digit, whose top two bits
    // must be 10, which leaves only 8, 9, A or B.
    return uuid[14] == '4' && std::string_view("89AB").find(uuid[19]) != std::string_view::npos;
}

}  // namespace

TEST(Uuid, IsARandomVersionFourUuidInUpperCaseCanonicalForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = makeUuid();
        ASSERT_TRUE(isCanonicalVersion4(uuid)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_FALSE(isCanonicalVersion4("0f2c8a34-51d2-4b7e-9a0c-3e5f7b9d1c2a"));  // lower case
}
