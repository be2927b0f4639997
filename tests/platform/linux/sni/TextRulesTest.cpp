// What text may go on the bus: only valid UTF-8 (libdbus ends the process
// on anything else), and menu captions as dbusmenu labels.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/sni/TextRules.h"

namespace wendrel::plat::sni {
namespace {

// Feeds tables of byte strings to ValidUtf8 and MenuLabel and compares the results exactly. Both
// tables share this row type, whose text is a std::string so that a row can hold a NUL byte.
// MenuLabel's rows also cover the replacing of bad bytes, which comes before its own doubling of
// underscores.
struct TextCase {
    const char* what;
    std::string in;
    std::string out;
};

// Each bad byte gives one question mark, so the length never changes. Reading resumes at the very
// next byte: in C3 C3 A9 the first C3 is replaced, while the second still pairs with A9 and is
// kept.
TEST(ValidUtf8, KeepsEveryValidSequenceAndReplacesEachBadByteWithAQuestionMark) {
    const TextCase cases[] = {
        {"ASCII", "Volume 50%", "Volume 50%"},
        {"empty", "", ""},
        {"two bytes", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"three bytes", "5 \xE2\x82\xAC", "5 \xE2\x82\xAC"},
        {"four bytes", "\xF0\x9F\x94\x8A", "\xF0\x9F\x94\x8A"},
        {"the lowest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"},
        {"U+D7FF, just below the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"overlong two-byte slash", "\xC0\xAF", "??"},
        {"overlong two-byte, C1", "\xC1\xBF", "??"},
        {"overlong three-byte", "\xE0\x9F\xBF", "???"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", "????"},
        {"the first surrogate", "\xED\xA0\x80", "???"},
        {"the last surrogate", "\xED\xBF\xBF", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"a lead byte above F4", "\xF5\x80\x80\x80", "????"},
        {"bytes that lead nothing", "\xF8\xFE\xFF", "???"},
        {"a lone continuation byte", "\x80x", "?x"},
        {"a sequence cut short by the end", "ok\xE2\x82", "ok??"},
        {"a four-byte sequence cut short", "\xF0\x9F\x94", "???"},
        {"a sequence cut short by ASCII", "\xE2\x82x", "??x"},
        {"a new lead where a continuation belongs", "\xC3\xC3\xA9", "?\xC3\xA9"},
        {"NUL, which no D-Bus string may hold", std::string("a\0b", 3), "a?b"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.what;
}

// In a dbusmenu label a single underscore marks the next character as the mnemonic and a double
// one shows as one underscore. Every underscore is doubled by itself, so two become four. With a
// bad byte, "Vol\xFF_ume" first becomes "Vol?_ume", then "Vol?__ume".
TEST(MenuLabel, DoublesUnderscoresSoThatNoneBecomesAMnemonicAndKeepsEveryOtherCharacter) {
    const TextCase cases[] = {
        {"plain", "About", "About"},
        {"an underscore is literal", "snake_case", "snake__case"},
        {"two of them", "__init__", "____init____"},
        {"an ampersand shows as it is, as in our own menu", "Save & Quit", "Save & Quit"},
        {"multi-byte characters pass", "\xC3\x89tat_1", "\xC3\x89tat__1"},
        {"invalid UTF-8 is replaced first", "Vol\xFF_ume", "Vol?__ume"},
        {"empty", "", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(MenuLabel(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace wendrel::plat::sni
