#include "Snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/Program.h"
#include "app/WendrelForm.h"
#include "indicator/LevelWindow.h"
#include "platform/sim/SimPlatform.h"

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
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string* error) {
    Options o;
    bool haveVolume = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--volume" || a == "--skin") {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return std::nullopt;
            }
            const std::string& v = args[++i];
            if (a == "--skin") {
                o.skin = v;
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
    if (!haveVolume) {
        *error = "--volume is required";
        return std::nullopt;
    }
    if (o.output.empty()) {
        *error = "no output file given";
        return std::nullopt;
    }
    return o;
}

Rgba Render(const Options& options) {
    ui::TBitmap skin;
    if (options.skin) skin.LoadFromFile(*options.skin);  // before anything runs: a bad file stops here

    sim::SimPlatform sim;
    sim.deviceVolume = options.volume;
    ResetUnitState();
    StartProgram(sim);
    sim.SetHorizon(1000);  // past the start-up hide
    ui::Application->Run();
    if (options.skin) {
        WendrelForm->Image1->Picture.Bitmap().CopyFrom(skin);
        ApplySkinShape(*WendrelForm);
        WendrelForm->PaintWindow();
    }

    const sim::SimWindow* w = sim.Window(sim.FormWindow());
    Rgba out;
    out.width = w->width;
    out.height = w->height;
    out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    for (std::int32_t y = 0; y < out.height; ++y) {
        for (std::int32_t x = 0; x < out.width; ++x) {
            bool inside = !w->shape;
            if (w->shape)
                for (const auto& r : w->shape->rects)
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) inside = true;
            if (!inside) continue;
            const std::uint32_t p = w->pixels[static_cast<std::size_t>(y) * w->width + x];
            std::uint8_t* px = &out.bytes[(static_cast<std::size_t>(y) * out.width + x) * 4];
            px[0] = static_cast<std::uint8_t>(p >> 16);
            px[1] = static_cast<std::uint8_t>(p >> 8);
            px[2] = static_cast<std::uint8_t>(p);
            px[3] = w->style.layered ? w->style.opacity : 255;
        }
    }
    EndProgram();
    return out;
}

void WritePng(const Rgba& image, const std::string& path) {
    const std::string temp = path + ".part";
    if (stbi_write_png(temp.c_str(), image.width, image.height, 4, image.bytes.data(), image.width * 4) == 0) {
        const int err = errno;
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write " + path + (err != 0 ? std::string(": ") + std::strerror(err) : ""));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
    }
}

}  // namespace wendrel::snapshot
