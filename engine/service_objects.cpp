/*
 * Answers a folder's or record's identifier by visiting the variant with one overload set. Contact
 * groups and persons give their resourceName, a mail being composed gives none, and every other
 * view goes to the JsonObject overload for its "id".
 */
#include "engine/service_objects.h"

namespace brisvane {

namespace {

struct AnsweredId {
    std::optional<std::string> operator()(const rest::people::ContactGroup& group) const {
        return group.resourceName();
    }
    std::optional<std::string> operator()(const rest::people::Person& person) const {
        return person.resourceName();
    }
    std::optional<std::string> operator()(const std::shared_ptr<QRVMailMsg>&) const {
        return std::nullopt;
    }
    // Takes every alternative without its own overload, which must convert to rest::JsonObject for
    // the visit to compile.
    std::optional<std::string> operator()(const rest::JsonObject& object) const {
        return object.identifier();
    }
};

}  // namespace

std::optional<std::string> folderId(const Folder& folder) {
    return std::visit(AnsweredId{}, folder);
}

std::optional<std::string> recordId(const Record& record) {
    return std::visit(AnsweredId{}, record);
}

std::optional<std::string> folderIdentifier(const Folder& folder) {
    return std::visit([](const rest::JsonObject& object) { return object.identifier(); }, folder);
}

}  // namespace brisvane
