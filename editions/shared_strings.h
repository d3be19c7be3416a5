// Strings-table entries both editions share: every function's prototype
// (key "ZORV n") and the descriptions (key "ZORV n+200") that say the same in
// both. Each edition's table lists its own entries first.
#pragma once

#include "plugin/strings_table.h"

namespace brisvane::editions {

using plugin::StringEntry;

// A function without parameters is written as its bare name, as FileMaker
// writes such functions in a calculation; optional parameters are in braces.
inline constexpr StringEntry kFunctionPrototypes[] = {
    {"ZORV 150", "ZORV_Version( {versionType} )"},
    {"ZORV 153", "ZORV_GetLastError( {errorType} )"},
    {"ZORV 154", "ZORV_LogSet( logOn )"},
    {"ZORV 155", "ZORV_LogClear"},
    {"ZORV 200", "ZORV_Authenticate"},
    {"ZORV 201", "ZORV_SaveSession"},
    {"ZORV 202", "ZORV_LoadSession( sessionString )"},
    {"ZORV 203", "ZORV_GetFirstAccount"},
    {"ZORV 204", "ZORV_GetNextAccount"},
    {"ZORV 205", "ZORV_OpenAccount( accountName )"},
    {"ZORV 206", "ZORV_GetFirstFolder( folderType )"},
    {"ZORV 207", "ZORV_GetNextFolder"},
    {"ZORV 208", "ZORV_OpenFolder( folderID ; folderType )"},
    {"ZORV 209", "ZORV_GetRecordCount"},
    {"ZORV 210", "ZORV_GetFolderProperty( propertyName )"},
    {"ZORV 211", "ZORV_ClearDeletedRecords"},
    {"ZORV 212", "ZORV_NewFolder( folderName )"},
    {"ZORV 213", "ZORV_GetFirstRecord"},
    {"ZORV 214", "ZORV_GetNextRecord"},
    {"ZORV 215", "ZORV_OpenRecord( recordID ; recordType )"},
    {"ZORV 216", "ZORV_NewRecord( {module} )"},
    {"ZORV 217", "ZORV_DeleteRecord( recordID ; permanent )"},
    {"ZORV 218", "ZORV_SaveRecord( {parameter} )"},
    {"ZORV 219", "ZORV_GetFieldValue( fieldName ; {fieldType} )"},
    {"ZORV 220", "ZORV_SetFieldValue( fieldName ; fieldData ; {fieldType} )"},
    {"ZORV 221", "ZORV_FilterByField( fieldName ; fieldValue ; {appendToFilter} )"},
    {"ZORV 222", "ZORV_FilterByLastModified( timestamp )"},
    {"ZORV 223", "ZORV_SendMail( to ; cc ; bcc ; subject ; body ; attachments ; messageFormat )"},
    {"ZORV 224",
     "ZORV_CreateAppointment( startDate ; endDate ; summary ; description ; location ; "
     "setReminder )"},
    {"ZORV 225",
     "ZORV_CreateContact( firstName ; lastName ; company ; phoneNumber ; emailAddress ; website "
     "; addressBlock )"},
    {"ZORV 226", "ZORV_CreateTask( dueDate ; title ; notes )"},
    {"ZORV 227", "ZORV_Disconnect"},
    {"ZORV 228", "ZORV_AddAttachment( containerOrFilePath ; name ; isBinaryData )"},
    {"ZORV 229", "ZORV_GetAttachmentCount"},
    {"ZORV 230", "ZORV_GetAttachmentCID( index )"},
    {"ZORV 231", "ZORV_GetAttachmentName( index )"},
    {"ZORV 232", "ZORV_SaveAttachment( saveAsBinaryData ; index ; {filePath} )"},
    {"ZORV 233", "ZORV_GetContactImage"},
    {"ZORV 234", "ZORV_SetContactImage( contactImage )"},
    {"ZORV 236", "ZORV_GetAllRecords( recordType )"},
};

// Each key here is 200 above its function's prototype key; for example, ZORV_GetFirstFolder's
// prototype ZORV 206 pairs with ZORV 406. Only descriptions that read the same in both editions
// appear. The logging, sign-in and sign-out descriptions (ZORV 354, 400, 402 and 427 on the
// server) come from each edition's own entries, which are placed ahead of these in its table. The
// entries are not in key order: 406, 409, 413 and 436 come before 350. Some keys have no
// description here; for example, prototype ZORV 235 has no ZORV 435.
inline constexpr StringEntry kSharedDescriptions[] = {
    {"ZORV 406",
     "Starts a walk over the folders of a type (mail labels, calendar calendars, contact groups, "
     "task lists) and returns the first folder's ID, or END when there is none."},
    {"ZORV 409",
     "Returns the number of records in the current folder, or, with no folder open, the number "
     "that ZORV_GetAllRecords listed."},
    {"ZORV 413",
     "Lists the records of the current folder, narrowed by the active filter, and returns the "
     "first record's ID, or END when there is none."},
    {"ZORV 436",
     "Lists every record of a type (mail, calendar or event, contact, task) without a folder, "
     "narrowed by the active filter, and returns the first record's ID, or END when there is "
     "none."},
    {"ZORV 350",
     "Returns the plug-in's version: with versionType Short (or 1) the number alone, otherwise "
     "its name and number."},
    {"ZORV 353",
     "Returns the last error of the Google functions as its message, code and any details, or "
     "its code alone when errorType is anything but empty, Text or 1."},
    {"ZORV 355", "Empties the trace log file, or returns !!ERROR!! when logging is off."},
    {"ZORV 401",
     "Returns a session string holding the current Google authorization, for ZORV_LoadSession to "
     "sign in with later or elsewhere."},
    {"ZORV 403",
     "Returns 0: the plug-in works with one Google account, so there is a single implicit "
     "account."},
    {"ZORV 404", "Returns 0: there is no account after the single implicit one."},
    {"ZORV 405",
     "Opens nothing and returns !!ERROR!!: the one Google account cannot be chosen by name."},
    {"ZORV 407",
     "Returns the ID of the next folder of the walk started by ZORV_GetFirstFolder, or END after "
     "the last one."},
    {"ZORV 408",
     "Opens the folder with this ID (folderType mail, calendar, contact or task) as the current "
     "folder and returns 0 on success."},
    {"ZORV 410",
     "Returns a property of the current folder by name, such as a mail label's name or "
     "messagesUnread or a calendar's summary."},
    {"ZORV 411",
     "Clears the deleted records of the current folder (for mail, empties the trash) and returns "
     "0 on success."},
    {"ZORV 412",
     "Creates a folder with this name of the current folder's type and returns 0 on success."},
    {"ZORV 414", "Returns the ID of the next record of the list, or END after the last one."},
    {"ZORV 415",
     "Opens the record with this ID (recordType mail, calendar or event, contact or task) as the "
     "current record and returns 0 on success."},
    {"ZORV 416",
     "Starts a new record in the current folder, of the folder's type or of the module given "
     "(mail, calendar, contact or task), to be filled with ZORV_SetFieldValue and saved with "
     "ZORV_SaveRecord."},
    {"ZORV 417",
     "Deletes the event, person or task with this ID (mail messages cannot be deleted) and "
     "returns 0 on success."},
    {"ZORV 418",
     "Saves the current record and returns its ID; a new mail is sent, or kept as a draft when "
     "the parameter is dontsend."},
    {"ZORV 419",
     "Returns the value of the named field of the current record; fieldType chooses a variant of "
     "the field where it has several."},
    {"ZORV 420",
     "Sets the named field of the current record to fieldData and returns 0 on success."},
    {"ZORV 421",
     "Filters the records that the next record list of the current folder returns by a field and "
     "value; with appendToFilter yes the condition is added to the filter instead of replacing "
     "it."},
    {"ZORV 422",
     "Filters the records of the current folder to those modified since the timestamp and returns "
     "0 when the timestamp is understood."},
    {"ZORV 423",
     "Sends a mail in one call, with attachments as file paths separated by \";\" and "
     "messageFormat html for an HTML body, and returns 0 on success."},
    {"ZORV 424",
     "Creates an event in the primary calendar in one call (setReminder yes adds a 15-minute "
     "pop-up reminder) and returns its ID."},
    {"ZORV 425",
     "Creates a contact in one call and returns its resource name, which begins with people/."},
    {"ZORV 426", "Creates a task in the default task list in one call and returns its ID."},
    {"ZORV 428",
     "Adds an attachment to the mail being composed, from a file path or, with isBinaryData yes, "
     "from a container, and returns 0 on success."},
    {"ZORV 429", "Returns the number of attachments of the mail message opened last."},
    {"ZORV 430",
     "Returns the content ID of an attachment, counted from 0, of the mail message opened last."},
    {"ZORV 431",
     "Returns the file name of an attachment, counted from 0, of the mail message opened last."},
    {"ZORV 432",
     "Saves an attachment, counted from 0, of the mail message opened last to a file, or returns "
     "it as container data when saveAsBinaryData is yes."},
    {"ZORV 433", "Does nothing: contact images are not supported."},
    {"ZORV 434", "Does nothing: contact images are not supported."},
};

}  // namespace brisvane::editions
