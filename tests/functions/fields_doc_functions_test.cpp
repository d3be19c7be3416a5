// docs/fields.md against the plug-in, through the host in both editions:
// every name its tables list is read (and, where a table says so, written)
// on seeded folders and records, and each answer is what the row claims —
// a value with a clear record, the empty text, or !!ERROR!! with the code
// given, the refusals table's message for it, letter for letter, and the name
// as passed for its extended text; a written value reads back exactly as the
// row's example shows, or reaches the save as a whole line (a mail) or a whole
// member or value (a JSON body). The tables are parsed from the document
// itself, so a row added or changed there is checked without touching this file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fake_google/demo_people.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
// What the tables' "(any other name)" rows are checked with.
constexpr const char* kUnknownName = "docNoSuchName";
// Written where a row gives no example.
constexpr const char* kPlainValue = "doc-value";

// --- the document ---

struct Table {
    std::string heading;               // the "### " heading above it
    std::vector<std::string> columns;  // header cells
    std::vector<std::vector<std::string>> rows;

    std::string cell(const std::vector<std::string>& row, const std::string& column) const {
        const auto at = std::find(columns.begin(), columns.end(), column);
        if (at == columns.end()) return "";
        const size_t index = static_cast<size_t>(at - columns.begin());
        return index < row.size() ? row[index] : "";
    }
};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line.substr(1));  // past the leading "|"
    while (std::getline(in, cell, '|')) cells.push_back(trimmed(cell));
    return cells;
}

// Every table of the document, under the "### " heading above it.
std::vector<Table> allTables() {
    std::ifstream in(BRISVANE_SOURCE_DIR "/docs/fields.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<Table> tables;
    std::string heading;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("### ")) heading = lines[i].substr(4);
        if (!lines[i].starts_with("| ") || i + 1 >= lines.size() ||
            !lines[i + 1].starts_with("|---"))
            continue;
        Table table{heading, cellsOf(lines[i]), {}};
        for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i)
            table.rows.push_back(cellsOf(lines[i]));
        tables.push_back(std::move(table));
    }
    return tables;
}

// The tables of names: those whose first column is "name" or "key".
std::vector<Table> documentTables() {
    std::vector<Table> tables = allTables();
    std::erase_if(tables, [](const Table& table) {
        return table.columns[0] != "name" && table.columns[0] != "key";
    });
    return tables;
}

const Table& tableNamed(const std::vector<Table>& tables, const std::string& heading) {
    for (const Table& table : tables) {
        if (table.heading == heading) return table;
    }
    throw std::runtime_error("docs/fields.md has no table under \"" + heading + "\"");
}

// The refusals' messages: code → service column → the messages it lists
// (" / " between them), as the document's table gives them.
using Refusals = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

Refusals documentRefusals() {
    std::ifstream in(BRISVANE_SOURCE_DIR "/docs/fields.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    Refusals refusals;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with("| code |") || !lines[i + 1].starts_with("|---")) continue;
        const std::vector<std::string> services = cellsOf(lines[i]);
        for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i) {
            const std::vector<std::string> cells = cellsOf(lines[i]);
            const std::string code = cells[0].substr(0, cells[0].find(' '));
            for (size_t c = 1; c < cells.size() && c < services.size(); ++c) {
                std::vector<std::string>& messages = refusals[code][services[c]];
                for (size_t from = 0;;) {
                    const size_t split = cells[c].find(" / ", from);
                    messages.push_back(cells[c].substr(from, split - from));
                    if (split == std::string::npos) break;
                    from = split + 3;
                }
            }
        }
        break;
    }
    return refusals;
}

// The service column of the refusals table a table's names belong to.
std::string serviceOf(const std::string& heading) {
    for (const char* service : {"Gmail", "Calendar", "Task"}) {
        if (heading.starts_with(service)) return service == std::string("Task") ? "Tasks" : service;
    }
    if (heading == "Event fields") return "Calendar";
    if (heading == "Contact group properties" || heading == "Person fields") return "Contacts";
    throw std::runtime_error("no service for the table \"" + heading + "\"");
}

// The texts between double quotes, in order.
std::vector<std::string> doubleQuoted(const std::string& cell) {
    std::vector<std::string> texts;
    for (size_t open = cell.find('"'); open != std::string::npos;) {
        const size_t close = cell.find('"', open + 1);
        if (close == std::string::npos) break;
        texts.push_back(cell.substr(open + 1, close - open - 1));
        open = cell.find('"', close + 1);
    }
    return texts;
}

// Whether the text a save sent holds the example's text whole: a line of a
// mail, or a member ("name":value) or a string value of a JSON body.
::testing::AssertionResult holdsWhole(const std::string& saved, const std::string& shown) {
    const auto body = nlohmann::ordered_json::parse(saved, nullptr, false);
    bool holds = false;
    if (body.is_object()) {
        const auto member = nlohmann::ordered_json::parse("{" + shown + "}", nullptr, false);
        if (member.is_object() && !member.empty()) {
            holds = std::all_of(member.items().begin(), member.items().end(), [&](const auto& m) {
                return body.contains(m.key()) && body[m.key()] == m.value();
            });
        } else {
            std::function<bool(const nlohmann::ordered_json&)> holdsValue =
                [&](const nlohmann::ordered_json& value) {
                    if (value.is_string()) return value.get<std::string>() == shown;
                    return std::any_of(value.begin(), value.end(), holdsValue);
                };
            holds = holdsValue(body);
        }
    } else {
        std::istringstream lines(saved);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            holds = holds || line == shown;
        }
    }
    if (holds) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << shown << "\" is not whole in what was saved:\n"
                                         << saved;
}

// The texts between backticks, in order.
std::vector<std::string> quoted(const std::string& cell) {
    std::vector<std::string> texts;
    for (size_t open = cell.find('`'); open != std::string::npos;) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        texts.push_back(cell.substr(open + 1, close - open - 1));
        open = cell.find('`', close + 1);
    }
    return texts;
}

std::vector<std::string> namesIn(const std::string& cell) {
    if (cell == "(any other name)") return {kUnknownName};
    return quoted(cell);
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "`written` → `read back`".
struct Example {
    std::string written, shown;
};
// "\n" in the text read back is a line break.
std::optional<Example> exampleIn(const std::string& cell) {
    const auto texts = quoted(cell);
    if (texts.size() != 2 || cell.find("→") == std::string::npos) return std::nullopt;
    std::string shown = texts[1];
    for (size_t at = shown.find("\\n"); at != std::string::npos; at = shown.find("\\n", at + 1))
        shown.replace(at, 2, "\n");
    return Example{texts[0], shown};
}

// --- the checks ---

struct Answer {
    std::string text, code;
    std::string message;   // the error record's message, for a refusal
    std::string extended;  // and its extended text
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << "\"" << answer.text << "\" with code " << answer.code << " (\"" << answer.message
               << "\")";
}

// Whether an answer is what a read or write cell claims: "yes" (or "ignored")
// a value with a clear record, `""` the empty text with a clear record, a
// code !!ERROR!! with that code, the refusal's message and the name as passed
// for its extended text.
::testing::AssertionResult answersAsClaimed(const std::string& claim, const Answer& answer,
                                            bool isWrite, const std::string& refusal,
                                            const std::string& name) {
    bool holds = false;
    if (claim == "yes" || claim == "ignored") {
        holds = answer.code == "0" && (isWrite ? answer.text == "0" : answer.text != kError);
    } else if (claim == "`\"\"`" || claim == "\"\"") {
        holds = answer.code == "0" && answer.text.empty();
    } else if (!claim.empty() && claim[0] == '-') {
        holds = answer.text == kError && answer.code == claim && answer.message == refusal &&
                answer.extended == name;
        if (holds) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "claimed " << claim << " \"" << refusal << "\" for \"" << name << "\", answered "
               << answer << " for \"" << answer.extended << "\"";
    } else {
        return ::testing::AssertionFailure() << "the claim \"" << claim << "\" is not one of yes, "
                                             << "ignored, \"\" or a code";
    }
    if (holds) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "claimed " << claim << ", answered " << answer;
}

bool isReadBack(const std::string& readClaim) {
    return readClaim == "yes";
}

// How one table's names are reached.
struct Target {
    // Reads the name (with the type, when the row has one).
    std::function<Answer(const std::string& name, const std::string& type)> read;
    // Makes the record ready for writes; called before the first write and
    // after every save.
    std::function<void()> start;
    // Writes the name.
    std::function<Answer(const std::string& name, const std::string& value,
                         const std::string& type)>
        write;
    // Saves the record: the text the save sent.
    std::function<std::string()> saved;
    bool anyCase = true;  // names match without regard to case
    // The record holds a value for every row, so a `yes` row answers one
    // for at least one of its names, and `""` is the plug-in's own answer.
    bool holdsEveryValue = false;
};

class FieldsDocTest : public SignedInFunctionTest,
                      public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }

    void SetUp() override {
        SignedInFunctionTest::SetUp();
        tables_ = documentTables();
        refusals_ = documentRefusals();
    }

    Answer answer(const std::string& text) {
        Answer answer{text, errorCode(), "", ""};
        if (text == kError) {
            const std::string record = errorText();
            const std::string lead = "Message: ";
            const size_t end = record.find("\r\n");
            if (record.starts_with(lead))
                answer.message = record.substr(lead.size(), end - lead.size());
            const std::string extended = "\r\nExtended: ";
            if (const size_t at = record.find(extended); at != std::string::npos)
                answer.extended = record.substr(at + extended.size());
        }
        return answer;
    }

    // The message the refusals table gives for a claimed code in the table's
    // service: the one the row's notes quote, where they quote one of them
    // (after "read: " or "written: " for that use alone), else the first.
    std::string refusal(const Table& table, const std::vector<std::string>& row,
                        const std::string& claim, bool isWrite) {
        if (claim.empty() || claim[0] != '-') return "";
        const auto code = refusals_.find(claim);
        if (code == refusals_.end()) {
            ADD_FAILURE() << "the refusals table has no row for " << claim;
            return "";
        }
        const auto messages = code->second.find(serviceOf(table.heading));
        if (messages == code->second.end() || messages->second.empty()) return "";
        const std::string notes = table.cell(row, "notes");
        for (const std::string& quotedText : doubleQuoted(notes)) {
            const auto& listed = messages->second;
            if (std::find(listed.begin(), listed.end(), quotedText) == listed.end()) continue;
            const std::string before = notes.substr(0, notes.find("\"" + quotedText + "\""));
            if (before.ends_with(isWrite ? "read: " : "written: ")) continue;
            return quotedText;
        }
        return messages->second.front();
    }

    Answer fieldRead(const std::string& name, const std::string& type) {
        if (type.empty()) return answer(callWith("ZORV_GetFieldValue", {name}));
        return answer(callWith("ZORV_GetFieldValue", {name, type}));
    }
    Answer fieldWrite(const std::string& name, const std::string& value, const std::string& type) {
        if (type.empty()) return answer(callWith("ZORV_SetFieldValue", {name, value}));
        return answer(callWith("ZORV_SetFieldValue", {name, value, type}));
    }
    Answer propertyRead(const std::string& name, const std::string&) {
        return answer(callWith("ZORV_GetFolderProperty", {name}));
    }

    Target fieldTarget() {
        Target target;
        target.read = [this](const std::string& n, const std::string& t) {
            return fieldRead(n, t);
        };
        target.write = [this](const std::string& n, const std::string& v, const std::string& t) {
            return fieldWrite(n, v, t);
        };
        return target;
    }
    Target propertyTarget() {
        Target target;
        target.read = [this](const std::string& n, const std::string& t) {
            return propertyRead(n, t);
        };
        return target;
    }

    // Reads every name of the table as its `column` says; in any case when
    // the target matches any case.
    void checkReads(const Table& table, const Target& target, const std::string& column = "read") {
        for (const auto& row : table.rows) {
            const std::string claim = table.cell(row, column);
            const std::string type = typeOf(table, row);
            bool valued = false;
            for (const std::string& name : namesIn(table.cell(row, "name"))) {
                SCOPED_TRACE(table.heading + ": reading " + name + " (" + column + ")");
                const Answer listed = target.read(name, type);
                valued = valued || (listed.code == "0" && !listed.text.empty());
                const std::string refused = refusal(table, row, claim, false);
                EXPECT_TRUE(answersAsClaimed(claim, listed, false, refused, name));
                if (!target.anyCase || name == kUnknownName) continue;
                const Answer capitals = target.read(upper(name), type);
                EXPECT_TRUE(answersAsClaimed(claim, capitals, false, refused, upper(name)))
                    << "in capitals";
                EXPECT_EQ(capitals.text, listed.text) << "in capitals";
            }
            if (target.holdsEveryValue && claim == "yes") {
                EXPECT_TRUE(valued) << table.heading << ": the row of " << table.cell(row, "name")
                                    << " answers no value on a record that holds one";
            }
        }
    }

    // Writes every name of the table as its write column says: refused with
    // the code, accepted and ignored, or accepted with the example reading
    // back (or, for a name not read back, in what the save sends).
    void checkWrites(const Table& table, const Target& target) {
        target.start();
        for (const auto& row : table.rows) {
            const std::string claim = table.cell(row, "write");
            const std::string readClaim = table.cell(row, "read");
            const std::string type = typeOf(table, row);
            const auto example = exampleIn(table.cell(row, "example"));
            if (claim == "yes") {
                ASSERT_TRUE(example)
                    << table.heading
                    << ": a writable row without an example: " << table.cell(row, "name");
            }
            const std::string value = example ? example->written : kPlainValue;
            const bool readable = isReadBack(readClaim) || readClaim == "`\"\"`";
            // Checked in what the save sends: on a record of its own, so
            // nothing written before can stand in for it.
            const bool bySave =
                (claim == "yes" && !isReadBack(readClaim)) || (claim == "ignored" && !readable);
            for (const std::string& name : namesIn(table.cell(row, "name"))) {
                SCOPED_TRACE(table.heading + ": writing " + name + " = " + value);
                if (bySave) target.start();
                const Answer before = readable ? target.read(name, type) : Answer{};
                EXPECT_TRUE(answersAsClaimed(claim, target.write(name, value, type), true,
                                             refusal(table, row, claim, true), name));
                if (claim == "yes" && isReadBack(readClaim)) {
                    EXPECT_EQ(target.read(name, type).text, example->shown);
                    if (isDate(example->written)) checkNoDate(table, row, target, name, type);
                } else if (bySave && claim == "yes") {
                    EXPECT_TRUE(holdsWhole(savedText(target), example->shown));
                    target.start();
                } else if (bySave) {
                    EXPECT_THAT(savedText(target), Not(HasSubstr(value)));
                    target.start();
                } else if (claim == "ignored") {
                    EXPECT_EQ(target.read(name, type).text, before.text);
                }
            }
        }
    }

    // A date field given a text that is no date: refused with -4 and the
    // table's message, the date kept; or, where the refusals table says
    // "—" for the service, not refused so.
    void checkNoDate(const Table& table, const std::vector<std::string>& row, const Target& target,
                     const std::string& name, const std::string& type) {
        SCOPED_TRACE("a text that is no date");
        const std::string kept = target.read(name, type).text;
        const Answer answer = target.write(name, "no date", type);
        const std::string message = refusal(table, row, "-4", true);
        if (message == "—") {
            EXPECT_NE(answer.code, "-4")
                << "the refusals table gives no -4 for " << serviceOf(table.heading);
            return;
        }
        EXPECT_TRUE(answersAsClaimed("-4", answer, true, message, name));
        EXPECT_EQ(target.read(name, type).text, kept);
    }

    static bool isDate(const std::string& text) {
        return text.size() >= 10 && std::isdigit(static_cast<unsigned char>(text[0])) &&
               text[2] == '-' && text[5] == '-';
    }

    static std::string savedText(const Target& target) {
        if (!target.saved) {
            ADD_FAILURE() << "the table has a row checked by a save, and no save is set up for it";
            return "";
        }
        return target.saved();
    }

    static std::string typeOf(const Table& table, const std::vector<std::string>& row) {
        const auto types = quoted(table.cell(row, "type"));
        return types.empty() ? "" : types[0];
    }

    const Table& table(const std::string& heading) { return tableNamed(tables_, heading); }

    // The body of the last request of the method, "" when none was sent.
    std::string lastBody(const std::string& methodId) {
        const auto sent = google_.requests(methodId);
        return sent.empty() ? "" : sent.back().body;
    }

    void open(const std::string& id, const std::string& type) {
        ASSERT_EQ(callWith("ZORV_OpenFolder", {id, type}), "0") << errorText();
    }

    std::vector<Table> tables_;
    Refusals refusals_;
};

// The document's tables are the ones checked below, no more and no fewer.
TEST(FieldsDoc, EveryTableIsChecked) {
    const std::vector<Table> tables = documentTables();
    std::set<std::string> headings;
    for (const Table& table : tables) headings.insert(table.heading);
    EXPECT_EQ(headings, (std::set<std::string>{"Gmail label properties", "Gmail message fields",
                                               "Gmail header keys", "Gmail new mail fields",
                                               "Calendar properties", "Event fields",
                                               "Contact group properties", "Person fields",
                                               "Task list properties", "Task fields"}));
    for (const Table& table : tables) {
        for (const auto& row : table.rows) {
            EXPECT_EQ(row.size(), table.columns.size()) << table.heading << ": " << row[0];
        }
    }  // A refusal is looked up by code and service: every row names each service.
    for (const auto& [code, services] : documentRefusals()) {
        std::set<std::string> named;
        for (const auto& entry : services) named.insert(entry.first);
        EXPECT_EQ(named, (std::set<std::string>{"Gmail", "Calendar", "Contacts", "Tasks"})) << code;
    }
}

// --- Gmail ---

TEST_P(FieldsDocTest, GmailLabelProperties) {
    google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    ASSERT_NE(call("ZORV_GetFirstFolder", {"mail"}), kError) << errorText();
    checkReads(table("Gmail label properties"), propertyTarget());
    open("INBOX", "mail");
    checkReads(table("Gmail label properties"), propertyTarget());
}

TEST_P(FieldsDocTest, GmailMessageFields) {
    const std::string id = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    open("INBOX", "mail");
    Target target = fieldTarget();
    target.start = [&] { ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "mail"}), "0"); };
    target.saved = [&] {
        EXPECT_EQ(call("ZORV_SaveRecord", {"dontsend"}), id) << errorText();
        return lastBody("gmail.users.messages.modify");
    };
    target.start();
    checkReads(table("Gmail message fields"), target);
    checkWrites(table("Gmail message fields"), target);
}

// Each key names its header: a message carrying every header answers each
// header's own value under its key. A header written is added, so it reads
// back where the message had none.
TEST_P(FieldsDocTest, GmailHeaderKeys) {
    const Table& keys = table("Gmail header keys");
    // Headers whose value the message's form needs; the others carry a
    // value naming their key.
    const std::map<std::string, std::string> needed = {
        {"date", "Fri, 3 Jan 2025 09:00:00 +0000"},
        {"contenttype", "text/plain; charset=UTF-8"},
        {"mimeversion", "1.0"},
        {"contentencoding", "identity"},
        {"transferencoding", "identity"},
        {"contentlength", "6"},
    };
    std::string raw;
    for (const auto& row : keys.rows) {
        const std::string key = quoted(keys.cell(row, "key")).at(0);
        const std::string header = quoted(keys.cell(row, "header")).at(0);
        const auto value = needed.find(key);
        raw += header + ": " + (value != needed.end() ? value->second : "v-" + key) + "\r\n";
    }
    const std::string full = google_.gmail().addMessage(raw + "\r\nHello.\r\n", {"INBOX"});
    const std::string plainText = mailOn(2, "Hello");
    const std::string plain = google_.gmail().addMessage(plainText, {"INBOX"});
    open("INBOX", "mail");

    ASSERT_EQ(callWith("ZORV_OpenRecord", {full, "mail"}), "0") << errorText();
    for (const auto& row : keys.rows) {
        const std::string key = quoted(keys.cell(row, "key")).at(0);
        SCOPED_TRACE("reading " + key);
        for (const std::string& name : {key, upper(key)}) {
            const Answer read = fieldRead(name, "");
            EXPECT_EQ(read.code, "0");
            if (needed.contains(key)) {
                EXPECT_NE(read.text, "");
            } else {
                EXPECT_EQ(read.text, "v-" + key);
            }
        }
    }

    ASSERT_EQ(callWith("ZORV_OpenRecord", {plain, "mail"}), "0") << errorText();
    // Its header lines, each after a line feed.
    const std::string plainHeaders = "\n" + plainText.substr(0, plainText.find("\r\n\r\n"));
    for (const auto& row : keys.rows) {
        const std::string key = quoted(keys.cell(row, "key")).at(0);
        const std::string header = quoted(keys.cell(row, "header")).at(0);
        SCOPED_TRACE("writing " + key);
        const std::string before = fieldRead(key, "").text;
        EXPECT_EQ(fieldWrite(key, "w-" + key, "").text, "0") << errorText();
        const bool held = plainHeaders.find("\n" + header + ":") != std::string::npos;
        EXPECT_EQ(fieldRead(key, "").text, held ? before : "w-" + key);
    }
}

TEST_P(FieldsDocTest, GmailNewMailFields) {
    open("INBOX", "mail");
    Target target = fieldTarget();
    target.start = [&] { ASSERT_EQ(call("ZORV_NewRecord", {"mail"}), "0") << errorText(); };
    target.saved = [&] {
        const std::string id = call("ZORV_SaveRecord", {"dontsend"});
        const auto draft = google_.gmail().message(id);
        EXPECT_TRUE(draft) << id << " " << errorText();
        return draft ? draft->raw : "";
    };
    target.start();
    checkReads(table("Gmail new mail fields"), target);
    // Nothing written to a new mail reads back: each write is saved and
    // looked for in the draft.
    const Table& fields = table("Gmail new mail fields");
    for (const auto& row : fields.rows) {
        EXPECT_NE(fields.cell(row, "read"), "yes") << fields.cell(row, "name");
    }
    checkWrites(fields, target);
}

// --- Google Calendar ---

class CalendarFieldsDocTest : public FieldsDocTest {
protected:
    void SetUp() override {
        FieldsDocTest::SetUp();
        work_ = google_.calendar().addCalendar("Work", "Europe/Paris", "Meetings");
        using Json = nlohmann::ordered_json;
        Json event = {{"summary", "Review"},
                      {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
                      {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}};
        event["attendees"] = Json::array({Json{{"email", "ann@example.com"}, {"optional", true}}});
        google_.calendar().addEvent(work_, event);
    }
    std::string work_;
};

// A calendar of the walk matches names in any case; one opened by ID
// answers a name as the column after OpenFolder says, and in lower case
// as the walk answers it for the same calendar.
TEST_P(CalendarFieldsDocTest, CalendarProperties) {
    const Table& properties = table("Calendar properties");
    ASSERT_NE(call("ZORV_GetFirstFolder", {"calendar"}), kError) << errorText();
    ASSERT_EQ(call("ZORV_GetNextFolder"), work_);
    checkReads(properties, propertyTarget());
    std::map<std::string, std::string> walked;
    for (const auto& row : properties.rows) {
        for (const std::string& name : namesIn(properties.cell(row, "name")))
            walked[name] = propertyRead(name, "").text;
    }

    open(work_, "calendar");
    for (const auto& row : properties.rows) {
        const std::string claim = properties.cell(row, "read after OpenFolder");
        for (const std::string& name : namesIn(properties.cell(row, "name"))) {
            SCOPED_TRACE("after OpenFolder: " + name);
            const Answer listed = propertyRead(name, "");
            EXPECT_TRUE(answersAsClaimed(claim, listed, false,
                                         refusal(properties, row, claim, false), name));
            if (claim == "yes") {
                EXPECT_EQ(listed.text, walked[name]);
            }
            const Answer lowerCase = propertyRead(lower(name), "");
            const std::string readClaim = properties.cell(row, "read");
            EXPECT_TRUE(answersAsClaimed(readClaim, lowerCase, false,
                                         refusal(properties, row, readClaim, false), lower(name)));
            EXPECT_EQ(lowerCase.text, walked[name]) << "in lower case";
        }
    }
}

TEST_P(CalendarFieldsDocTest, EventFields) {
    open(work_, "calendar");
    ASSERT_NE(call("ZORV_GetFirstRecord"), kError) << errorText();
    Target target = fieldTarget();
    checkReads(table("Event fields"), target);
    target.start = [&] { ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText(); };
    checkWrites(table("Event fields"), target);
}

// Each row of the all-day table on an event of its kind: `start` and then
// `end` written, both read back, and the member the save sends for each.
TEST_P(CalendarFieldsDocTest, AllDayEvents) {
    using Json = nlohmann::ordered_json;
    const std::vector<Table> tables = allTables();
    const Table& rows = tableNamed(tables, "All-day events");
    ASSERT_FALSE(rows.rows.empty());
    auto only = [&](const std::vector<std::string>& row, const std::string& column) {
        const auto texts = quoted(rows.cell(row, column));
        EXPECT_EQ(texts.size(), 1u) << column;
        return texts.empty() ? "" : texts[0];
    };
    for (const auto& row : rows.rows) {
        const std::string event = rows.cell(row, "event");
        const std::string start = only(row, "`start` written"), end = only(row, "`end` written");
        SCOPED_TRACE(event + ": " + start + " to " + end);
        open(work_, "calendar");
        if (event == "new") {
            ASSERT_EQ(call("ZORV_NewRecord", {"calendar"}), "0") << errorText();
        } else {
            ASSERT_TRUE(event == "opened, timed" || event == "opened, all-day") << event;
            const bool allDay = event == "opened, all-day";
            const std::string id = google_.calendar().addEvent(
                work_, Json{{"summary", "Seeded"},
                            {"start", allDay ? Json{{"date", "2025-01-06"}}
                                             : Json{{"dateTime", "2025-01-06T10:00:00Z"}}},
                            {"end", allDay ? Json{{"date", "2025-01-07"}}
                                           : Json{{"dateTime", "2025-01-06T11:00:00Z"}}}});
            ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "calendar"}), "0") << errorText();
        }
        EXPECT_EQ(callWith("ZORV_SetFieldValue", {"start", start}), "0") << errorText();
        EXPECT_EQ(callWith("ZORV_SetFieldValue", {"end", end}), "0") << errorText();
        EXPECT_EQ(fieldRead("start", "").text, only(row, "`start` reads"));
        EXPECT_EQ(fieldRead("end", "").text, only(row, "`end` reads"));

        google_.clearRequests();
        EXPECT_NE(call("ZORV_SaveRecord", {"dontsend"}), kError) << errorText();
        const auto body = Json::parse(
            lastBody(event == "new" ? "calendar.events.insert" : "calendar.events.update"), nullptr,
            false);
        const std::string sent = only(row, "sent");
        const std::string other = sent == "date" ? "dateTime" : "date";
        for (const char* bound : {"start", "end"}) {
            ASSERT_TRUE(body.is_object() && body.contains(bound)) << bound;
            EXPECT_TRUE(body[bound].contains(sent)) << bound << ": " << body[bound].dump();
            EXPECT_FALSE(body[bound].contains(other)) << bound << ": " << body[bound].dump();
        }
    }
}

// --- Google Contacts ---

class ContactFieldsDocTest : public FieldsDocTest {
protected:
    void SetUp() override {
        FieldsDocTest::SetUp();
        fake::loadDemoPeople(google_.people());
        family_ = google_.people().groupByName("Family")->resourceName();
        // The demo's first person holds every kind of field; she is given
        // a value for each row of the table the demo leaves out, those Google
        // keeps but no longer reads out too.
        using Json = nlohmann::ordered_json;
        for (const auto& person : google_.people().peopleByModification()) {
            const auto& names = person.fields;
            if (!names.contains("names") || names["names"][0].value("givenName", "") != "María")
                continue;
            maria_ = person.resourceName();
            Json fields = person.fields;
            fields["userDefined"].push_back({{"key", "Doc key"}, {"value", "doc"}});
            fields["imClients"].push_back(
                {{"username", "maria.home"}, {"protocol", "jabber"}, {"type", "home"}});
            fields["ageRanges"] = Json::array({{{"ageRange", "TWENTY_ONE_OR_OLDER"}}});
            fields["skills"] = Json::array({{{"value", "Knots"}}});
            fields["photos"] = Json::array({{{"url", "https://example.com/maria.jpg"}}});
            for (const char* kept : {"taglines", "braggingRights", "relationshipInterests",
                                     "relationshipStatuses", "residences"})
                fields[kept] = Json::array({{{"value", std::string("Doc ") + kept}}});
            std::vector<std::string> named;
            for (const auto& field : fields.items()) named.push_back(field.key());
            const auto updated =
                google_.people().updatePerson(person.id, fields, named, std::nullopt);
            ASSERT_TRUE(updated && updated->fields.contains("taglines"));
        }
        ASSERT_FALSE(maria_.empty());
    }
    std::string family_, maria_;
};

TEST_P(ContactFieldsDocTest, ContactGroupProperties) {
    open(family_, "contact");
    checkReads(table("Contact group properties"), propertyTarget());
}

TEST_P(ContactFieldsDocTest, PersonFields) {
    open(family_, "contact");
    ASSERT_EQ(callWith("ZORV_OpenRecord", {maria_, "contact"}), "0") << errorText();
    Target target = fieldTarget();
    target.holdsEveryValue = true;
    checkReads(table("Person fields"), target);
    target.holdsEveryValue = false;
    target.start = [&] { ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText(); };
    target.saved = [&] {
        EXPECT_THAT(call("ZORV_SaveRecord"), ::testing::StartsWith("people/")) << errorText();
        return lastBody("people.people.createContact");
    };
    checkWrites(table("Person fields"), target);
}

// --- Google Tasks ---

class TaskFieldsDocTest : public FieldsDocTest {
protected:
    void SetUp() override {
        FieldsDocTest::SetUp();
        errands_ = google_.tasks().addList("Errands");
        fake::TasksStore::NewTask task;
        task.title = "Post";
        task.notes = "Two parcels";
        task.due = "2025-01-10";
        google_.tasks().addTask(errands_, task);
    }
    std::string errands_;
};

TEST_P(TaskFieldsDocTest, TaskListProperties) {
    open(errands_, "task");
    checkReads(table("Task list properties"), propertyTarget());
}

TEST_P(TaskFieldsDocTest, TaskFields) {
    open(errands_, "task");
    ASSERT_NE(call("ZORV_GetFirstRecord"), kError) << errorText();
    Target target = fieldTarget();
    checkReads(table("Task fields"), target);
    target.start = [&] { ASSERT_EQ(call("ZORV_NewRecord", {"task"}), "0") << errorText(); };
    checkWrites(table("Task fields"), target);
}

const auto kEditionName = [](const auto& info) { return std::string(info.param->name); };
INSTANTIATE_TEST_SUITE_P(Editions, FieldsDocTest, ::testing::Values(&kDesktop, &kServer),
                         kEditionName);
INSTANTIATE_TEST_SUITE_P(Editions, CalendarFieldsDocTest, ::testing::Values(&kDesktop, &kServer),
                         kEditionName);
INSTANTIATE_TEST_SUITE_P(Editions, ContactFieldsDocTest, ::testing::Values(&kDesktop, &kServer),
                         kEditionName);
INSTANTIATE_TEST_SUITE_P(Editions, TaskFieldsDocTest, ::testing::Values(&kDesktop, &kServer),
                         kEditionName);

}  // namespace
}  // namespace brisvane::testing
