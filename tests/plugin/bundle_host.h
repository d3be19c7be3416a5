// Loading the real bundles into the test host, as FileMaker would.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brisvane_host/host.hpp"

namespace brisvane::testing {

using host::Host;
using host::Value;

// Describes one plug-in edition. hostKind is passed to Host::initialise, and longVersion is the
// answer ZORV_Version gives without a short-form argument.
struct EditionCase {
    const char* name;
    const char* bundleFile;
    uint8_t hostKind;  // a kind the edition serves
    const char* longVersion;
    const char* stringsName;  // the answer to the host's name request
};

inline const EditionCase kDesktop{"desktop", "Brisvane.fmx64", 1, "Brisvane 1.0.1.3", "Brisvane"};
inline const EditionCase kServer{"server", "BrisvaneServer.fmx64", 3, "Brisvane Server 1.0.1.3",
                                 "Brisvane Server"};

// BRISVANE_BUNDLE_DIR must be defined at build time as a string literal naming the folder that
// holds the built bundles.
inline std::string bundlePath(const EditionCase& edition) {
    return std::string(BRISVANE_BUNDLE_DIR) + "/" + edition.bundleFile;
}

// Each call loads a new Host for the bundle. The caller still has to call initialise before
// calling functions, and shutdown at the end.
inline std::unique_ptr<Host> loadBundle(const EditionCase& edition) {
    return std::make_unique<Host>(bundlePath(edition));
}

// The external functions of the plug-in, as the host must see them.
struct ExpectedFunction {
    int16_t id;
    const char* name;
    int16_t minArgs, maxArgs;
};

// The table is built once, on the first call, and shared by every caller after that. The ids are
// not consecutive: 151, 152 and 235 are absent, so a test must look functions up by entry, not by
// position.
inline const std::vector<ExpectedFunction>& expectedFunctions() {
    static const std::vector<ExpectedFunction> table = {
        {150, "ZORV_Version", 0, 1},
        {153, "ZORV_GetLastError", 0, 1},
        {154, "ZORV_LogSet", 1, 1},
        {155, "ZORV_LogClear", 0, 0},
        {200, "ZORV_Authenticate", 0, 0},
        {201, "ZORV_SaveSession", 0, 0},
        {202, "ZORV_LoadSession", 1, 1},
        {203, "ZORV_GetFirstAccount", 0, 0},
        {204, "ZORV_GetNextAccount", 0, 0},
        {205, "ZORV_OpenAccount", 1, 1},
        {206, "ZORV_GetFirstFolder", 1, 1},
        {207, "ZORV_GetNextFolder", 0, 0},
        {208, "ZORV_OpenFolder", 2, 2},
        {209, "ZORV_GetRecordCount", 0, 0},
        {210, "ZORV_GetFolderProperty", 1, 1},
        {211, "ZORV_ClearDeletedRecords", 0, 0},
        {212, "ZORV_NewFolder", 1, 1},
        {213, "ZORV_GetFirstRecord", 0, 0},
        {214, "ZORV_GetNextRecord", 0, 0},
        {215, "ZORV_OpenRecord", 2, 2},
        {216, "ZORV_NewRecord", 0, 1},
        {217, "ZORV_DeleteRecord", 1, 2},
        {218, "ZORV_SaveRecord", 0, 1},
        {219, "ZORV_GetFieldValue", 1, 2},
        {220, "ZORV_SetFieldValue", 1, 3},
        {221, "ZORV_FilterByField", 2, 3},
        {222, "ZORV_FilterByLastModified", 1, 1},
        {223, "ZORV_SendMail", 7, 7},
        {224, "ZORV_CreateAppointment", 6, 6},
        {225, "ZORV_CreateContact", 7, 7},
        {226, "ZORV_CreateTask", 3, 3},
        {227, "ZORV_Disconnect", 0, 0},
        {228, "ZORV_AddAttachment", 3, 3},
        {229, "ZORV_GetAttachmentCount", 0, 0},
        {230, "ZORV_GetAttachmentCID", 1, 1},
        {231, "ZORV_GetAttachmentName", 1, 1},
        {232, "ZORV_SaveAttachment", 2, 3},
        {233, "ZORV_GetContactImage", 0, 0},
        {234, "ZORV_SetContactImage", 1, 1},
        {236, "ZORV_GetAllRecords", 1, 1},
    };
    return table;
}

// Turns each C string into a text Value, keeping the given order, so a call's arguments read as in
// a calculation.
inline std::vector<Value> texts(std::initializer_list<const char*> args) {
    std::vector<Value> values;
    for (const char* a : args) values.push_back(Value::text(a));
    return values;
}

// getline drops each '\n' but keeps any '\r'. A file that cannot be opened gives an empty vector,
// not an error.
inline std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace brisvane::testing
