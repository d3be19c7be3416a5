#include "services/contacts/bv_contact.h"

#include <stdexcept>

namespace brisvane {

namespace {

// The contacts operations arrive with the People service's own work; until
// then each raises, and the engine reports that as any exception.
[[noreturn]] void notBuiltYet(const char* operation) {
    throw std::logic_error(std::string("BVContact::") + operation + " is not built yet.");
}

}  // namespace

std::optional<std::vector<BVContact::ContactGroup>> BVContact::getFolderList(
    const std::optional<std::string>&) {
    notBuiltYet("getFolderList");
}

std::optional<BVContact::ContactGroup> BVContact::openFolder(const std::string&) {
    notBuiltYet("openFolder");
}

int64_t BVContact::getCount(const ContactGroup&) {
    notBuiltYet("getCount");
}

std::optional<std::string> BVContact::getFolderProperty(const ContactGroup&, std::string_view) {
    notBuiltYet("getFolderProperty");
}

bool BVContact::clearDeletedRecords() {
    notBuiltYet("clearDeletedRecords");
}

bool BVContact::newFolder(const ContactGroup&, const std::string&) {
    notBuiltYet("newFolder");
}

std::optional<std::vector<BVContact::Person>> BVContact::getRecordList(
    const ContactGroup&, const std::optional<std::string>&) {
    notBuiltYet("getRecordList");
}

std::optional<std::vector<BVContact::Person>> BVContact::getAllRecords() {
    notBuiltYet("getAllRecords");
}

std::optional<BVContact::Person> BVContact::openRecord(const std::string&) {
    notBuiltYet("openRecord");
}

std::optional<BVContact::Person> BVContact::newRecord() {
    notBuiltYet("newRecord");
}

bool BVContact::recordExists(const std::string&) {
    notBuiltYet("recordExists");
}

bool BVContact::deleteRecord(const std::string&, bool) {
    notBuiltYet("deleteRecord");
}

std::optional<std::string> BVContact::saveRecord(const Person&, const std::optional<ContactGroup>&,
                                                 const std::optional<std::string>&, bool) {
    notBuiltYet("saveRecord");
}

bool BVContact::setFieldData(Person&, const std::string&, const std::optional<std::string>&,
                             const std::optional<std::string>&) {
    notBuiltYet("setFieldData");
}

std::optional<std::string> BVContact::getFieldData(const Person&, const std::string&,
                                                   const std::optional<std::string>&) {
    notBuiltYet("getFieldData");
}

}  // namespace brisvane
