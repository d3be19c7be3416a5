// The readable text of a message: what Gmail shows as its snippet and what its
// search looks through.
#pragma once

#include <string>
#include <string_view>

#include "testing/fake_google/mime_message.h"

namespace brisvane::fake {

// A part Gmail hands out by attachment id instead of inline data: a leaf with a
// file name. An inline text part keeps its data even when it names a file.
bool isAttachmentPart(const MimePart& part);

// The text of the first plain-text body part (else of the first HTML one, tags
// removed), converted from its charset to UTF-8.
std::string bodyText(const MimePart& message);
// Every text body part, HTML without tags, in UTF-8, joined by line breaks.
std::string allBodyText(const MimePart& message);
std::string htmlToText(std::string_view html);
// Text as search compares it: case-folded, every run of characters that are not
// letters or digits (punctuation, blanks, line breaks) as one blank.
std::string searchWords(std::string_view text);
// Gmail's snippet: whitespace runs as one blank, at most 200 characters, with
// &, <, >, " and ' written as HTML character references.
std::string makeSnippet(std::string_view text);

}  // namespace brisvane::fake
