// Locales, four-character codes, numbers, the argument vector and results.
#include "host/sdk/call_guard.h"
#include "host/sdk/numbers.h"
#include "host/sdk/objects.h"

using brisvane::host::Result;
using brisvane::host::sdk::ArgumentForms;
using brisvane::host::sdk::CallFailure;
using brisvane::host::sdk::guarded;
using brisvane::host::sdk::guardedDelete;
using brisvane::host::sdk::require;

namespace {

// Bounds-checks the position and answers a reference into the vector itself, so the AtAs calls
// hand out pointers into the argument, not copies.
const ArgumentForms& itemAt(const FMX_DataVectObj* args, uint32_t position) {
    const auto& items = require(args)->items;
    if (position >= items.size()) throw CallFailure("argument position past the end");
    return items[position];
}

}  // namespace

extern "C" {

FMX_LocaleObj* FM_Locale_Constructor1(int32_t type, FMX_ErrorRec* err) {
    // The type is stored as given, without any check.
    return guarded<FMX_LocaleObj*>(err, nullptr, [&] { return new FMX_LocaleObj{type}; });
}

void FM_Locale_Delete(FMX_LocaleObj* locale, FMX_ErrorRec* err) {
    guardedDelete(err, locale);
}

FMX_QuadCharObj* FM_QuadChar_Constructor2(char c0, char c1, char c2, char c3, FMX_ErrorRec* err) {
    return guarded<FMX_QuadCharObj*>(err, nullptr, [&] {
        // Built from four chars, so the code always holds four characters, even when one of them
        // is NUL.
        return new FMX_QuadCharObj{std::string{c0, c1, c2, c3}};
    });
}

void FM_QuadChar_Delete(FMX_QuadCharObj* code, FMX_ErrorRec* err) {
    guardedDelete(err, code);
}

int64_t FM_FixPt_AsLong(const FMX_FixPtObj* number, FMX_ErrorRec* err) {
    // Goes through wholeNumber: fractions truncate toward zero (2.9 gives 2), NaN gives 0, and
    // values outside the int64 range clamp to its ends. A failed call also answers 0.
    return guarded<int64_t>(
        err, 0, [&] { return brisvane::host::sdk::wholeNumber(require(number)->value); });
}

uint32_t FM_DataVect_Size(const FMX_DataVectObj* args, FMX_ErrorRec* err) {
    return guarded<uint32_t>(err, 0,
                             [&] { return static_cast<uint32_t>(require(args)->items.size()); });
}

const FMX_TextObj* FM_DataVect_AtAsText(const FMX_DataVectObj* args, uint32_t position,
                                        FMX_ErrorRec* err) {
    // Each argument holds its text, number and binary forms side by side; these calls pick one
    // without converting, and a bad position answers null.
    return guarded<const FMX_TextObj*>(err, nullptr, [&] { return &itemAt(args, position).text; });
}

const FMX_FixPtObj* FM_DataVect_AtAsNumber(const FMX_DataVectObj* args, uint32_t position,
                                           FMX_ErrorRec* err) {
    return guarded<const FMX_FixPtObj*>(err, nullptr,
                                        [&] { return &itemAt(args, position).number; });
}

const FMX_BinaryDataObj* FM_DataVect_AtAsBinaryData(const FMX_DataVectObj* args, uint32_t position,
                                                    FMX_ErrorRec* err) {
    return guarded<const FMX_BinaryDataObj*>(err, nullptr,
                                             [&] { return &itemAt(args, position).binary; });
}

const FMX_LocaleObj* FM_Data_GetLocale(const FMX_DataObj* data, FMX_ErrorRec* err) {
    return guarded<const FMX_LocaleObj*>(err, nullptr, [&] { return &require(data)->locale; });
}

// The locale and data type are ignored, and the text is copied as it is.
int16_t FM_Data_SetAsText(FMX_DataObj* data, const FMX_TextObj* text,
                          const FMX_LocaleObj* /*locale*/, int32_t /*dataType*/,
                          FMX_ErrorRec* err) {
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        Result& result = require(data)->result;
        result.units = require(text)->units;
        // Clearing the other form leaves the result holding exactly one of text or container, with
        // type saying which.
        result.container = {};
        result.type = Result::Type::Text;
        return int16_t{0};
    });
}

int16_t FM_Data_SetBinaryData(FMX_DataObj* data, const FMX_BinaryDataObj* binary,
                              bool /*forceByteOrder*/, FMX_ErrorRec* err) {
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        Result& result = require(data)->result;
        result.container = brisvane::host::sdk::toContainer(*require(binary));
        // Mirrors SetAsText: the text is cleared, so only the container remains.
        result.units.clear();
        result.type = Result::Type::Container;
        return int16_t{0};
    });
}

}  // extern "C"
