// The codes and messages the engine sets itself and the labels its operations
// name themselves with in the extended text of their errors. The answer texts
// are common/answers.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/answers.h"

namespace brisvane::engine_errors {

// Each code below goes with one or more message texts, so several failures can share a code and
// differ only by their text.
inline constexpr int32_t kNotAuthenticated = -16001;
inline constexpr std::string_view kNotAuthenticatedMessage =
    "System not authenticated. Please authenticate with Google before proceeding.";

// openFolder records the folder text only when its request did not time out and the last error
// still has code 0, so other failures keep their own code.
inline constexpr int32_t kInvalidId = -16003;
inline constexpr std::string_view kInvalidFolderIdMessage = "Invalid folder ID specified.";
inline constexpr std::string_view kInvalidRecordIdMessage = "Invalid record ID specified.";

// openFolder records the folder text when the type is absent or the empty string, before any type
// lookup.
inline constexpr int32_t kEmptyType = -16004;
inline constexpr std::string_view kEmptyFolderTypeMessage = "Folder type cannot be empty or blank.";
inline constexpr std::string_view kEmptyRecordTypeMessage = "Record type cannot be empty or blank.";

// Four texts share this code: getNextFolder uses the first when no folder list was fetched, and
// hasCurrentFolder and the record count use the opened-folder text when no folder is current.
inline constexpr int32_t kNothingCurrent = -16007;
inline constexpr std::string_view kNoFoldersAcquiredMessage =
    "No folders acquired or GetFirstFolder not called.";
// Taken from the adapter's constant, so the engine and the adapter report the same text, and
// changing it there changes both.
inline constexpr std::string_view kNoFolderOpenedMessage = adapter_errors::kNoFolderOpenedMessage;
inline constexpr std::string_view kNoRecordOpenedMessage = "No record currently opened.";
inline constexpr std::string_view kNoMailRecordMessage = "No mail record currently opened.";

// A parameter the call needs is missing or empty.
inline constexpr int32_t kMissingParameter = -16008;
// An alias, not a new number: empty session data carries the same code as any missing parameter
// and is told apart only by its message.
inline constexpr int32_t kEmptySessionData = kMissingParameter;
inline constexpr std::string_view kEmptySessionDataMessage =
    "Session Data parameter cannot be empty.";

// ZORV_Authenticate in the server edition.
inline constexpr int32_t kServerSignInRefused = -16009;
inline constexpr std::string_view kServerSignInRefusedMessage =
    "Authentication is not allowed server-side. Please use ZORV_LoadSession instead.";

// The folder walk records the first text with its label, while currentFolderKind records the
// second with the stored folder type, or an empty text, as extended text.
inline constexpr int32_t kInvalidType = -16011;
// The folder walk's own text has no full stop.
inline constexpr std::string_view kInvalidWalkFolderTypeMessage = "Invalid folder type specified";
inline constexpr std::string_view kInvalidFolderTypeMessage = "Invalid folder type specified.";
inline constexpr std::string_view kInvalidRecordTypeMessage = "Invalid record type specified.";

// Any exception an operation catches: "Exception: " and its description.
inline constexpr int32_t kException = -400;
inline constexpr std::string_view kExceptionPrefix = "Exception: ";

namespace label {
// Each label matches its operation's name and is passed to the sign-in check, to setError and to
// guarded, so the extended text shows which call failed.
inline constexpr std::string_view kAuthorize = "Authorize";
inline constexpr std::string_view kDisconnect = "Disconnect";
inline constexpr std::string_view kSaveSession = "SaveSession";
inline constexpr std::string_view kLoadSession = "LoadSession";
inline constexpr std::string_view kGetFirstFolder = "GetFirstFolder";
inline constexpr std::string_view kGetNextFolder = "GetNextFolder";
inline constexpr std::string_view kOpenFolder = "OpenFolder";
inline constexpr std::string_view kGetRecordCount = "GetRecordCount";
inline constexpr std::string_view kGetFolderProperty = "GetFolderProperty";
inline constexpr std::string_view kClearDeletedRecords = "ClearDeletedRecords";
inline constexpr std::string_view kNewFolder = "NewFolder";
inline constexpr std::string_view kGetAllRecords = "GetAllRecords";
inline constexpr std::string_view kGetFirstRecord = "GetFirstRecord";
inline constexpr std::string_view kGetNextRecord = "GetNextRecord";
inline constexpr std::string_view kOpenRecord = "OpenRecord";
inline constexpr std::string_view kNewRecord = "NewRecord";
inline constexpr std::string_view kDeleteRecord = "DeleteRecord";
inline constexpr std::string_view kSaveRecord = "SaveRecord";
inline constexpr std::string_view kSetFieldValue = "SetFieldValue";
inline constexpr std::string_view kGetFieldValue = "GetFieldValue";
inline constexpr std::string_view kFilterByField = "FilterByField";
inline constexpr std::string_view kFilterByLastModified = "FilterByLastModified";
inline constexpr std::string_view kAddAttachment = "AddAttachment";
inline constexpr std::string_view kGetAttachmentCount = "GetAttachmentCount";
inline constexpr std::string_view kGetAttachmentName = "GetAttachmentName";
inline constexpr std::string_view kGetAttachmentCID = "GetAttachmentCID";
inline constexpr std::string_view kSaveAttachment = "SaveAttachment";
inline constexpr std::string_view kSendMail = "SendMail";
inline constexpr std::string_view kCreateEvent = "CreateEvent";
inline constexpr std::string_view kCreateContact = "CreateContact";
inline constexpr std::string_view kCreateTask = "CreateTask";
}  // namespace label

// What an attachment operation reports for an exception it caught, with the
// exception's reason as the extended text.
namespace attachment_exception {
// Unlike kExceptionPrefix, these texts do not carry the exception's description; it is kept apart
// as extended text.
inline constexpr std::string_view kAdding = "Exception adding the attachment.";
inline constexpr std::string_view kCounting = "Exception getting the attachment count.";
inline constexpr std::string_view kNaming = "Exception getting the attachment name.";
inline constexpr std::string_view kContentId = "Exception getting the attachment content ID.";
inline constexpr std::string_view kSaving = "Exception saving the attachment.";
}  // namespace attachment_exception

}  // namespace brisvane::engine_errors
