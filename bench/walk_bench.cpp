// Record walks as a FileMaker script runs them, through the real desktop
// bundle in the test host, against the emulator.
//
// The Gmail walk of many messages: ZORV_OpenFolder("INBOX"; "mail"),
// ZORV_GetFirstRecord, then ZORV_GetNextRecord until "END", with every answer
// held for a given latency and Gmail's per-user quota on. Beside it:
//   - the one-at-a-time floor: the same gets sent one after another with
//     libcurl on one kept-alive connection, quota off (what a walk that waits
//     for each answer before asking the next can reach at best);
//   - the quota bound: N / 50 s (250 units a second, 5 a get).
//
// The Calendar, Contacts and Tasks walks of as many items (a calendar, a
// contact group, a task list): the folder opened, then GetFirstRecord and
// GetNextRecord until "END", reading two fields of each record. Beside each,
// its floor: the very requests the walk sent (the same list and batch pages,
// the same queries), sent again with libcurl one after another on one
// kept-alive connection, asking for gzip as the plug-in does, bodies read and
// dropped. Each figure is the median of --runs runs after one unmeasured.
//
//   walk_bench [--only gmail|records] [--runs N] [items] [latency-ms ...]
//   (1000 items, Gmail at 0, 20 and 100 ms, 5 runs of each record walk by default)
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "brisvane_host/host.hpp"
#include "platform/text/base64.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"
#include "testing/fake_google/tasks_store.h"

namespace {

using Clock = std::chrono::steady_clock;
using brisvane::host::Value;

constexpr double kGetsPerSecond = 50;  // 250 quota units a second, 5 a get

std::string mail(size_t number) {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\nSubject: Message " +
           std::to_string(number) + "\r\nDate: " + std::to_string(number % 28 + 1) +
           " Jan 2025 09:00:00 +0000\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
           "Hello, this is message " +
           std::to_string(number) + ".\r\n";
}

std::string demoSession() {
    return brisvane::text::base64Encode(
        std::string("session_source=WIN&{\"access_token\":\"") + brisvane::fake::kDemoAccessToken +
        "\",\"refresh_token\":\"" + brisvane::fake::kDemoRefreshToken + "\"}");
}

void useScratchHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvane-bench-XXXXXX").string();
    if (const char* made = mkdtemp(pattern.data())) {
        setenv("HOME", made, 1);
        setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + made + "/none").c_str(), 1);
    }
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of the calling thread: on a busy machine it varies far
// less than the time on the clock.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The floor: each message's get sent after the last one's answer, on one
// kept-alive connection.
double oneAtATime(const std::string& root, const std::vector<std::string>& ids) {
    CURL* easy = curl_easy_init();
    const std::string auth =
        std::string("Authorization: Bearer ") + brisvane::fake::kDemoAccessToken;
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    const auto start = Clock::now();
    for (const std::string& id : ids) {
        const std::string url = root + "/gmail/v1/users/me/messages/" + id + "?prettyPrint=false";
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            std::cerr << "the floor's get of " << id << " failed (" << status << ")\n";
            exit(2);
        }
    }
    const double took = secondsSince(start);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return took;
}

// The plug-in's walk, from opening the folder to "END"; every step must answer
// the next message's ID.
double pluginWalk(const std::vector<std::string>& ids) {
    brisvane::host::Host host(std::string(BRISVANE_BUNDLE_DIR) + "/Brisvane.fmx64");
    host.initialise(57, 1);
    if (host.call("ZORV_LoadSession", {Value::text(demoSession())}).text() != "0") {
        std::cerr << "the bundle could not sign in\n";
        exit(2);
    }
    const auto start = Clock::now();
    host.call("ZORV_OpenFolder", {Value::text("INBOX"), Value::text("mail")});
    std::string answer = host.call("ZORV_GetFirstRecord").text();
    size_t walked = 0;
    while (answer != "END") {
        if (walked >= ids.size() || answer != ids[walked]) {
            std::cerr << "step " << walked << " answered " << answer << ": "
                      << host.call("ZORV_GetLastError").text() << "\n";
            exit(2);
        }
        ++walked;
        answer = host.call("ZORV_GetNextRecord").text();
    }
    const double took = secondsSince(start);
    host.shutdown();
    if (walked != ids.size()) {
        std::cerr << "the walk ended after " << walked << " of " << ids.size() << "\n";
        exit(2);
    }
    return took;
}

// --- the Calendar, Contacts and Tasks walks ---

struct RecordWalk {
    const char* name;
    std::string folderId;
    const char* folderType;
    const char* fields[2];
};

double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    const size_t middle = figures.size() / 2;
    return figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

// Events as people put them in a calendar: a place, a note, a few guests.
void addEvents(brisvane::fake::CalendarStore& calendar, const std::string& calendarId,
               size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const std::string day = std::to_string(i % 18 + 10);
        const std::string hour = std::to_string(i % 9 + 10);
        nlohmann::ordered_json event = {
            {"summary", "Project meeting " + std::to_string(i + 1)},
            {"description", "Agenda: the figures of the week, the plan for the next one."},
            {"location", "Room " + std::to_string(i % 40 + 1) + ", 12 Harbour Street, London"},
            {"start", {{"dateTime", "2025-03-" + day + "T" + hour + ":00:00Z"}}},
            {"end", {{"dateTime", "2025-03-" + day + "T" + hour + ":45:00Z"}}},
            {"attendees",
             {{{"email", "ann@example.com"},
               {"displayName", "Ann Smith"},
               {"responseStatus", "accepted"}},
              {{"email", "sam.ortiz@example.net"},
               {"displayName", "Sam Ortiz"},
               {"responseStatus", "needsAction"}}}},
            {"extendedProperties", {{"private", {{"recordId", "R-" + std::to_string(i)}}}}}};
        calendar.addEvent(calendarId, event);
    }
}

// Contacts with the usual handful of fields, all in one group.
void addPeople(brisvane::fake::AddressBook& book, const std::string& group, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        nlohmann::ordered_json person = {
            {"names", {{{"givenName", "Person"}, {"familyName", "Number " + n}}}},
            {"emailAddresses", {{{"value", "person" + n + "@example.com"}, {"type", "work"}}}},
            {"phoneNumbers", {{{"value", "+44 20 7946 " + n}, {"type", "mobile"}}}},
            {"addresses",
             {{{"type", "work"},
               {"streetAddress", n + " Harbour Street"},
               {"city", "London"},
               {"postalCode", "E1 6AN"},
               {"country", "United Kingdom"}}}},
            {"organizations",
             {{{"type", "work"}, {"name", "Northwind Traders"}, {"title", "Buyer"}}}}};
        book.add(person, {group});
    }
}

void addTasks(brisvane::fake::TasksStore& tasks, const std::string& listId, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        brisvane::fake::TasksStore::NewTask task;
        task.title = "Task " + std::to_string(i + 1);
        task.notes = "Call the supplier about the order, then update the sheet.";
        task.due = "2025-07-" + std::to_string(i % 18 + 10);
        task.completed = i % 3 == 0;
        tasks.addTask(listId, task);
    }
}

// The walk through the bundle, from opening the folder to "END", reading the
// walk's fields of every record; answers how many records it walked.
size_t walkRecords(brisvane::host::Host& host, const RecordWalk& walk) {
    if (host.call("ZORV_OpenFolder", {Value::text(walk.folderId), Value::text(walk.folderType)})
            .text() != "0") {
        std::cerr << walk.name
                  << ": the folder did not open: " << host.call("ZORV_GetLastError").text() << "\n";
        exit(2);
    }
    size_t walked = 0;
    for (std::string answer = host.call("ZORV_GetFirstRecord").text(); answer != "END";
         answer = host.call("ZORV_GetNextRecord").text()) {
        if (answer == "!!ERROR!!" || answer.empty()) {
            std::cerr << walk.name << ": step " << walked << " answered \"" << answer
                      << "\": " << host.call("ZORV_GetLastError").text() << "\n";
            exit(2);
        }
        for (const char* field : walk.fields) host.call("ZORV_GetFieldValue", {Value::text(field)});
        ++walked;
    }
    return walked;
}

std::string encoded(CURL* easy, const std::string& text) {
    char* escaped = curl_easy_escape(easy, text.c_str(), static_cast<int>(text.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    return result;
}

// The floor: a walk's requests sent again, one after another, on one
// kept-alive connection. The connection lives as long as the plug-in's does:
// the emulator serves each connection on a thread of its own, whose first
// answers are slower.
class Floor {
public:
    Floor() : easy_(curl_easy_init()) {
        const std::string auth =
            std::string("Authorization: Bearer ") + brisvane::fake::kDemoAccessToken;
        headers_ = curl_slist_append(nullptr, auth.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &discard);
    }
    ~Floor() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    double replay(const std::string& root,
                  const std::vector<brisvane::fake::RecordedRequest>& sent) {
        std::vector<std::string> urls;
        for (const auto& request : sent) {
            if (request.method != "GET") continue;  // a token refresh is no part of the walk
            std::string url = root + request.rawPath;
            char separator = '?';
            for (const auto& [name, value] : request.query) {
                url += separator + encoded(easy_, name) + "=" + encoded(easy_, value);
                separator = '&';
            }
            urls.push_back(std::move(url));
        }
        const auto start = Clock::now();
        for (const std::string& url : urls) {
            curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
            long status = 0;
            if (curl_easy_perform(easy_) != CURLE_OK ||
                curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
                status != 200) {
                std::cerr << "the floor's get of " << url << " failed (" << status << ")\n";
                exit(2);
            }
        }
        return secondsSince(start);
    }

private:
    CURL* easy_;
    curl_slist* headers_;
};

void recordWalks(brisvane::fake::FakeGoogle& google, size_t count, int runs) {
    const std::string calendarId = google.calendar().addCalendar("Bench", "Europe/London");
    addEvents(google.calendar(), calendarId, count);
    const std::string group = google.people().addGroup("Bench");
    addPeople(google.people(), group, count);
    const std::string listId = google.tasks().addList("Bench");
    addTasks(google.tasks(), listId, count);
    const RecordWalk walks[] = {
        {"Calendar", calendarId, "calendar", {"summary", "start"}},
        {"Contacts", group, "contact", {"displayName", "emailAddress"}},
        {"Tasks", listId, "task", {"title", "due"}},
    };

    brisvane::host::Host host(std::string(BRISVANE_BUNDLE_DIR) + "/Brisvane.fmx64");
    host.initialise(57, 1);
    if (host.call("ZORV_LoadSession", {Value::text(demoSession())}).text() != "0") {
        std::cerr << "the bundle could not sign in\n";
        exit(2);
    }
    std::printf(
        "\nRecord walks of %zu items (seconds; median of %d runs; floor: the walk's "
        "requests again on one connection;\ncpu: the processor time of the walking thread, "
        "the emulator's not counted)\n",
        count, runs);
    std::printf("%-10s %10s %10s %10s %9s %12s %12s\n", "walk", "plug-in", "floor", "vs floor",
                "requests", "plug-in cpu", "floor cpu");
    Floor floorWalk;
    for (const RecordWalk& walk : walks) {
        std::vector<double> plugin;
        std::vector<double> floor;
        std::vector<double> pluginCpu;
        std::vector<double> floorCpu;
        size_t requests = 0;
        // A first walk unmeasured: the sign-in's token refresh is no part of a
        // walk, and each connection's first answers are slower.
        for (int run = -1; run < runs; ++run) {
            google.clearRequests();
            const auto start = Clock::now();
            const double startCpu = threadSeconds();
            const size_t walked = walkRecords(host, walk);
            const double took = secondsSince(start);
            const double tookCpu = threadSeconds() - startCpu;
            if (walked != count) {
                std::cerr << walk.name << ": the walk ended after " << walked << " of " << count
                          << "\n";
                exit(2);
            }
            const auto sent = google.requests();
            requests = static_cast<size_t>(std::count_if(
                sent.begin(), sent.end(), [](const auto& r) { return r.method == "GET"; }));
            const double floorStartCpu = threadSeconds();
            const double floorTook = floorWalk.replay(google.root(), sent);
            const double floorTookCpu = threadSeconds() - floorStartCpu;
            if (run < 0) continue;
            plugin.push_back(took);
            floor.push_back(floorTook);
            pluginCpu.push_back(tookCpu);
            floorCpu.push_back(floorTookCpu);
        }
        const double p = median(plugin);
        const double f = median(floor);
        std::printf("%-10s %10.3f %10.3f %9.2fx %9zu %12.3f %12.3f\n", walk.name, p, f, p / f,
                    requests, median(pluginCpu), median(floorCpu));
        std::fflush(stdout);
    }
    host.shutdown();
}

void gmailWalks(brisvane::fake::FakeGoogle& google, size_t count,
                const std::vector<int>& latencies) {
    for (size_t i = 0; i < count; ++i) google.gmail().addMessage(mail(i + 1), {"INBOX"});
    std::vector<std::string> ids;
    for (const auto& message : google.gmail().messagesNewestFirst()) ids.push_back(message.id);

    const double quotaBound = static_cast<double>(count) / kGetsPerSecond;
    std::printf("Gmail walk of %zu messages (seconds; the plug-in with Gmail's quota on)\n", count);
    std::printf("%8s %12s %14s %12s %14s %14s\n", "latency", "plug-in", "one at a time",
                "quota bound", "vs floor", "vs quota bound");
    for (int latency : latencies) {
        google.setLatency(std::chrono::milliseconds(latency));
        google.setGmailQuota(false);
        const double floor = oneAtATime(google.root(), ids);
        google.setGmailQuota(true);
        const double plugin = pluginWalk(ids);
        std::printf("%6d ms %12.2f %14.2f %12.2f %13.2fx %13.2fx\n", latency, plugin, floor,
                    quotaBound, plugin / floor, plugin / quotaBound);
        std::fflush(stdout);
    }
    // Without the quota the walk is bound by the round trip alone.
    google.setLatency(std::chrono::milliseconds(0));
    google.setGmailQuota(false);
    const double floor = oneAtATime(google.root(), ids);
    const double plugin = pluginWalk(ids);
    std::printf("%6d ms %12.2f %14.2f %12s %13.2fx %14s   (quota off)\n", 0, plugin, floor, "-",
                plugin / floor, "-");
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string only;
    int runs = 5;
    std::vector<const char*> plain;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, atoi(argv[++i]));
        } else {
            plain.push_back(argv[i]);
        }
    }
    const size_t count = !plain.empty() ? std::max(1, atoi(plain[0])) : 1000;
    std::vector<int> latencies;
    for (size_t i = 1; i < plain.size(); ++i) latencies.push_back(atoi(plain[i]));
    if (latencies.empty()) latencies = {0, 20, 100};

    useScratchHome();
    brisvane::fake::FakeGoogle google;
    google.start();
    setenv("BRISVANE_GOOGLE_API_ROOT", google.root().c_str(), 1);
    if (only != "records") gmailWalks(google, count, latencies);
    if (only != "gmail") recordWalks(google, count, runs);
    google.stop();
    return 0;
}
