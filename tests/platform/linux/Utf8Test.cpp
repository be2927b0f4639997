// UTF-8 decoded into the characters our popups draw.
#include "platform/linux/Utf8.h"

#include <gtest/gtest.h>

namespace wendrel::plat::lnx {
namespace {

TEST(Utf8Test, ValidTextIsItsCharactersAndEachBadByteOneReplacement) {
    const struct {
        std::string text;
        std::u32string want;
    } cases[] = {
        {"Exit", U"Exit"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac",
         U"Grüße — 日本"},
        {"\xf0\x9f\x94\x8a", U"\U0001F50A"},
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", U"\uFFFF\U0010FFFF"},  // the last of each length
        {"a\x80z", U"a\uFFFDz"},                                // a stray continuation byte
        {"\xc3", U"\uFFFD"},                                    // cut short
        {"\xe2\x80", U"\uFFFD\uFFFD"},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong
        {"\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD"},            // overlong
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xff", U"\uFFFD"},
        {"", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePoints(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace wendrel::plat::lnx
