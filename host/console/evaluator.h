// Evaluates fmhost statements against a loaded bundle and keeps the
// variables that statements set.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "brisvane_host/host.hpp"
#include "host/console/script.h"

namespace brisvane::fmhost {

// A statement that parsed but cannot be evaluated: an unknown function or
// variable, or a file that cannot be read.
class EvaluationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Evaluator {
public:
    explicit Evaluator(host::Host& host) : host_(host) {}

    // Calls the statement's function and keeps its result when the statement
    // names a variable. A handler's escaping exception comes out as
    // std::runtime_error.
    host::Result evaluate(const Statement& statement);

private:
    host::Value valueOf(const Argument& argument) const;

    host::Host& host_;
    std::map<std::string, host::Value> variables_;
};

// A container with a 'FILE' stream holding the file's bytes and the file's
// base name. Throws EvaluationError when the path is not a readable regular file.
host::Container fileContainer(const std::string& path);

}  // namespace brisvane::fmhost
