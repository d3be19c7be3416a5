/*
 * Maps the folder, record, field and filter functions onto single engine operations. Most go
 * through textHandler, which checks the argument count before the engine is touched and turns
 * anything raised into the error text. Optional trailing arguments reach the engine as
 * std::optional values that are present only when passed; required ones arrive as plain strings.
 * The two functions registered with one argument fewer than they need use handlerNeedingTwo, which
 * first writes a missing-parameter error into the engine's last-error record.
 */
#include "plugin/cursor_handlers.h"

#include <string>

#include "engine/engine_errors.h"
#include "platform/syslog/syslog.h"
#include "plugin/conversions.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {

namespace {

// The argument that ZORV_DeleteRecord and ZORV_SetFieldValue need beyond the
// one their registration lets the host pass alone.
constexpr char kNoPermanent[] = "No permanent parameter specified.";
// This is the message recorded when ZORV_SetFieldValue receives only its field name.
constexpr char kNoFieldData[] = "No fieldData parameter specified.";

// A text argument the handler's count guarantees to be there.
std::string requiredText(const FMX_DataVectObj* args, uint32_t position) {
    // The empty fallback is reached only if the count check was skipped, since each caller checks
    // first.
    return textArgument(args, position).value_or("");
}

// The usual handler over [2, maximum] arguments, for a function registered
// with a minimum of one: given one, the call fails with a record that names
// the argument missing; other counts outside the range leave the record alone.
template <typename Answer>
int16_t handlerNeedingTwo(const FMX_DataVectObj* args, FMX_DataObj* result, uint32_t maximum,
                          const char* missing, std::string_view label, Answer&& answer) noexcept {
    return guardedHandler(result, [&] {
        // Only a count of exactly one writes the record. For example, ZORV_DeleteRecord with three
        // arguments falls through to textHandler, which answers the error text and leaves the last
        // error as it was.
        if (argumentCount(args) == 1) {
            engine().lastError()->setErrorWithText(missing, engine_errors::kMissingParameter,
                                                   std::string(label));
            setTextResult(result, kErrorResult);
            return;
        }
        // The inner textHandler has its own guard, so an error raised by the engine sets the error
        // text there; its 0 is discarded.
        textHandler(args, result, 2, maximum, answer);
    });
}

}  // namespace

int16_t ZORV_GetFirstFolder(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                            FMX_DataObj* result) noexcept {
    using systemlog::syslogLine;
    return guardedHandler(result, [&] {
        // Unlike the other handlers, this one traces each step to the system log on every call,
        // whether or not the trace logger is on.
        syslogLine("Entering ZORV_GetFirstFolder");
        if (!argumentCountWithin(args, 1, 1)) {
            setTextResult(result, kErrorResult);
            return;
        }
        const std::string folderType = requiredText(args, 0);
        syslogLine("Folder type: " + folderType);
        syslogLine("Calling [m_objFuncs getFirstfolder]...");
        // answerFromText turns "no folder" from the engine into an empty result.
        const std::string answer = answerFromText(engine().getFirstFolder(folderType));
        syslogLine("Result: " + answer);
        syslogLine("Assigning string result and returning to FileMaker.");
        setTextResult(result, answer);
    });
}

int16_t ZORV_GetNextFolder(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    // Exactly zero arguments are accepted; any argument makes the result the error text.
    return textHandler(args, result, 0, 0, [] { return answerFromText(engine().getNextFolder()); });
}

int16_t ZORV_OpenFolder(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept {
    return textHandler(args, result, 2, 2, [&] {
        // The count check guarantees two arguments, so the folder type always reaches the engine
        // as a value, possibly an empty one.
        return answerFromYesNo(engine().openFolder(requiredText(args, 0), textArgument(args, 1)));
    });
}

int16_t ZORV_GetRecordCount(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                            FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0, [] {
        // Trace: a count of 12 answers "12", while a negative count from the engine answers the
        // error text.
        return answerFromCount(static_cast<long>(engine().getRecordCount()));
    });
}

int16_t ZORV_GetFolderProperty(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                               FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        return answerFromText(engine().getFolderProperty(requiredText(args, 0)));
    });
}

int16_t ZORV_ClearDeletedRecords(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                                 FMX_DataObj* result) noexcept {
    // The engine's yes or no becomes "0" or the error text.
    return textHandler(args, result, 0, 0,
                       [] { return answerFromYesNo(engine().clearDeletedRecords()); });
}

int16_t ZORV_NewFolder(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                       FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1,
                       [&] { return answerFromYesNo(engine().newFolder(requiredText(args, 0))); });
}

int16_t ZORV_GetFirstRecord(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                            FMX_DataObj* result) noexcept {
    // When the engine gives no record, the result is an empty text.
    return textHandler(args, result, 0, 0,
                       [] { return answerFromText(engine().getFirstRecord()); });
}

int16_t ZORV_GetNextRecord(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0, [] { return answerFromText(engine().getNextRecord()); });
}

int16_t ZORV_OpenRecord(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept {
    return textHandler(args, result, 2, 2, [&] {
        // As with ZORV_OpenFolder, both arguments are always present here, so the record type is
        // never none.
        return answerFromYesNo(engine().openRecord(requiredText(args, 0), textArgument(args, 1)));
    });
}

// The engine writes its trace through the logger while logging is on.
int16_t ZORV_NewRecord(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                       FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 1, [&] {
        // m_pl.get() is null while logging is off, so the engine then has no logger to write to.
        return answerFromYesNo(engine().newRecord(textArgument(args, 0), m_pl.get()));
    });
}

// Registered with a minimum of one argument, so the host lets one through.
int16_t ZORV_DeleteRecord(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                          FMX_DataObj* result) noexcept {
    return handlerNeedingTwo(
        args, result, 2, kNoPermanent, engine_errors::label::kDeleteRecord, [&] {
            // Trace: "Y" or "true" asks for a permanent delete; "False" (the step's default) or an
            // empty text does not.
            return answerFromYesNo(
                engine().deleteRecord(requiredText(args, 0), BoolFromDV(args, 1)));
        });
}

int16_t ZORV_SaveRecord(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept {
    // With no argument the engine receives none rather than an empty text.
    return textHandler(args, result, 0, 1,
                       [&] { return answerFromText(engine().saveRecord(textArgument(args, 0))); });
}

int16_t ZORV_GetFieldValue(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 2, [&] {
        // One argument passes the field type as none; two pass it as given.
        return answerFromText(engine().getFieldValue(requiredText(args, 0), textArgument(args, 1)));
    });
}

// Registered with a minimum of one argument, so the host lets one through.
int16_t ZORV_SetFieldValue(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return handlerNeedingTwo(
        args, result, 3, kNoFieldData, engine_errors::label::kSetFieldValue, [&] {
            // With two arguments the field type reaches the engine as none. The field data is
            // always present, because a count of one never gets here.
            return answerFromYesNo(engine().setFieldValue(
                requiredText(args, 0), textArgument(args, 1), textArgument(args, 2)));
        });
}

int16_t ZORV_FilterByField(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return textHandler(args, result, 2, 3, [&] {
        // With only two arguments BoolFromDV gives no, so the filter does not append.
        return answerFromYesNo(engine().filterByField(requiredText(args, 0), requiredText(args, 1),
                                                      BoolFromDV(args, 2)));
    });
}

int16_t ZORV_FilterByLastModified(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                                  FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        // Exactly one argument is accepted, so the timestamp always reaches the engine as a value.
        return answerFromYesNo(engine().filterByLastModified(textArgument(args, 0)));
    });
}

int16_t ZORV_GetAllRecords(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        // The engine's answer for the record type is passed through, with "none" becoming an empty
        // text.
        return answerFromText(engine().getAllRecords(requiredText(args, 0)));
    });
}

}  // namespace brisvane::plugin
