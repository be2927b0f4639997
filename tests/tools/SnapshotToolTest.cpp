// wendrel-snapshot run as a user runs it: the PNG it writes, read back and
// compared with the level window's rules or the tray icon's, and its
// refusals of bad input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "indicator/LevelWindowRules.h"
#include "res/Resources.h"
#include "support/WavePixels.h"
#include "tools/snapshot/Snapshot.h"
#include "ui/Graphics.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace wendrel::testing {
namespace {

namespace fs = std::filesystem;

const char* const kTool = WENDREL_BINARY_DIR "/tools/snapshot/wendrel-snapshot";

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

class SnapshotTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kTool)) << kTool << " has not been built";
        std::string tmpl = (fs::temp_directory_path() / "wendrel-snapshot-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        work_ = root_ / "work";
        fs::create_directory(work_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the tool in the work folder; stderr is kept outside it, so that
    // the folder holds exactly what the tool wrote.
    int Run(const std::vector<std::string>& args) {
        std::string cmd = "cd " + Quote(work_.string()) + " && " + Quote(kTool);
        for (const std::string& a : args) cmd += " " + Quote(a);
        cmd += " 2>" + Quote((root_ / "stderr").string()) + " >/dev/null";
        const int status = std::system(cmd.c_str());
        stderr_ = ReadText(root_ / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> WorkFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_)) names.push_back(e.path().filename().string());
        return names;
    }

    Png Read(const std::string& name) const {
        Png png;
        int channels = 0;
        stbi_uc* data = stbi_load((work_ / name).string().c_str(), &png.width, &png.height, &channels, 4);
        if (data == nullptr) {
            ADD_FAILURE() << "cannot read " << name << ": " << stbi_failure_reason();
            return png;
        }
        png.rgba.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 4);
        stbi_image_free(data);
        return png;
    }

    // A 24-bit bottom-up bitmap file: white with the given pixels silver.
    void WriteSkin(const std::string& name, int w, int h, const std::function<bool(int, int)>& key) const {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (key(x, y))
                    for (int c = 0; c < 3; ++c) rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = 192;
        ASSERT_NE(stbi_write_bmp((root_ / name).string().c_str(), w, h, 3, rgb.data()), 0);
    }

    // A 24-bit bitmap file of any stated size, zero included, with pixel
    // data of the length that size needs.
    void WriteBlankSkin(const std::string& name, std::int32_t w, std::int32_t h) const {
        const std::uint32_t data = static_cast<std::uint32_t>((w * 3 + 3) / 4 * 4 * h);
        std::string bytes = "BM";
        const auto put = [&](std::uint32_t v, int count) {
            for (int i = 0; i < count; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        // File header: size, reserved, where the pixels start.
        put(54 + data, 4);
        put(0, 4);
        put(54, 4);
        // Info header: its size, width, height, planes, bits, no compression,
        // the pixel data's size; then resolution and palette, none.
        for (const std::uint32_t v : {40u, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)}) put(v, 4);
        put(1, 2);
        put(24, 2);
        put(0, 4);
        put(data, 4);
        bytes.append(16, '\0');
        bytes.append(data, '\xff');
        WriteBytes(root_ / name, bytes);
    }

    fs::path root_, work_;
    std::string stderr_;
};

struct GoldenCase {
    const char* volume;
    int lit;
    bool muted = false;
};
class SnapshotGolden : public SnapshotTool, public ::testing::WithParamInterface<GoldenCase> {};

// Alpha 0 outside the shape and 180 inside it, the loudspeaker as the skin
// draws it, the bar per its rules for the right channel, the panel row.
TEST_P(SnapshotGolden, MatchesTheRules) {
    const GoldenCase c = GetParam();
    std::vector<std::string> args{"--volume", c.volume, "out.png"};
    if (c.muted) args.insert(args.begin(), "--muted");
    ASSERT_EQ(Run(args), 0) << stderr_;
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"out.png"});
    const Png png = Read("out.png");
    ASSERT_EQ(png.width, kWindowWidth);
    ASSERT_EQ(png.height, kWindowHeight);
    ui::TBitmap skin;
    skin.LoadFromMemory(wendrel_skin_bmp, wendrel_skin_bmp_size);
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) {
            const std::uint8_t* p = png.At(x, y);
            if (!InWindowShape(x, y)) {
                ASSERT_EQ(p[3], 0) << "pixel " << x << "," << y;
                continue;
            }
            std::uint32_t expected;
            if (y < 26)
                expected = ui::ColorToPixel(skin.Canvas().Pixel(x, y));
            else if (y < 162)
                expected = ExpectedBarPixel(x, y, c.lit, c.muted);
            else
                expected = x == 0 ? kBtnFace : kWhite;
            const std::uint32_t got = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            ASSERT_EQ(got, expected) << "pixel " << x << "," << y;
            ASSERT_EQ(p[3], 180) << "pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Volumes, SnapshotGolden,
                         ::testing::Values(GoldenCase{"0", 0}, GoldenCase{"0x80008000", 16},
                                           GoldenCase{"2147516416", 16}, GoldenCase{"0xFFFFFFFF", 33},
                                           GoldenCase{"0x0000ffff", 0}, GoldenCase{"0xFFFF0000", 33},
                                           GoldenCase{"0", 0, true}, GoldenCase{"0x80008000", 16, true},
                                           GoldenCase{"0xFFFFFFFF", 33, true}));

// The tray icon as the program shows it for the level and the switch: the
// waves of the tip's band, or the muted cross, at the size asked, with its
// own alpha.
TEST_F(SnapshotTool, TheIconShowsTheLevelsBandAtTheSizeAsked) {
    const struct {
        const char* volume;
        bool muted;
        bool inner, outer;
    } cases[] = {
        // 0 %, 1 % (328 of 65535), 49 % (32439), 50 % (32440), 100 %.
        {"0", false, false, false},
        {"0x01480148", false, true, false},
        {"0x7EB77EB7", false, true, false},
        {"0x7EB87EB8", false, true, true},
        {"0xFFFFFFFF", false, true, true},
        // Muted at any level: no wave, the cross.
        {"0xFFFFFFFF", true, false, false},
        {"0x7EB87EB8", true, false, false},
    };
    for (const auto& c : cases)
        for (const int side : {16, 22, 46}) {
            SCOPED_TRACE(::testing::Message() << c.volume << (c.muted ? " muted" : "") << " at " << side);
            std::vector<std::string> args{"--volume", c.volume, "--icon", std::to_string(side), "icon.png"};
            if (c.muted) args.insert(args.begin(), "--muted");
            ASSERT_EQ(Run(args), 0) << stderr_;
            const Png png = Read("icon.png");
            ASSERT_EQ(png.width, side);
            ASSERT_EQ(png.height, side);
            std::vector<std::uint32_t> argb;
            std::size_t clear = 0, red = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const std::uint8_t* p = png.At(x, y);
                    argb.push_back(std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 |
                                   p[2]);
                    clear += p[3] == 0;
                    red += p[3] >= 128 && p[0] > 160 && p[1] < 80 && p[2] < 80;
                }
            const WavePixels waves = CountWaves(argb, side);
            EXPECT_EQ(waves.inner > 0, c.inner) << waves.inner;
            EXPECT_EQ(waves.outer > 0, c.outer) << waves.outer;
            EXPECT_EQ(red > 0, c.muted) << red;
            EXPECT_GT(clear, static_cast<std::size_t>(side * side / 4));  // a tray's own colour shows around it
            fs::remove(work_ / "icon.png");
        }
}

// A bad command line: a message, a non-zero exit, and nothing written.
TEST_F(SnapshotTool, BadArgumentsWriteNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"out.png"},
        {"--volume"},
        {"--volume", "0"},
        {"--volume", "", "out.png"},
        {"--volume", "12x", "out.png"},
        {"--volume", "0x", "out.png"},
        {"--volume", "-1", "out.png"},
        {"--volume", "0x100000000", "out.png"},
        {"--volume", "4294967296", "out.png"},
        {"--volume", "99999999999999999999999", "out.png"},
        {"--bogus", "--volume", "0", "out.png"},
        {"--volume", "0", "out.png", "other.png"},
        {"--volume", "0", "--skin"},
        {"--volume", "0", "--scale"},
        {"--volume", "0", "--scale", "1.3", "out.png"},
        {"--volume", "0", "--scale", "0.5", "out.png"},
        {"--volume", "0", "--scale", "4.25", "out.png"},
        {"--volume", "0", "--scale", "1.", "out.png"},
        {"--volume", "0", "--scale", "150%", "out.png"},
        {"--volume", "0", "--scale", "", "out.png"},
        {"--volume", "0", "--icon", "0", "out.png"},
        {"--volume", "0", "--icon", "257", "out.png"},
        {"--volume", "0", "--icon", "0x10", "out.png"},
        {"--volume", "0", "--icon", "16px", "out.png"},
        {"--volume", "0", "--icon"},
        {"--volume", "0", "--icon", "16", "--scale", "2", "out.png"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += " [" + a + "]";
        SCOPED_TRACE("args:" + line);
        EXPECT_NE(Run(args), 0);
        EXPECT_NE(stderr_.find("wendrel-snapshot: "), std::string::npos) << stderr_;
        EXPECT_TRUE(WorkFiles().empty());
    }
}

// An unreadable, broken, empty or oversized skin stops the tool before it
// writes anything, and an older picture of the same name is left as it was.
TEST_F(SnapshotTool, BadSkinWritesNothing) {
    const std::string skin(reinterpret_cast<const char*>(wendrel_skin_bmp), wendrel_skin_bmp_size);
    WriteBytes(root_ / "empty.bmp", "");
    WriteBytes(root_ / "text.bmp", "this is not a picture\n");
    WriteBytes(root_ / "header-only.bmp", skin.substr(0, 54));
    WriteBytes(root_ / "truncated.bmp", skin.substr(0, skin.size() / 2));
    WriteBytes(root_ / "one-byte-short.bmp", skin.substr(0, skin.size() - 1));
    WriteBytes(root_ / "top-row-short.bmp", skin.substr(0, skin.size() - 50));
    std::string badHeader = skin;
    badHeader[18] = '\xff';  // width far beyond any picture
    badHeader[21] = '\x7f';
    WriteBytes(root_ / "huge.bmp", badHeader);
    fs::create_directory(root_ / "folder.bmp");
    WriteBlankSkin("no-width.bmp", 0, 10);
    WriteBlankSkin("no-height.bmp", 10, 0);
    WriteBlankSkin("too-wide.bmp", snapshot::kMaxSkinSide + 1, 1);
    WriteBlankSkin("too-high.bmp", 1, snapshot::kMaxSkinSide + 1);

    const struct {
        std::string path;
        const char* says;  // part of the message, where it is ours to word
    } cases[] = {
        {"missing.bmp", ""},
        {"empty.bmp", ""},
        {"text.bmp", ""},
        {"header-only.bmp", ""},
        {"truncated.bmp", ""},
        {"one-byte-short.bmp", ""},
        {"top-row-short.bmp", ""},
        {"huge.bmp", ""},
        {"folder.bmp", ""},
        {"no-width.bmp", "0 x 10 pixels, it has no pixels"},
        {"no-height.bmp", "10 x 0 pixels, it has no pixels"},
        {"too-wide.bmp", "1025 x 1 pixels, more than the 1024 x 1024 taken"},
        {"too-high.bmp", "1 x 1025 pixels, more than the 1024 x 1024 taken"},
        // Endless (an absolute path stands as it is): read only as far as
        // the largest skin file goes.
        {"/dev/zero", "more than 4259840 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WriteBytes(work_ / "old.png", "old");
        EXPECT_NE(Run({"--volume", "0", "--skin", (root_ / c.path).string(), "old.png"}), 0);
        EXPECT_NE(stderr_.find("wendrel-snapshot: "), std::string::npos) << stderr_;
        EXPECT_NE(stderr_.find(c.says), std::string::npos) << stderr_;
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{"old.png"});
        EXPECT_EQ(ReadText(work_ / "old.png"), "old") << "old.png was overwritten";
    }
}

// The largest skins taken: as wide or as high as the bounds allow.
TEST_F(SnapshotTool, SkinAtTheBoundsIsTaken) {
    for (const auto& [w, h] : {std::pair{snapshot::kMaxSkinSide, 1}, std::pair{1, snapshot::kMaxSkinSide}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        WriteBlankSkin("edge.bmp", w, h);
        EXPECT_EQ(Run({"--volume", "0", "--skin", (root_ / "edge.bmp").string(), "edge.png"}), 0) << stderr_;
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{"edge.png"});
        fs::remove(work_ / "edge.png");
    }
}

// The usage text gives the bounds a skin is held to.
TEST_F(SnapshotTool, UsageStatesTheSkinBounds) {
    EXPECT_EQ(Run({}), 2);
    for (const char* bound : {"1 to 1024 pixels", "at most 4259840 bytes"})
        EXPECT_NE(stderr_.find(bound), std::string::npos) << stderr_;
}

TEST_F(SnapshotTool, UnwritableOutputLeavesNothing) {
    EXPECT_NE(Run({"--volume", "0", "no-such-folder/out.png"}), 0);
    EXPECT_NE(stderr_.find("wendrel-snapshot: "), std::string::npos) << stderr_;
    EXPECT_TRUE(WorkFiles().empty());
}

// Another skin gives another shape: its silver pixels are cut, wherever they
// are, and a smaller skin leaves the rest of the window without a shape.
TEST_F(SnapshotTool, CustomSkinChangesTheShape) {
    const auto key = [](int x, int y) { return y < 10 || (x == 25 && y >= 100 && y <= 110) || (x == 7 && y == 40); };
    WriteSkin("custom.bmp", 27, 166, key);
    ASSERT_EQ(Run({"--volume", "0", "--skin", (root_ / "custom.bmp").string(), "custom.png"}), 0) << stderr_;
    Png png = Read("custom.png");
    ASSERT_EQ(png.width, kWindowWidth);
    ASSERT_EQ(png.height, kWindowHeight);
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) ASSERT_EQ(png.At(x, y)[3], key(x, y) ? 0 : 180) << x << "," << y;
    // At a scale it cannot be redrawn, so it is multiplied: window pixel
    // (x, y) shows skin pixel (x / s, y / s).
    ASSERT_EQ(Run({"--volume", "0", "--skin", (root_ / "custom.bmp").string(), "--scale", "1.5", "custom15.png"}), 0)
        << stderr_;
    png = Read("custom15.png");
    ASSERT_EQ(png.width, 39);
    ASSERT_EQ(png.height, 245);
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            ASSERT_EQ(png.At(x, y)[3], key(x * 2 / 3, y * 2 / 3) ? 0 : 180) << x << "," << y;

    WriteSkin("small.bmp", 10, 20, [](int, int) { return false; });
    ASSERT_EQ(Run({"--volume", "0", "--skin", (root_ / "small.bmp").string(), "small.png"}), 0) << stderr_;
    png = Read("small.png");
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) ASSERT_EQ(png.At(x, y)[3], x < 10 && y < 20 ? 180 : 0) << x << "," << y;

    // A checkerboard far larger than the window: a shape of 180000 pieces,
    // nearly all of them outside it.
    const auto board = [](int x, int y) { return (x + y) % 2 == 0; };
    WriteSkin("board.bmp", 600, 600, board);
    ASSERT_EQ(Run({"--volume", "0", "--skin", (root_ / "board.bmp").string(), "board.png"}), 0) << stderr_;
    png = Read("board.png");
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) ASSERT_EQ(png.At(x, y)[3], board(x, y) ? 0 : 180) << x << "," << y;
}

// At a scale the picture is the window's scaled size, through the
// program's own rule: each pixel shows where the 1x pixel under its centre
// does, exactly at 1x, and away from the loudspeaker's edge elsewhere.
TEST_F(SnapshotTool, ScaleSizesThePicture) {
    struct Case {
        const char* scale;
        int quarters, width, height;
    };
    for (const Case c :
         {Case{"1", 4, 26, 163}, Case{"1.5", 6, 39, 245}, Case{"2", 8, 52, 326}, Case{"3", 12, 78, 489}}) {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(Run({"--volume", "0", "--scale", c.scale, "scaled.png"}), 0) << stderr_;
        const Png png = Read("scaled.png");
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(png.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int x1 = (4 * x + 2) / c.quarters, y1 = (4 * y + 2) / c.quarters;
                if (c.quarters != 4 && WindowShapeNear(x1, y1) == NearOutline::kEdge) continue;
                ASSERT_EQ(png.At(x, y)[3], InWindowShape(x1, y1) ? 180 : 0) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace wendrel::testing
