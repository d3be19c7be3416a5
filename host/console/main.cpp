// fmhost: loads a plug-in bundle as FileMaker would, sends it the initialise
// message, evaluates calls from -e options and then from a script, sends
// shut-down and prints one result per call.
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brisvane_host/host.hpp"
#include "fmx/fmplugin.h"
#include "host/console/evaluator.h"
#include "host/console/output.h"
#include "host/console/script.h"

namespace {

using brisvane::fmhost::Evaluator;
using brisvane::host::Host;

// Returned for a usage error, a script that cannot be read, a bundle that refuses to initialise,
// and the first line that fails.
constexpr int kFailure = 2;

// Shown on stderr after a usage error and on stdout for -h or --help.
constexpr const char* kUsage =
    "usage: fmhost [--bundle PATH | --server] [--host-version N] [--app-kind N] [--json]\n"
    "              [--thread-per-call] [--list | --list-markdown] [-e CALL]... [SCRIPT | -]\n"
    "  --thread-per-call  evaluate each call on a new thread, joined before the next call,\n"
    "                     as FileMaker Server runs calls on whichever of its threads is free\n"
    "  --list             print the functions the bundle registered before evaluating anything\n"
    "  --list-markdown    the same as a Markdown table (scripts/make-functions-doc uses it)\n";

// This is the only error main catches in order to print the usage text. Other errors are reported
// by run without it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Filled by parseOptions. `markdown` takes effect only together with `list`, and --list-markdown
// sets both.
struct Options {
    std::optional<std::string> bundle;
    bool server = false;
    int16_t hostVersion = 57;
    // When absent, applicationKind picks the kind from `server`.
    std::optional<uint8_t> appKind;
    bool json = false;
    bool threadPerCall = false;
    bool list = false;
    bool markdown = false;  // with list
    bool help = false;
    std::vector<std::string> calls;
    std::optional<std::string> script;  // "-" for stdin
};

// The whole text must be consumed and must fit T. For uint8_t, "300" fails as out of range, "12x"
// fails because parsing stops at 'x', and "-1" fails as invalid.
template <typename T>
T integerOption(const std::string& option, const std::string& text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        throw UsageError(option + " expects a whole number in range, not \"" + text + "\"");
    }
    return value;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances i past the value so that the value is not read again as an option, and throws
        // when the option is the last argument.
        const auto next = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " expects a value");
            return args[++i];
        };
        if (arg == "--bundle") {
            o.bundle = next();
        } else if (arg == "--server") {
            o.server = true;
        } else if (arg == "--host-version") {
            o.hostVersion = integerOption<int16_t>(arg, next());
        } else if (arg == "--app-kind") {
            o.appKind = integerOption<uint8_t>(arg, next());
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--thread-per-call") {
            o.threadPerCall = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--list-markdown") {
            o.list = o.markdown = true;
        } else if (arg == "-e") {
            o.calls.push_back(next());
        } else if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (o.script) {
            throw UsageError("only one script can be given");
        } else {
            o.script = arg;
        }
    }
    // Checked after the loop, so the two options clash in either order.
    if (o.bundle && o.server) throw UsageError("--bundle and --server exclude each other");
    return o;
}

std::filesystem::path executableFolder(const char* argv0) {
    std::error_code ec;
    // When /proc/self/exe cannot be read, the folder comes from argv0 made absolute against the
    // current folder.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::absolute(argv0) : self).parent_path();
}

// The bundle of the build tree beside this executable, or of the installed
// layout when there is no build tree, unless one was named.
std::string bundlePath(const Options& o, const char* argv0) {
    if (o.bundle) return *o.bundle;
    const char* name = o.server ? "BrisvaneServer.fmx64" : "Brisvane.fmx64";
    const auto folder = executableFolder(argv0);
    // lexically_normal drops the ".." without touching the disk: /a/bin/../bundles/Brisvane.fmx64
    // becomes /a/bundles/Brisvane.fmx64.
    const auto built = (folder / ".." / "bundles" / name).lexically_normal();
    if (std::filesystem::exists(built)) return built.string();
    // The installed path is returned without checking that it exists.
    return (folder / FMHOST_INSTALLED_BUNDLES / name).lexically_normal().string();
}

uint8_t applicationKind(const Options& o) {
    // An explicit --app-kind wins even together with --server.
    if (o.appKind) return *o.appKind;
    return o.server ? FMX_APP_SERVER : FMX_APP_PRO;
}

class Console {
public:
    Console(Host& host, bool json, bool threadPerCall)
        : evaluator_(host), json_(json), threadPerCall_(threadPerCall) {}

    // Evaluates one line; answers false (after saying why) when it could not.
    bool evaluateLine(const std::string& where, std::string line) {
        // Dropping a trailing CR lets CRLF scripts parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            const auto statement = brisvane::fmhost::parseLine(line);
            // A line that yields no statement prints nothing and still counts as evaluated.
            if (statement) print(*statement, evaluate(*statement));
            return true;
        } catch (const brisvane::fmhost::SyntaxError& e) {
            std::cerr << "fmhost: " << where << ": syntax error: " << e.what() << "\n";
        } catch (const std::exception& e) {
            std::cerr << "fmhost: " << where << ": " << e.what() << "\n";
        }
        return false;
    }

private:
    brisvane::host::Result evaluate(const brisvane::fmhost::Statement& statement) {
        if (!threadPerCall_) return evaluator_.evaluate(statement);
        // A thread of its own, ended before the next call: nothing the call
        // left on its thread is there for the next one.
        std::optional<brisvane::host::Result> result;
        // An exception leaving a std::thread's function calls std::terminate, so it is captured
        // here and rethrown on this thread after the join.
        std::exception_ptr raised;
        std::thread([&] {
            try {
                result = evaluator_.evaluate(statement);
            } catch (...) {
                raised = std::current_exception();
            }
        }).join();
        if (raised) std::rethrow_exception(raised);
        // When nothing was raised the lambda assigned `result`, so dereferencing it is valid.
        return std::move(*result);
    }

    void print(const brisvane::fmhost::Statement& statement, const brisvane::host::Result& result) {
        if (json_) {
            std::cout << brisvane::fmhost::jsonResult(statement.callText, result) << "\n";
        } else {
            std::cout << brisvane::fmhost::plainResult(result) << "\n";
        }
        // Flushing after each result keeps it ahead of any later stderr message and lets a reader
        // on a pipe see every result as it comes.
        std::cout.flush();
    }

    Evaluator evaluator_;
    bool json_;
    bool threadPerCall_;
};

// Makes the folder of a script the working folder for its life, and puts the
// one before back.
class ScriptFolder {
public:
    explicit ScriptFolder(const std::string& script) : before_(std::filesystem::current_path()) {
        // A folder that cannot be entered throws a filesystem error, which reaches the catch in
        // run.
        std::filesystem::current_path(std::filesystem::absolute(script).parent_path());
    }
    ~ScriptFolder() {
        // The error_code overload keeps the destructor from throwing, so restoring the folder
        // cannot end the program during unwinding.
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

private:
    std::filesystem::path before_;
};

bool evaluateAll(Console& console, const Options& o, std::istream* script) {
    // The -e calls run first, in the order given, and the first failing line stops everything
    // after it.
    for (size_t i = 0; i < o.calls.size(); ++i) {
        if (!console.evaluateLine("-e #" + std::to_string(i + 1), o.calls[i])) return false;
    }
    if (!script) return true;
    const std::string source = *o.script == "-" ? "stdin" : *o.script;
    // A script file's paths (File("…") and the paths its calls hand the
    // plug-in) are read from the script's own folder, so a script runs from
    // anywhere; -e calls and stdin keep the current folder.
    std::optional<ScriptFolder> folder;
    // The folder changes only after the -e calls. The script itself was already opened in run with
    // the path as given, so the change does not affect reading it.
    if (*o.script != "-") folder.emplace(*o.script);
    std::string line;
    // Lines are numbered from 1 for the messages.
    for (size_t number = 1; std::getline(*script, line); ++number) {
        if (!console.evaluateLine(source + ":" + std::to_string(number), line)) return false;
    }
    return true;
}

// One line per registered function: its ID and prototype, then its description.
void listFunctions(const Host& host) {
    for (const auto& f : host.functions()) {
        std::cout << f.id << "  " << f.prototype << "\n";
        if (f.description) std::cout << "      " << *f.description << "\n";
    }
    std::cout.flush();
}

// A cell of a Markdown table: "|" would end it.
std::string markdownCell(std::string_view text) {
    std::string cell;
    for (const char c : text) {
        // Each "|" gets a backslash before it: "a|b" becomes "a\|b".
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

// The same listing as a Markdown table, one row per function.
void listFunctionsMarkdown(const Host& host) {
    std::cout << "| ID | function | arguments | description |\n|---|---|---|---|\n";
    for (const auto& f : host.functions()) {
        // A negative maxArgs means there is no upper limit: 1 and -1 give "1 or more", 2 and 2
        // give "2", and 1 and 3 give "1 to 3".
        const std::string arguments =
            f.maxArgs < 0 ? std::to_string(f.minArgs) + " or more"
            : f.minArgs == f.maxArgs
                ? std::to_string(f.minArgs)
                : std::to_string(f.minArgs) + " to " + std::to_string(f.maxArgs);
        std::cout << "| " << f.id << " | `" << markdownCell(f.prototype) << "` | " << arguments
                  << " | " << markdownCell(f.description.value_or("")) << " |\n";
    }
    std::cout.flush();
}

int run(const Options& o, const char* argv0) {
    std::ifstream file;
    std::istream* script = nullptr;
    // The script is opened before the bundle is loaded, so a script that cannot be read fails
    // without initialising the bundle.
    if (o.script) {
        if (*o.script != "-") {
            file.open(*o.script);
            if (!file) {
                std::cerr << "fmhost: cannot read script " << *o.script << "\n";
                return kFailure;
            }
        }
        script = *o.script == "-" ? &std::cin : &file;
    }
    try {
        Host host(bundlePath(o, argv0));
        const int64_t answer = host.initialise(o.hostVersion, applicationKind(o));
        // A refused initialise returns without sending shut-down.
        if (answer != FMX_INIT_OK) {
            std::cerr << "fmhost: the bundle refused to initialise (it answered " << answer
                      << ")\n";
            return kFailure;
        }
        // The listing comes after a successful initialise and before any call is evaluated.
        if (o.list) o.markdown ? listFunctionsMarkdown(host) : listFunctions(host);
        Console console(host, o.json, o.threadPerCall);
        const bool evaluated = evaluateAll(console, o, script);
        // Shut-down is sent once the lines are done, also when one of them failed, and the exit
        // code then reports that failure.
        host.shutdown();
        return evaluated ? 0 : kFailure;
    } catch (const std::exception& e) {
        std::cerr << "fmhost: " << e.what() << "\n";
        return kFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        // argv + 1 skips the program name.
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "fmhost: " << e.what() << "\n" << kUsage;
        return kFailure;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    // argv[0] is passed on for the fallback in executableFolder.
    return run(options, argv[0]);
}
