// A tiny plug-in bundle for testing the host: it links nothing of the host and
// reaches it only through the plug-in interface, as a real bundle does.
// Built twice: a desktop fixture and, with FIXTURE_SERVER_EDITION, a server one
// that accepts other application kinds and registers one more function.
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fmx/fmplugin.hpp"

namespace {

#ifdef FIXTURE_SERVER_EDITION
bool acceptsKind(uint64_t kind) {
    return kind == FMX_APP_SERVER;
}
#else
bool acceptsKind(uint64_t kind) {
    return kind <= FMX_APP_RUNTIME;
}
#endif

constexpr int16_t kStepId = 9;
constexpr int16_t kHighestId = 12;  // shut-down unregisters 1..12, gaps included

// What the last initialise was given, for FX_Init.
std::u16string gInitialised;

std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

fmx::Text makeText(const std::u16string& units) {
    fmx::Text text;
    fmx::assignUnits(text.get(), units);
    return text;
}

void setText(FMX_DataObj* result, const std::u16string& units) {
    const fmx::Text text = makeText(units);
    const FMX_LocaleObj* locale = fmx::call(FM_Data_GetLocale, result);
    fmx::call(FM_Data_SetAsText, result, text.get(), locale, int32_t{FMX_DATA_TEXT});
}

std::u16string argumentText(const FMX_DataVectObj* args, uint32_t position) {
    return fmx::textUnits(fmx::call(FM_DataVect_AtAsText, args, position));
}

// Every handler but FX_Throw answers a failure of the host as a text.
template <typename Work>
int16_t answering(FMX_DataObj* result, Work&& work) {
    try {
        return work();
    } catch (const fmx::HostError&) {
        setText(result, u"!host error");
    } catch (const std::bad_alloc&) {
        setText(result, u"!out of memory");
    }
    return 0;
}

// The arguments' texts joined by "|".
int16_t echo(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args, FMX_DataObj* result) {
    return answering(result, [&] {
        std::u16string joined;
        const uint32_t count = fmx::call(FM_DataVect_Size, args);
        for (uint32_t i = 0; i < count; ++i) joined += (i ? u"|" : u"") + argumentText(args, i);
        setText(result, joined);
        return int16_t{0};
    });
}

// The whole-number value of argument 0.
int16_t whole(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args, FMX_DataObj* result) {
    return answering(result, [&] {
        const FMX_FixPtObj* number = fmx::call(FM_DataVect_AtAsNumber, args, 0u);
        setText(result, widen(std::to_string(fmx::call(FM_FixPt_AsLong, number))));
        return int16_t{0};
    });
}

std::vector<char> streamBytes(const FMX_BinaryDataObj* data, int32_t index) {
    std::vector<char> bytes(fmx::call(FM_BinaryData_GetSize, data, index));
    fmx::call(FM_BinaryData_GetData, data, index, 0u, static_cast<uint32_t>(bytes.size()),
              static_cast<void*>(bytes.data()));
    return bytes;
}

// A container holding the 'JPEG', 'FILE' and 'PNGf' streams that argument 0
// has, in that order, then the file name of argument 1.
int16_t pack(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args, FMX_DataObj* result) {
    return answering(result, [&] {
        const FMX_BinaryDataObj* source = fmx::call(FM_DataVect_AtAsBinaryData, args, 0u);
        fmx::BinaryData packed;
        for (const char* type : {"JPEG", "FILE", "PNGf"}) {
            const fmx::QuadChar code(type[0], type[1], type[2], type[3]);
            const int32_t index = fmx::call(FM_BinaryData_GetIndex, source, code.get());
            if (index == FMX_STREAM_NOT_FOUND) continue;
            const std::vector<char> bytes = streamBytes(source, index);
            fmx::call(FM_BinaryData_Add, packed.get(), code.get(),
                      static_cast<uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
        }
        const fmx::Text name = makeText(argumentText(args, 1));
        fmx::call(FM_BinaryData_AddFNAMData, packed.get(), name.get());
        fmx::call(FM_Data_SetBinaryData, result, packed.get(), true);
        return int16_t{0};
    });
}

int16_t throwing(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*, FMX_DataObj*) {
    throw std::logic_error("fixture handler failed");
}

// Answers the whole number of argument 0 as its host error code, setting nothing.
int16_t failing(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args, FMX_DataObj*) {
    const FMX_FixPtObj* number = fmx::call(FM_DataVect_AtAsNumber, args, 0u);
    return static_cast<int16_t>(fmx::call(FM_FixPt_AsLong, number));
}

int16_t registerDuringCall(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*,
                           FMX_DataObj* result);

// Reads past the last argument in each form and answers each error code.
int16_t readPastEnd(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                    FMX_DataObj* result) {
    return answering(result, [&] {
        const uint32_t end = fmx::call(FM_DataVect_Size, args);
        FMX_ErrorRec text{FMX_ERR_VERSION, 0}, number{FMX_ERR_VERSION, 0},
            binary{FMX_ERR_VERSION, 0};
        const bool none = !FM_DataVect_AtAsText(args, end, &text) &&
                          !FM_DataVect_AtAsNumber(args, end, &number) &&
                          !FM_DataVect_AtAsBinaryData(args, end, &binary);
        setText(result, widen(std::to_string(text.code) + " " + std::to_string(number.code) + " " +
                              std::to_string(binary.code) + (none ? " none" : " some")));
        return int16_t{0};
    });
}

int16_t initialised(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*, FMX_DataObj* result) {
    return answering(result, [&] {
        setText(result, gInitialised);
        return int16_t{0};
    });
}

// How many calls of it the calling thread has made, this one included: a
// host that runs each call on a new thread answers 1 every time.
int16_t threadCalls(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*, FMX_DataObj* result) {
    thread_local int calls = 0;
    return answering(result, [&] {
        setText(result, widen(std::to_string(++calls)));
        return int16_t{0};
    });
}

struct Function {
    int16_t id;
    const char16_t* name;
    int16_t minArgs, maxArgs;
    FMX_ExternalFunc handler;
};

const std::vector<Function>& functionTable() {
    static const std::vector<Function> table = {
        {1, u"FX_Echo", 0, -1, echo},
        {2, u"FX_Whole", 1, 1, whole},
        {3, u"FX_Pack", 2, 2, pack},
        {4, u"FX_Throw", 0, 0, throwing},
        {5, u"FX_Fail", 1, 1, failing},
        {6, u"FX_RegisterLate", 0, 0, registerDuringCall},
        {7, u"FX_ReadPastEnd", 0, -1, readPastEnd},
        {8, u"FX_Init", 0, 0, initialised},
        {9, u"FX_ThreadCalls", 0, 0, threadCalls},
#ifdef FIXTURE_SERVER_EDITION
        {12, u"FX_ServerOnly", 0, 0, echo},
#endif
    };
    return table;
}

const fmx::QuadChar& pluginId() {
    static const fmx::QuadChar id('F', 'X', 'T', 'R');
    return id;
}

void registerFunction(const Function& f, int16_t version) {
    const fmx::Text name = makeText(f.name);
    const fmx::Text prototype = makeText(std::u16string(f.name) + u"( ... )");
    if (version <= 55) {
        fmx::call(FM_ExprEnv_RegisterExternalFunction, pluginId().get(), f.id, name.get(),
                  prototype.get(), f.minArgs, f.maxArgs, uint32_t{0xFF01}, f.handler);
        return;
    }
    const fmx::Text description = makeText(u"About " + std::u16string(f.name));
    fmx::call(FM_ExprEnv_RegisterExternalFunctionEx, pluginId().get(), f.id, name.get(),
              prototype.get(), description.get(), f.minArgs, f.maxArgs, uint32_t{0xFF01},
              f.handler);
}

void registerStep() {
    const fmx::Text name = makeText(u"FX_Step");
    const fmx::Text definition = makeText(u"<pluginstep/>");
    const fmx::Text description = makeText(u"Echoes its parameters");
    fmx::call(FM_ExprEnv_RegisterScriptStep, pluginId().get(), kStepId, name.get(),
              definition.get(), description.get(), uint32_t{0xFF01}, echo);
}

int16_t registerDuringCall(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*,
                           FMX_DataObj* result) {
    return answering(result, [&] {
        registerStep();
        setText(result, u"registered");
        return int16_t{0};
    });
}

// Appends a line to the file named by FIXTURE_MESSAGE_LOG, so a test can see
// which messages arrived and with what.
void logMessage(const std::string& line) {
    if (const char* path = std::getenv("FIXTURE_MESSAGE_LOG")) {
        std::ofstream(path, std::ios::app) << line << "\n";
    }
}

void initialise(FMX_CallBlock* pb) {
    logMessage("init " + std::to_string(pb->interfaceVersion) + " " + std::to_string(pb->param1));
    if (!acceptsKind(pb->param1)) {
        pb->result = FMX_INIT_REFUSED;
        return;
    }
    for (const Function& f : functionTable()) registerFunction(f, pb->interfaceVersion);
    if (pb->interfaceVersion >= 57) registerStep();
    gInitialised = widen(std::to_string(pb->interfaceVersion) + " " + std::to_string(pb->param1) +
                         " " + pb->bundlePath);
    pb->result = FMX_INIT_OK;
}

// Unregisters every ID up to the highest, including IDs never registered: a
// host that refused those would leave the later ones registered.
void shutdown(FMX_CallBlock* pb) {
    logMessage("shutdown " + std::to_string(pb->interfaceVersion));
    for (int16_t id = 1; id <= kHighestId; ++id) {
        fmx::call(FM_ExprEnv_UnRegisterExternalFunction, pluginId().get(), id);
        fmx::call(FM_ExprEnv_UnRegisterScriptStep, pluginId().get(), id);
    }
}

// String 128 is the fixture's name; every other ID is left alone.
void getString(FMX_CallBlock* pb) {
    const std::u16string name = u"Fixture";
    auto* buffer = reinterpret_cast<uint16_t*>(static_cast<intptr_t>(pb->result));
    if (pb->param1 != FMX_STR_NAME || !buffer || pb->param3 <= name.size()) return;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void FMExternCallProc(FMX_ExternCallPtr pb) {
    if (pb->message == 99) throw std::runtime_error("fixture entry point failed");
    try {
        switch (pb->message) {
            case FMX_MSG_INIT:
                initialise(pb);
                break;
            case FMX_MSG_SHUTDOWN:
                shutdown(pb);
                break;
            case FMX_MSG_GET_STRING:
                getString(pb);
                break;
            default:
                break;
        }
    } catch (const std::exception&) {
        if (pb->message == FMX_MSG_INIT) pb->result = FMX_INIT_REFUSED;
    }
}
