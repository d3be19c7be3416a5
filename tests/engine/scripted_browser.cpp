/*
 * Each URL passed to the launcher is recorded and, unless the browser stays away, fetched with its
 * redirects followed on a new thread. Those threads wait in visits_ until join collects them, and
 * mutex_ guards both lists. The launcher itself always reports no error.
 */
#include "tests/engine/scripted_browser.h"

#include "tests/engine/browser_fetch.h"

namespace brisvane::testing {

oauth::BrowserLauncher ScriptedBrowser::launcher() {
    return [this](const std::string& url) -> std::optional<PlatformError> {
        {
            std::lock_guard lock(mutex_);
            urls_.push_back(url);
        }
        if (!stayAway_) visit(url);
        return std::nullopt;
    };
}

std::vector<std::string> ScriptedBrowser::urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

void ScriptedBrowser::comeBackNow() {
    const std::vector<std::string> opened = urls();
    if (!opened.empty()) visit(opened.back());
}

void ScriptedBrowser::visit(const std::string& url) {
    std::lock_guard lock(mutex_);
    visits_.emplace_back([url] { fetchFollowingRedirects(url); });
}

void ScriptedBrowser::join() {
    std::vector<std::thread> visits;
    {
        std::lock_guard lock(mutex_);
        // Joining happens outside the lock, so launcher calls made meanwhile are not blocked;
        // threads added after the swap wait for a later join.
        visits.swap(visits_);
    }
    for (std::thread& visit : visits) visit.join();
}

}  // namespace brisvane::testing
