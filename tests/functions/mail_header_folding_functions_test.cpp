// Long header values through the host: a subject of 2,000 ASCII characters,
// sixty recipients and a long Japanese file name, composed with the record
// functions and sent in one call. The strict emulator refuses any line over
// 998 characters, and reads the folded headers back to the values as typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Le;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// Words of one to twelve letters, so that folds land everywhere on a line.
std::string longAsciiSubject() {
    std::string subject;
    for (int i = 0; subject.size() < 2000; ++i) {
        if (!subject.empty()) subject += ' ';
        subject += std::string(static_cast<size_t>(1 + i % 12), static_cast<char>('a' + i % 26));
    }
    subject.resize(2000);
    if (subject.back() == ' ') subject.back() = 'z';
    return subject;
}

std::vector<std::string> sixtyRecipients() {
    std::vector<std::string> recipients;
    for (int i = 0; i < 60; ++i) {
        recipients.push_back("Recipient Number " + std::to_string(i) + " <recipient" +
                             std::to_string(i) + "@example.com>");
    }
    return recipients;
}

std::string joined(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (const std::string& piece : pieces) text += (text.empty() ? "" : separator) + piece;
    return text;
}

// Eighty characters, three UTF-8 bytes each, before the extension.
std::string japaneseFileName() {
    const std::string syllables[] = {"日", "本", "語", "の", "報", "告", "書", "会", "議", "資"};
    std::string name;
    for (int i = 0; i < 76; ++i) name += syllables[i % 10];
    return name + ".txt";
}

std::vector<size_t> lineLengths(const std::string& raw) {
    std::vector<size_t> lengths;
    size_t start = 0;
    for (size_t lf = raw.find('\n'); lf != std::string::npos; lf = raw.find('\n', start)) {
        lengths.push_back(lf - start - (lf > start && raw[lf - 1] == '\r' ? 1 : 0));
        start = lf + 1;
    }
    return lengths;
}

class HeaderFoldingFunctionTest : public SignedInFunctionTest {
protected:
    std::string writeFile(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder_ + "/files/" + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // What the emulator holds of the sent mail, read as Gmail reads it.
    void expectReadBackAsTyped(const fake::GmailMessage& sent) {
        EXPECT_THAT(sent.labelIds, ElementsAre("SENT"));
        EXPECT_EQ(sent.payload.header("Subject"), subject_);
        EXPECT_EQ(sent.payload.header("To"), joined(recipients_, ", "));
        ASSERT_EQ(sent.payload.parts.size(), 2u);
        EXPECT_EQ(sent.payload.parts[1].filename, fileName_);
        EXPECT_EQ(sent.payload.parts[1].mimeType, "text/plain");
        EXPECT_EQ(sent.payload.parts[1].body, "The minutes.");
        // Folded near 78: well within 998, not one long line per header.
        EXPECT_THAT(lineLengths(sent.raw), Each(Le(78u)));
    }

    const std::string subject_ = longAsciiSubject();
    const std::vector<std::string> recipients_ = sixtyRecipients();
    const std::string fileName_ = japaneseFileName();
};

TEST_F(HeaderFoldingFunctionTest, AComposedMailIsReadBackAsTyped) {
    ASSERT_EQ(fileName_.size(), 76u * 3 + 4);
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"subject", subject_}), "0") << errorText();
    for (const std::string& recipient : recipients_) {
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {"to", recipient}), "0") << errorText();
    }
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"body", "Minutes attached."}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_AddAttachment",
                       {writeFile("minutes.txt", "The minutes."), fileName_, "false"}),
              "0")
        << errorText();

    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, ::testing::MatchesRegex("[0-9a-f]+")) << errorText();
    const auto sent = google_.gmail().message(id);
    ASSERT_TRUE(sent);
    expectReadBackAsTyped(*sent);
}

TEST_F(HeaderFoldingFunctionTest, AMailSentInOneCallIsReadBackAsTyped) {
    const std::string path = writeFile(fileName_, "The minutes.");
    ASSERT_EQ(callWith("ZORV_SendMail",
                       {joined(recipients_, ";"), "", "", subject_, "Minutes attached.", path, ""}),
              "0")
        << errorText();
    const std::vector<std::string> sent = messageIdsUnder("SENT");
    ASSERT_EQ(sent.size(), 1u);
    expectReadBackAsTyped(*google_.gmail().message(sent.front()));
}

}  // namespace
}  // namespace brisvane::testing
