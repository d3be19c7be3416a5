// The default browser ($BROWSER) of the function-level suites. It notes the
// URL it is given in $BRISVANE_TEST_BROWSER_LOG, then visits it as a user who
// approves at once would, following every redirect; with
// $BRISVANE_TEST_BROWSER_STAYS_AWAY set it visits nothing, as a user who
// closes the browser. Its last line in the log, "closed", tells the suite the
// browser has gone.
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/engine/browser_fetch.h"

namespace {

void note(const std::string& line) {
    if (const char* log = std::getenv("BRISVANE_TEST_BROWSER_LOG")) {
        std::ofstream(log, std::ios::app) << line << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    note(argv[1]);
    const char* away = std::getenv("BRISVANE_TEST_BROWSER_STAYS_AWAY");
    const bool visited = (away && *away) || brisvane::testing::fetchFollowingRedirects(argv[1]);
    note("closed");
    return visited ? 0 : 1;
}
