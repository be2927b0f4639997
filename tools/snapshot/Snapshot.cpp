/*
 * Renders the level window or the tray icon to a PNG by running the real program on a simulated
 * platform. ParseArguments turns the command line into Options, Render runs the program with them
 * and copies out the pixels, and WritePng stores the result. A skin is size-checked before and
 * after decoding, and before the program starts. Bad arguments come back as a message with an
 * empty result; later failures are thrown as std::runtime_error. Pictures must be copied before
 * EndProgram, since they belong to the running program.
 */
#include "Snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/Program.h"
#include "app/WendrelForm.h"
#include "indicator/LevelScale.h"
#include "indicator/LevelWindow.h"
#include "platform/PictureSource.h"
#include "platform/sim/SimPlatform.h"
#include "ui/ImageCodec.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace wendrel::snapshot {

namespace {

// Takes digits only: no sign, no spaces, no suffix. "0x1F" gives 1 * 16 + 15 = 31, a leading zero
// does not mean octal, and a bare "0x" is too short for the hex branch and fails at the 'x'.
std::optional<std::uint32_t> ParseWord(const std::string& s) {
    if (s.empty()) return std::nullopt;
    int base = 10;
    std::size_t start = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        start = 2;
    }
    std::uint64_t v = 0;
    for (std::size_t i = start; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        // Checked after every digit, so v is below 2^32 before each multiplication and the 64-bit
        // sum cannot wrap, however long the text is.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// A scale in the program's quarter steps, 1 to 4: "1", "1.25", "1.5", "2.75".
std::optional<plat::Scale> ParseScale(const std::string& s) {
    // Without a dot this is npos, and substr then takes the whole text as the whole part.
    const std::size_t dot = s.find('.');
    const std::string whole = s.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
    // Just one digit is allowed before the dot, so "01" and "10" are refused. "2.75" gives 2 * 4 +
    // 3 = 11 quarters; "1." fails below, because a dot needs a fraction after it.
    if (whole.size() != 1 || whole[0] < '1' || whole[0] > '4') return std::nullopt;
    std::int32_t quarters = (whole[0] - '0') * 4;
    if (fraction == "25")
        quarters += 1;
    else if (fraction == "5" || fraction == "50")
        quarters += 2;
    else if (fraction == "75")
        quarters += 3;
    else if (dot != std::string::npos && fraction != "0" && fraction != "00")
        return std::nullopt;
    // The digit 4 passes the test above with any fraction; this refuses "4.25", which is 17
    // quarters, and leaves "4.0".
    if (quarters > 16) return std::nullopt;
    return plat::Scale{quarters};
}

// Builds the value from the last byte down, so bytes 10 02 (hex) give 0x0210 = 528. There is no
// bounds check: the caller must know that at + count lies within the data, and count may be at
// most 4.
std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

// Reads at most the largest skin file and one byte more, to tell when there
// is more.
std::vector<std::uint8_t> ReadSkinFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    bytes.reserve(kMaxSkinFileBytes + sizeof chunk);  // address space only, until read into
    std::size_t n = 0;
    // The size is tested before each read, so the loop ends once the limit is passed, whatever the
    // file's real length. It can overshoot by no more than one chunk, which the reserve above
    // allows for, so the vector is never reallocated.
    while (bytes.size() <= kMaxSkinFileBytes && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // errno is saved here because fclose may change it.
    const int err = std::ferror(f) != 0 ? errno : 0;
    std::fclose(f);
    if (err != 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(err));
    if (bytes.size() > kMaxSkinFileBytes)
        throw std::runtime_error(path + ": more than " + std::to_string(kMaxSkinFileBytes) +
                                 " bytes, larger than any skin taken");
    return bytes;
}

// Takes 64-bit sizes so that a header's most negative 32-bit height can be negated before it gets
// here. The message names the size found, which helps when the header and the picture program
// disagree.
void CheckSkinSize(const std::string& path, std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0) throw std::runtime_error(path + ": the skin is " + size + ", it has no pixels");
    if (width > kMaxSkinSide || height > kMaxSkinSide)
        throw std::runtime_error(path + ": the skin is " + size + ", more than the " + std::to_string(kMaxSkinSide) +
                                 " x " + std::to_string(kMaxSkinSide) + " taken");
}

// The size a bitmap file's header gives, checked before decoding: a small
// one-bit file can name a picture that would take gigabytes to decode.
// Files too short or not bitmaps at all are left to the decoder to name.
void CheckSkinHeader(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // 26 bytes is just enough for the furthest field read below: four bytes at offset 22.
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return;
    const bool core = LittleEndian(bytes, 14, 4) == 12;  // the oldest header has 16-bit sizes
    // Reads a size field at the place and width the header kind calls for. The 32-bit form goes
    // through a signed type so that a negative height keeps its sign; the 16-bit form is unsigned.
    const auto field = [&](std::size_t coreAt, std::size_t at) -> std::int64_t {
        return core ? LittleEndian(bytes, coreAt, 2) : static_cast<std::int32_t>(LittleEndian(bytes, at, 4));
    };
    const std::int64_t width = field(18, 18);
    const std::int64_t height = field(20, 22);
    CheckSkinSize(path, width, height < 0 ? -height : height);  // a negative height is a top-down picture
}

// The order matters: the file size is limited while reading, the header's dimensions before the
// decoder allocates anything for them, and the decoded dimensions last.
void LoadSkin(const std::string& path, ui::TBitmap& skin) {
    const std::vector<std::uint8_t> bytes = ReadSkinFile(path);
    CheckSkinHeader(path, bytes);
    try {
        skin.LoadFromMemory(bytes.data(), bytes.size());
    } catch (const ui::ImageError& e) {
        // The decoder is given only bytes and cannot name the file, so the path is added here, as
        // in the other skin errors.
        throw std::runtime_error(path + ": " + e.what());
    }
    CheckSkinSize(path, skin.Width(), skin.Height());  // and as decoded, whatever kind of header it had
}

// Which of the window's pixels its shape keeps, one flag a pixel; a shape
// cut from a large skin has far more rectangles than the window has pixels.
std::vector<bool> ShapeMask(const sim::SimWindow& w) {
    // The starting value does the work for a window without a shape: every flag is true and the
    // mask is returned as it is. With a shape all flags start false and its rectangles switch them
    // on.
    std::vector<bool> inside(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), !w.shape);
    if (!w.shape) return inside;
    // Each rectangle is clipped to the window first, so the index stays within the mask; one
    // wholly outside gives empty loops.
    for (const auto& r : w.shape->rects)
        for (std::int32_t y = std::max(r.top, 0); y < std::min(r.bottom, w.height); ++y)
            for (std::int32_t x = std::max(r.left, 0); x < std::min(r.right, w.width); ++x)
                inside[static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width) + static_cast<std::size_t>(x)] =
                    true;
    return inside;
}

// The tray icon's picture as the tray was last given it, drawn for a
// side x side slot, with its own alpha.
Rgba IconPicture(const sim::SimPlatform& sim, std::int32_t side) {
    if (sim.TrayIcons().empty()) throw std::runtime_error("the program put no icon in the tray");
    const std::vector<std::uint32_t> argb = plat::IconPixels(sim.TrayIcons().front().icon, side);
    if (argb.empty()) throw std::runtime_error("the icon has no picture at " + std::to_string(side) + " px");
    Rgba out;
    out.width = out.height = side;
    out.bytes.reserve(argb.size() * 4);
    // Turns each 0xAARRGGBB word into the bytes red, green, blue, alpha. 0x80FF0000, a
    // half-transparent red, becomes FF 00 00 80.
    for (const std::uint32_t p : argb)
        for (const int shift : {16, 8, 0, 24}) out.bytes.push_back(static_cast<std::uint8_t>(p >> shift));
    return out;
}

}  // namespace

// The limits in the text come from the same constants the checks use, so the two cannot drift
// apart.
std::string Usage() {
    const std::string side = std::to_string(kMaxSkinSide);
    return "usage: wendrel-snapshot --volume WORD [--muted] [--scale S] [--skin FILE.bmp] OUT.png\n"
           "       wendrel-snapshot --volume WORD [--muted] --icon SIZE OUT.png\n"
           "  --volume WORD    the device volume, a 32-bit word, decimal or 0x-hex\n"
           "  --muted          the device's mute switch is on\n"
           "  --icon SIZE      the tray icon as the program shows it for that volume\n"
           "                   and switch, drawn for a SIZE px slot (1 to " +
           std::to_string(kMaxIconSide) +
           "),\n"
           "                   instead of the level window\n"
           "  --scale S        the monitor's scale, 1 to 4 in quarter steps (1, 1.25,\n"
           "                   1.5, 2, 3, ...); 1 unless given\n"
           "  --skin FILE.bmp  a Windows bitmap to shape the window by: its silver\n"
           "                   (192,192,192) pixels are cut away; 1 to " +
           side +
           " pixels\n"
           "                   wide and high, in a file of at most " +
           std::to_string(kMaxSkinFileBytes) + " bytes\n";
}

// Options may come in any order, and a repeated one takes its last value. Whenever nothing is
// returned, *error has been set, so the pointer must not be null.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string* error) {
    Options o;
    bool haveVolume = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--muted") {
            o.muted = true;
            continue;
        }
        if (a == "--volume" || a == "--skin" || a == "--scale" || a == "--icon") {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with a dash, and the loop skips it.
            const std::string& v = args[++i];
            if (a == "--skin") {
                o.skin = v;
                continue;
            }
            if (a == "--icon") {
                // ParseWord alone would also accept "0x10"; the digit test keeps the icon size
                // decimal.
                const bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
                const auto side = digits ? ParseWord(v) : std::nullopt;
                // The range is checked while still unsigned, so a value such as 4294967295 is
                // refused here and the cast below cannot turn negative.
                if (!side || *side < 1 || *side > static_cast<std::uint32_t>(kMaxIconSide)) {
                    *error = "--icon takes a size in pixels, 1 to " + std::to_string(kMaxIconSide) + ": '" + v + "'";
                    return std::nullopt;
                }
                o.icon = static_cast<std::int32_t>(*side);
                continue;
            }
            if (a == "--scale") {
                const auto scale = ParseScale(v);
                if (!scale) {
                    *error = "--scale takes 1 to 4 in quarter steps (1, 1.25, 1.5, 2, 3, ...): '" + v + "'";
                    return std::nullopt;
                }
                o.scale = *scale;
                continue;
            }
            const auto word = ParseWord(v);
            if (!word) {
                *error = "--volume takes a 32-bit word, decimal or 0x-hex: '" + v + "'";
                return std::nullopt;
            }
            o.volume = *word;
            haveVolume = true;
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option '" + a + "'";
            return std::nullopt;
        } else if (o.output.empty()) {
            o.output = a;
        } else {
            *error = "more than one output file given";
            return std::nullopt;
        }
    }
    // A separate flag is needed because 0 is a valid volume and cannot stand for "not given".
    if (!haveVolume) {
        *error = "--volume is required";
        return std::nullopt;
    }
    if (o.output.empty()) {
        *error = "no output file given";
        return std::nullopt;
    }
    // Tested after the loop, so the order of the options does not matter. An icon size of 0 means
    // no icon was asked for, and an explicit "--scale 1" passes, being the same as no scale.
    if (o.icon != 0 && (o.skin || !o.scale.IsOne())) {
        *error = "--skin and --scale are for the level window, not for --icon";
        return std::nullopt;
    }
    return o;
}

// Runs the program once from start to end and returns its picture with straight alpha, four bytes
// a pixel, rows from the top.
Rgba Render(const Options& options) {
    ui::TBitmap skin;
    if (options.skin) LoadSkin(*options.skin, skin);  // before anything runs: a bad file stops here

    sim::SimPlatform sim;
    sim.deviceVolume = options.volume;
    sim.deviceMuted = options.muted;
    ResetUnitState();
    StartProgram(sim);
    // The simulated clock ends the run here; without a horizon the message loop would have no
    // reason to return.
    sim.SetHorizon(1000);  // past the start-up hide
    ui::Application->Run();
    if (options.icon != 0) {
        // Must come before EndProgram, which takes the icon out of the tray.
        Rgba icon = IconPicture(sim, options.icon);
        EndProgram();
        return icon;
    }
    // The program's own rule draws the window at the scale, the skin given
    // or the shipped one.
    if (options.skin || !options.scale.IsOne())
        ScaleLevelWindow(*WendrelForm, options.scale, options.skin ? &skin : nullptr);

    // Looked up after any scaling, so the size and pixels are those of the redrawn window. The
    // pointer is used only until EndProgram.
    const sim::SimWindow* w = sim.Window(sim.FormWindow());
    Rgba out;
    out.width = w->width;
    out.height = w->height;
    // Zero is fully transparent black, so pixels outside the shape can simply be skipped below.
    out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const std::vector<bool> inside = ShapeMask(*w);
    for (std::int32_t y = 0; y < out.height; ++y) {
        for (std::int32_t x = 0; x < out.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w->width + x;
            if (!inside[i]) continue;
            // Only the colour is taken from the window's pixel; its top byte is ignored, and the
            // alpha comes from the window's style instead.
            const std::uint32_t p = w->pixels[i];
            std::uint8_t* px = &out.bytes[(static_cast<std::size_t>(y) * out.width + x) * 4];
            px[0] = static_cast<std::uint8_t>(p >> 16);
            px[1] = static_cast<std::uint8_t>(p >> 8);
            px[2] = static_cast<std::uint8_t>(p);
            // A layered window has one opacity for all its pixels. The colours are not multiplied
            // by it, because PNG stores straight alpha.
            px[3] = w->style.layered ? w->style.opacity : 255;
        }
    }
    EndProgram();
    return out;
}

// Writes beside the target and renames at the end, so a failed write leaves an existing file at
// that path as it was. The temporary name is in the same directory, which keeps the rename within
// one file system.
void WritePng(const Rgba& image, const std::string& path) {
    const std::string temp = path + ".part";
    if (stbi_write_png(temp.c_str(), image.width, image.height, 4, image.bytes.data(), image.width * 4) == 0) {
        // Saved before remove can overwrite it. The encoder may fail without setting errno, and
        // then the message gives no reason.
        const int err = errno;
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write " + path + (err != 0 ? std::string(": ") + std::strerror(err) : ""));
    }
    // On POSIX systems this replaces an existing file in one step; on failure the temporary file
    // is removed so nothing is left behind.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
    }
}

}  // namespace wendrel::snapshot
