// Event times and a new calendar's zone follow the local zone, through the
// host in both editions. Registered again in a zone three hours east of UTC
// with an IANA name and in a POSIX rule of the same offset that has none
// (tests/functions/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using Json = nlohmann::ordered_json;

// Registers the shared FunctionEnvironment with gtest, which takes ownership of it. The pointer is
// kept only so that the registration runs during static initialisation.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// Holds the expectations for one accepted value of TZ. hoursEast is added to a UTC hour to get the
// local hour that the host shows.
struct Zone {
    const char* tz;
    int hoursEast;
    std::optional<std::string> calendarZone;  // a new calendar's timeZone; none: left out
};

// Lists the accepted TZ values. In the POSIX rule "<+03>-3" the offset sign is inverted, so -3
// means three hours east, matching the Moscow entry. The POSIX rule carries no IANA name, so a new
// calendar gets no timeZone.
const Zone kZones[] = {
    {"UTC", 0, "UTC"},
    {"Europe/Moscow", 3, "Europe/Moscow"},
    {"<+03>-3", 3, std::nullopt},
};

class LocalZoneTest : public SignedInFunctionTest,
                      public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }

    void SetUp() override {
        SignedInFunctionTest::SetUp();
        // An unset TZ reads as the empty string, which matches no entry and fails the assertion
        // below.
        const std::string tz = std::getenv("TZ") ? std::getenv("TZ") : "";
        for (const Zone& z : kZones) {
            // The entries are distinct, so at most one matches.
            if (tz == z.tz) zone_ = &z;
        }
        ASSERT_NE(zone_, nullptr) << "no expectations for TZ=" << tz;
        // The calendar itself is in UTC, so any shift seen in the event times can only come from
        // the local zone.
        work_ = google_.calendar().addCalendar("Work", "UTC");
    }

    // 6 January 2025 at an hour of UTC, in RFC 3339.
    static std::string utcAt(int hour) {
        char text[32];
        // The text is 20 characters and fits the 32-byte buffer. The hour must stay between 0 and
        // 23 to make a valid time.
        std::snprintf(text, sizeof text, "2025-01-06T%02d:00:00Z", hour);
        return text;
    }

    const Zone* zone_ = nullptr;
    std::string work_;
};

TEST_P(LocalZoneTest, EventTimesAreTypedAndShownInTheLocalZone) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"summary", "Review"}), "0");
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"start", "01-06-2025 10:00"}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"end", "01-06-2025 11:00"}), "0") << errorText();
    ASSERT_NE(call("ZORV_SaveRecord", {"dontsend"}), "!!ERROR!!") << errorText();
    const auto inserts = google_.requests("calendar.events.insert");
    ASSERT_EQ(inserts.size(), 1u);
    const Json sent = Json::parse(inserts[0].body);
    // For example, in Moscow (3 east) the typed 10:00 must be sent as 07:00Z, and 11:00 as 08:00Z;
    // under UTC they are sent unchanged.
    EXPECT_EQ(sent["start"], Json({{"dateTime", utcAt(10 - zone_->hoursEast)}}));
    EXPECT_EQ(sent["end"], Json({{"dateTime", utcAt(11 - zone_->hoursEast)}}));

    // Stores the event at 07:00Z through the emulator rather than the host, so that only reading
    // goes through the host.
    const std::string stored =
        google_.calendar().addEvent(work_, {{"summary", "Stand-up"},
                                            {"start", {{"dateTime", utcAt(7)}}},
                                            {"end", {{"dateTime", utcAt(8)}}}});
    ASSERT_EQ(callWith("ZORV_OpenRecord", {stored, "event"}), "0") << errorText();
    char shown[32];
    // 07:00Z plus 3 hours gives "01-06-2025 10:00:00 AM" in Moscow, and 07 under UTC. Both hours
    // stay below 12, which is why AM is fixed here.
    std::snprintf(shown, sizeof shown, "01-06-2025 %02d:00:00 AM", 7 + zone_->hoursEast);
    EXPECT_EQ(call("ZORV_GetFieldValue", {"start"}), shown);
}

TEST_P(LocalZoneTest, ANewCalendarNamesTheLocalZoneOnlyByItsIanaName) {
    ASSERT_EQ(callWith("ZORV_OpenFolder", {work_, "calendar"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewFolder", {"Projects"}), "0") << errorText();
    const auto inserts = google_.requests("calendar.calendars.insert");
    ASSERT_EQ(inserts.size(), 1u);
    const Json body = Json::parse(inserts[0].body);
    // Under the POSIX rule the insert body must leave out the timeZone key entirely, not send an
    // empty value.
    if (zone_->calendarZone) {
        EXPECT_EQ(body["timeZone"], *zone_->calendarZone);
    } else {
        EXPECT_FALSE(body.contains("timeZone")) << body.dump();
    }
}

// Runs every test once per edition, and each run is named after the edition.
INSTANTIATE_TEST_SUITE_P(Editions, LocalZoneTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
