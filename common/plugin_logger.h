// The optional trace log: time-stamped lines appended to a text file,
// indented by how deep the traced functions are nested.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brisvane {

class PluginLogger {
public:
    // An empty `path` means the default path for `name` under `defaultBase`
    // (CreateDefaultPath). Writes the start banner.
    PluginLogger(std::string name, std::string path, std::string defaultBase);
    // Writes the end banner.
    ~PluginLogger();
    PluginLogger(const PluginLogger&) = delete;
    PluginLogger& operator=(const PluginLogger&) = delete;

    // Appends "<yy-mm-dd HH:MM:SS>", max(1, depth + 1) tabs, the text and a line
    // feed, then closes the file again; drops the line when the file cannot be
    // opened.
    void WriteLine(std::string_view text);
    void EnteringFunction(std::string_view functionName);
    void ExitingFunction(std::string_view functionName);
    void WriteParameter(std::string_view name, std::string_view value);
    // Empties the file and writes the content-cleared banner.
    void ClearLog();
    bool OpenLogFile();
    void CloseLogFile();
    void SetLogPath(std::string path);
    // Creates the missing folders of the log path, from the root down.
    void GetIntoLogDirectory();

    const std::string& logPath() const { return m_strLogPath; }
    int64_t depth() const { return m_intDepth; }

private:
    int64_t m_intDepth = 0;
    std::string m_strLogPath;  // empty: no file
    std::string m_strName;
    int m_file = -1;               // open only while a line is being written
    std::string m_strDefaultBase;  // the folder the default path is built under
};

// Sets `path` to "<base>/QRVN/<name>/LogFile.txt" once both folders exist or
// have been created under `base`; otherwise leaves it unchanged and answers false.
bool CreateDefaultPath(const std::string& name, std::string& path, const std::string& base);

// Deletes the log file at the default path for `name`.
void DeleteLog(const std::string& name, const std::string& base);

}  // namespace brisvane
