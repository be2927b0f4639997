// Reading a desktop's font description (see FontName.h).
#include "platform/linux/x11/FontName.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace wendrel::plat::x11 {

namespace {

// A pixel size between these, whatever the description and the DPI say:
// a hostile setting must not make a glyph of megabytes.
constexpr double kMinPixels = 4, kMaxPixels = 256;
constexpr double kMaxPoints = 1000;

struct StyleWord {
    const char* word;
    enum { Weight, Slant, Width, Plain } what;
    int value;
};
// GTK's style words, as its descriptions spell them (any case).
constexpr std::array kStyleWords = {
    StyleWord{"thin", StyleWord::Weight, 0},
    StyleWord{"ultra-light", StyleWord::Weight, 40},
    StyleWord{"extra-light", StyleWord::Weight, 40},
    StyleWord{"light", StyleWord::Weight, 50},
    StyleWord{"semi-light", StyleWord::Weight, 55},
    StyleWord{"demi-light", StyleWord::Weight, 55},
    StyleWord{"book", StyleWord::Weight, 75},
    StyleWord{"regular", StyleWord::Weight, 80},
    StyleWord{"medium", StyleWord::Weight, 100},
    StyleWord{"semi-bold", StyleWord::Weight, 180},
    StyleWord{"demi-bold", StyleWord::Weight, 180},
    StyleWord{"bold", StyleWord::Weight, 200},
    StyleWord{"ultra-bold", StyleWord::Weight, 205},
    StyleWord{"extra-bold", StyleWord::Weight, 205},
    StyleWord{"heavy", StyleWord::Weight, 210},
    StyleWord{"black", StyleWord::Weight, 210},
    StyleWord{"ultra-heavy", StyleWord::Weight, 215},
    StyleWord{"italic", StyleWord::Slant, 100},
    StyleWord{"oblique", StyleWord::Slant, 110},
    StyleWord{"roman", StyleWord::Slant, 0},
    StyleWord{"ultra-condensed", StyleWord::Width, 50},
    StyleWord{"extra-condensed", StyleWord::Width, 63},
    StyleWord{"condensed", StyleWord::Width, 75},
    StyleWord{"semi-condensed", StyleWord::Width, 87},
    StyleWord{"semi-expanded", StyleWord::Width, 113},
    StyleWord{"expanded", StyleWord::Width, 125},
    StyleWord{"extra-expanded", StyleWord::Width, 150},
    StyleWord{"ultra-expanded", StyleWord::Width, 200},
    StyleWord{"normal", StyleWord::Plain, 0},
    StyleWord{"small-caps", StyleWord::Plain, 0},
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool SameWord(std::string_view a, const char* b) {
    const std::string_view w(b);
    return a.size() == w.size() && std::equal(a.begin(), a.end(), w.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == y;
           });
}

const StyleWord* FindStyle(std::string_view word) {
    for (const auto& s : kStyleWords)
        if (SameWord(word, s.word)) return &s;
    return nullptr;
}

// "14", "10.5", "12px": the size, or none for any other word.
bool ReadSize(std::string_view word, double& size, bool& pixels) {
    pixels = word.size() > 2 && SameWord(word.substr(word.size() - 2), "px");
    if (pixels) word.remove_suffix(2);
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word.front()))) return false;
    double v = 0;
    const auto [end, err] = std::from_chars(word.data(), word.data() + word.size(), v, std::chars_format::fixed);
    if (err != std::errc{} || end != word.data() + word.size()) return false;
    size = v;
    return true;
}

}  // namespace

double FontRequest::PixelSize(int dpi) const {
    const double px = pixels ? size : size * std::max(dpi, 1) / 72.0;
    return std::clamp(px, kMinPixels, kMaxPixels);
}

FontRequest ParseFontName(std::string_view description) {
    FontRequest r;
    // The words, each with where it starts, so that the family keeps its
    // own spelling and inner spaces.
    struct Word {
        std::size_t at;
        std::string_view text;
    };
    std::vector<Word> words;
    for (std::size_t i = 0; i < description.size();) {
        if (IsSpace(description[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < description.size() && !IsSpace(description[j])) ++j;
        words.push_back({i, description.substr(i, j - i)});
        i = j;
    }
    std::size_t familyWords = words.size();
    if (familyWords > 0) {
        double size = 0;
        bool pixels = false;
        if (ReadSize(words.back().text, size, pixels)) {
            --familyWords;
            if (size > 0 && size <= kMaxPoints) {
                r.size = size;
                r.pixels = pixels;
            }
        }
    }
    // Style words from the end back, as GTK reads them; the first that is
    // none ends them ("Bold 10" names no family: the default one, bold).
    while (familyWords > 0) {
        const StyleWord* s = FindStyle(words[familyWords - 1].text);
        if (!s) break;
        if (s->what == StyleWord::Weight) r.weight = s->value;
        if (s->what == StyleWord::Slant) r.slant = s->value;
        if (s->what == StyleWord::Width) r.width = s->value;
        --familyWords;
    }
    if (familyWords > 0) {
        const Word& last = words[familyWords - 1];
        std::string family(description.substr(words[0].at, last.at + last.text.size() - words[0].at));
        // "Cantarell, 11": the list's trailing comma is no family.
        while (!family.empty() && (family.back() == ',' || IsSpace(family.back()))) family.pop_back();
        if (!family.empty()) r.family = family;
    }
    return r;
}

}  // namespace wendrel::plat::x11
