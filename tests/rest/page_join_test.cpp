// The pages of a list answered as one: the items of every page in order, the
// rest of the answer from the first page.
#include "platform/rest/page_join.h"

#include <gtest/gtest.h>

namespace brisvane {
namespace {

using rest::Json;

// One table row: the raw JSON text of each page in order, and the text the joined answer must
// equal.
struct JoinCase {
    std::string name;
    std::vector<std::string> pages;
    std::string joined;
};

TEST(PageJoinTest, JoinsTheItemsInOrderUnderTheFirstPagesMembers) {
    // Cases four and five differ by page: a null items member on a later page adds nothing, so no
    // items member appears, while a null on the first page becomes an empty array.
    const std::vector<JoinCase> cases = {
        {"items on every page, in the order of the pages",
         {R"({"items":[1,2],"nextPageToken":"a","etag":"first"})",
          R"({"items":[3],"nextPageToken":"b","etag":"second"})",
          R"({"etag":"third","items":[4,5]})"},
         R"({"items":[1,2,3,4,5],"etag":"first"})"},
        {"a single page loses only its token",
         {R"({"kind":"list","nextPageToken":"a","items":[{"id":"x"}]})"},
         R"({"kind":"list","items":[{"id":"x"}]})"},
        {"items only on later pages are added at the end",
         {R"({"kind":"list","nextPageToken":"a"})", R"({"items":[1]})"},
         R"({"kind":"list","items":[1]})"},
        {"no items anywhere: the member stays out",
         {R"({"kind":"list","nextPageToken":"a"})", R"({"items":null})"},
         R"({"kind":"list"})"},
        {"null items on the first page become an empty array",
         {R"({"items":null,"kind":"list"})", R"({"kind":"other"})"},
         R"({"items":[],"kind":"list"})"},
        {"a page without items in the middle",
         {R"({"items":[1]})", R"({"nextPageToken":"b"})", R"({"items":[2]})"},
         R"({"items":[1,2]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Json> pages;
        for (const auto& page : c.pages) pages.push_back(Json::parse(page));
        // The pages are moved in with the name of the items member; comparing dump() text rather
        // than Json values also checks member order, so items keeps the first page's position and
        // nextPageToken is dropped.
        const Json joined = rest::joinPages(std::move(pages), "items");
        EXPECT_EQ(joined.dump(), Json::parse(c.joined).dump()) << "members and their order";
    }
}

TEST(PageJoinTest, AListPageIsAnObjectWhoseItemsAreAnArrayWhenItHasAny) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"items":[]})", true},   {R"({"kind":"list"})", true},
        {R"({"items":null})", true}, {R"({"items":{}})", false},
        {R"({"items":"1"})", false}, {R"([{"items":[]}])", false},
        {R"("items")", false},       {"null", false},
    };
    // isListPage accepts an object whose items member is missing, null or an array; it refuses an
    // object with an object or a string there, an array page, a bare string and null.
    for (const auto& [page, isList] : cases) {
        EXPECT_EQ(rest::isListPage(Json::parse(page), "items"), isList) << page;
    }
}

}  // namespace
}  // namespace brisvane
