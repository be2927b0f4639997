// The desktop's font from the settings manager's property: its bytes are
// whatever the selection's owner wrote, so a settings list that does not
// hold together names no font.
#include "platform/linux/x11/XSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace wendrel::plat::x11 {
namespace {

// A settings list written out by hand, in either byte order.
class Settings {
public:
    explicit Settings(bool big = false) : big_(big) {}
    Settings& Int(const std::string& name, std::uint32_t v) { return Head(0, name).U32(v); }
    Settings& Str(const std::string& name, const std::string& v) { return Head(1, name).U32(Size(v)).Pad(v); }
    Settings& Colour(const std::string& name) { return Head(2, name).U32(0).U32(0); }
    Settings& Raw(const std::string& bytes) {
        body_ += bytes;
        return *this;
    }
    // The property: byte order, serial, the count (the real one unless given).
    std::string Bytes(std::optional<std::uint32_t> count = std::nullopt) const {
        Settings head(big_);
        head.body_ += static_cast<char>(big_ ? 1 : 0);
        head.body_ += std::string(3, '\0');
        head.U32(7).U32(count.value_or(count_));
        return head.body_ + body_;
    }

private:
    static std::uint32_t Size(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }
    Settings& Head(char type, const std::string& name) {
        ++count_;
        body_ += type;
        body_ += '\0';
        U16(static_cast<std::uint16_t>(name.size()));
        Pad(name);
        return U32(3);  // last-change serial
    }
    Settings& U16(std::uint16_t v) {
        const char a = static_cast<char>(v & 0xFF), b = static_cast<char>(v >> 8);
        body_ += big_ ? b : a;
        body_ += big_ ? a : b;
        return *this;
    }
    Settings& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = big_ ? 24 - 8 * i : 8 * i;
            body_ += static_cast<char>((v >> shift) & 0xFF);
        }
        return *this;
    }
    Settings& Pad(const std::string& s) {
        body_ += s;
        body_ += std::string((4 - s.size() % 4) % 4, '\0');
        return *this;
    }

    bool big_;
    std::uint32_t count_ = 0;
    std::string body_;
};

TEST(XSettingsTest, FindsTheFontAmongTheOtherSettings) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big);
        const Settings s = Settings(big)
                               .Int("Xft/DPI", 98304)
                               .Colour("Gtk/Color")
                               .Str("Net/ThemeName", "Adwaita")
                               .Str("Gtk/FontName", "DejaVu Serif 14")
                               .Int("Net/CursorBlink", 1);
        EXPECT_EQ(XSettingsString(s.Bytes(), "Gtk/FontName"), "DejaVu Serif 14");
        EXPECT_EQ(XSettingsString(s.Bytes(), "Net/ThemeName"), "Adwaita");
        EXPECT_EQ(XSettingsString(s.Bytes(), "Gtk/IconSizes"), std::nullopt);
        // An integer of that name is no string.
        EXPECT_EQ(XSettingsString(s.Bytes(), "Xft/DPI"), std::nullopt);
    }
    // An empty list, and a name whose length is a multiple of four (no pad).
    EXPECT_EQ(XSettingsString(Settings().Bytes(), "Gtk/FontName"), std::nullopt);
    EXPECT_EQ(XSettingsString(Settings().Str("Abcd", "x").Bytes(), "Abcd"), "x");
}

TEST(XSettingsTest, AListThatDoesNotHoldTogetherNamesNothing) {
    const std::string good = Settings().Str("Gtk/FontName", "Cantarell 11").Bytes();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a byte order that is neither", std::string(1, '\2') + good.substr(1)},
        {"cut inside the header", good.substr(0, 10)},
        {"cut inside the value", good.substr(0, good.size() - 5)},
        {"cut inside the padding", good.substr(0, good.size() - 1)},
        {"more settings counted than there are", Settings().Str("Gtk/FontName", "Cantarell 11").Bytes(2)},
        {"a count of four thousand million", Settings().Str("Gtk/FontName", "Cantarell 11").Bytes(0xFFFFFFFF)},
        {"an unknown type before it",
         Settings().Raw(std::string("\7\0\1\0x\0\0\0", 8)).Str("Gtk/FontName", "A 1").Bytes()},
        {"a string length past the end",
         Settings().Raw(std::string("\1\0\4\0Gtk/\0\0\0\0\xff\xff\xff\x7f", 16)).Bytes(1)},
    };
    for (const auto& c : cases) EXPECT_EQ(XSettingsString(c.bytes, "Gtk/FontName"), std::nullopt) << c.what;
    // Bytes after the counted settings are no concern of ours.
    EXPECT_EQ(XSettingsString(good + "trailing", "Gtk/FontName"), "Cantarell 11");
}

}  // namespace
}  // namespace wendrel::plat::x11
