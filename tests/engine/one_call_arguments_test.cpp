// The list arguments of the one-call functions: recipients and attachment
// paths separated by ";".
#include "engine/one_call_arguments.h"

#include <gtest/gtest.h>

namespace brisvane {
namespace {

// Pieces are joined with ", " and keep their blanks. Empty pieces before the first address are
// dropped, but empty pieces after it are kept: ";;a;b" gives "a, b", "a;;b" gives "a, , b", and
// "a;" gives "a, ". Both ";" and "" give "".
TEST(OneCallArgumentsTest, RecipientListsBecomeAddressListsAsWritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ann@example.com", "ann@example.com"},
        {"ann@example.com;bob@example.com;cy@example.com",
         "ann@example.com, bob@example.com, cy@example.com"},
        {" ann@example.com ; Bob <bob@example.com>", " ann@example.com ,  Bob <bob@example.com>"},
        {";;ann@example.com;bob@example.com", "ann@example.com, bob@example.com"},
        {"ann@example.com;;bob@example.com", "ann@example.com, , bob@example.com"},
        {"ann@example.com;", "ann@example.com, "},
        {";", ""},
        {"", ""},
    };
    for (const auto& [list, joined] : cases) EXPECT_EQ(joinedAddresses(list), joined) << list;
}

// Blanks stay on the pieces, and every semicolon makes a cut, so a trailing ";" adds an empty last
// piece and "" gives one empty piece.
TEST(OneCallArgumentsTest, ListsSplitAtEverySemicolonKeepingEmptyPieces) {
    EXPECT_EQ(splitAtSemicolons("/a/x.pdf;;/b/y.txt;"),
              (std::vector<std::string>{"/a/x.pdf", "", "/b/y.txt", ""}));
    EXPECT_EQ(splitAtSemicolons(" x ; y"), (std::vector<std::string>{" x ", " y"}));
    EXPECT_EQ(splitAtSemicolons(""), std::vector<std::string>{""});
}

// Only "/" separates the parts of a path: a trailing slash leaves an empty name, and a backslash
// path comes back whole.
TEST(OneCallArgumentsTest, AnAttachmentIsNamedAfterTheLastPartOfItsPath) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/ann/Documents/report.pdf", "report.pdf"},
        {"report.pdf", "report.pdf"},
        {"/tmp/folder/", ""},
        {"C:\\Users\\ann\\report.pdf", "C:\\Users\\ann\\report.pdf"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(lastPathComponent(path), name) << path;
}

}  // namespace
}  // namespace brisvane
