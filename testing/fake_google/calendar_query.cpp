/*
 * Reads the query parameters of a Calendar events list into an EventQuery, or answers a malformed
 * request with Google's error response, and then applies the query to stored events. parse() has
 * to come first: matches() and select() rely on the bounds, ordering and search terms it has
 * checked and normalized. select() filters with matches() and then sorts.
 */
#include "testing/fake_google/calendar_query.h"

#include <algorithm>
#include <sstream>

#include "testing/fake_google/mail_text.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

ServiceResponse badRequest() {
    return googleError(400, "Bad Request", "badRequest");
}

// An instant parameter: none when absent; false when it is no RFC 3339 instant.
bool readInstant(const ServiceRequest& request, const char* name, std::optional<int64_t>& out) {
    const std::optional<std::string> text = request.queryValue(name);
    if (!text) return true;
    out = parseRfc3339Millis(*text);
    return out.has_value();
}

// timeMin or timeMax: Google ignores the milliseconds of either.
bool readRangeBound(const ServiceRequest& request, const char* name, std::optional<int64_t>& out) {
    if (!readInstant(request, name, out)) return false;
    // Floors to the whole second, also before the epoch where % is negative: 1500 becomes 1000,
    // while -1500 gives (-500 + 1000) % 1000 = 500 and so -2000.
    if (out) *out -= (*out % 1000 + 1000) % 1000;
    return true;
}

std::vector<std::pair<std::string, std::string>> propertyConstraints(const ServiceRequest& request,
                                                                     const char* name) {
    std::vector<std::pair<std::string, std::string>> constraints;
    for (const std::string& value : request.queryValues(name)) {
        // The value is split at its first '=' only: "a=b=c" is the name "a" with the value "b=c",
        // and a value without '=' is a name with an empty value.
        const size_t equals = value.find('=');
        constraints.emplace_back(value.substr(0, equals),
                                 equals == std::string::npos ? "" : value.substr(equals + 1));
    }
    return constraints;
}

std::vector<std::string> searchTerms(const std::string& q) {
    std::vector<std::string> terms;
    std::istringstream words(q);
    for (std::string word; words >> word;) {
        std::string folded = searchWords(word);
        // A word that folds to nothing is dropped, since an empty term would be found in every
        // text.
        if (!folded.empty()) terms.push_back(std::move(folded));
    }
    return terms;
}

// The texts q looks through, each folded: summary, description, location, and
// the names and addresses of the attendees and the organizer.
std::vector<std::string> searchableTexts(const Json& event) {
    std::vector<std::string> texts;
    const auto add = [&](const Json& object, const char* name) {
        if (object.contains(name) && object[name].is_string())
            texts.push_back(searchWords(object[name].get<std::string>()));
    };
    for (const char* name : {"summary", "description", "location"}) add(event, name);
    std::vector<Json> people;
    if (event.contains("organizer")) people.push_back(event["organizer"]);
    for (const Json& attendee : event.value("attendees", Json::array())) people.push_back(attendee);
    for (const Json& person : people) {
        add(person, "displayName");
        add(person, "email");
    }
    return texts;
}

bool hasProperties(const Json& event, const char* scope,
                   const std::vector<std::pair<std::string, std::string>>& constraints) {
    const Json properties =
        event.value("extendedProperties", Json::object()).value(scope, Json::object());
    // Each constraint must equal the stored member as a string; a missing member compares as null
    // and fails, and an empty list of constraints matches every event.
    return std::all_of(constraints.begin(), constraints.end(), [&](const auto& constraint) {
        return properties.value(constraint.first, Json()) == Json(constraint.second);
    });
}

// The last instant a recurring event can reach: its rule's UNTIL, else none.
std::optional<int64_t> recurrenceUntil(const Json& event) {
    for (const Json& line : event.value("recurrence", Json::array())) {
        const std::string text = line.is_string() ? line.get<std::string>() : "";
        const size_t at = text.find("UNTIL=");
        if (!text.starts_with("RRULE:") || at == std::string::npos) continue;
        const std::string until = text.substr(at + 6, 8);
        if (until.size() < 8) continue;  // no date to read: the rule has no end
        const auto day = dayStartMillis(until.substr(0, 4) + "-" + until.substr(4, 2) + "-" +
                                        until.substr(6, 2));
        // The whole UNTIL day is reachable, so the bound is the start of the next day; a line
        // whose date does not read is skipped, and a rule with no readable UNTIL counts as
        // endless.
        if (day) return *day + 86400000LL;
    }
    return std::nullopt;
}

}  // namespace

std::variant<EventQuery, ServiceResponse> EventQuery::parse(const ServiceRequest& request) {
    EventQuery query;
    // The bounds are checked before anything else, so a malformed bound is reported instead of any
    // other fault.
    if (!readRangeBound(request, "timeMin", query.timeMin) ||
        !readRangeBound(request, "timeMax", query.timeMax) ||
        !readInstant(request, "updatedMin", query.updatedMin)) {
        return badRequest();
    }
    // Equal bounds count as empty, after truncation: a timeMin at .900 and a timeMax at .950 of
    // the same second both floor to that second and are refused.
    if (query.timeMin && query.timeMax && *query.timeMax <= *query.timeMin) {
        nlohmann::ordered_json body =
            googleErrorBody(400, "The specified time range is empty.", "timeRangeEmpty");
        body["error"]["errors"][0]["domain"] = "calendar";
        return jsonResponse(request, body, 400);
    }
    // Only the exact text "true" turns these on; any other value, or none, leaves them false.
    query.showDeleted = request.queryValue("showDeleted") == "true";
    query.singleEvents = request.queryValue("singleEvents") == "true";
    query.orderBy = request.queryValue("orderBy").value_or("");
    if (!query.orderBy.empty() && query.orderBy != "startTime" && query.orderBy != "updated") {
        return googleError(400,
                           "Invalid value '" + query.orderBy +
                               "'. Values must match the following regular expression: "
                               "'startTime|updated'",
                           "invalidParameter");
    }
    if (query.orderBy == "startTime" && !query.singleEvents) {
        return googleError(400, "The requested ordering is not available for the particular query.",
                           "badRequest");
    }
    query.terms = searchTerms(request.queryValue("q").value_or(""));
    query.iCalUID = request.queryValue("iCalUID");
    query.privateProperties = propertyConstraints(request, "privateExtendedProperty");
    query.sharedProperties = propertyConstraints(request, "sharedExtendedProperty");
    return query;
}

bool EventQuery::matches(const StoredEvent& event) const {
    const Json& resource = event.resource;
    // updatedMin is applied before the cancelled test, so a cancelled event updated before
    // updatedMin is still left out.
    if (updatedMin && event.updatedMillis < *updatedMin) return false;
    // Deleted events come with showDeleted, and always when asked what changed since.
    if (event.cancelled() && !showDeleted && !updatedMin) return false;
    // timeMax is exclusive: an event starting exactly at it is left out.
    if (timeMax && event.startMillis >= *timeMax) return false;
    const std::optional<int64_t> lastEnd =
        event.recurring() ? recurrenceUntil(resource) : std::optional<int64_t>(event.endMillis);
    // A recurring event reaches as far as its UNTIL, and with none lastEnd is empty, so timeMin
    // never excludes it; an event ending exactly at timeMin is left out.
    if (timeMin && lastEnd && *lastEnd <= *timeMin) return false;
    if (iCalUID && resource.value("iCalUID", "") != *iCalUID) return false;
    if (!hasProperties(resource, "private", privateProperties) ||
        !hasProperties(resource, "shared", sharedProperties)) {
        return false;
    }
    const std::vector<std::string> texts = searchableTexts(resource);
    // Every term must be a substring of at least one searchable text; with no terms, every event
    // that got this far matches.
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(term) != std::string::npos;
        });
    });
}

std::vector<StoredEvent> EventQuery::select(std::vector<StoredEvent> events) const {
    // Filters before sorting; stable_sort keeps the given order among equal keys, and without
    // orderBy the given order comes back unchanged.
    std::erase_if(events, [this](const StoredEvent& event) { return !matches(event); });
    if (orderBy == "startTime") {
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a.startMillis < b.startMillis;
        });
    } else if (orderBy == "updated") {
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a.updatedMillis < b.updatedMillis;
        });
    }
    return events;
}

}  // namespace brisvane::fake
