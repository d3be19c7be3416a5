/*
 * Implements the version, last-error and trace-log handlers over the shared plug-in state: the
 * engine, the current edition and the logger held in m_pl. LogSet is the only handler here that
 * creates or destroys that logger. Version writes to it only while it exists, and LogClear refuses
 * to run without it.
 */
#include "plugin/core_handlers.h"

#include <string>

#include "platform/files/files.h"
#include "platform/text/objc.h"
#include "plugin/conversions.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {
namespace {

// One argument whose text starts with "1", "s" or "S" asks for the short form.
bool asksForShortVersion(const FMX_DataVectObj* args) {
    // Trace: "Short" starts with 'S' and "1" with '1', so both ask for the short form. "Long",
    // "0", an empty text or two arguments give the long form.
    if (argumentCount(args) != 1) return false;
    const std::optional<std::string> kind = textArgument(args, 0);
    return kind && !kind->empty() &&
           (kind->front() == '1' || kind->front() == 's' || kind->front() == 'S');
}

// No argument, an empty one, "text" in any case or "1" ask for the whole text.
bool asksForErrorText(const std::optional<std::string>& kind) {
    if (!kind || kind->empty()) return true;
    // Lower-casing lets "TEXT" match. "Number", "2" or any other text asks for the numeric code
    // instead.
    const std::string lower = text::lowercase(*kind);
    return lower == "text" || lower == "1";
}

std::unique_ptr<PluginLogger> loggerForEdition(const editions::Edition& edition) {
    return std::make_unique<PluginLogger>(std::string(edition.loggerName),
                                          files::expandTilde(edition.logSetPath),
                                          files::expandTilde(edition.defaultLogBase));
}

}  // namespace

int16_t ZORV_Version(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                     FMX_DataObj* result) noexcept {
    return guardedHandler(result, [&] {
        // Each logger call is skipped while logging is off, so the version is answered either way.
        if (m_pl) m_pl->EnteringFunction("ZORV_Version");
        const editions::Edition& edition = currentEdition();
        const std::string answer(asksForShortVersion(args) ? edition.shortVersion
                                                           : edition.longVersion);
        if (m_pl) {
            m_pl->WriteLine("Returning " + answer);
            m_pl->ExitingFunction("ZORV_Version");
        }
        returnStringResult(answer, result);
    });
}

int16_t ZORV_GetLastError(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                          FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 1, [&] {
        const BVFuncs& funcs = engine();
        if (asksForErrorText(textArgument(args, 0))) return funcs.getLastError();
        // The answer is the numeric code of the engine's last-error record, written as decimal
        // digits.
        return std::to_string(funcs.lastError()->Code());
    });
}

int16_t ZORV_LogSet(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                    FMX_DataObj* result) noexcept {
    return guardedHandler(result, [&] {
        // Any count other than one is refused with the error text before logging is touched.
        if (argumentCount(args) != 1) {
            returnStringResult(kErrorResult, result);
            return;
        }
        const bool on = text::boolValue(textArgument(args, 0).value_or(""));
        // A logger is created only when none exists, so a second "on" keeps the running logger.
        if (on && !m_pl) m_pl = loggerForEdition(currentEdition());
        if (!on) m_pl.reset();  // the logger writes its end banner as it goes
        returnStringResult(answers::kSuccess, result);
    });
}

int16_t ZORV_LogClear(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*,
                      FMX_DataObj* result) noexcept {
    return guardedHandler(result, [&] {
        // Clearing with logging off answers the error text rather than creating a logger.
        if (!m_pl) {
            returnStringResult(kErrorResult, result);
            return;
        }
        m_pl->ClearLog();
        returnStringResult(answers::kSuccess, result);
    });
}

}  // namespace brisvane::plugin
