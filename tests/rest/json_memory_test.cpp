// Running out of memory while an answer is read fails that reading and
// nothing else: no exception leaves the reader and the process goes on, even
// when every allocation from some point on fails, as when memory is truly
// exhausted (tests/support/failing_allocation.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rest/json_object.h"
#include "platform/rest/large_string.h"
#include "tests/support/failing_allocation.h"

namespace brisvane {
namespace {

using rest::Json;
using testing::AllocationWatch;
using testing::MemoryRunsOutAfter;

// A page of messages: arrays, objects, texts of every size and numbers, so
// memory can run out at each kind of value, a member named twice too.
std::string page() {
    std::string text = R"({"messages":[)";
    for (int i = 0; i < 60; ++i) {
        if (i > 0) text += ',';
        text += R"({"id":"m)" + std::to_string(i) + R"(","labelIds":["INBOX","UNREAD"],)" +
                R"("payload":{"headers":[{"name":"Subject","value":")" + std::string(40, 's') +
                R"("}],"parts":[{"body":{"size":)" + std::to_string(i) + R"(,"data":")" +
                std::string(100, 'A') + R"("}},{"parts":[[],{}]}]},"id":"n"})";
    }
    return text + R"(],"raw":")" + std::string(3000, 'R') + R"(","resultSizeEstimate":60})";
}

TEST(JsonMemoryTest, RunningOutWhileReadingFailsThatReadingOnly) {
    const std::string text = page();
    // Each reads the answer it is given; the large string's reader may take its buffer.
    const std::vector<std::pair<std::string, std::function<Json(std::string&)>>> readers = {
        {"simdjson", [](std::string& answer) { return rest::parseJson(answer); }},
        {"the library's parser",
         [](std::string& answer) { return rest::parseJsonWithLibrary(answer); }},
        {"a large string's reader",
         [](std::string& answer) { return rest::parseWithLargeString(answer, "raw"); }},
    };
    for (const auto& [reader, read] : readers) {
        SCOPED_TRACE(reader);
        std::string answer = text;
        // Read once in full: the reader kept per thread is sized for the text.
        const Json whole = read(answer);
        ASSERT_TRUE(whole.is_object());
        ASSERT_EQ(whole.at("messages").size(), 60u);
        answer = text;
        long needed = 0;
        Json again;
        {
            const AllocationWatch watch;
            again = read(answer);
            needed = watch.count();
        }
        ASSERT_EQ(again, whole);
        ASSERT_GT(needed, 1000);
        // Memory running out at the first allocation, at the last, and at
        // some hundred places between.
        for (long allowed = 0; allowed < needed; allowed += 1 + needed / 100) {
            for (const long at : {allowed, needed - 1 - allowed}) {
                answer = text;
                Json read1;
                {
                    const MemoryRunsOutAfter exhausted(at);
                    read1 = read(answer);
                }
                ASSERT_TRUE(read1.is_discarded())
                    << "memory ran out after " << at << " of " << needed;
                EXPECT_EQ(answer, text) << "a refused answer is left as it came";
            }
        }
        // Memory back, the same text reads as before.
        answer = text;
        EXPECT_EQ(read(answer), whole);
    }
}

}  // namespace
}  // namespace brisvane
