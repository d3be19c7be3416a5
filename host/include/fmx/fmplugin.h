/*
 * The plug-in interface between a host and a plug-in bundle.
 *
 * A C interface: the host (host/sdk) implements the FM_* calls and exports
 * them; a bundle references them weakly and never links the host library, so
 * it loads into any process that provides them. Every object is opaque and is
 * made and freed through its own calls. Every call takes an error record; the
 * host sets its code to 1 (out of memory) or 2 (general failure) when the call
 * failed, and leaves it at 0 otherwise. fmplugin.hpp wraps the calls for C++.
 */
#ifndef BRISVANE_FMX_FMPLUGIN_H
#define BRISVANE_FMX_FMPLUGIN_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BRISVANE_FMX_PLUGIN_SIDE)
/* A bundle resolves the host's calls when it is loaded, never at link time. */
#define FMX_API __attribute__((weak))
#else
#define FMX_API __attribute__((visibility("default")))
#endif

/* ---- Error record ---------------------------------------------------- */

enum { FMX_ERR_VERSION = 1 };
enum { FMX_ERR_NONE = 0, FMX_ERR_OUT_OF_MEMORY = 1, FMX_ERR_GENERAL = 2 };

typedef struct FMX_ErrorRec {
    int32_t version; /* set to FMX_ERR_VERSION by the caller */
    int32_t code;    /* set by the host: FMX_ERR_* */
} FMX_ErrorRec;

/* ---- Opaque objects -------------------------------------------------- */

typedef struct FMX_TextObj FMX_TextObj;
typedef struct FMX_LocaleObj FMX_LocaleObj;
typedef struct FMX_QuadCharObj FMX_QuadCharObj;
typedef struct FMX_FixPtObj FMX_FixPtObj;
typedef struct FMX_DataObj FMX_DataObj;
typedef struct FMX_DataVectObj FMX_DataVectObj;
typedef struct FMX_BinaryDataObj FMX_BinaryDataObj;
typedef struct FMX_ExprEnvObj FMX_ExprEnvObj;

/* ---- Messages and the call block ------------------------------------- */

enum { FMX_MSG_INIT = 0, FMX_MSG_SHUTDOWN = 4, FMX_MSG_GET_STRING = 7 };

/* Answers to FMX_MSG_INIT. */
enum { FMX_INIT_OK = 65, FMX_INIT_REFUSED = -1 };

/* Application kinds the host reports at FMX_MSG_INIT (parameter 1). */
enum {
    FMX_APP_DEVELOPER = 0,
    FMX_APP_PRO = 1,
    FMX_APP_RUNTIME = 2,
    FMX_APP_SERVER = 3,
    FMX_APP_WEB = 4,
    FMX_APP_SERVER_SCRIPTING = 5
};

/* String IDs the host asks for with FMX_MSG_GET_STRING. */
enum { FMX_STR_NAME = 128, FMX_STR_ABOUT = 129, FMX_STR_OPTIONS = 131 };

typedef struct FMX_CallBlock {
    int16_t interfaceVersion; /* the host's plug-in interface version */
    uint8_t message;          /* FMX_MSG_* */
    uint8_t reserved;
    uint32_t reserved2;
    uint64_t param1;        /* init: application kind; get string: string ID (a byte) */
    uint64_t param2;        /* not used */
    uint64_t param3;        /* get string: buffer size in UTF-16 units */
    int64_t result;         /* init: FMX_INIT_*; get string: address of the host's UTF-16 buffer */
    const char* bundlePath; /* the bundle reference: the loaded bundle's path */
} FMX_CallBlock;

typedef FMX_CallBlock* FMX_ExternCallPtr;

/* The one symbol a bundle exports. */
typedef void (*FMX_ExternCallProcPtr)(FMX_ExternCallPtr pb);

/* An external function or script step: function ID, environment, arguments, result. */
typedef int16_t (*FMX_ExternalFunc)(int16_t functionId, const FMX_ExprEnvObj* env,
                                    const FMX_DataVectObj* args, FMX_DataObj* result);

/* ---- Text ------------------------------------------------------------ */

/* This host's native byte encoding is UTF-8. */
enum { FMX_ENC_NATIVE = 0, FMX_ENC_UTF8 = 1 };

FMX_API FMX_TextObj* FM_Text_Constructor1(FMX_ErrorRec* err);
FMX_API void FM_Text_Delete(FMX_TextObj* text, FMX_ErrorRec* err);
/* Length in UTF-16 units. */
FMX_API uint32_t FM_Text_GetSize(const FMX_TextObj* text, FMX_ErrorRec* err);
/* Copies `count` units from `position` into `buffer` (no terminator added);
   a range past the end of the text is an error. */
FMX_API void FM_Text_GetUnicode(const FMX_TextObj* text, uint16_t* buffer, uint32_t position,
                                uint32_t count, FMX_ErrorRec* err);
/* Replaces the text with a NUL-terminated UTF-16 string. */
FMX_API void FM_Text_AssignUnicode(FMX_TextObj* text, const uint16_t* unicode, FMX_ErrorRec* err);
/* Replaces the text with a NUL-terminated byte string in FMX_ENC_NATIVE or FMX_ENC_UTF8. */
FMX_API void FM_Text_Assign(FMX_TextObj* text, const char* bytes, int32_t encoding,
                            FMX_ErrorRec* err);
/* Replaces the text with `size` units of `source` from `position` (fewer when
   the source ends first). */
FMX_API void FM_Text_SetText(FMX_TextObj* text, const FMX_TextObj* source, uint32_t position,
                             uint32_t size, FMX_ErrorRec* err);
/* Writes the text as NUL-terminated bytes in `encoding`; answers the byte count
   without the terminator. With a null `buffer` it answers the size needed, the
   terminator included. A buffer too small gets the whole characters that fit. */
FMX_API uint32_t FM_Text_GetBytes(const FMX_TextObj* text, char* buffer, uint32_t bufferSize,
                                  int32_t encoding, FMX_ErrorRec* err);
/* First position of `needle` at or after `position`, or FMX_TEXT_NOT_FOUND. */
enum { FMX_TEXT_NOT_FOUND = -1 };
FMX_API int32_t FM_Text_Find(const FMX_TextObj* text, const FMX_TextObj* needle, uint32_t position,
                             FMX_ErrorRec* err);
/* Deletes `count` units from `position` (fewer when the text ends first); a
   position past the end is an error. */
FMX_API void FM_Text_DeleteText(FMX_TextObj* text, uint32_t position, uint32_t count,
                                FMX_ErrorRec* err);

/* ---- Locale, four-character codes, numbers ---------------------------- */

enum { FMX_LOCALE_SYSTEM = 1 };

FMX_API FMX_LocaleObj* FM_Locale_Constructor1(int32_t type, FMX_ErrorRec* err);
FMX_API void FM_Locale_Delete(FMX_LocaleObj* locale, FMX_ErrorRec* err);

FMX_API FMX_QuadCharObj* FM_QuadChar_Constructor2(char c0, char c1, char c2, char c3,
                                                  FMX_ErrorRec* err);
FMX_API void FM_QuadChar_Delete(FMX_QuadCharObj* code, FMX_ErrorRec* err);

/* The number as a whole number, truncated toward zero and clamped to int64. */
FMX_API int64_t FM_FixPt_AsLong(const FMX_FixPtObj* number, FMX_ErrorRec* err);

/* ---- Arguments --------------------------------------------------------- */

FMX_API uint32_t FM_DataVect_Size(const FMX_DataVectObj* args, FMX_ErrorRec* err);
FMX_API const FMX_TextObj* FM_DataVect_AtAsText(const FMX_DataVectObj* args, uint32_t position,
                                                FMX_ErrorRec* err);
FMX_API const FMX_FixPtObj* FM_DataVect_AtAsNumber(const FMX_DataVectObj* args, uint32_t position,
                                                   FMX_ErrorRec* err);
FMX_API const FMX_BinaryDataObj* FM_DataVect_AtAsBinaryData(const FMX_DataVectObj* args,
                                                            uint32_t position, FMX_ErrorRec* err);

/* ---- Results ------------------------------------------------------------ */

enum { FMX_DATA_TEXT = 1, FMX_DATA_NUMBER = 2, FMX_DATA_BINARY = 5 };

FMX_API const FMX_LocaleObj* FM_Data_GetLocale(const FMX_DataObj* data, FMX_ErrorRec* err);
FMX_API int16_t FM_Data_SetAsText(FMX_DataObj* data, const FMX_TextObj* text,
                                  const FMX_LocaleObj* locale, int32_t dataType, FMX_ErrorRec* err);
FMX_API int16_t FM_Data_SetBinaryData(FMX_DataObj* data, const FMX_BinaryDataObj* binary,
                                      bool forceByteOrder, FMX_ErrorRec* err);

/* ---- Container data ----------------------------------------------------- */

enum { FMX_STREAM_NOT_FOUND = -1 };

FMX_API FMX_BinaryDataObj* FM_BinaryData_Constructor1(FMX_ErrorRec* err);
FMX_API void FM_BinaryData_Delete(FMX_BinaryDataObj* binary, FMX_ErrorRec* err);
/* Index of the stream of `type`, or FMX_STREAM_NOT_FOUND. */
FMX_API int32_t FM_BinaryData_GetIndex(const FMX_BinaryDataObj* binary, const FMX_QuadCharObj* type,
                                       FMX_ErrorRec* err);
FMX_API uint32_t FM_BinaryData_GetSize(const FMX_BinaryDataObj* binary, int32_t index,
                                       FMX_ErrorRec* err);
/* Copies `amount` bytes from `offset` of stream `index`; answers 0 on success. */
FMX_API int16_t FM_BinaryData_GetData(const FMX_BinaryDataObj* binary, int32_t index,
                                      uint32_t offset, uint32_t amount, void* buffer,
                                      FMX_ErrorRec* err);
/* Adds a stream of `type`; answers 0 on success. */
FMX_API int16_t FM_BinaryData_Add(FMX_BinaryDataObj* binary, const FMX_QuadCharObj* type,
                                  uint32_t amount, const void* buffer, FMX_ErrorRec* err);
/* Adds the file-name stream ('FNAM') holding `name`; answers true on success. */
FMX_API bool FM_BinaryData_AddFNAMData(FMX_BinaryDataObj* binary, const FMX_TextObj* name,
                                       FMX_ErrorRec* err);

/* ---- Registration ------------------------------------------------------- */

FMX_API int16_t FM_ExprEnv_RegisterExternalFunction(const FMX_QuadCharObj* pluginId,
                                                    int16_t functionId, const FMX_TextObj* name,
                                                    const FMX_TextObj* prototype, int16_t minArgs,
                                                    int16_t maxArgs, uint32_t compatibleFlags,
                                                    FMX_ExternalFunc handler, FMX_ErrorRec* err);
FMX_API int16_t FM_ExprEnv_RegisterExternalFunctionEx(
    const FMX_QuadCharObj* pluginId, int16_t functionId, const FMX_TextObj* name,
    const FMX_TextObj* prototype, const FMX_TextObj* description, int16_t minArgs, int16_t maxArgs,
    uint32_t compatibleFlags, FMX_ExternalFunc handler, FMX_ErrorRec* err);
FMX_API int16_t FM_ExprEnv_RegisterScriptStep(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                              const FMX_TextObj* name,
                                              const FMX_TextObj* definition,
                                              const FMX_TextObj* description,
                                              uint32_t compatibleFlags, FMX_ExternalFunc handler,
                                              FMX_ErrorRec* err);
FMX_API int16_t FM_ExprEnv_UnRegisterExternalFunction(const FMX_QuadCharObj* pluginId,
                                                      int16_t functionId, FMX_ErrorRec* err);
FMX_API int16_t FM_ExprEnv_UnRegisterScriptStep(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                                FMX_ErrorRec* err);

#ifdef __cplusplus
}
#endif

#endif /* BRISVANE_FMX_FMPLUGIN_H */
