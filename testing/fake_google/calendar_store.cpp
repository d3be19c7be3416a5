/*
 * Keeps the emulator's calendars and their events in memory and builds the Google-shaped JSON for
 * them. Public methods take the recursive mutex shared with the service, so they can call one
 * another while holding it, as insertCalendar calls addCalendar and buildEvent calls nowMillis.
 * The constructor creates the primary calendar first and it stays at the front of calendars_,
 * which is how "primary" and the account email are resolved. Event writes go through buildEvent,
 * which reads the times in the calendar's zone, fills in id, etag, timestamps and people, and
 * returns a StoredEvent to append or swap in. One serial counter feeds both etags and generated
 * ids, so each new etag is larger than the one before.
 */
#include "testing/fake_google/calendar_store.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "testing/fake_google/calendar_event.h"
#include "testing/fake_google/calendar_time.h"
#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

// The 32 digits of generated ids; they are the same characters isBase32HexId accepts.
constexpr char kBase32Hex[] = "0123456789abcdefghijklmnopqrstuv";
constexpr size_t kGeneratedIdLength = 26;
constexpr int64_t kEtagBase = 3181161784712000;

struct CalendarColor {
    const char* id;
    const char* background;
};
// Colours of Google's calendar palette, handed out in turn.
constexpr CalendarColor kColors[] = {
    {"14", "#9fe1e7"}, {"7", "#42d692"}, {"11", "#fbe983"}, {"16", "#4986e7"}, {"3", "#f83a22"}};

// Scrambles a counter into spread-out 64-bit values, so generated ids look random yet come out the
// same for the same sequence of calls.
uint64_t mixBits(uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Ids Google generates: base32hex digits (0-9, a-v).
bool isBase32HexId(const std::string& id) {
    // Accepts 5 to 1024 characters, each a digit or a lower-case letter a to v; upper case,
    // hyphens and w to z are refused.
    return id.size() >= 5 && id.size() <= 1024 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v');
           });
}

CalendarRefusal notFoundRefusal() {
    return CalendarRefusal{404, "Not Found", "notFound"};
}

const CalendarColor& colorFor(const std::string& colorId) {
    for (const CalendarColor& color : kColors) {
        if (colorId == color.id) return color;
    }
    // An unknown colour id falls back to the first palette colour.
    return kColors[0];
}

Json calendarResource(const StoredCalendar& calendar) {
    Json resource;
    resource["kind"] = "calendar#calendar";
    resource["etag"] = calendar.etag;
    resource["id"] = calendar.id;
    resource["summary"] = calendar.summary;
    if (!calendar.description.empty()) resource["description"] = calendar.description;
    resource["timeZone"] = calendar.timeZone;
    resource["conferenceProperties"] = {
        {"allowedConferenceSolutionTypes", Json::array({"hangoutsMeet"})}};
    return resource;
}

Json calendarListEntry(const StoredCalendar& calendar) {
    Json entry;
    entry["kind"] = "calendar#calendarListEntry";
    entry["etag"] = calendar.etag;
    entry["id"] = calendar.id;
    entry["summary"] = calendar.summary;
    if (!calendar.description.empty()) entry["description"] = calendar.description;
    entry["timeZone"] = calendar.timeZone;
    entry["colorId"] = calendar.colorId;
    entry["backgroundColor"] = colorFor(calendar.colorId).background;
    entry["foregroundColor"] = "#000000";
    entry["selected"] = true;
    entry["accessRole"] = "owner";
    if (calendar.primary) {
        entry["defaultReminders"] = Json::array({{{"method", "popup"}, {"minutes", 30}}});
        entry["primary"] = true;
    }
    entry["conferenceProperties"] = {
        {"allowedConferenceSolutionTypes", Json::array({"hangoutsMeet"})}};
    return entry;
}

StoredEvent* findEvent(StoredCalendar& calendar, std::string_view eventId) {
    for (StoredEvent& event : calendar.events) {
        if (event.id() == eventId) return &event;
    }
    return nullptr;
}

std::string htmlLinkOf(const std::string& eventId, const std::string& calendarId) {
    // The eid is the web-safe base64 of the event id, a space and the calendar id, with its
    // padding removed.
    std::string eid = webSafeBase64Encode(eventId + " " + calendarId);
    std::erase(eid, '=');
    return "https://www.google.com/calendar/event?eid=" + eid;
}

}  // namespace

CalendarStore::CalendarStore(std::recursive_mutex& mutex) : mutex_(mutex) {
    StoredCalendar primary;
    // The primary calendar's id and summary both start as the account email; setAccountEmail can
    // rename them later.
    primary.id = accountEmail_;
    primary.summary = accountEmail_;
    primary.timeZone = "UTC";
    primary.etag = newEtag();
    primary.colorId = kColors[0].id;
    primary.primary = true;
    calendars_.push_back(std::move(primary));
}

std::string CalendarStore::accountEmail() const {
    std::lock_guard lock(mutex_);
    return accountEmail_;
}

void CalendarStore::setAccountEmail(std::string email) {
    std::lock_guard lock(mutex_);
    StoredCalendar& primary = calendars_.front();
    // The summary follows the new email only while it still equals the id, so a summary set to
    // anything else is kept.
    if (primary.summary == primary.id) primary.summary = email;
    primary.id = email;
    accountEmail_ = std::move(email);
}

int64_t CalendarStore::nowMillis() const {
    std::lock_guard lock(mutex_);
    // A time fixed through setNowMillis wins over the system clock; passing nullopt returns to the
    // clock.
    if (now_) return *now_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CalendarStore::setNowMillis(std::optional<int64_t> millis) {
    std::lock_guard lock(mutex_);
    now_ = millis;
}

std::string CalendarStore::primaryId() const {
    std::lock_guard lock(mutex_);
    return calendars_.front().id;
}

std::optional<std::string> CalendarStore::resolve(std::string_view calendarId) const {
    std::lock_guard lock(mutex_);
    const StoredCalendar* calendar = find(calendarId);
    return calendar ? std::optional<std::string>(calendar->id) : std::nullopt;
}

StoredCalendar* CalendarStore::find(std::string_view calendarId) {
    // "primary" always names the front calendar, even after the account email changes.
    if (calendarId == "primary") return &calendars_.front();
    for (StoredCalendar& calendar : calendars_) {
        if (calendar.id == calendarId) return &calendar;
    }
    return nullptr;
}

const StoredCalendar* CalendarStore::find(std::string_view calendarId) const {
    // Shares the lookup with the non-const overload; nothing is changed through the cast.
    return const_cast<CalendarStore*>(this)->find(calendarId);
}

std::string CalendarStore::newEtag() {
    // Each etag is the base plus 1000 times the next serial, in quotes: serial 1 gives the base
    // plus 1000, and serial 2 the base plus 2000. newId also advances the serial, so etags
    // increase but are not always consecutive.
    return "\"" + std::to_string(kEtagBase + static_cast<int64_t>(++serial_) * 1000) + "\"";
}

std::string CalendarStore::newId() {
    std::string id;
    // Each of the 26 characters takes 5 bits of a mixed value. The value is remixed at characters
    // 0, 12 and 24, so at most 60 of its 64 bits are used before fresh ones are drawn.
    uint64_t bits = mixBits(++serial_);
    for (size_t i = 0; i < kGeneratedIdLength; ++i) {
        if (i % 12 == 0) bits = mixBits(bits + i);
        id.push_back(kBase32Hex[bits & 31]);
        bits >>= 5;
    }
    return id;
}

std::string CalendarStore::addCalendar(const std::string& summary, const std::string& timeZone,
                                       const std::string& description, const std::string& id) {
    std::lock_guard lock(mutex_);
    StoredCalendar calendar;
    // A calendar without a given id gets a generated one with the group calendar suffix. A
    // duplicate id throws rather than returning a refusal.
    calendar.id = id.empty() ? newId() + "@group.calendar.google.com" : id;
    if (find(calendar.id)) throw std::invalid_argument("calendar " + calendar.id + " exists");
    calendar.summary = summary;
    calendar.description = description;
    calendar.timeZone = timeZone;
    calendar.etag = newEtag();
    // Colours go round by position: the second calendar, added at size 1, gets palette entry "7",
    // and the sixth wraps back to "14".
    calendar.colorId = kColors[calendars_.size() % std::size(kColors)].id;
    calendars_.push_back(calendar);
    return calendar.id;
}

void CalendarStore::setTimeZone(std::string_view calendarId, const std::string& timeZone) {
    std::lock_guard lock(mutex_);
    StoredCalendar* calendar = find(calendarId);
    if (!calendar) throw std::invalid_argument("no calendar " + std::string(calendarId));
    calendar->timeZone = timeZone;
}

CalendarStore::Written<Json> CalendarStore::insertCalendar(const nlohmann::ordered_json& body) {
    std::lock_guard lock(mutex_);
    const std::string summary = body.value("summary", "");
    // A missing or empty summary is refused before anything is stored, and a missing zone defaults
    // to the primary calendar's.
    if (summary.empty()) return CalendarRefusal{400, "Missing title.", "required"};
    const std::string zone = body.value("timeZone", calendars_.front().timeZone);
    if (!isKnownTimeZone(zone)) return CalendarRefusal{400, "Invalid time zone.", "invalid"};
    const std::string id = addCalendar(summary, zone, body.value("description", ""));
    return calendarResource(*find(id));
}

std::optional<Json> CalendarStore::calendar(std::string_view calendarId) const {
    std::lock_guard lock(mutex_);
    const StoredCalendar* found = find(calendarId);
    return found ? std::optional<Json>(calendarResource(*found)) : std::nullopt;
}

std::optional<StoredCalendar> CalendarStore::storedCalendar(std::string_view calendarId) const {
    std::lock_guard lock(mutex_);
    const StoredCalendar* found = find(calendarId);
    // Returns a copy, events included, so callers work on a snapshot that later writes do not
    // touch.
    return found ? std::optional<StoredCalendar>(*found) : std::nullopt;
}

std::vector<Json> CalendarStore::calendarList() const {
    std::lock_guard lock(mutex_);
    std::vector<Json> entries;
    for (const StoredCalendar& calendar : calendars_)
        entries.push_back(calendarListEntry(calendar));
    return entries;
}

CalendarStore::Written<StoredEvent> CalendarStore::buildEvent(const StoredCalendar& calendar,
                                                              const nlohmann::ordered_json& body,
                                                              const std::string& id,
                                                              const StoredEvent* previous) {
    // Times are read in the calendar's zone; if they are refused, the build stops before the clock
    // is read or an etag is spent.
    auto span = eventSpan(body, calendar.timeZone);
    if (auto* refusal = std::get_if<CalendarRefusal>(&span)) return *refusal;
    const int64_t now = nowMillis();
    const Json self = {{"email", accountEmail_}, {"self", true}};
    // On update, created and sequence come from the previous resource so they survive a PUT, while
    // updated and the etag are always new. For a secondary calendar, the identity carries a second
    // person naming the calendar by id and summary in place of the account.
    EventIdentity identity{
        id,
        newEtag(),
        previous ? previous->resource.at("created").get<std::string>() : formatRfc3339Millis(now),
        formatRfc3339Millis(now),
        previous ? previous->resource.at("sequence").get<int64_t>() : 0,
        htmlLinkOf(id, calendar.id),
        self,
        calendar.primary
            ? self
            : Json{{"email", calendar.id}, {"displayName", calendar.summary}, {"self", true}},
        accountEmail_};
    auto resource = eventResource(body, identity);
    if (auto* refusal = std::get_if<CalendarRefusal>(&resource)) return *refusal;
    const EventSpan& times = std::get<EventSpan>(span);
    Json& stored = std::get<Json>(resource);
    // Stored times are written in the calendar's zone; the service rewrites them into the answer's
    // zone on each read.
    writeTimesInZone(stored, times, calendar.timeZone);
    // updatedMillis is the same instant as the updated text written above.
    return StoredEvent{std::move(stored), times.startMillis, times.endMillis, now};
}

CalendarStore::Written<Json> CalendarStore::insertEvent(std::string_view calendarId,
                                                        const nlohmann::ordered_json& body) {
    std::lock_guard lock(mutex_);
    StoredCalendar* calendar = find(calendarId);
    if (!calendar) return notFoundRefusal();
    std::string id = body.value("id", "");
    // An id given in the body must be base32hex. An id already in the calendar gives 409, even if
    // that event is cancelled.
    if (body.contains("id") && !isBase32HexId(id))
        return CalendarRefusal{400, "Invalid resource id value.", "invalid"};
    if (!id.empty() && findEvent(*calendar, id))
        return CalendarRefusal{409, "The requested identifier already exists.", "duplicate"};
    if (id.empty()) id = newId();
    auto built = buildEvent(*calendar, body, id, nullptr);
    if (auto* refusal = std::get_if<CalendarRefusal>(&built)) return *refusal;
    // Events are appended, so each calendar keeps insertion order, which list answers use when no
    // order is asked for.
    calendar->events.push_back(std::move(std::get<StoredEvent>(built)));
    return calendar->events.back().resource;
}

CalendarStore::Written<Json> CalendarStore::updateEvent(std::string_view calendarId,
                                                        std::string_view eventId,
                                                        const nlohmann::ordered_json& body,
                                                        const std::optional<std::string>& ifMatch) {
    std::lock_guard lock(mutex_);
    StoredCalendar* calendar = find(calendarId);
    StoredEvent* event = calendar ? findEvent(*calendar, eventId) : nullptr;
    if (!event) return notFoundRefusal();
    // "*" matches any etag; any other If-Match must equal the stored etag text, quotes included.
    if (ifMatch && *ifMatch != "*" && *ifMatch != event->resource.at("etag"))
        return CalendarRefusal{412, "Precondition Failed", "conditionNotMet"};
    // A body sequence below the stored one is refused and a higher one is taken as given. An equal
    // or missing one keeps the stored value, plus one when isSignificantChange reports a change.
    // For example, with stored 2 and no sequence in the body, a significant change gives 3 and a
    // minor one stays at 2.
    const int64_t sequence = event->resource.at("sequence").get<int64_t>();
    const int64_t given = body.contains("sequence") ? body["sequence"].get<int64_t>() : sequence;
    if (given < sequence) {
        return CalendarRefusal{400,
                               "Invalid sequence value. The specified sequence number is below "
                               "the current sequence number of the resource.",
                               "invalidSequenceValue"};
    }
    auto built = buildEvent(*calendar, body, event->id(), event);
    if (auto* refusal = std::get_if<CalendarRefusal>(&built)) return *refusal;
    StoredEvent& replaced = std::get<StoredEvent>(built);
    replaced.resource["sequence"] =
        given > sequence
            ? given
            : sequence + (isSignificantChange(event->resource, replaced.resource) ? 1 : 0);
    *event = std::move(replaced);
    return event->resource;
}

std::optional<CalendarRefusal> CalendarStore::deleteEvent(std::string_view calendarId,
                                                          std::string_view eventId) {
    std::lock_guard lock(mutex_);
    StoredCalendar* calendar = find(calendarId);
    StoredEvent* event = calendar ? findEvent(*calendar, eventId) : nullptr;
    if (!event) return notFoundRefusal();
    // Deletion is soft: the event stays, marked cancelled with a new etag and updated time, and a
    // second delete answers 410.
    if (event->cancelled()) return CalendarRefusal{410, "Resource has been deleted", "deleted"};
    event->updatedMillis = nowMillis();
    event->resource["status"] = "cancelled";
    event->resource["etag"] = newEtag();
    event->resource["updated"] = formatRfc3339Millis(event->updatedMillis);
    return std::nullopt;
}

std::string CalendarStore::addEvent(std::string_view calendarId,
                                    const nlohmann::ordered_json& event) {
    // Takes the same path as an API insert but throws the refusal message instead of returning it.
    auto inserted = insertEvent(calendarId, event);
    if (auto* refusal = std::get_if<CalendarRefusal>(&inserted))
        throw std::invalid_argument(refusal->message);
    return std::get<Json>(inserted).at("id").get<std::string>();
}

std::optional<Json> CalendarStore::event(std::string_view calendarId,
                                         std::string_view eventId) const {
    std::lock_guard lock(mutex_);
    const StoredCalendar* calendar = find(calendarId);
    if (!calendar) return std::nullopt;
    for (const StoredEvent& event : calendar->events) {
        if (event.id() == eventId) return event.resource;
    }
    return std::nullopt;
}

std::vector<Json> CalendarStore::events(std::string_view calendarId) const {
    std::vector<Json> resources;
    // Goes through storedEvents, which locks and copies, so this loop runs over the copy without
    // holding the lock.
    for (const StoredEvent& event : storedEvents(calendarId)) resources.push_back(event.resource);
    return resources;
}

std::vector<StoredEvent> CalendarStore::storedEvents(std::string_view calendarId) const {
    std::lock_guard lock(mutex_);
    const StoredCalendar* calendar = find(calendarId);
    // An unknown calendar gives an empty list rather than an error.
    return calendar ? calendar->events : std::vector<StoredEvent>{};
}

}  // namespace brisvane::fake
