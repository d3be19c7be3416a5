// Host: loads a bundle, delivers the host's messages to it and calls the
// functions it registered.
#include "brisvane_host/host.hpp"

#include <dlfcn.h>

#include <stdexcept>

#include "host/sdk/call_guard.h"
#include "host/sdk/objects.h"
#include "host/sdk/registry.h"

namespace brisvane::host {
namespace {

// Placed in every call block until initialise stores another version.
constexpr int16_t kDefaultInterfaceVersion = 57;

// Runs bundle code; an exception that escapes it is a fault at the host boundary.
template <typename Work>
auto runBundleCode(std::string_view what, Work&& work) {
    // Any exception from bundle code becomes a runtime_error that names what was running, so
    // callers meet one error type whatever the bundle threw.
    try {
        return work();
    } catch (const std::exception& e) {
        throw std::runtime_error("host-boundary fault: " + std::string(what) +
                                 " let an exception escape: " + e.what());
    } catch (...) {
        throw std::runtime_error("host-boundary fault: " + std::string(what) +
                                 " let an exception escape");
    }
}

std::string dlErrorText() {
    const char* text = dlerror();
    // dlerror answers null when no error is pending.
    return text ? text : "unknown error";
}

}  // namespace

// Holds the loaded library, its entry point and the registry its bundle fills; invoke does not
// make that registry current.
struct Host::Impl {
    std::string path;
    void* handle = nullptr;
    FMX_ExternCallProcPtr entry = nullptr;
    int16_t interfaceVersion = kDefaultInterfaceVersion;
    sdk::Registry registry;

    // Builds a zeroed call block, so any field not set here stays zero. It runs the entry point
    // and answers whatever result the bundle left in the block.
    int64_t deliver(uint8_t message, uint64_t param1, uint64_t param3, int64_t result) {
        FMX_CallBlock block{};
        block.interfaceVersion = interfaceVersion;
        block.message = message;
        block.param1 = param1;
        block.param3 = param3;
        block.result = result;
        block.bundlePath = path.c_str();
        // The scope must outlive the entry call so that registration calls made during the message
        // reach this host's registry.
        sdk::CurrentRegistryScope scope(registry);
        runBundleCode("the bundle's entry point", [&] { entry(&block); });
        return block.result;
    }

    Result invoke(FMX_ExternalFunc handler, int16_t id, const std::vector<Value>& args,
                  const std::string& name) {
        // The converted arguments live on this frame, so the handler's pointers into them end when
        // invoke returns.
        FMX_DataVectObj vect = sdk::makeArguments(args);
        FMX_ExprEnvObj environment;
        FMX_DataObj data;
        // The handler's return code is stored on the result next to whatever the handler set
        // through the data object.
        const int16_t code = runBundleCode("the handler of " + name,
                                           [&] { return handler(id, &environment, &vect, &data); });
        data.result.hostErrorCode = code;
        return data.result;
    }
};

Host::Host(const std::string& bundlePath) : impl_(std::make_unique<Impl>()) {
    impl_->path = bundlePath;
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than later.
    impl_->handle = dlopen(bundlePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!impl_->handle) {
        throw std::runtime_error("cannot load bundle: " + dlErrorText());
    }
    impl_->entry =
        reinterpret_cast<FMX_ExternCallProcPtr>(dlsym(impl_->handle, "FMExternCallProc"));
    if (!impl_->entry) {
        // Closed here because a constructor that throws never runs the destructor.
        dlclose(impl_->handle);
        throw std::runtime_error("bundle " + bundlePath + " does not export FMExternCallProc");
    }
}

Host::~Host() {
    dlclose(impl_->handle);
}

// Stored before delivery, so the init message and every later one carry this version.
int64_t Host::initialise(int16_t interfaceVersion, uint8_t applicationKind) {
    impl_->interfaceVersion = interfaceVersion;
    return impl_->deliver(FMX_MSG_INIT, applicationKind, 0, 0);
}

void Host::shutdown() {
    impl_->deliver(FMX_MSG_SHUTDOWN, 0, 0, 0);
}

StringBuffer Host::getString(uint8_t stringId, uint32_t bufferSize) {
    StringBuffer buffer;
    // Prefilled with kUntouched so the caller can see which units the bundle wrote. The buffer's
    // address reaches the bundle in the result field.
    buffer.units.assign(bufferSize, StringBuffer::kUntouched);
    const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(buffer.units.data()));
    buffer.result = impl_->deliver(FMX_MSG_GET_STRING, stringId, bufferSize, address);
    return buffer;
}

int64_t Host::sendMessage(uint8_t message, uint64_t param1, uint64_t param3, int64_t result) {
    return impl_->deliver(message, param1, param3, result);
}

Result Host::call(std::string_view name, const std::vector<Value>& args) {
    const auto found = impl_->registry.findFunction(name);
    // An unknown name throws out_of_range rather than answering an empty result.
    if (!found) throw std::out_of_range("no external function named " + std::string(name));
    return impl_->invoke(found->handler, found->entry.id, args, found->entry.name);
}

Result Host::call(int16_t functionId, const std::vector<Value>& args) {
    const auto found = impl_->registry.findFunction(functionId);
    if (!found) {
        throw std::out_of_range("no external function with ID " + std::to_string(functionId));
    }
    return impl_->invoke(found->handler, found->entry.id, args, found->entry.name);
}

Result Host::callScriptStep(std::string_view name, const std::vector<Value>& args) {
    const auto found = impl_->registry.findStep(name);
    if (!found) throw std::out_of_range("no script step named " + std::string(name));
    return impl_->invoke(found->handler, found->entry.id, args, found->entry.name);
}

std::vector<FunctionEntry> Host::functions() const {
    return impl_->registry.functionEntries();
}

std::vector<ScriptStepEntry> Host::scriptSteps() const {
    return impl_->registry.stepEntries();
}

std::optional<FunctionEntry> Host::function(std::string_view name) const {
    const auto found = impl_->registry.findFunction(name);
    if (!found) return std::nullopt;
    return found->entry;
}

// Arms the process-wide call account, which every host shares.
void Host::injectError(int32_t code, uint64_t afterCalls) {
    sdk::injectError(code, afterCalls);
}

uint64_t Host::sdkCallCount() {
    return sdk::callCount();
}

const std::string& Host::bundlePath() const {
    return impl_->path;
}

}  // namespace brisvane::host
