// C++ side of the plug-in interface: owning wrappers over the opaque host
// objects, and the one rule for host failures: an error record whose code is 1
// afterwards raises std::bad_alloc, a code of 2 raises fmx::HostError. The
// wrappers are inline so the exceptions are raised inside the bundle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "fmx/fmplugin.h"

namespace fmx {

class HostError : public std::runtime_error {
public:
    explicit HostError(int32_t code)
        : std::runtime_error("host plug-in interface error " + std::to_string(code)) {}
};

// One error record for one SDK call; check() raises what the record reports.
class Err {
public:
    Err() : rec_{FMX_ERR_VERSION, FMX_ERR_NONE} {}
    FMX_ErrorRec* operator&() { return &rec_; }
    void check() const {
        if (rec_.code == FMX_ERR_OUT_OF_MEMORY) throw std::bad_alloc();
        if (rec_.code != FMX_ERR_NONE) throw HostError(rec_.code);
    }

private:
    FMX_ErrorRec rec_;
};

// Calls an SDK function with a fresh error record as its last argument and
// raises what the record reports.
template <typename F, typename... A>
auto call(F fn, A&&... args) {
    Err err;
    if constexpr (std::is_void_v<decltype(fn(std::forward<A>(args)..., &err))>) {
        fn(std::forward<A>(args)..., &err);
        err.check();
    } else {
        auto result = fn(std::forward<A>(args)..., &err);
        err.check();
        return result;
    }
}

// Owns an SDK object and frees it with its delete call.
template <typename T, void (*Delete)(T*, FMX_ErrorRec*)>
class Owned {
public:
    Owned() = default;
    explicit Owned(T* p) : p_(p) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~Owned() { reset(); }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void reset() {
        if (p_) {
            FMX_ErrorRec err{FMX_ERR_VERSION, FMX_ERR_NONE};
            Delete(p_, &err);  // a destructor never raises
            p_ = nullptr;
        }
    }
    T* p_ = nullptr;
};

class Text : public Owned<FMX_TextObj, FM_Text_Delete> {
public:
    Text() : Owned(call(FM_Text_Constructor1)) {}
};

class Locale : public Owned<FMX_LocaleObj, FM_Locale_Delete> {
public:
    explicit Locale(int32_t type = FMX_LOCALE_SYSTEM) : Owned(call(FM_Locale_Constructor1, type)) {}
};

class QuadChar : public Owned<FMX_QuadCharObj, FM_QuadChar_Delete> {
public:
    QuadChar(char a, char b, char c, char d) : Owned(call(FM_QuadChar_Constructor2, a, b, c, d)) {}
};

class BinaryData : public Owned<FMX_BinaryDataObj, FM_BinaryData_Delete> {
public:
    BinaryData() : Owned(call(FM_BinaryData_Constructor1)) {}
};

// The whole of a host text as UTF-16 units.
inline std::u16string textUnits(const FMX_TextObj* text) {
    const uint32_t size = call(FM_Text_GetSize, text);
    std::u16string units(size, u'\0');
    if (size > 0) {
        call(FM_Text_GetUnicode, text, reinterpret_cast<uint16_t*>(units.data()), 0u, size);
    }
    return units;
}

// Assigns UTF-16 units to a host text; the text ends at the first NUL unit.
inline void assignUnits(FMX_TextObj* text, const std::u16string& units) {
    std::vector<uint16_t> buffer(units.size() + 1, 0);
    std::copy(units.begin(), units.end(), buffer.begin());
    call(FM_Text_AssignUnicode, text, buffer.data());
}

}  // namespace fmx
