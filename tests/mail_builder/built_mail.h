// A builder's raw text read back into its header block and the parts of its
// outer multipart/mixed body.
#pragma once

#include <string>
#include <vector>

#include "mime_reader.h"
#include "services/mail/qrv_mail_msg.h"

struct BuiltMail {
    std::string raw;
    mime_reader::Entity top;
    std::string boundary;  // as the Content-Type header names it
    std::vector<mime_reader::Entity> parts;
    std::string epilogue;
};

inline BuiltMail readBuiltMail(const std::string& raw) {
    BuiltMail mail{raw, mime_reader::readEntity(raw), {}, {}, {}};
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
