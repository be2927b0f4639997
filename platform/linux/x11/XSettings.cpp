// The desktop's settings (see XSettings.h).
#include "platform/linux/x11/XSettings.h"

#include <cstdint>
#include <string>

namespace wendrel::plat::x11 {

namespace {

// A reader over the property's bytes in the byte order its first byte
// names; every read past the end fails the whole parse.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool Ok() const { return ok_; }
    void SetBigEndian(bool big) { big_ = big; }
    std::uint32_t U8() { return Take(1) ? Byte(pos_ - 1) : 0; }
    std::uint32_t U16() {
        if (!Take(2)) return 0;
        const std::uint32_t a = Byte(pos_ - 2), b = Byte(pos_ - 1);
        return big_ ? (a << 8 | b) : (b << 8 | a);
    }
    std::uint32_t U32() {
        if (!Take(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = Byte(pos_ - 4 + static_cast<std::size_t>(i));
            v = big_ ? (v << 8 | byte) : (v | byte << (8 * i));
        }
        return v;
    }
    // n bytes, then the padding that brings the length to a multiple of 4.
    std::string_view Padded(std::uint32_t n) {
        const std::size_t at = pos_;
        const std::size_t padded = (static_cast<std::size_t>(n) + 3) & ~std::size_t{3};
        if (!Take(padded)) return {};
        return data_.substr(at, n);
    }
    void Skip(std::size_t n) { Take(n); }

private:
    bool Take(std::size_t n) {
        if (!ok_ || n > data_.size() - pos_) return ok_ = false;
        pos_ += n;
        return true;
    }
    std::uint32_t Byte(std::size_t i) const { return static_cast<unsigned char>(data_[i]); }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool big_ = false;
    bool ok_ = true;
};

enum : std::uint32_t { kInteger = 0, kString = 1, kColour = 2 };

}  // namespace

std::optional<std::string> XSettingsString(std::string_view data, std::string_view name) {
    Reader r(data);
    const std::uint32_t order = r.U8();
    if (order > 1) return std::nullopt;  // LSBFirst 0, MSBFirst 1
    r.SetBigEndian(order == 1);
    r.Skip(3);
    r.U32();  // the manager's serial
    const std::uint32_t count = r.U32();
    std::optional<std::string> found;
    // Each setting takes at least 12 bytes, so a count the data cannot
    // hold ends the loop at the first read past the end.
    for (std::uint32_t i = 0; i < count && r.Ok(); ++i) {
        const std::uint32_t type = r.U8();
        r.Skip(1);
        const std::string_view key = r.Padded(r.U16());
        r.U32();  // the serial of its last change
        switch (type) {
        case kInteger: r.U32(); break;
        case kString: {
            const std::string_view value = r.Padded(r.U32());
            if (r.Ok() && key == name) found = std::string(value);
            break;
        }
        case kColour: r.Skip(8); break;
        default: return std::nullopt;
        }
    }
    if (!r.Ok()) return std::nullopt;
    return found;
}

}  // namespace wendrel::plat::x11
