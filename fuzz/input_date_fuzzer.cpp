// A date a FileMaker user typed: whatever the text, it reads by one of the
// input patterns or not at all, and a date read is written back in the form
// of the pattern that read it. The locale and zone are fixed before ICU reads
// them (once per process), so every run sees the same setting.
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_input.h"
#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"

using namespace brisvane;

namespace {

void readAndWriteBack(std::string_view text, std::string_view locale, std::string_view zone) {
    const std::optional<dates::InputDate> read = dates::parseInputDate(text, locale, zone);
    if (!read) return;
    bool known = false;
    for (std::string_view pattern : dates::kInputDatePatterns)
        known = known || pattern == read->pattern;
    fuzz::require(known, "a date is read by one of the input patterns");
    dates::format(read->instant, read->pattern, locale, zone);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    readAndWriteBack(text, dates::kCurrentLocale, dates::kLocalZone);
    // A locale whose AM/PM markers and digits differ from the current one's.
    readAndWriteBack(text, "de_DE", "Europe/Berlin");
    readAndWriteBack(text, "ar_EG", "Asia/Kolkata");
    return 0;
}
