// Typed views over the JSON document: reading members, writing through the
// view, sharing the document, and keeping what the system does not know.
#include <gtest/gtest.h>

#include "platform/rest/gmail.h"
#include "platform/text/utf.h"

namespace brisvane {
namespace {

using rest::Json;
using rest::gmail::Label;
using rest::gmail::ListMessagesResponse;

// The view keeps members it has no accessor for, such as color and futureField, in their place;
// setName replaces a value where it stands and removeValue drops messagesTotal, so the text is the
// received one with only those two changes.
TEST(JsonObjectTest, UnknownMembersSurviveAModifyThroughATypedView) {
    const std::string received =
        R"({"id":"Label_7","name":"Old","color":{"textColor":"#000000","backgroundColor":"#ffffff"},)"
        R"("futureField":[1,{"deep":true}],"type":"user","messagesTotal":3})";
    Label label(Json::parse(received));
    label.setName("New name");
    label.removeValue("messagesTotal");
    EXPECT_EQ(
        label.serialized(),
        R"({"id":"Label_7","name":"New name","color":{"textColor":"#000000","backgroundColor":"#ffffff"},)"
        R"("futureField":[1,{"deep":true}],"type":"user"})");
}

// Each accessor reads only its own JSON type and gives nullopt otherwise: name 7 is a number, "34"
// is a whole decimal text read as 34, "1x" is not, and 9223372036854775808 is one past the int64
// maximum.
TEST(JsonObjectTest, ReadsMembersByTheirJsonType) {
    Label label(Json::parse(
        R"({"id":"L1","name":7,"messagesTotal":12,"messagesUnread":"34","threadsTotal":"1x",)"
        R"("threadsUnread":9223372036854775808,"labelListVisibility":null})"));
    EXPECT_EQ(label.identifier(), "L1");
    EXPECT_EQ(label.name(), std::nullopt) << "a number is not a text";
    EXPECT_EQ(label.messagesTotal(), 12);
    EXPECT_EQ(label.messagesUnread(), 34) << "Google writes 64-bit numbers as decimal texts";
    EXPECT_EQ(label.threadsTotal(), std::nullopt);
    EXPECT_EQ(label.threadsUnread(), std::nullopt) << "beyond int64";
    EXPECT_EQ(label.labelListVisibility(), std::nullopt);
    EXPECT_EQ(label.type(), std::nullopt);
    EXPECT_FALSE(label.has("type"));
}

// The second element is not an object and is skipped, so three elements give two views and
// messages[1] is the third element, m2; a write through a view lands in the list's own document.
TEST(JsonObjectTest, ElementViewsShareTheListDocumentAndCopiesDoNot) {
    ListMessagesResponse list(Json::parse(
        R"({"messages":[{"id":"m1","threadId":"t1"},"not an object",{"id":"m2","threadId":"t2"}],)"
        R"("resultSizeEstimate":2})"));
    auto messages = list.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].identifier(), "m2");
    messages[0].setLabelIds({"INBOX", "UNREAD"});
    EXPECT_EQ(list.json()["messages"][0]["labelIds"], Json::parse(R"(["INBOX","UNREAD"])"));

    // A copy holds a document of its own, so changing its identifier leaves the list's element as
    // it was.
    auto copy = messages[1].copy<rest::gmail::Message>();
    copy.setIdentifier("changed");
    EXPECT_EQ(messages[1].identifier(), "m2");
    EXPECT_EQ(copy.identifier(), "changed");
}

// The view outlives the list it came from and still reads m1, so it must share ownership of the
// document rather than point into it.
TEST(JsonObjectTest, AnElementViewKeepsItsDocumentAlive) {
    std::optional<rest::gmail::Message> kept;
    {
        ListMessagesResponse list(Json::parse(R"({"messages":[{"id":"m1"}]})"));
        kept = list.messages().at(0);
    }
    EXPECT_EQ(kept->identifier(), "m1");
}

// Byte 0xFF is not UTF-8; it is written as U+FFFD, the bytes EF BF BD, so serializing never fails
// on bad text.
TEST(JsonObjectTest, ANewObjectIsEmptyAndSerializesBadUtf8WithoutFailing) {
    Label label;
    EXPECT_EQ(label.serialized(), "{}");
    label.setName(
        std::string("a\xFF"
                    "b"));
    EXPECT_EQ(label.serialized(),
              "{\"name\":\"a\xEF\xBF\xBD"
              "b\"}");
}

// The size and the excerpt are those of the text serializeJson writes, bad
// UTF-8 and all, whatever the document's size.
TEST(JsonObjectTest, ASerializedSizeAndExcerptMatchTheWrittenText) {
    const Json documents[] = {
        Json::object(),
        Json::parse(R"({"b":[1,2.5,null,true],"a":{"c":"\u00e9"}})"),
        Json{{"name", std::string("a\xFF") + std::string(3000, 'x')}},
        Json{{"x", std::string(5'000'000, 'y')}},
    };
    for (const Json& document : documents) {
        const std::string written = rest::serializeJson(document);
        SCOPED_TRACE(written.substr(0, 40));
        EXPECT_EQ(rest::serializedSize(document), written.size());
        EXPECT_EQ(rest::serializedExcerpt(document), text::excerpt(written));
    }
}

}  // namespace
}  // namespace brisvane
