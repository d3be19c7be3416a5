// A browser for the sign-in tests, in place of the default one: it records
// every URL it is asked to open and, unless told to stay away, follows it at
// once on a thread of its own, as a user who approves at once would.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/oauth/browser.h"

namespace brisvane::testing {

class ScriptedBrowser {
public:
    ~ScriptedBrowser() { join(); }

    // The user closes the browser without answering: URLs are only recorded.
    void stayAway(bool away) { stayAway_ = away; }

    oauth::BrowserLauncher launcher();
    std::vector<std::string> urls() const;

    // The user comes back to the last page opened, later.
    void comeBackNow();

    // Waits for every page visit to end.
    void join();

private:
    void visit(const std::string& url);

    mutable std::mutex mutex_;
    bool stayAway_ = false;
    std::vector<std::string> urls_;
    std::vector<std::thread> visits_;
};

}  // namespace brisvane::testing
