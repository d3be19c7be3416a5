// A builder's raw text read back into its header block and the parts of its
// outer multipart/mixed body, its CRLF line ends read as LF.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime_reader.h"
#include "services/mail/qrv_mail_msg.h"

struct BuiltMail {
    std::string raw;  // the text as built, its CRLF line ends read as LF
    mime_reader::Entity top;
    std::string boundary;  // as the Content-Type header names it
    std::vector<mime_reader::Entity> parts;
    std::string epilogue;
    std::string sent;  // the text exactly as built
};

// The raw text with its CRLF line ends made LF, for the reader. A CR or LF
// that is not half of a CRLF fails the test: mail lines end with CRLF.
inline std::string withLfLineEnds(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const bool crlf = raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
        if (crlf) continue;
        if (raw[i] == '\r' || (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r'))) {
            ADD_FAILURE() << "a bare " << (raw[i] == '\r' ? "CR" : "LF") << " at offset " << i;
        }
        text += raw[i];
    }
    return text;
}

inline BuiltMail readBuiltMail(const std::string& raw) {
    const std::string text = withLfLineEnds(raw);
    BuiltMail mail{text, mime_reader::readEntity(text), {}, {}, {}, raw};
    mail.boundary = mime_reader::boundaryParameter(mail.top.header("Content-Type").value_or(""));
    mime_reader::Multipart outer = mime_reader::splitMultipart(mail.top.body, mail.boundary);
    for (const std::string& part : outer.parts) {
        mail.parts.push_back(mime_reader::readEntity(part));
    }
    mail.epilogue = outer.epilogue;
    return mail;
}

inline BuiltMail readBuiltMail(const brisvane::QRVMailMsg& msg) {
    return readBuiltMail(msg.raw());
}
