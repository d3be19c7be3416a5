/*
 * Keeps the trace log as a file that is opened, written and closed again for each line, so no
 * descriptor stays open between calls. Each write first creates any missing folders on the log
 * path, then opens the file only if it is a regular file. The depth that the enter and exit calls
 * move sets each line's indentation.
 */
#include "common/plugin_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace brisvane {
namespace {

constexpr std::string_view kLogFileName = "LogFile.txt";
constexpr std::string_view kStartBanner = "************* SESSION STARTED *************";
constexpr std::string_view kEndBanner = "************* SESSION ENDED *************";
constexpr std::string_view kClearedBanner = "************* CONTENT CLEARED *************";

// The log file itself is never reached through a symbolic link: a link
// planted at the log's place must not redirect the plug-in's writes.
constexpr int kLogOpenFlags = O_CREAT | O_NOFOLLOW | O_CLOEXEC;

bool folderExistsOrIsCreated(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return true;
    // EEXIST counts as success, covering a folder made elsewhere between the stat and the mkdir.
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // strftime returns the length written, 17 bytes for this pattern, so the buffer's unused tail
    // is not copied.
    const size_t length = std::strftime(text, sizeof text, "%y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

// Opens the log only when what is at its path is a regular file (or nothing,
// which it creates). Non-blocking, so a FIFO or a device there cannot hold
// the host up; anything but a regular file is closed again at once.
int openRegularLog(const std::string& path, int access) {
    const int fd = ::open(path.c_str(), access | kLogOpenFlags | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    // The check runs on the opened descriptor, not the path, so it tests the very file that will
    // be written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes after the part already
        // written; an interrupted call is retried.
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

PluginLogger::PluginLogger(std::string name, std::string path, std::string defaultBase)
    : m_strName(std::move(name)), m_strDefaultBase(std::move(defaultBase)) {
    if (path.empty()) {
        CreateDefaultPath(m_strName, m_strLogPath, m_strDefaultBase);
    } else {
        m_strLogPath = std::move(path);
    }
    WriteLine(kStartBanner);
}

PluginLogger::~PluginLogger() {
    WriteLine(kEndBanner);
    CloseLogFile();
}

void PluginLogger::WriteLine(std::string_view text) {
    if (!OpenLogFile()) return;
    // Depth 0 gives one tab and depth 2 gives three; a depth driven below zero by unmatched exits
    // still gives one.
    const int64_t tabs = std::max<int64_t>(1, m_intDepth + 1);
    std::string line = timeStamp();
    line.append(static_cast<size_t>(tabs), '\t');
    line.append(text);
    line.push_back('\n');
    writeAll(m_file, line);  // a line that cannot be written is dropped
    CloseLogFile();
}

void PluginLogger::EnteringFunction(std::string_view functionName) {
    WriteLine("FUNCTION ENTER: " + std::string(functionName));
    // The enter line is written at the caller's depth, and the body's lines one tab deeper.
    ++m_intDepth;
}

void PluginLogger::ExitingFunction(std::string_view functionName) {
    // Lowering first puts the exit line at the same indentation as its enter line.
    --m_intDepth;
    WriteLine("FUNCTION EXIT: " + std::string(functionName));
}

void PluginLogger::WriteParameter(std::string_view name, std::string_view value) {
    // Stepping back one level puts the parameter line level with its function's enter line.
    --m_intDepth;
    WriteLine("PARAM: " + std::string(name) + " VAL: " + std::string(value));
    ++m_intDepth;
}

void PluginLogger::ClearLog() {
    if (m_strLogPath.empty()) return;
    CloseLogFile();
    GetIntoLogDirectory();
    const int fd = openRegularLog(m_strLogPath, O_WRONLY);
    if (fd < 0) return;
    const bool emptied = ::ftruncate(fd, 0) == 0;
    ::close(fd);
    if (!emptied) return;
    WriteLine(kClearedBanner);
}

bool PluginLogger::OpenLogFile() {
    if (m_strLogPath.empty()) return false;
    CloseLogFile();
    // Folders are made again on every open, so a log folder removed while running comes back with
    // the next line.
    GetIntoLogDirectory();
    m_file = openRegularLog(m_strLogPath, O_RDWR | O_APPEND);
    return m_file >= 0;
}

void PluginLogger::CloseLogFile() {
    if (m_file < 0) return;
    ::close(m_file);  // writes go straight to the file; nothing is buffered here
    m_file = -1;
}

void PluginLogger::SetLogPath(std::string path) {
    if (m_strLogPath.empty()) {
        std::string defaultPath;
        CreateDefaultPath(m_strName, defaultPath, m_strDefaultBase);
    }
    m_strLogPath = std::move(path);
}

void PluginLogger::GetIntoLogDirectory() {
    std::string folder;
    size_t start = 0;
    // The <= bound lets the last component, which has no slash after it, be handled; empty parts
    // from a leading or doubled slash are skipped.
    while (start <= m_strLogPath.size()) {
        size_t end = m_strLogPath.find('/', start);
        if (end == std::string::npos) end = m_strLogPath.size();
        const std::string_view part(m_strLogPath.data() + start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        // For /u/Desktop/QRVN/N/LogFile.txt this creates /u, /u/Desktop, /u/Desktop/QRVN and
        // /u/Desktop/QRVN/N in turn and stops at the file name.
        if (part == kLogFileName) return;
        folder += '/';
        folder += part;
        if (!folderExistsOrIsCreated(folder)) return;
    }
}

bool CreateDefaultPath(const std::string& name, std::string& path, const std::string& base) {
    const std::string company = base + "/QRVN";
    const std::string product = company + "/" + name;
    // The company folder is made before the product folder because mkdir creates one level only;
    // base /b and name N give /b/QRVN/N/LogFile.txt.
    if (!folderExistsOrIsCreated(company) || !folderExistsOrIsCreated(product)) return false;
    path = product + "/" + std::string(kLogFileName);
    return true;
}

void DeleteLog(const std::string& name, const std::string& base) {
    std::string path;
    if (CreateDefaultPath(name, path, base)) ::unlink(path.c_str());
}

}  // namespace brisvane
