// The filter tests run in two zones (see CMakeLists.txt). Where an answer
// depends on the local zone, a test names it for both.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brisvane {

inline std::string inThisZone(const std::string& inUtc, const std::string& inAuckland) {
    const char* zone = std::getenv("TZ");
    const std::string name = zone ? zone : "";
    if (name == "UTC") return inUtc;
    if (name == "Pacific/Auckland") return inAuckland;
    ADD_FAILURE() << "no expectation for the zone \"" << name << "\"";
    return "";
}

}  // namespace brisvane
