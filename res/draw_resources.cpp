// Draws the program's pictures: the level window's skin, the tray icon, the
// application icon and the desktop icon.  The files in res/ are this
// program's output and are committed; run it again after changing a drawing
// and commit both.  The output is byte-for-byte deterministic (no clocks, no
// randomness, no floating-point result that depends on the library), so a
// test can redraw into a scratch folder and compare.
//
//   c++ -std=c++20 -O1 res/draw_resources.cpp -o /tmp/draw && /tmp/draw res/
//   /tmp/draw res/ --preview /tmp/wendrel-preview.png   (also a 12x preview)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The committed pictures are drawn with the C maths library, byte for byte.
#define WENDREL_DRAW_WITH_LIBM
#include "MotifDrawing.h"
#include "TrayIconArt.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

// The loudspeaker's geometry and shading, shared with the program, which
// draws it afresh at a monitor's scale.  Included by a path relative to this
// file, so that the one-line build above finds it too.
#include "SpeakerDrawing.h"

namespace {

using namespace wendrel::skin;

// ---------------------------------------------------------------- basics

using wendrel::motif::renderMotif;
using wendrel::motif::Rgba;

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Image(int width, int height, Rgb fill) : w(width), h(height), px(std::size_t(width) * height, fill) {}
    Rgb& at(int x, int y) { return px[std::size_t(y) * w + x]; }
    const Rgb& at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "draw_resources: %s\n", what.c_str());
    std::exit(1);
}

void check(bool ok, const std::string& what) {
    if (!ok) fail("check failed: " + what);
}

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v & 0xFF));
    b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) fail("cannot write " + path.string());
}

// 96 dpi in pixels per metre, as Windows writes it.
constexpr std::uint32_t kPelsPerMeter96 = 3780;

// BITMAPINFOHEADER for an uncompressed bottom-up bitmap.
void putInfoHeader(Bytes& b, int w, int h, int bits, std::uint32_t imageSize, std::uint32_t colours) {
    put32(b, 40);
    put32(b, std::uint32_t(w));
    put32(b, std::uint32_t(h));
    put16(b, 1);
    put16(b, unsigned(bits));
    put32(b, 0);  // BI_RGB
    put32(b, imageSize);
    put32(b, kPelsPerMeter96);
    put32(b, kPelsPerMeter96);
    put32(b, colours);
    put32(b, 0);
}

void putFileHeader(Bytes& b, std::uint32_t fileSize, std::uint32_t pixelOffset) {
    b.push_back('B');
    b.push_back('M');
    put32(b, fileSize);
    put32(b, 0);
    put32(b, pixelOffset);
}

Bytes bmp24(const Image& img) {
    const std::uint32_t stride = (std::uint32_t(img.w) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * std::uint32_t(img.h);
    Bytes b;
    putFileHeader(b, 14 + 40 + imageSize, 14 + 40);
    putInfoHeader(b, img.w, img.h, 24, imageSize, 0);
    for (int y = img.h - 1; y >= 0; --y) {
        std::uint32_t n = 0;
        for (int x = 0; x < img.w; ++x, n += 3) {
            const Rgb c = img.at(x, y);
            b.push_back(c.b);
            b.push_back(c.g);
            b.push_back(c.r);
        }
        for (; n < stride; ++n) b.push_back(0);
    }
    return b;
}

// A 256-entry palette built from an image's colours, in order of first use
// (top-left first), with black at index 0 so that the masked-out pixels of
// an icon can point at it.
struct Indexed {
    std::array<Rgb, 256> palette{};
    std::vector<std::uint8_t> index;
};

Indexed toIndexed(const Image& img) {
    Indexed out;
    std::map<Rgb, int> seen;
    seen[Rgb{0, 0, 0}] = 0;
    int used = 1;
    out.index.reserve(img.px.size());
    for (const Rgb& c : img.px) {
        auto it = seen.find(c);
        if (it == seen.end()) {
            check(used < 256, "at most 256 colours in a palettised picture");
            out.palette[std::size_t(used)] = c;
            it = seen.emplace(c, used++).first;
        }
        out.index.push_back(std::uint8_t(it->second));
    }
    return out;
}

void putPalette(Bytes& b, const Indexed& ix) {
    for (const Rgb& c : ix.palette) {
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        b.push_back(0);
    }
}

void putIndexRows(Bytes& b, const Image& img, const Indexed& ix) {
    const int stride = (img.w + 3) & ~3;
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x) b.push_back(x < img.w ? ix.index[std::size_t(y) * img.w + x] : 0);
    }
}

Bytes bmp8(const Image& img) {
    const Indexed ix = toIndexed(img);
    const std::uint32_t imageSize = std::uint32_t((img.w + 3) & ~3) * std::uint32_t(img.h);
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    Bytes b;
    putFileHeader(b, offset + imageSize, offset);
    putInfoHeader(b, img.w, img.h, 8, imageSize, 256);
    putPalette(b, ix);
    putIndexRows(b, img, ix);
    return b;
}

// A one-image .ico: 8 bits per pixel with a 256-colour palette and an AND
// mask.  Pixels of colour `transparent` are masked out and drawn as black in
// the colour part, as the system expects of a masked icon.
Bytes ico8(Image img, Rgb transparent) {
    std::vector<bool> clear(img.px.size());
    for (std::size_t i = 0; i < img.px.size(); ++i) {
        clear[i] = img.px[i] == transparent;
        if (clear[i]) img.px[i] = Rgb{0, 0, 0};
    }
    const Indexed ix = toIndexed(img);
    const std::uint32_t xorSize = std::uint32_t((img.w + 3) & ~3) * std::uint32_t(img.h);
    const std::uint32_t maskStride = std::uint32_t(((img.w + 31) / 32) * 4);
    const std::uint32_t andSize = maskStride * std::uint32_t(img.h);
    const std::uint32_t dataSize = 40 + 256 * 4 + xorSize + andSize;
    Bytes b;
    put16(b, 0);
    put16(b, 1);  // icon
    put16(b, 1);  // one image
    b.push_back(std::uint8_t(img.w));
    b.push_back(std::uint8_t(img.h));
    b.push_back(0);  // 256 colours or more
    b.push_back(0);
    put16(b, 1);  // planes
    put16(b, 8);  // bits per pixel
    put32(b, dataSize);
    put32(b, 6 + 16);
    putInfoHeader(b, img.w, img.h * 2, 8, xorSize + andSize, 256);
    putPalette(b, ix);
    putIndexRows(b, img, ix);
    for (int y = img.h - 1; y >= 0; --y) {
        for (std::uint32_t byte = 0; byte < maskStride; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = int(byte) * 8 + bit;
                if (x < img.w && clear[std::size_t(y) * img.w + x]) bits |= std::uint8_t(0x80 >> bit);
            }
            b.push_back(bits);
        }
    }
    check(b.size() == 6 + 16 + dataSize, "icon size adds up");
    return b;
}

Bytes png(int w, int h, const std::vector<Rgba>& px) {
    Bytes out;
    auto sink = [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        const auto* p = static_cast<const std::uint8_t*>(data);
        o->insert(o->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, w, h, 4, px.data(), w * 4)) fail("cannot encode PNG");
    return out;
}

struct Canvas {
    int w, h;
    std::vector<Rgba> px;
    Canvas(int width, int height) : w(width), h(height), px(std::size_t(width) * height) {}
    Rgba& at(int x, int y) { return px[std::size_t(y) * w + x]; }
    void fill(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) at(x, y) = c;
    }
};

// ------------------------------------------------------------------- skin

// The loudspeaker's outline: for rows 2-25, the column ranges that carry the
// drawing.  Everything else in those rows is key colour and is cut out of
// the level window.  Column 3 of row 9 is left out on purpose: a one-pixel
// hole through the magnet.  These spans are the 1x outline only, drawn by
// hand pixel by pixel; at other scales the program cuts the outline from the
// geometry in SpeakerDrawing.h, which follows them closely.
struct Span {
    int from, to;
};
struct OutlineRow {
    int row;
    std::vector<Span> spans;
};
const std::vector<OutlineRow>& outline() {
    static const std::vector<OutlineRow> rows = {
        {2, {{13, 17}}}, {3, {{11, 19}}},        {4, {{10, 20}}}, {5, {{4, 21}}},  {6, {{3, 22}}},  {7, {{2, 23}}},
        {8, {{1, 23}}},  {9, {{1, 2}, {4, 24}}}, {10, {{1, 24}}}, {11, {{1, 24}}}, {12, {{1, 24}}}, {13, {{1, 24}}},
        {14, {{1, 24}}}, {15, {{2, 24}}},        {16, {{4, 24}}}, {17, {{5, 23}}}, {18, {{5, 23}}}, {19, {{5, 22}}},
        {20, {{5, 22}}}, {21, {{6, 21}}},        {22, {{6, 20}}}, {23, {{7, 19}}}, {24, {{8, 18}}}, {25, {{10, 16}}},
    };
    return rows;
}

bool inOutline(int x, int y) {
    for (const OutlineRow& r : outline())
        if (r.row == y)
            for (const Span& s : r.spans)
                if (x >= s.from && x <= s.to) return true;
    return false;
}

// Figures the finished skin is held to.
constexpr int kSpeakerPixels = 431;
constexpr int kSpeakerColours = 131;
constexpr int kSpeakerGreys = 361;
constexpr int kSpeakerTinted = 70;
constexpr int kKeyPixels = 352;

// Fits the number of distinct grey levels to `target` with the smallest
// visible change: a level used by few pixels is merged into its nearest
// used neighbour, or a busy level gives its pixel nearest another free level
// to that level.  The darkest and lightest levels stay as they are.
void fitGreyLevels(std::vector<int>& level, const std::vector<double>& wanted, int target) {
    for (int guard = 0; guard < 1000; ++guard) {
        std::map<int, int> use;
        for (int g : level) ++use[g];
        const int distinct = int(use.size());
        if (distinct == target) return;
        if (distinct > target) {
            int victim = -1, fewest = 1 << 30;
            for (auto [g, n] : use)
                if (g != kGreyMin && g != kGreyMax && n < fewest) victim = g, fewest = n;
            check(victim >= 0, "a grey level to merge");
            auto it = use.find(victim);
            const int lower = std::prev(it)->first, upper = std::next(it)->first;
            const int into = (victim - lower <= upper - victim) ? lower : upper;
            for (int& g : level)
                if (g == victim) g = into;
        } else {
            int busiest = -1, most = 0;
            for (auto [g, n] : use)
                if (g != kGreyMin && g != kGreyMax && n > most) busiest = g, most = n;
            check(busiest >= 0 && most > 1, "a grey level to split");
            // The pixel of that level that wants to be furthest from it moves one
            // free level in the direction it wants.
            std::size_t pick = 0;
            double far = -1.0;
            for (std::size_t i = 0; i < level.size(); ++i)
                if (level[i] == busiest && std::abs(wanted[i] - busiest) > far)
                    pick = i, far = std::abs(wanted[i] - busiest);
            const int dir = wanted[pick] >= busiest ? 1 : -1;
            int g = busiest;
            do g += dir;
            while (g > kGreyMin && g < kGreyMax && (use.count(g) || g == 192));
            check(g > kGreyMin && g < kGreyMax, "a free grey level");
            level[pick] = g;
        }
    }
    fail("grey levels do not settle");
}

Image drawSkin() {
    Image img(kSkinW, kSkinH, kKey);
    // Panel behind the LED bar, in a one-pixel black frame.
    for (int x = 0; x < kSkinW; ++x) {
        img.at(x, 29) = kBlack;
        img.at(x, 165) = kBlack;
    }
    for (int y = 30; y <= 164; ++y)
        for (int x = 0; x < kSkinW; ++x) img.at(x, y) = (x == 0 || x == kSkinW - 1) ? kBlack : kWhite;

    // The loudspeaker.
    struct Px {
        int x, y;
        Shade s;
    };
    std::vector<Px> speaker;
    for (const OutlineRow& r : outline())
        for (const Span& s : r.spans)
            for (int x = s.from; x <= s.to; ++x) speaker.push_back({x, r.row, shadeSpeaker(x + 0.5, r.row + 0.5)});

    std::set<Rgb> tintedColours;
    std::vector<std::size_t> greyIdx;
    std::vector<int> level;
    std::vector<double> wanted;
    for (std::size_t i = 0; i < speaker.size(); ++i) {
        const Px& p = speaker[i];
        if (tinted(p.s.part)) {
            const Rgb c = blueRamp(p.s.v);
            img.at(p.x, p.y) = c;
            tintedColours.insert(c);
        } else {
            greyIdx.push_back(i);
            wanted.push_back(p.s.v);
            level.push_back(greyLevel(p.s.v));
        }
    }
    fitGreyLevels(level, wanted, kSpeakerColours - int(tintedColours.size()));
    for (std::size_t k = 0; k < greyIdx.size(); ++k) {
        const Px& p = speaker[greyIdx[k]];
        const auto g = std::uint8_t(level[k]);
        img.at(p.x, p.y) = Rgb{g, g, g};
    }
    return img;
}

void checkSkin(const Image& img) {
    check(img.w == kSkinW && img.h == kSkinH, "skin is 27 x 166");
    int keys = 0, inside = 0, greys = 0, tintedCount = 0, darkest = 256, lightest = -1;
    std::set<Rgb> colours;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const Rgb c = img.at(x, y);
            if (c == kKey) ++keys;
            const bool speakerRow = y >= 2 && y <= 25;
            if (!speakerRow) {
                Rgb want = kKey;
                if (y == 29 || y == 165)
                    want = kBlack;
                else if (y >= 30 && y <= 164)
                    want = (x == 0 || x == 26) ? kBlack : kWhite;
                check(c == want, "frame and panel pixel " + std::to_string(x) + "," + std::to_string(y));
                continue;
            }
            if (!inOutline(x, y)) {
                check(c == kKey, "key colour outside the outline at " + std::to_string(x) + "," + std::to_string(y));
                continue;
            }
            check(c != kKey, "no key colour inside the outline at " + std::to_string(x) + "," + std::to_string(y));
            ++inside;
            colours.insert(c);
            if (c.r == c.g && c.g == c.b) {
                ++greys;
                darkest = std::min<int>(darkest, c.r);
                lightest = std::max<int>(lightest, c.r);
            } else {
                check(c.r == c.g && c.g < c.b, "tinted pixels have red == green < blue");
                ++tintedCount;
            }
        }
    check(img.at(3, 9) == kKey, "the hole at column 3, row 9");
    check(img.at(0, 165) == kBlack, "bottom-left pixel is black");
    std::printf("skin: %d pixels inside the outline, %zu colours, %d greys (%d..%d), %d tinted, %d key pixels\n",
                inside, colours.size(), greys, darkest, lightest, tintedCount, keys);
    check(inside == kSpeakerPixels, "431 pixels inside the outline");
    check(int(colours.size()) == kSpeakerColours, "131 distinct colours in the loudspeaker");
    check(greys == kSpeakerGreys, "361 grey pixels");
    check(tintedCount == kSpeakerTinted, "70 tinted pixels");
    check(darkest == kGreyMin && lightest == kGreyMax, "greys run from 51 to 239");
    check(keys == kKeyPixels, "352 key-colour pixels");
}

// ------------------------------------------------------------------ icons
//
// One motif for every icon: a loudspeaker seen from the side, its magnet at
// the left, its cone opening to the right, and two sound waves.

constexpr Rgb kMagenta{255, 0, 255};  // transparent in the tray icon picture

// The tray icon is drawn pixel by pixel (TrayIconArt.h): at 16 pixels a
// smooth drawing turns to mush.  At every other size a tray shows it at, the
// program draws the motif for that size (MotifDrawing.h).
Image drawTrayIcon(const char* const (&rows)[wendrel::trayart::kSize]) {
    using wendrel::trayart::kSize;
    Image img(kSize, kSize, kMagenta);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Rgb c = kMagenta;
            if (rows[y][x] != '.' && !wendrel::trayart::ColourOf(rows[y][x], c)) fail("unknown pixel in the tray icon");
            img.at(x, y) = c;
        }
    return img;
}

// Turns a smooth rendering into a picture for a masked 256-colour icon:
// half-covered pixels and more are kept, the rest become `transparent`, and
// colours are rounded more coarsely until the palette fits.
Image toMaskedPicture(int n, const std::vector<Rgba>& px, Rgb transparent) {
    for (int step = 1; step <= 64; step *= 2) {
        Image img(n, n, transparent);
        std::set<Rgb> colours{Rgb{0, 0, 0}};
        for (int i = 0; i < n * n; ++i) {
            if (px[std::size_t(i)].a < 128) continue;
            const auto q = [step](std::uint8_t v) {
                return std::uint8_t(std::min(255, int(std::lround(double(v) / step)) * step));
            };
            Rgb c{q(px[std::size_t(i)].r), q(px[std::size_t(i)].g), q(px[std::size_t(i)].b)};
            if (c == transparent) c.g = 1;
            img.px[std::size_t(i)] = c;
            colours.insert(c);
        }
        if (colours.size() <= 255) return img;
    }
    fail("icon colours do not fit a palette");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [--preview <file.png>]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::string preview;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--preview") preview = argv[i + 1];

    const Image skin = drawSkin();

    checkSkin(skin);
    writeFile(dir / "skin.bmp", bmp24(skin));

    const Image tray = drawTrayIcon(wendrel::trayart::kSpeaker);
    writeFile(dir / "trayicon.bmp", bmp8(tray));
    writeFile(dir / "trayicon.ico", ico8(tray, kMagenta));

    const Image mainIcon = toMaskedPicture(32, renderMotif(32), kMagenta);
    writeFile(dir / "wendrel.ico", ico8(mainIcon, kMagenta));

    constexpr int kDesktopIcon = 64;
    const std::vector<Rgba> desktopIcon = renderMotif(kDesktopIcon);
    writeFile(dir / "wendrel.png", png(kDesktopIcon, kDesktopIcon, desktopIcon));

    if (!preview.empty()) {
        // For looking at, not for shipping: the loudspeaker at 12x, then the
        // tray icon at 8x, the application icon at 4x and the desktop icon at
        // 2x, on a light and on a dark strip; cut-out pixels are left clear.
        Canvas c(skin.w * 12 + 3 * 140, 2 * 180);
        c.fill(0, 0, c.w, 180, Rgba{216, 216, 216, 255});
        c.fill(0, 180, c.w, 360, Rgba{30, 30, 38, 255});
        const auto pictureAt = [&](const Image& img, Rgb clear, int scale, int x0, int y0, int rows) {
            for (int y = 0; y < rows * scale; ++y)
                for (int x = 0; x < img.w * scale; ++x) {
                    const Rgb p = img.at(x / scale, y / scale);
                    if (!(p == clear)) c.at(x0 + x, y0 + y) = Rgba{p.r, p.g, p.b, 255};
                }
        };
        pictureAt(skin, kKey, 12, 0, 0, 30);
        for (int band = 0; band < 2; ++band) {
            const int y0 = band * 180 + 26;
            pictureAt(tray, kMagenta, 8, skin.w * 12 + 6, y0, tray.h);
            pictureAt(mainIcon, kMagenta, 4, skin.w * 12 + 146, y0, mainIcon.h);
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) {
                    const Rgba p = desktopIcon[std::size_t(y / 2) * kDesktopIcon + std::size_t(x / 2)];
                    Rgba& d = c.at(skin.w * 12 + 286 + x, y0 + y);
                    const auto blend = [&](std::uint8_t s, std::uint8_t t) {
                        return std::uint8_t((s * p.a + t * (255 - p.a) + 127) / 255);
                    };
                    d = Rgba{blend(p.r, d.r), blend(p.g, d.g), blend(p.b, d.b), 255};
                }
        }
        writeFile(preview, png(c.w, c.h, c.px));
    }
    return 0;
}
