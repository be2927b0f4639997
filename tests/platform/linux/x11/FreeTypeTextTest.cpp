// The desktop's font through the real fontconfig and FreeType, where the
// machine has them and DejaVu Sans (every Debian desktop has): text drawn
// at a size is antialiased and as wide as its size says; and a font folder
// without a valid cache makes fontconfig refuse rather than scan.
#include "platform/linux/x11/FontFiles.h"
#include "platform/linux/x11/FreeTypeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

namespace wendrel::plat::x11 {
namespace {

const FontCalls* Calls() {
    std::string why;
    return LoadFontLibs(why);
}

TEST(FreeTypeTextTest, TextIsAntialiasedAndGrowsWithItsSize) {
    const FontCalls* f = Calls();
    if (!f) GTEST_SKIP() << "no fontconfig or FreeType here";
    std::string why;
    auto files = FontFiles::Load(*f, why);
    if (!files || !files->Build(why)) GTEST_SKIP() << why;
    FontRequest sans;
    sans.family = "DejaVu Sans";
    const auto& match = files->Match(sans, 13.333);
    if (match.empty() || match.front().path.find("DejaVuSans.ttf") == std::string::npos)
        GTEST_SKIP() << "no DejaVu Sans here";
    auto text = FreeTypeText::Open(*f, match, 13.333, why);
    ASSERT_TRUE(text) << why;

    // Widths from unhinted advances: twice the size, twice the width.
    const double one = text->Width("Wendrel. Double-click for menu.", 13.333);
    EXPECT_GT(one, 150);
    EXPECT_NEAR(text->Width("Wendrel. Double-click for menu.", 26.667), 2 * one, 0.5);
    EXPECT_NEAR(text->Metrics(26.667).Height(), 2 * text->Metrics(13.333).Height(), 0.01);

    // Black on the menu's face: greys between them, and ink as tall as the
    // capitals' height at each size (DejaVu's caps: 0.73 em).
    for (const double size : {13.333, 26.667}) {
        SCOPED_TRACE(size);
        Picture p{200, 60, std::vector<std::uint32_t>(200 * 60, 0xF0F0F0)};
        text->Draw(p, 2.5, 40, "HELP", 0x000000, size);
        std::set<std::uint32_t> greys;
        int top = p.height, bottom = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t v = p.At(x, y);
                if (v != 0xF0F0F0 && v != 0) greys.insert(v);
                if (v != 0xF0F0F0) top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_GE(greys.size(), 8u);
        EXPECT_EQ(bottom, 39);  // on the baseline
        EXPECT_NEAR(bottom - top + 1, 0.73 * size, 1.5);
    }
}

TEST(FreeTypeTextTest, AFontFolderWithoutACacheIsRefusedNotScanned) {
    const FontCalls* f = Calls();
    if (!f) GTEST_SKIP() << "no fontconfig or FreeType here";
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "no DejaVu Sans here";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wendrel-fc-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "fonts");
    std::filesystem::create_directories(dir / "cache");
    std::filesystem::copy_file(font, dir / "fonts" / "a.ttf");
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig><dir>" << (dir / "fonts").string()
                                      << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>";
    const char* before = std::getenv("FONTCONFIG_FILE");
    const std::string saved = before ? before : "";
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    std::string why;
    auto files = FontFiles::Load(*f, why);
    if (before)
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    ASSERT_TRUE(files) << why;
    EXPECT_FALSE(files->Build(why));
    EXPECT_EQ(why, "fontconfig's caches are missing or stale");
    // Nothing was scanned, so nothing was written.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cache"));
    files.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wendrel::plat::x11
