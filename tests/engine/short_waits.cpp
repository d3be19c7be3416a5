// Every wait of this program runs at a fiftieth of its length, so a sign-in
// that nobody answers gives up after about a second: run directly, the
// program behaves as its CTest registration sets it up.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ShortWaits : public ::testing::Environment {
public:
    void SetUp() override { setenv("BRISVANE_WAIT_SCALE", "0.02", 0); }
};

const auto* const kShortWaits = ::testing::AddGlobalTestEnvironment(new ShortWaits);

}  // namespace
