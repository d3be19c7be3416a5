// What the compose and attachment suites share: the Documents copy of the
// last composed mail, the sent text with the values that change at every
// build masked, and plain file reading.
#pragma once

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace brisvane::testing {

inline std::string documentsFolder() {
    return std::string(std::getenv("HOME")) + "/Documents";
}

inline std::string readWholeText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string documentsCopy() {
    return readWholeText(documentsFolder() + "/myfile.txt");
}

// The trace log of the desktop edition.
inline std::string logFilePath() {
    return std::string(std::getenv("HOME")) + "/Desktop/QRVN/BRISVANE/LogFile.txt";
}

// The mail text with its date, its Message-ID and the inner boundary of an
// HTML body replaced by markers: what differs between two builds of one mail.
inline std::string withStampsMasked(std::string raw) {
    raw =
        std::regex_replace(raw, std::regex("^Date: [^\n]*", std::regex::multiline), "Date: <date>");
    raw = std::regex_replace(raw, std::regex("^Message-ID: [^\n]*", std::regex::multiline),
                             "Message-ID: <id>");
    std::smatch inner;
    if (std::regex_search(raw, inner, std::regex("multipart/alternative; boundary=\"([^\"]+)\""))) {
        const std::string boundary = inner[1];
        for (size_t at = raw.find(boundary); at != std::string::npos; at = raw.find(boundary, at)) {
            raw.replace(at, boundary.size(), "<inner>");
        }
    }
    return raw;
}

// The names of the top-level header lines of a sent text (CRLF line ends),
// in order; folded lines belong to the header before them.
struct SentMail {
    std::vector<std::string> headerNames;
};

inline SentMail readSentMail(const std::string& raw) {
    SentMail mail;
    std::istringstream in(raw);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t') continue;
        mail.headerNames.push_back(line.substr(0, line.find(':')));
    }
    return mail;
}

}  // namespace brisvane::testing
