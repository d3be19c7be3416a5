// The one place where the engine meets its four service adapters. Every
// adapter offers the cursor's plain operations in the same form
// (CursorAdapter); the forms that differ between services — a count asked
// with or without the filter, a calendar opened by its identifier, a mail
// being composed, the contacts' all-records list — are mapped once, in the
// adapter's slot (AdapterSlot, adapter_slots.h). The engine reaches an
// adapter only through BVFuncs::withAdapter, its one dispatch from a service
// kind to a slot. Adding an adapter means filling its slot.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/plugin_logger.h"
#include "engine/filters.h"
#include "engine/service_kind.h"
#include "engine/service_objects.h"
#include "services/adapter_session.h"

namespace brisvane {

// The operations every adapter offers in one form.
template <class A>
concept CursorAdapter = std::derived_from<A, AdapterSession> &&
    requires(A& adapter, const std::string& id, const std::optional<std::string>& text, bool flag) {
    {adapter.getFolderList(text)};
    {adapter.openFolder(id)};
    { adapter.clearDeletedRecords() } -> std::same_as<bool>;
    {adapter.openRecord(id)};
    { adapter.recordExists(id) } -> std::same_as<bool>;
    { adapter.deleteRecord(id, flag) } -> std::same_as<bool>;
};

// What a save passes on besides the record: the engine's current folder, the
// save parameters and whether the record is new.
struct SaveContext {
    const std::optional<Folder>& folder;
    const std::optional<std::string>& optParams;
    bool isNew;
};

// The forms that differ between adapters; one specialisation per adapter.
template <class A>
struct AdapterSlot;

template <class A>
concept FilledSlot = CursorAdapter<A> &&
    requires(A& adapter, const A& constAdapter, const Folder& folder, Record& record,
             const Record& constRecord, const std::string& text,
             const std::optional<std::string>& optionalText, const FilterState& filter,
             const SaveContext& save, PluginLogger* traceLog, bool flag,
             ObjectList<typename AdapterSlot<A>::RecordView>& records,
             const std::vector<typename AdapterSlot<A>::RecordView>& listed, size_t index) {
    typename AdapterSlot<A>::FolderView;
    { AdapterSlot<A>::kKind } -> std::convertible_to<ServiceKind>;
    { AdapterSlot<A>::count(adapter, folder, text) } -> std::same_as<int64_t>;
    {
        AdapterSlot<A>::folderProperty(adapter, folder, text)
        } -> std::same_as<std::optional<std::string>>;
    { AdapterSlot<A>::newFolder(adapter, folder, text) } -> std::same_as<bool>;
    {
        AdapterSlot<A>::recordList(adapter, folder, text)
        } -> std::same_as<ObjectList<typename AdapterSlot<A>::RecordView>>;
    {
        AdapterSlot<A>::allRecords(adapter, text)
        } -> std::same_as<ObjectList<typename AdapterSlot<A>::RecordView>>;
    { AdapterSlot<A>::narrow(filter, text, records) } -> std::same_as<void>;
    { AdapterSlot<A>::walkTo(adapter, listed, index) } -> std::same_as<std::optional<Record>>;
    { AdapterSlot<A>::newRecord(adapter, traceLog) } -> std::same_as<std::optional<Record>>;
    { AdapterSlot<A>::save(adapter, record, save) } -> std::same_as<std::optional<std::string>>;
    { AdapterSlot<A>::savedRecord(constAdapter) } -> std::same_as<std::optional<Record>>;
    {
        AdapterSlot<A>::setField(adapter, record, text, optionalText, optionalText, flag)
        } -> std::same_as<bool>;
    {
        AdapterSlot<A>::field(adapter, constRecord, text, optionalText)
        } -> std::same_as<std::optional<std::string>>;
};

// An adapter with the engine's lists of its folders and records, as the one
// dispatch hands it to an operation.
template <FilledSlot A>
struct AdapterAccess {
    using Slot = AdapterSlot<A>;
    A& adapter;
    ObjectList<typename Slot::FolderView>& folders;
    ObjectList<typename Slot::RecordView>& records;
};

inline constexpr ServiceKind kServiceKinds[] = {ServiceKind::Mail, ServiceKind::Calendar,
                                                ServiceKind::Contact, ServiceKind::Task};

// The order in which deleteRecord asks the adapters whether they know an ID.
inline constexpr ServiceKind kDeletionOrder[] = {ServiceKind::Mail, ServiceKind::Calendar,
                                                 ServiceKind::Contact, ServiceKind::Task};

}  // namespace brisvane
