// GoogleTest support for every suite that runs against the emulator: a fixture
// that starts it, and the check that ends each test — no request broke the
// contract of Google's documented methods, and every planned fault was hit.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_google/fake_google.h"

namespace brisvane::fake {

// Suites with a fixture of their own call this in their TearDown.
inline void expectFaithfulRun(const FakeGoogle& google) {
    EXPECT_THAT(google.contractViolations(), ::testing::IsEmpty())
        << "requests that no documented Google method explains";
    EXPECT_THAT(google.unhitFaults(), ::testing::IsEmpty()) << "planned faults that no request met";
}

class FakeGoogleTest : public ::testing::Test {
protected:
    void SetUp() override { google_.start(); }
    void TearDown() override {
        expectFaithfulRun(google_);
        google_.stop();
    }

    FakeGoogle google_;
};

}  // namespace brisvane::fake
