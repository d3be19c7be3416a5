// How far a walk reads ahead: up fast from a small start, down by half when the
// service pushes back (once for everything already out), and back up slowly.
#include "services/mail/read_ahead_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace brisvane::mail {
namespace {

std::vector<size_t> sizesAfterAnswers(ReadAheadWindow& window, int answers) {
    std::vector<size_t> sizes;
    for (int i = 0; i < answers; ++i) {
        window.onAnswered();
        sizes.push_back(window.size());
    }
    return sizes;
}

TEST(ReadAheadWindowTest, StartsSmallAndGrowsWithEachAnswerToEightAndNoFurther) {
    ReadAheadWindow window;
    EXPECT_EQ(window.size(), 2u);
    EXPECT_EQ(sizesAfterAnswers(window, 8), (std::vector<size_t>{3, 4, 5, 6, 7, 8, 8, 8}));
}

TEST(ReadAheadWindowTest, APushBackHalvesOnceForTheRequestsAlreadyOut) {
    ReadAheadWindow window;
    sizesAfterAnswers(window, 6);
    ASSERT_EQ(window.size(), 8u);
    const uint64_t outBefore = window.stamp();

    EXPECT_TRUE(window.onPushedBack(outBefore));
    EXPECT_EQ(window.size(), 4u);
    // The other requests that were out meet the same push-back: no further halving.
    EXPECT_FALSE(window.onPushedBack(outBefore));
    EXPECT_EQ(window.size(), 4u);
    // A request started after it that is pushed back again halves it again, down to one.
    EXPECT_TRUE(window.onPushedBack(window.stamp()));
    EXPECT_EQ(window.size(), 2u);
    EXPECT_TRUE(window.onPushedBack(window.stamp()));
    EXPECT_TRUE(window.onPushedBack(window.stamp()));
    EXPECT_EQ(window.size(), 1u);
}

TEST(ReadAheadWindowTest, AfterAPushBackItGrowsByOneForAWholeWindowOfAnswers) {
    ReadAheadWindow window;
    sizesAfterAnswers(window, 6);
    window.onPushedBack(window.stamp());
    ASSERT_EQ(window.size(), 4u);
    // 4 answers to reach 5, 5 more to reach 6, ...
    const std::vector<size_t> sizes = sizesAfterAnswers(window, 4 + 5 + 6 + 7 + 3);
    EXPECT_EQ(sizes[2], 4u);
    EXPECT_EQ(sizes[3], 5u);
    EXPECT_EQ(sizes[7], 5u);
    EXPECT_EQ(sizes[8], 6u);
    EXPECT_EQ(sizes[4 + 5 + 6 + 7 - 1], 8u);
    EXPECT_EQ(sizes.back(), 8u);
}

}  // namespace
}  // namespace brisvane::mail
