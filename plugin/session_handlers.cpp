/*
 * Connects seven session and account functions to single engine calls through textHandler. The
 * least and most argument counts passed are equal and are 0 or 1, so each function takes a fixed
 * count. Account listing is split across GetFirstAccount and GetNextAccount, and neither keeps any
 * state in this file.
 */
#include "plugin/session_handlers.h"

#include "plugin/conversions.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {

int16_t ZORV_Authenticate(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                          FMX_DataObj* result) noexcept {
    // The lambda captures nothing because no argument is read.
    return textHandler(args, result, 0, 0, [] { return answerFromYesNo(engine().authorize()); });
}

int16_t ZORV_SaveSession(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                         FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0, [] { return answerFromText(engine().saveSession()); });
}

int16_t ZORV_LoadSession(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                         FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        // An argument with no text becomes "" before it reaches the engine.
        return answerFromYesNo(engine().loadSession(textArgument(args, 0).value_or("")));
    });
}

int16_t ZORV_GetFirstAccount(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                             FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0,
                       [] { return answerFromText(engine().getFirstAccount()); });
}

int16_t ZORV_GetNextAccount(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                            FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0,
                       [] { return answerFromText(engine().getNextAccount()); });
}

int16_t ZORV_OpenAccount(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                         FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        // Unlike LoadSession, this passes the optional on as it is, so openAccount itself can see
        // whether the argument had any text.
        return answerFromYesNo(engine().openAccount(textArgument(args, 0)));
    });
}

int16_t ZORV_Disconnect(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0, [] { return answerFromYesNo(engine().disconnect()); });
}

}  // namespace brisvane::plugin
