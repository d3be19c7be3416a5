#include "services/calendar/bv_cal.h"

#include <stdexcept>

namespace brisvane {

namespace {

// The calendar operations arrive with the calendar service's own work; until
// then each raises, and the engine reports that as any exception.
[[noreturn]] void notBuiltYet(const char* operation) {
    throw std::logic_error(std::string("BVCal::") + operation + " is not built yet.");
}

}  // namespace

std::optional<std::vector<BVCal::CalendarListEntry>> BVCal::getFolderList(
    const std::optional<std::string>&) {
    notBuiltYet("getFolderList");
}

std::optional<BVCal::Calendar> BVCal::openFolder(const std::string&) {
    notBuiltYet("openFolder");
}

int64_t BVCal::getCount(const std::string&) {
    notBuiltYet("getCount");
}

std::optional<std::string> BVCal::getFolderProperty(const CalendarListEntry&, std::string_view) {
    notBuiltYet("getFolderProperty");
}

std::optional<std::string> BVCal::getCalFolderProperty(const Calendar&, std::string_view) {
    notBuiltYet("getCalFolderProperty");
}

bool BVCal::clearDeletedRecords() {
    notBuiltYet("clearDeletedRecords");
}

bool BVCal::newFolder(const CalendarListEntry&, const std::string&) {
    notBuiltYet("newFolder");
}

bool BVCal::newCalFolder(const Calendar&, const std::string&) {
    notBuiltYet("newCalFolder");
}

std::optional<std::vector<BVCal::Event>> BVCal::getRecordList(const CalendarListEntry&,
                                                              const std::optional<std::string>&) {
    notBuiltYet("getRecordList");
}

std::optional<std::vector<BVCal::Event>> BVCal::getCalRecordList(
    const Calendar&, const std::optional<std::string>&) {
    notBuiltYet("getCalRecordList");
}

std::optional<BVCal::Event> BVCal::openRecord(const std::string&) {
    notBuiltYet("openRecord");
}

std::optional<BVCal::Event> BVCal::newRecord() {
    notBuiltYet("newRecord");
}

bool BVCal::recordExists(const std::string&) {
    notBuiltYet("recordExists");
}

bool BVCal::deleteRecord(const std::string&, bool) {
    notBuiltYet("deleteRecord");
}

std::optional<std::string> BVCal::saveRecord(const Event&, const std::optional<std::string>&,
                                             const std::optional<std::string>&, bool) {
    notBuiltYet("saveRecord");
}

bool BVCal::setFieldData(Event&, const std::string&, const std::optional<std::string>&,
                         const std::optional<std::string>&) {
    notBuiltYet("setFieldData");
}

std::optional<std::string> BVCal::getFieldData(const Event&, const std::string&,
                                               const std::optional<std::string>&) {
    notBuiltYet("getFieldData");
}

}  // namespace brisvane
