// How fmhost prints a result: plainly, or as one JSON object per line.
#pragma once

#include <string>
#include <string_view>

#include "brisvane_host/host.hpp"

namespace brisvane::fmhost {

// A text as it is; a container as "[container FILE=<size> ... name=<name>]";
// none as the empty text. No line end.
std::string plainResult(const host::Result& result);

// {"call": ..., "type": "text"|"container"|"none", "text": ...,
//  "streams": {"FILE": <size>, ...}, "name": ...} on one line: "text" only for
// a text, "streams" and "name" (null when it has none) only for a container.
std::string jsonResult(std::string_view call, const host::Result& result);

}  // namespace brisvane::fmhost
