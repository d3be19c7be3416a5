// The host side as a C++ API: load a plug-in bundle, send it the host's
// messages and call the functions it registered, as FileMaker would.
// Used by fmhost and by the function-level test suites.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brisvane::host {

// A four-character stream type such as "FILE" or "PDF ".
using StreamType = std::string;

// Container data: typed streams in the order they were added, and the
// file-name stream when one was added.
struct Container {
    std::vector<std::pair<StreamType, std::vector<uint8_t>>> streams;
    std::optional<std::string> fileName;  // UTF-8

    const std::vector<uint8_t>* stream(std::string_view type) const;
};

// One argument of a call: a text, a number or container data.
class Value {
public:
    enum class Kind { Text, Number, Container };

    static Value text(std::string utf8);
    static Value text16(std::u16string units);
    static Value number(long double n);
    static Value container(Container c);

    Kind kind() const { return kind_; }
    const std::u16string& units() const { return units_; }
    long double numberValue() const { return number_; }
    const Container& containerValue() const { return container_; }

private:
    Kind kind_ = Kind::Text;
    std::u16string units_;
    long double number_ = 0;
    Container container_;
};

// What a function set as its result.
struct Result {
    enum class Type { None, Text, Container };
    Type type = Type::None;
    std::u16string units;  // the text as the host holds it
    Container container;
    int16_t hostErrorCode = 0;  // what the handler returned

    std::string text() const;  // units as UTF-8
};

struct FunctionEntry {
    int16_t id = 0;
    std::string name, prototype;
    std::optional<std::string> description;  // absent when registered without one
    int16_t minArgs = 0, maxArgs = 0;
    uint32_t flags = 0;
    std::string pluginId;  // the four-character plug-in identifier it was registered under
};

struct ScriptStepEntry {
    int16_t id = 0;
    std::string name, definition, description;
    uint32_t flags = 0;
    std::string pluginId;
};

// The buffer a get-string message left behind. Each unit starts as kUntouched.
struct StringBuffer {
    static constexpr uint16_t kUntouched = 0xFFFF;
    std::vector<uint16_t> units;
    int64_t result = 0;  // the call block's result field afterwards

    bool untouched() const;
    std::u16string text() const;  // the units up to the first NUL
};

// One loaded bundle and everything it registered with this host. Messages
// and calls run on the calling thread; an exception that escapes the bundle
// during one is a fault of the bundle and comes out as std::runtime_error.
// Two hosts of one bundle path share that bundle's globals (one loaded copy).
class Host {
public:
    // Loads the bundle with dlopen; throws std::runtime_error when it cannot be
    // loaded or does not export FMExternCallProc.
    explicit Host(const std::string& bundlePath);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Message 0. Answers the call block's result (65, or -1 when refused).
    int64_t initialise(int16_t interfaceVersion = 57, uint8_t applicationKind = 1);
    // Message 4, with the interface version given at initialise.
    void shutdown();
    // Message 7 with a buffer of `bufferSize` units.
    StringBuffer getString(uint8_t stringId, uint32_t bufferSize);
    // Any message, raw: for messages a host does not send.
    int64_t sendMessage(uint8_t message, uint64_t param1 = 0, uint64_t param3 = 0,
                        int64_t result = 0);

    // Calls a registered external function (its name matched without regard to
    // ASCII case, as a calculation does). The argument count is not checked
    // against the registered bounds, so a test can reach a handler's own check.
    // Throws std::out_of_range when no function of that name or ID is
    // registered, and std::runtime_error when the handler lets an exception
    // escape.
    Result call(std::string_view name, const std::vector<Value>& args = {});
    Result call(int16_t functionId, const std::vector<Value>& args = {});
    // Calls a registered script step (the same handlers, another registry).
    Result callScriptStep(std::string_view name, const std::vector<Value>& args = {});

    // What is registered now, in ascending function ID.
    std::vector<FunctionEntry> functions() const;
    std::vector<ScriptStepEntry> scriptSteps() const;
    std::optional<FunctionEntry> function(std::string_view name) const;

    // The next SDK call, whichever it is and whoever makes it, reports `code`
    // (1 out of memory, 2 general) in its error record and does nothing else;
    // with `afterCalls` = n the n calls before it succeed first. Later calls
    // succeed. A delete call still frees its object, since no caller retries.
    static void injectError(int32_t code, uint64_t afterCalls = 0);
    // How many SDK calls this process made so far: compare two readings.
    static uint64_t sdkCallCount();

    const std::string& bundlePath() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisvane::host
