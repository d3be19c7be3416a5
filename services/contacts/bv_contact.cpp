// Contact groups and the lists of people: all contacts, or one group's
// members read in batches.
#include "services/contacts/bv_contact.h"

#include <algorithm>
#include <utility>

#include "common/answers.h"
#include "platform/dates/date_format.h"
#include "platform/dates/rfc3339.h"
#include "platform/syslog/syslog.h"
#include "platform/text/objc.h"
#include "services/contacts/contact_texts.h"

namespace brisvane {

namespace {

namespace people = rest::people;
using systemlog::syslogLine;

// These are the errors this file writes to lastError. -400 is set by getCurrentFolder when no
// group is kept, and -4 by the resource-name checks.
constexpr char kNoCurrentGroup[] = "No current contact group in memory.";
constexpr int32_t kNoCurrentGroupCode = -400;
constexpr char kInvalidResourceName[] = "Invalid resource name specified.";
constexpr int32_t kInvalidResourceNameCode = -4;
// The group list may take longer than any other request.
constexpr int kGroupListSlices = 120;
// How many people one batch read asks for.
constexpr int64_t kBatchSize = 50;

using GroupPropertyReader = std::optional<std::string> (*)(const people::ContactGroup&);

// Gives the group metadata's updateTime in the local date-time format. It answers none when the
// metadata or the stamp is absent, or when the stamp does not parse as RFC 3339.
std::optional<std::string> updateTimeText(const people::ContactGroup& group) {
    const auto metadata = group.metadata();
    const auto stamp = metadata ? metadata->updateTime() : std::nullopt;
    const auto instant = stamp ? dates::parseRfc3339(*stamp) : std::nullopt;
    if (!instant) return std::nullopt;
    return dates::formatDateTime(*instant);
}

// Gives deleted as "1" or "0". It answers none when the metadata or its flag is absent, so a
// missing flag is never reported as "0".
std::optional<std::string> deletedText(const people::ContactGroup& group) {
    const auto metadata = group.metadata();
    const auto deleted = metadata ? metadata->deleted() : std::nullopt;
    if (!deleted) return std::nullopt;
    return *deleted ? "1" : "0";
}

// Keys are lower-case because getFolderProperty lower-cases the name it is asked for. Some keys
// share a reader: "id" and "resourcename", "deleted" and "metadatadeleted", "updated" and
// "metadataupdatetime".
constexpr std::pair<std::string_view, GroupPropertyReader> kGroupProperties[] = {
    {"etag", [](const people::ContactGroup& g) { return g.etag(); }},
    {"id", [](const people::ContactGroup& g) { return g.resourceName(); }},
    {"resourcename", [](const people::ContactGroup& g) { return g.resourceName(); }},
    {"formattedname", [](const people::ContactGroup& g) { return g.formattedName(); }},
    {"grouptype", [](const people::ContactGroup& g) { return g.groupType(); }},
    {"membercount",
     [](const people::ContactGroup& g) -> std::optional<std::string> {
         // An absent count answers none rather than "0".
         const auto count = g.memberCount();
         if (!count) return std::nullopt;
         return std::to_string(*count);
     }},
    {"memberresourcenames",
     [](const people::ContactGroup& g) -> std::optional<std::string> {
         return contacts::joinedLines(g.memberResourceNames());
     }},
    {"metadatadeleted", deletedText},
    {"deleted", deletedText},
    {"metadataupdatetime", updateTimeText},
    {"updated", updateTimeText},
    {"name", [](const people::ContactGroup& g) { return g.name(); }},
};

// This is a linear search, and nullptr tells getFolderProperty that the name is unknown.
GroupPropertyReader groupPropertyReader(const std::string& lowerName) {
    for (const auto& [name, reader] : kGroupProperties) {
        if (name == lowerName) return reader;
    }
    return nullptr;
}

// A resource name of one path segment under the prefix.
bool isResourceNameUnder(std::string_view name, std::string_view prefix) {
    // For the prefix "people/", "people/c12" passes, while "people/", "people/a/b" and
    // "contactGroups/c12" all fail.
    if (!name.starts_with(prefix)) return false;
    const std::string_view id = name.substr(prefix.size());
    return !id.empty() && id.find('/') == std::string_view::npos;
}

// The names at positions [start, start + count) that exist; at most one batch.
std::vector<std::string> batchOf(const std::vector<std::string>& names, int64_t start,
                                 int64_t count) {
    // Positions outside names are skipped, so the batch shrinks when the service returned fewer
    // names than asked. For example, 3 names with start 0 and count 50 give a batch of 3.
    std::vector<std::string> batch;
    for (int64_t at = start; at < start + count; ++at) {
        if (at >= 0 && at < static_cast<int64_t>(names.size())) batch.push_back(names[at]);
    }
    return batch;
}

// The groups of a list's answer, with the lines both editions log.
std::vector<rest::people::ContactGroup> processedGroupList(
    const std::optional<rest::people::ListContactGroupsResponse>& answer) {
    syslogLine("Processing group list");
    // A missing answer and an answer without contactGroups both give an empty list, not none.
    if (!answer || !answer->hasContactGroups()) {
        syslogLine("grpList contactGroups is nil, so returning empty array");
        return {};
    }
    std::vector<rest::people::ContactGroup> groups = answer->contactGroups();
    syslogLine("Group list result count: " + std::to_string(groups.size()));
    return groups;
}

}  // namespace

std::shared_ptr<BVContact> BVContact::init() {
    return std::make_shared<BVContact>();
}

// Sets the no-service error, so each caller can return its failure value at once.
bool BVContact::hasService() {
    if (service()) return true;
    lastError()->setErrorWithText(std::string(adapter_errors::kNoServiceMessage),
                                  adapter_errors::kNoService, "");
    return false;
}

bool BVContact::isPersonName(const std::string& resourceName) {
    if (isResourceNameUnder(resourceName, "people/")) return true;
    // The refused name becomes the error's text.
    lastError()->setErrorWithText(kInvalidResourceName, kInvalidResourceNameCode, resourceName);
    return false;
}

bool BVContact::isGroupName(const std::optional<std::string>& resourceName) {
    // An absent resource name is refused as well, with "" as the error text.
    if (resourceName && isResourceNameUnder(*resourceName, "contactGroups/")) return true;
    lastError()->setErrorWithText(kInvalidResourceName, kInvalidResourceNameCode,
                                  resourceName.value_or(""));
    return false;
}

// A refusal the service reports for the query itself is recorded in lastError. A name outside the
// prefix only answers false and leaves lastError clear, unlike isPersonName and isGroupName.
bool BVContact::mayOpen(const rest::Query& query, const std::string& resourceName,
                        std::string_view prefix) {
    if (auto refused = service()->refusalOf(query)) {
        lastError()->setErrorWithNSError(*refused);
        return false;
    }
    return isResourceNameUnder(resourceName, prefix);
}

std::optional<std::vector<BVContact::ContactGroup>> BVContact::getFolderList(
    const std::optional<std::string>&) {
    // There are three outcomes: a failure answers none, a time-out answers an empty list, and an
    // answer gives its processed groups.
    syslogLine("Entered getFolderList function");
    lastError()->clearError();
    if (!hasService()) return std::nullopt;

    auto query = people::contactGroupsList();
    query.setLoggingName("ZORV_Contacs_GroupList");
    syslogLine("Executing ContactGroupsList query");
    // The session-bearer request form takes its own path, with its own log lines and a refresh
    // check.
    if (requestForm() == editions::RequestForm::sessionBearer) return serverFolderList(query);
    syslogLine("Waiting for results");
    const auto outcome = runQuery(
        query, RunOptions{.maxSlices = kGroupListSlices, .accessToken = "", .exchangeLog = {}});
    if (outcome.isFailed()) {
        syslogLine("   No group found, error: " + outcome.error()->description);
    } else if (outcome.isAnswered()) {
        // A missing result is logged as zero groups.
        const size_t count = outcome.result() ? outcome.result()->contactGroups().size() : 0;
        syslogLine("   Groups found, count: " + std::to_string(count));
    }
    syslogLine("Done waiting for results");

    if (outcome.isFailed()) {
        syslogLine("Encountered error, reporting...");
        syslogLine("Leaving getFolderList Function");
        return std::nullopt;
    }
    std::vector<ContactGroup> groups;
    // A time-out answers an empty list, not none, so the engine sees no groups rather than an
    // error.
    if (outcome.isTimedOut()) {
        syslogLine("grpList is nil, so returning empty array");
    } else {
        groups = processedGroupList(outcome.result());
    }
    syslogLine("Exiting getFolderList function");
    return groups;
}

// The same list with the lines the server edition writes.
std::optional<std::vector<BVContact::ContactGroup>> BVContact::serverFolderList(
    const rest::TypedQuery<rest::people::ListContactGroupsResponse>& query) {
    syslogLine("Server-side Code");
    syslogLine("Executing Custom Query");
    const auto outcome = runQuery(
        query, RunOptions{.maxSlices = kGroupListSlices, .accessToken = "", .exchangeLog = {}});
    // The refresh check comes before the outcome, so a needed refresh answers none even when the
    // query succeeded.
    if (refreshNeeded()) {
        syslogLine("Refresh needed");
        return std::nullopt;
    }
    if (outcome.isFailed()) {
        syslogLine("Error encountered during query");
        syslogLine(outcome.error()->description);
        syslogLine("Encountered error, reporting...");
        syslogLine("Leaving getFolderList Function");
        return std::nullopt;
    }
    std::vector<ContactGroup> groups;
    // Here any missing result, including one after a time-out, gives an empty list.
    if (!outcome.result()) {
        syslogLine("grpList is nil, so returning empty array");
    } else {
        syslogLine("Query was successful and has value, converting from JSON object");
        groups = processedGroupList(outcome.result());
    }
    syslogLine("Exiting getFolderList function");
    return groups;
}

// Checks the service, then lets mayOpen vet both the query and the name before anything is sent.
// Only then is the group fetched, with the identifier member required in the answer.
std::optional<BVContact::ContactGroup> BVContact::openFolder(const std::string& resourceName) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    auto query = people::contactGroupsGet(resourceName);
    if (!mayOpen(query, resourceName, "contactGroups/")) return std::nullopt;
    query.setIdentifierMember("resourceName");  // an answer without it opens no group
    const auto outcome = runQuery(query);
    if (outcome.isFailed()) {
        // An unknown group is the engine's to report, as an invalid folder ID.
        if (outcome.error()->description.find("not found") != std::string::npos) {
            lastError()->clearError();
        }
        return std::nullopt;
    }
    return outcome.result();
}

// Asks the service again instead of using the passed group's memberCount, so the count is the
// current one.
int64_t BVContact::getCount(const ContactGroup& group) {
    lastError()->clearError();
    if (!hasService() || !isGroupName(group.resourceName())) return -1;
    const auto outcome = runQuery(people::contactGroupsGet(*group.resourceName()));
    // A failure and a time-out both answer -1, and an answer without memberCount counts as 0.
    if (!outcome.isAnswered()) return -1;
    return outcome.result() ? outcome.result()->memberCount().value_or(0) : 0;
}

std::optional<std::string> BVContact::getFolderProperty(const ContactGroup& group,
                                                        std::string_view propName) {
    lastError()->clearError();
    // Failures answer answers::error() rather than none, because none already means a value the
    // group does not hold.
    if (!hasService()) return answers::error();
    const GroupPropertyReader reader = groupPropertyReader(text::lowercase(propName));
    if (!reader) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, std::string(propName));
        return answers::error();
    }
    return reader(group);
}

bool BVContact::clearDeletedRecords() {
    lastError()->clearError();
    return hasService();
}

bool BVContact::newFolder(const ContactGroup& parent, const std::string& name) {
    lastError()->clearError();
    if (!hasService()) return false;
    // The parent is only stored; the create request carries nothing but the name.
    currentGroupParent_ = parent;
    ContactGroup group;
    group.setName(name);
    people::CreateContactGroupRequest request;
    request.setContactGroup(group);
    const auto outcome = runQuery(people::contactGroupsCreate(request));
    // On failure currentGroup_ keeps its earlier value, but after a time-out it is overwritten
    // with the empty result.
    if (outcome.isFailed()) return false;
    currentGroup_ = outcome.result();
    // Unconfirmed after a time-out: the group may exist, but no answer says so.
    return outcome.isAnswered();
}

std::optional<BVContact::ContactGroup> BVContact::getCurrentFolder() {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    // The -400 error is set, and the empty group is still returned, so the caller gets none
    // together with the error record.
    if (!currentGroup_) lastError()->setErrorWithText(kNoCurrentGroup, kNoCurrentGroupCode, "");
    return currentGroup_;
}

std::optional<std::vector<BVContact::Person>> BVContact::getAllRecords() {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    // Lists the connections of "people/me" with the full read mask.
    const auto outcome =
        runQuery(people::connectionsList("people/me", std::string(kPersonReadMask)));
    if (outcome.isFailed()) return std::nullopt;
    if (!outcome.result()) return std::vector<Person>{};
    return outcome.result()->connections();
}

// Asks for exactly memberCount names, then reads them 50 at a time. A failed
// request does not stop the later ones, but the list is then none.
std::optional<std::vector<BVContact::Person>> BVContact::getRecordList(
    const ContactGroup& group, const std::optional<std::string>&) {
    lastError()->clearError();
    if (!hasService() || !isGroupName(group.resourceName())) return std::nullopt;
    // The count comes from the group as passed, not from a new read, and it decides both how many
    // names are asked for and how many batches run.
    const int64_t count = group.memberCount().value_or(0);

    auto namesQuery = people::contactGroupsGet(*group.resourceName());
    namesQuery.addParameter("maxMembers", count);
    namesQuery.addParameter("fields", "");
    const auto names = runQuery(namesQuery);
    // A failed names request does not stop the batch reads; it only makes the final answer none.
    bool failed = names.isFailed();
    const std::vector<std::string> memberNames =
        names.result() ? names.result()->memberResourceNames() : std::vector<std::string>{};

    // The batch count follows count, not the number of names returned. If fewer names came back,
    // the later batches are short or empty but are still sent.
    auto members = readMembers(memberNames, count, failed);
    if (failed) return std::nullopt;
    return members;
}

// max(1, ceil(count / 50)) batch reads: one, naming no one, for an empty group.
std::optional<std::vector<BVContact::Person>> BVContact::readMembers(
    const std::vector<std::string>& names, int64_t count, bool& failed) {
    // For a count of 120, the batches hold 50 at start 0, 50 at start 50 and 20 at start 100. The
    // loop stops when remaining is 20, giving three reads. For a count of 0, one read is sent with
    // an empty batch, and the loop then stops because 0 <= 50.
    std::vector<Person> members;
    int64_t start = 0;
    int64_t remaining = count;
    while (true) {
        const auto batch = batchOf(names, start, std::min(remaining, kBatchSize));
        const auto outcome =
            runQuery(people::peopleGetBatchGet(batch, std::string(kPersonReadMask)));
        // failed is shared with the caller and is only ever set, never cleared, so one failed
        // batch makes the whole list none while the remaining batches still run.
        if (outcome.isFailed()) failed = true;
        if (outcome.result()) {
            for (const auto& response : outcome.result()->responses()) {
                // Responses without a person are skipped, so the list can hold fewer people than
                // the names asked for.
                if (auto person = response.person()) members.push_back(std::move(*person));
            }
        }
        if (remaining <= kBatchSize) break;
        start += kBatchSize;
        remaining -= kBatchSize;
    }
    return members;
}

}  // namespace brisvane
