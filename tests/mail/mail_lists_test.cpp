// Messages as records: the lists and counts of a label under the filter token,
// and emptying the trash.
#include <map>
#include <nlohmann/json.hpp>

#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Label = BVMail::Label;

// Method ids used to pick the emulator's recorded requests.
constexpr char kList[] = "gmail.users.messages.list";
constexpr char kBatchDelete[] = "gmail.users.messages.batchDelete";

// A label of five messages, two pages of two and one of one, next to a
// message that is only in the inbox.
class MessageListTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // A page size of 2 splits the five labelled messages into pages of 2, 2 and 1.
        google_.setPageSize(2);
        receiptsId_ = google_.gmail().addLabel("Receipts");
        for (int day = 1; day <= 5; ++day) {
            // Days 1 to 5 are each inserted at the front, so newestFirst_ ends as day 5 down to
            // day 1.
            const std::string date = "Wed, " + std::to_string(day) + " Jan 2025 09:00:00 +0000";
            // Newest first, as Gmail lists them.
            newestFirst_.insert(
                newestFirst_.begin(),
                google_.gmail().addMessage(mailText("Receipt", date), {receiptsId_}));
        }
        // This message sits outside the label: a label-scoped list must leave it out, and a
        // whole-mailbox list counts it as the sixth.
        google_.gmail().addMessage(mailText("Inbox only"), {"INBOX"});
        receipts_ = mail_->openFolder(receiptsId_);
        ASSERT_TRUE(receipts_);
        // The open above sent requests; clearing them leaves each test counting only its own.
        google_.clearRequests();
    }

    std::string receiptsId_;
    std::optional<Label> receipts_;
    std::vector<std::string> newestFirst_;
};

TEST_F(MessageListTest, ListsEveryPageOfTheLabelInServiceOrder) {
    const auto messages = mail_->getRecordList(receipts_, "");

    ASSERT_TRUE(messages);
    EXPECT_THAT(idsOf(*messages), ElementsAreArray(newestFirst_));
    expectClear(error());
    const auto requests = google_.requests(kList);
    // Three pages give three list requests, each scoped to the label. An empty token adds no q
    // parameter.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_THAT(request.queryValues("labelIds"), ElementsAre(receiptsId_));
        EXPECT_FALSE(request.queryValue("q"));
    }
}

TEST_F(MessageListTest, CountsEveryPageExactly) {
    EXPECT_EQ(mail_->getCount(receipts_, ""), 5);
    expectClear(error());
    // getCount walks all three pages just as the list does.
    EXPECT_EQ(google_.requestCount(kList), 3u);
    for (const auto& request : google_.requests(kList)) {
        EXPECT_THAT(request.queryValues("labelIds"), ElementsAre(receiptsId_));
    }
}

TEST_F(MessageListTest, WithoutALabelCoversTheWholeMailbox) {
    const auto messages = mail_->getRecordList(std::nullopt, std::nullopt);

    ASSERT_TRUE(messages);
    // 5 receipts plus the inbox-only message. With no label, no labelIds parameter is sent.
    EXPECT_EQ(messages->size(), 6u);
    EXPECT_EQ(mail_->getCount(std::nullopt, std::nullopt), 6);
    for (const auto& request : google_.requests(kList)) {
        EXPECT_THAT(request.queryValues("labelIds"), IsEmpty());
    }
}

TEST_F(MessageListTest, AnEmptyLabelListsNothingAndCountsZero) {
    const auto empty = mail_->openFolder(google_.gmail().addLabel("Empty"));
    ASSERT_TRUE(empty);

    const auto messages = mail_->getRecordList(empty, "");
    // An empty label gives a present, empty vector (not nullopt) and a count of 0, both with a
    // clear error.
    ASSERT_TRUE(messages) << "an empty list, not a failure";
    EXPECT_THAT(*messages, IsEmpty());
    expectClear(error());
    EXPECT_EQ(mail_->getCount(empty, ""), 0);
    expectClear(error());
}

// The filter token becomes Gmail's search text; the list and the count send
// the same search and agree.
class FilterTokenTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // The dates run from 1969 to 2025, so some fall before 1970 and some on each side of the
        // 2024 cut-offs below.
        add("Moon landing", "Sun, 20 Jul 1969 20:17:00 +0000");
        add("Budget 2023", "Thu, 1 Jun 2023 09:00:00 +0000");
        add("Budget 2024", "Sat, 1 Jun 2024 09:00:00 +0000");
        add("Trip", "Sat, 1 Feb 2025 09:00:00 +0000");
    }

    void add(const std::string& subject, const std::string& date) {
        // Maps the emulator's id to its subject, so the results can be compared by subject.
        subjects_[google_.gmail().addMessage(mailText(subject, date))] = subject;
    }

    std::vector<std::string> subjectsOf(const std::vector<BVMail::Message>& messages) {
        std::vector<std::string> subjects;
        for (const std::string& id : idsOf(messages)) subjects.push_back(subjects_[id]);
        return subjects;
    }

    std::map<std::string, std::string> subjects_;
};

TEST_F(FilterTokenTest, SendsTheSearchTextTheTokenNames) {
    struct Case {
        std::optional<std::string> token;
        std::optional<std::string> q;  // none: no search text at all
        std::vector<std::string> subjects;
    };
    const std::vector<std::string> all = {"Trip", "Budget 2024", "Budget 2023", "Moon landing"};
    // Worked seconds: 2024-01-01 is 1704067200, and 30 more days give 1706659200 for Jan 31. May
    // 31 adds 151 days, giving 1717113600, and 11:30 PM adds 84600, giving 1717198200. 01-01-1969
    // is 365 days before 1970, which is -31536000. after:0 drops only the 1969 message. Token
    // names match in any case.
    const Case cases[] = {
        {std::nullopt, std::nullopt, all},
        {"", std::nullopt, all},
        // Local midnight, and the zone of these tests is UTC.
        {"lastmod|01-31-2024", "after:1706659200", {"Trip", "Budget 2024"}},
        {"lastmod|05/31/2024 11:30 PM", "after:1717198200", {"Trip", "Budget 2024"}},
        // No pattern reads it: every message since 1970.
        {"lastmod|yesterday", "after:0", {"Trip", "Budget 2024", "Budget 2023"}},
        {"lastmod|", "after:0", {"Trip", "Budget 2024", "Budget 2023"}},
        // Before 1970 the seconds are negative.
        {"lastmod|01-01-1969", "after:-31536000", all},
        {"filterstring|subject:budget", "subject:budget", {"Budget 2024", "Budget 2023"}},
        // A search text is cut at its first "|".
        {"filterstring|subject:budget|subject:trip",
         "subject:budget",
         {"Budget 2024", "Budget 2023"}},
        {"FilterString|subject:trip", "subject:trip", {"Trip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.value_or("<none>"));
        google_.clearRequests();

        const auto messages = mail_->getRecordList(std::nullopt, c.token);
        const int64_t count = mail_->getCount(std::nullopt, c.token);

        ASSERT_TRUE(messages);
        EXPECT_THAT(subjectsOf(*messages), ElementsAreArray(c.subjects));
        EXPECT_EQ(count, static_cast<int64_t>(c.subjects.size()));
        expectClear(error());
        const auto requests = google_.requests(kList);
        // Here each call fits in one page, so the list and the count send one request each, and
        // both must carry the same q.
        ASSERT_EQ(requests.size(), 2u);
        for (const auto& request : requests) EXPECT_EQ(request.queryValue("q"), c.q);
    }
}

// The trash: its label, its messages, then one batch delete of them all.
class TrashTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        google_.setPageSize(2);
        // This inbox message must survive the emptying of the trash.
        inboxMessage_ = google_.gmail().addMessage(mailText("Keep me"), {"INBOX"});
    }

    // Three messages in the trash, in the order Gmail lists them (newest
    // first), which is neither the order they arrived in nor that of their ids.
    std::vector<std::string> fillTrash() {
        std::map<int, std::string> byDay;
        // Arrival order 1, 3, 2 differs from date order; the return is day 3, 2, 1, the
        // newest-first order the list gives.
        for (int day : {1, 3, 2}) {
            const std::string date = "Fri, " + std::to_string(day) + " Jan 2025 09:00:00 +0000";
            byDay[day] = google_.gmail().addMessage(mailText("Old", date), {"TRASH"});
        }
        return {byDay[3], byDay[2], byDay[1]};
    }

    // The emulator's own count of TRASH messages, read without going through the adapter.
    size_t trashSize() { return google_.gmail().counts("TRASH").messagesTotal; }

    std::string inboxMessage_;
};

TEST_F(TrashTest, AnEmptyTrashTakesTwoRequestsAndNoDelete) {
    // The chain first fetches the TRASH label, then lists it; an empty list ends the chain with
    // success and no batchDelete.
    EXPECT_TRUE(mail_->clearDeletedRecords());

    expectClear(error());
    const auto requests = google_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].methodId, "gmail.users.labels.get");
    EXPECT_EQ(requests[0].rawPath, "/gmail/v1/users/me/labels/TRASH");
    EXPECT_EQ(requests[1].methodId, kList);
    EXPECT_THAT(requests[1].queryValues("labelIds"), ElementsAre("TRASH"));
    EXPECT_FALSE(requests[1].queryValue("q"));
}

TEST_F(TrashTest, ATrashOfThreeGoesInOneBatchDeleteInListOrder) {
    const std::vector<std::string> trashed = fillTrash();

    EXPECT_TRUE(mail_->clearDeletedRecords());

    expectClear(error());
    const auto deletes = google_.requests(kBatchDelete);
    // With page size 2 the trash takes two list pages, yet one batchDelete carries all three ids
    // in list order.
    ASSERT_EQ(deletes.size(), 1u) << "one request carries every page's messages";
    EXPECT_EQ(nlohmann::json::parse(deletes[0].body), (nlohmann::json{{"ids", trashed}}));
    EXPECT_EQ(trashSize(), 0u);
    EXPECT_TRUE(google_.gmail().message(inboxMessage_));
}

// A failed step ends the chain with its error; a step that times out ends it
// quietly with YES.
struct TrashStepCase {
    const char* name;
    const char* method;
    bool timesOut;
    int status;  // of a failure; one the service object does not retry for that method
    // With three trashed messages and pages of 2, a chain that gets past the list sends 2 list
    // requests; a failing or unanswered list stops after its first.
    size_t listsSent;
    size_t deletesSent;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const TrashStepCase& c, std::ostream* out) {
    *out << c.name;
}

const TrashStepCase kTrashStepCases[] = {
    {"LabelFails", "gmail.users.labels.get", false, 404, 0, 0},
    {"ListFails", kList, false, 403, 1, 0},
    {"DeleteFails", kBatchDelete, false, 400, 2, 1},
    {"LabelTimesOut", "gmail.users.labels.get", true, 0, 0, 0},
    {"ListTimesOut", kList, true, 0, 1, 0},
    {"DeleteTimesOut", kBatchDelete, true, 0, 2, 1},
};

class TrashStepTest : public TrashTest, public ::testing::WithParamInterface<TrashStepCase> {};

// Exactly one method is faulted per case: it either never answers or answers with the given status
// and message.
TEST_P(TrashStepTest, EndsTheChainWhenItFailsOrTimesOut) {
    const TrashStepCase& c = GetParam();
    fillTrash();
    const std::string message = std::string("Trouble in ") + c.method;
    google_.injectFault(c.method, c.timesOut ? fake::Fault::unanswered()
                                             : fake::Fault::httpStatus(c.status, message));

    const bool answer = mail_->clearDeletedRecords();

    if (c.timesOut) {
        EXPECT_TRUE(answer);
        expectClear(error());
    } else {
        EXPECT_FALSE(answer);
        EXPECT_EQ(error().Message(), message);
        EXPECT_EQ(error().Code(), c.status);
        // The service's JSON error body is kept whole in Extended.
        EXPECT_EQ(nlohmann::json::parse(error().Extended())["error"]["message"], message);
    }
    EXPECT_EQ(google_.requestCount(kList), c.listsSent);
    EXPECT_EQ(google_.requestCount(kBatchDelete), c.deletesSent);
    // No fault lets the delete go through, so all three messages stay in the trash in every case.
    EXPECT_EQ(trashSize(), 3u);
}

// The case name becomes the test's name suffix, for example
// EachStep/TrashStepTest.EndsTheChainWhenItFailsOrTimesOut/LabelFails.
INSTANTIATE_TEST_SUITE_P(EachStep, TrashStepTest, ::testing::ValuesIn(kTrashStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisvane::testing
