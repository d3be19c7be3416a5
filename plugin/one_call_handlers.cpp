/*
 * Connects four host functions to engine operations. Each handler passes its least and most
 * argument counts and a lambda to textHandler. The lambda reads the arguments by position and
 * turns the engine's answer into the result through answerFromYesNo or answerFromText.
 */
#include "plugin/one_call_handlers.h"

#include "plugin/conversions.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {

namespace {

// With the count checked, every position is present: an empty one is "".
std::string text(const FMX_DataVectObj* args, uint32_t position) {
    // Any position for which textArgument answers nothing becomes empty text, so the engine calls
    // never get a missing string.
    return textArgument(args, position).value_or("");
}

}  // namespace

int16_t ZORV_SendMail(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                      FMX_DataObj* result) noexcept {
    return textHandler(args, result, 7, 7, [&] {
        return answerFromYesNo(engine().sendMail(text(args, 0), text(args, 1), text(args, 2),
                                                 text(args, 3), text(args, 4), text(args, 5),
                                                 text(args, 6)));
    });
}

int16_t ZORV_CreateAppointment(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                               FMX_DataObj* result) noexcept {
    return textHandler(args, result, 6, 6, [&] {
        // Only position 5, the sixth argument, is read through BoolFromDV; the other five are
        // passed as text.
        return answerFromText(engine().createEvent(text(args, 0), text(args, 1), text(args, 2),
                                                   text(args, 3), text(args, 4),
                                                   BoolFromDV(args, 5)));
    });
}

// The function takes the phone number before the e-mail address; the engine
// takes the e-mail address first.
int16_t ZORV_CreateContact(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return textHandler(args, result, 7, 7, [&] {
        // Positions 4 and 3 are swapped on purpose: a change to either signature must keep this
        // order, or the phone number and the e-mail address trade places.
        return answerFromText(engine().createContact(text(args, 0), text(args, 1), text(args, 2),
                                                     text(args, 4), text(args, 3), text(args, 5),
                                                     text(args, 6)));
    });
}

int16_t ZORV_CreateTask(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept {
    return textHandler(args, result, 3, 3, [&] {
        return answerFromText(engine().createTask(text(args, 0), text(args, 1), text(args, 2)));
    });
}

}  // namespace brisvane::plugin
