/*
 * syslogLine cuts each line to kMaxLineBytes, sends it to syslog and optionally to stderr, then
 * hands it to the newest capture. Captures form a stack through previous_: construction pushes and
 * destruction restores. captureMutex guards the active pointer, and each capture's own mutex
 * guards its lines.
 */
#include "platform/syslog/syslog.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/text/utf.h"

namespace brisvane::systemlog {
namespace {

std::mutex captureMutex;
SyslogCapture* activeCapture = nullptr;

bool echoToStderr() {
    const char* echo = std::getenv("BRISVANE_SYSLOG_STDERR");
    // Read on every call, and only the exact text "1" turns the echo on.
    return echo && std::strcmp(echo, "1") == 0;
}

void writeToStderr(std::string_view line) {
    std::string withNewline(line);
    withNewline += '\n';
    // One write, so lines of concurrent writers do not interleave.
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, withNewline.data(), withNewline.size());
}

}  // namespace

void syslogLine(std::string_view text) {
    const std::string line(text::utf8Prefix(text, kMaxLineBytes));
    ::syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
    if (echoToStderr()) writeToStderr(line);
    std::lock_guard lock(captureMutex);
    if (activeCapture) activeCapture->add(line);
}

SyslogCapture::SyslogCapture() {
    std::lock_guard lock(captureMutex);
    previous_ = activeCapture;
    activeCapture = this;
}

SyslogCapture::~SyslogCapture() {
    std::lock_guard lock(captureMutex);
    // Restoring previous_ keeps nesting right only when captures end in reverse order of creation.
    activeCapture = previous_;
}

std::vector<std::string> SyslogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void SyslogCapture::add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

}  // namespace brisvane::systemlog
