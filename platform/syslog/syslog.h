// The system log: one line at a time through syslog(3). Setting
// BRISVANE_SYSLOG_STDERR=1 in the environment echoes every line to stderr (the
// console uses it), and a SyslogCapture lets a test see the lines written.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::systemlog {

// A system log keeps lines up to this size; a longer line is cut there (at a
// character boundary, so the cut never leaves half a UTF-8 sequence).
inline constexpr size_t kMaxLineBytes = 4096;

void syslogLine(std::string_view text);

// While one exists, every line written in this process (as cut for the log)
// is also collected by the newest capture.
class SyslogCapture {
public:
    SyslogCapture();
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture&) = delete;
    SyslogCapture& operator=(const SyslogCapture&) = delete;

    std::vector<std::string> lines() const;

private:
    friend void syslogLine(std::string_view text);
    void add(std::string line);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    SyslogCapture* previous_;
};

}  // namespace brisvane::systemlog
