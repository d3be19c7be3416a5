/*
 * Holds the table of every external function the plug-in offers, with its id, argument range,
 * handler and script-step parameters, and uses it three ways. Each entry is registered with the
 * host, its script-step XML is built for hosts that accept steps, and each call is dispatched
 * through it. Registration gives the host one entry point, callUnderEngineLock, which looks the id
 * up in the table and runs its handler under one process-wide mutex. Names, prototypes and
 * descriptions come from the strings tables through Do_GetString, keyed by the function id and by
 * the id plus 200.
 */
#include "plugin/function_table.h"

#include <mutex>

#include "fmx/fmplugin.hpp"
#include "plugin/attachment_handlers.h"
#include "plugin/core_handlers.h"
#include "plugin/cursor_handlers.h"
#include "plugin/host_strings.h"
#include "plugin/one_call_handlers.h"
#include "plugin/plugin_state.h"
#include "plugin/session_handlers.h"

namespace brisvane::plugin {
namespace {

using Kind = StepParameter::Kind;

// Sets no kind, so the parameter keeps StepParameter's default kind. The label, inline flag and
// data type are what parameterXml writes for a calc parameter.
constexpr StepParameter calc(std::string_view label, bool showInline = true,
                             std::string_view dataType = "Text") {
    StepParameter p;
    p.label = label;
    p.showInline = showInline;
    p.dataType = dataType;
    return p;
}

constexpr StepParameter calcNotInline(std::string_view label) {
    return calc(label, false);
}

constexpr StepParameter containerCalc(std::string_view label) {
    return calc(label, true, "Container");
}

// The attribute name is written into the XML exactly as given. For example, check("Set Reminder",
// "true") gives default="true".
constexpr StepParameter check(std::string_view label, std::string_view defaultValue,
                              std::string_view defaultAttribute = "default") {
    StepParameter p;
    p.kind = Kind::Bool;
    p.label = label;
    p.defaultValue = defaultValue;
    p.defaultAttribute = defaultAttribute;
    return p;
}

// A default of "0" selects the value with ID 0, because parameterXml numbers the values from 0 in
// order.
constexpr StepParameter list(std::string_view label, std::span<const std::string_view> values) {
    StepParameter p;
    p.kind = Kind::List;
    p.label = label;
    p.defaultValue = "0";
    p.values = values;
    return p;
}

// In the XML, "Short" gets ID 1 and "Long" gets ID 2.
constexpr std::string_view kVersionTypes[] = {"Please Select", "Short", "Long"};
constexpr std::string_view kErrorTypes[] = {"Please Select", "Text", "Number"};

constexpr StepParameter kVersion[] = {list("Version Type", kVersionTypes)};
constexpr StepParameter kGetLastError[] = {list("Error Type", kErrorTypes)};
// This one step has always spelled its attribute with a capital D.
constexpr StepParameter kLogSet[] = {check("Set Log On", "false", "Default")};
constexpr StepParameter kLoadSession[] = {calc("Session String")};
constexpr StepParameter kOpenAccount[] = {calc("Account Name")};
constexpr StepParameter kGetFirstFolder[] = {calc("Folder Type")};
constexpr StepParameter kOpenFolder[] = {calc("Folder ID"), calc("Folder Type")};
constexpr StepParameter kGetFolderProperty[] = {calc("Property Name")};
constexpr StepParameter kNewFolder[] = {calc("Folder Name")};
constexpr StepParameter kOpenRecord[] = {calc("Record ID"), calc("Record Type")};
constexpr StepParameter kNewRecord[] = {calc("Module (Optional)")};
constexpr StepParameter kDeleteRecord[] = {calc("Record ID"), check("Permanent", "False")};
constexpr StepParameter kSaveRecord[] = {calc("Parameter (Optional)")};
constexpr StepParameter kGetFieldValue[] = {calc("Field Name"),
                                            calcNotInline("Field Type (Optional)")};
constexpr StepParameter kSetFieldValue[] = {calc("Field Name"), calc("Field Data"),
                                            calc("Field Type (Optional)")};
constexpr StepParameter kFilterByField[] = {calc("Field Name"), calc("Field Value"),
                                            calc("Append to Existing Filter")};
constexpr StepParameter kFilterByLastModified[] = {calc("Timestamp")};
constexpr StepParameter kSendMail[] = {
    calc("To"),   calc("Cc"),          calc("Bcc"),           calc("Subject"),
    calc("Body"), calc("Attachments"), calc("Message Format")};
constexpr StepParameter kCreateAppointment[] = {calc("Start Date"), calc("End Date"),
                                                calc("Summary"),    calc("Description"),
                                                calc("Location"),   check("Set Reminder", "true")};
constexpr StepParameter kCreateContact[] = {
    calc("First Name"),    calc("Last Name"), calc("Company"),      calc("Phone Number"),
    calc("Email Address"), calc("Website"),   calc("Address Block")};
constexpr StepParameter kCreateTask[] = {calc("Due Date"), calc("Title"), calc("Notes")};
constexpr StepParameter kAddAttachment[] = {calc("Container Or File Path"), calc("Name"),
                                            check("Is Binary Data", "false")};
constexpr StepParameter kIndex[] = {calc("Index")};
constexpr StepParameter kSaveAttachment[] = {check("Save As Binary data", "false"), calc("Index"),
                                             calc("(Optional) File Path")};
constexpr StepParameter kSetContactImage[] = {containerCalc("Contact Image")};
constexpr StepParameter kGetAllRecords[] = {calc("Record Type")};

// Each entry gives the id, the least and most arguments the host allows, the handler and the step
// parameters. ZORV_DeleteRecord and ZORV_SetFieldValue allow one argument fewer than their
// handlers accept, and id 235 has no entry, so findFunction returns null for it.
constexpr ExternalFunction kFunctions[] = {
    {150, 0, 1, ZORV_Version, kVersion},
    {153, 0, 1, ZORV_GetLastError, kGetLastError},
    {154, 1, 1, ZORV_LogSet, kLogSet},
    {155, 0, 0, ZORV_LogClear, {}},
    {200, 0, 0, ZORV_Authenticate, {}},
    {201, 0, 0, ZORV_SaveSession, {}},
    {202, 1, 1, ZORV_LoadSession, kLoadSession},
    {203, 0, 0, ZORV_GetFirstAccount, {}},
    {204, 0, 0, ZORV_GetNextAccount, {}},
    {205, 1, 1, ZORV_OpenAccount, kOpenAccount},
    {206, 1, 1, ZORV_GetFirstFolder, kGetFirstFolder},
    {207, 0, 0, ZORV_GetNextFolder, {}},
    {208, 2, 2, ZORV_OpenFolder, kOpenFolder},
    {209, 0, 0, ZORV_GetRecordCount, {}},
    {210, 1, 1, ZORV_GetFolderProperty, kGetFolderProperty},
    {211, 0, 0, ZORV_ClearDeletedRecords, {}},
    {212, 1, 1, ZORV_NewFolder, kNewFolder},
    {213, 0, 0, ZORV_GetFirstRecord, {}},
    {214, 0, 0, ZORV_GetNextRecord, {}},
    {215, 2, 2, ZORV_OpenRecord, kOpenRecord},
    {216, 0, 1, ZORV_NewRecord, kNewRecord},
    {217, 1, 2, ZORV_DeleteRecord, kDeleteRecord},
    {218, 0, 1, ZORV_SaveRecord, kSaveRecord},
    {219, 1, 2, ZORV_GetFieldValue, kGetFieldValue},
    {220, 1, 3, ZORV_SetFieldValue, kSetFieldValue},
    {221, 2, 3, ZORV_FilterByField, kFilterByField},
    {222, 1, 1, ZORV_FilterByLastModified, kFilterByLastModified},
    {223, 7, 7, ZORV_SendMail, kSendMail},
    {224, 6, 6, ZORV_CreateAppointment, kCreateAppointment},
    {225, 7, 7, ZORV_CreateContact, kCreateContact},
    {226, 3, 3, ZORV_CreateTask, kCreateTask},
    {227, 0, 0, ZORV_Disconnect, {}},
    {228, 3, 3, ZORV_AddAttachment, kAddAttachment},
    {229, 0, 0, ZORV_GetAttachmentCount, {}},
    {230, 1, 1, ZORV_GetAttachmentCID, kIndex},
    {231, 1, 1, ZORV_GetAttachmentName, kIndex},
    {232, 2, 3, ZORV_SaveAttachment, kSaveAttachment},
    {233, 0, 0, ZORV_GetContactImage, {}},
    {234, 1, 1, ZORV_SetContactImage, kSetContactImage},
    {236, 1, 1, ZORV_GetAllRecords, kGetAllRecords},
};

// Called qualified where the argument is a std::string: argument-dependent
// lookup would otherwise prefer std::quoted.
std::string quoted(std::string_view value) {
    // The value is wrapped as it stands: quoted("Index") gives "\"Index\"", with nothing inside
    // escaped.
    return "\"" + std::string(value) + "\"";
}

std::string parameterXml(const StepParameter& p, size_t index) {
    // The parameter's position becomes its ID attribute, counted from 0 after the target
    // parameter.
    const std::string id = " ID=" + plugin::quoted(std::to_string(index));
    switch (p.kind) {
        case Kind::Calc:
            return "<parameter type=\"calc\" showinline=" +
                   quoted(p.showInline ? "true" : "false") + " label=" + quoted(p.label) +
                   " datatype=" + quoted(p.dataType) + id + "/>";
        case Kind::Bool:
            return "<parameter type=\"bool\" showinline=\"true\" label=" + quoted(p.label) + " " +
                   std::string(p.defaultAttribute) + "=" + quoted(p.defaultValue) + id + "/>";
        case Kind::List: {
            std::string xml =
                "<parameter type=\"list\" showinline=\"true\" label=" + quoted(p.label) +
                " default=" + quoted(p.defaultValue) + id + ">";
            for (size_t v = 0; v < p.values.size(); ++v) {
                xml += "<value ID=" + plugin::quoted(std::to_string(v)) + ">" +
                       std::string(p.values[v]) + "</value>";
            }
            return xml + "</parameter>";
        }
    }
    // This is reached only for a kind outside the three cases above, and then yields no XML.
    return {};
}

const ExternalFunction* findFunction(int16_t id) {
    // The search is linear over the table and stops at the first entry with that id.
    for (const ExternalFunction& function : kFunctions) {
        if (function.id == id) return &function;
    }
    return nullptr;
}

int16_t hostVersion() {
    // Before any call block arrives this answers 0, which RegisterFunction treats as the oldest
    // host.
    return gFMX_ExternCallPtr ? gFMX_ExternCallPtr->interfaceVersion : 0;
}

fmx::QuadChar pluginId() {
    return fmx::QuadChar(kPluginId[0], kPluginId[1], kPluginId[2], kPluginId[3]);
}

// RegisterFunction passes true for the name and false for the prototype and the description.
fmx::Text stringsText(int id, bool cutAtParenthesis) {
    fmx::Text text;
    Do_GetString(id, text.get(), cutAtParenthesis);
    return text;
}

// Each unregistration stands alone, plug-in identifier included, so one
// refused call leaves no other function registered.
template <typename Unregister>
void tryUnregister(Unregister unregister, int16_t functionId) noexcept {
    try {
        // Any error the host call raises is dropped, so the loop goes on to the next id.
        fmx::call(unregister, pluginId().get(), functionId);
    } catch (...) {
    }
}

}  // namespace

std::span<const ExternalFunction> functionTable() {
    // The span views the static table, so it stays valid for the life of the program.
    return kFunctions;
}

std::string xmlDefinition(int16_t id) {
    const ExternalFunction* function = findFunction(id);
    // An id that is not in the table gives an empty definition rather than an empty step.
    if (!function) return {};
    std::string xml =
        "<pluginstep><parameter type=\"target\" label=\"Results\" showinline=\"true\"/>";
    for (size_t i = 0; i < function->stepParameters.size(); ++i) {
        xml += parameterXml(function->stepParameters[i], i);
    }
    return xml + "</pluginstep>";
}

void GetXMLDefinition(int16_t id, FMX_TextObj* text) {
    const std::string xml = xmlDefinition(id);
    // The XML is handed over as UTF-8, unlike returnStringResult, which uses the native encoding.
    fmx::call(FM_Text_Assign, text, xml.c_str(), static_cast<int32_t>(FMX_ENC_UTF8));
}

namespace {

// Every call of either edition runs under this one lock: FileMaker Server
// runs the scripts of many clients on several threads at once, and two calls
// must never interleave over the engine's cursor and adapters.
std::mutex& engineCallLock() {
    // A function-local static is initialised once, even when first reached from several threads.
    static std::mutex lock;
    return lock;
}

// What the host calls for every function: the table's handler, under the lock.
int16_t callUnderEngineLock(int16_t functionId, const FMX_ExprEnvObj* env,
                            const FMX_DataVectObj* args, FMX_DataObj* result) noexcept {
    const ExternalFunction* function = findFunction(functionId);
    // An unknown id answers 0 without taking the lock and leaves the result untouched.
    if (!function) return 0;
    // The lock is held for the handler's whole run, engine work included, and is released when the
    // handler returns.
    std::lock_guard lock(engineCallLock());
    return function->handler(functionId, env, args, result);
}

}  // namespace

int16_t RegisterFunction(const ExternalFunction& function) {
    const int16_t version = hostVersion();
    const fmx::QuadChar id = pluginId();
    const fmx::Text name = stringsText(function.id, true);
    const fmx::Text prototype = stringsText(function.id, false);
    // Trace: version 0 or 55 registers without a description, 56 registers with one but adds no
    // step, and 57 or above also registers the script step.
    if (version <= 55) {
        return fmx::call(FM_ExprEnv_RegisterExternalFunction, id.get(), function.id, name.get(),
                         prototype.get(), function.minArgs, function.maxArgs, kCompatibleFlags,
                         &callUnderEngineLock);
    }
    // For example, function 223 takes its description from string 423.
    const fmx::Text description = stringsText(function.id + 200, false);
    const int16_t answer =
        fmx::call(FM_ExprEnv_RegisterExternalFunctionEx, id.get(), function.id, name.get(),
                  prototype.get(), description.get(), function.minArgs, function.maxArgs,
                  kCompatibleFlags, &callUnderEngineLock);
    // The script step's own answer is ignored; only the function registration's answer is
    // returned.
    if (version >= 57) {
        fmx::Text definition;
        GetXMLDefinition(function.id, definition.get());
        fmx::call(FM_ExprEnv_RegisterScriptStep, id.get(), function.id, name.get(),
                  definition.get(), description.get(), kCompatibleFlags, &callUnderEngineLock);
    }
    return answer;
}

void registerAllFunctions() {
    // Each answer is discarded, so only a raised error stops the loop and reaches the catch in
    // initialise.
    for (const ExternalFunction& function : kFunctions) RegisterFunction(function);
}

void unregisterAllFunctions() noexcept {
    // Steps are unregistered only for hosts that register them, which are version 57 and above.
    const bool hasScriptSteps = hostVersion() >= 57;
    // The whole id range is walked rather than the table, so ids with no entry, such as 235, are
    // also unregistered.
    for (int16_t id = kFirstUnregisteredId; id <= kLastUnregisteredId; ++id) {
        tryUnregister(FM_ExprEnv_UnRegisterExternalFunction, id);
    }
    if (!hasScriptSteps) return;
    for (int16_t id = kFirstUnregisteredId; id <= kLastUnregisteredId; ++id) {
        tryUnregister(FM_ExprEnv_UnRegisterScriptStep, id);
    }
}

}  // namespace brisvane::plugin
