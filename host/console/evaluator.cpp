/*
 * Evaluates parsed statements against a host. Each argument becomes a host value: literal text, a
 * number, a file's bytes as a container, or the value kept under a variable. The named function is
 * then called, and its result is stored when the statement names a variable. Variables live in the
 * evaluator's map for as long as it does, so a statement can read only a variable that an earlier
 * statement set. Unknown names and unreadable files come out as EvaluationError.
 */
#include "host/console/evaluator.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace brisvane::fmhost {
namespace {

// What a variable keeps: a text or container result as it came, none as "".
host::Value keptValue(const host::Result& result) {
    // A None result is kept as empty text, so a later $name reads as "" instead of failing as an
    // unknown variable.
    switch (result.type) {
        case host::Result::Type::Text:
            return host::Value::text16(result.units);
        case host::Result::Type::Container:
            return host::Value::container(result.container);
        case host::Result::Type::None:
            break;
    }
    return host::Value::text("");
}

}  // namespace

host::Result Evaluator::evaluate(const Statement& statement) {
    // The function is checked before any argument is built, so an unknown function fails before a
    // File argument reads its file.
    if (!host_.function(statement.function)) {
        throw EvaluationError("unknown function " + statement.function);
    }
    std::vector<host::Value> args;
    args.reserve(statement.args.size());
    for (const Argument& argument : statement.args) args.push_back(valueOf(argument));
    host::Result result = host_.call(statement.function, args);
    // Setting the same variable again replaces its earlier value.
    if (statement.variable) variables_.insert_or_assign(*statement.variable, keptValue(result));
    return result;
}

host::Value Evaluator::valueOf(const Argument& argument) const {
    switch (argument.kind) {
        case Argument::Kind::Text:
            return host::Value::text(argument.text);
        case Argument::Kind::Number:
            return host::Value::number(argument.number);
        case Argument::Kind::File:
            return host::Value::container(fileContainer(argument.text));
        // A variable argument leaves the switch and is looked up below, and a name never set
        // throws.
        case Argument::Kind::Variable:
            break;
    }
    const auto found = variables_.find(argument.text);
    if (found == variables_.end()) throw EvaluationError("unknown variable $" + argument.text);
    return found->second;
}

host::Container fileContainer(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a missing path or a folder into false here, which is then
    // thrown as EvaluationError rather than as a filesystem exception.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw EvaluationError("not a readable file: " + path);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EvaluationError("cannot read " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Reaching the end of the file is not an error. Only bad(), a failure during the read, is
    // treated as one.
    if (in.bad()) throw EvaluationError("cannot read " + path);
    host::Container container;
    container.streams.emplace_back("FILE", std::move(bytes));
    // Only the last path component is kept: "data/photo.png" gives "photo.png".
    container.fileName = std::filesystem::path(path).filename().string();
    return container;
}

}  // namespace brisvane::fmhost
