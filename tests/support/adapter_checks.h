// What every adapter's suites share: the demo token the emulator accepts, the
// length of a wait that has surely run out, and checks of the error record.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/bv_error.h"
#include "platform/rest/authorizer.h"
#include "platform/runloop/wait.h"
#include "testing/fake_google/demo_tokens.h"

namespace brisvane::testing {

// Hands out the demo access token, which every emulator accepts.
inline std::shared_ptr<rest::Authorizer> demoTokenAuthorizer() {
    return std::make_shared<rest::FixedBearer>(fake::kDemoAccessToken);
}

// Longer than a whole awaited wait of `slices` at this process's scale: for
// an answer that must still arrive within a longer wait. An answer that must
// not arrive within the wait is held with fake::Fault::unanswered(), since a
// slow machine stretches the wait past any delay.
inline std::chrono::milliseconds pastTheWait(int slices = runloop::kRequestSlices) {
    const auto wait = slices * runloop::waitSlice();
    return std::chrono::duration_cast<std::chrono::milliseconds>(wait) +
           std::chrono::milliseconds(500);
}

inline void expectClear(const BVError& record) {
    EXPECT_EQ(record.Message(), "Success");
    EXPECT_EQ(record.Code(), 0);
    EXPECT_EQ(record.Extended(), "");
}

inline void expectError(const BVError& record, const std::string& message, int32_t code,
                        const std::string& extended = "") {
    EXPECT_EQ(record.Message(), message);
    EXPECT_EQ(record.Code(), code);
    EXPECT_EQ(record.Extended(), extended);
}

}  // namespace brisvane::testing
