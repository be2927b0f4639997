// Values as the sound server puts them on the wire, written out by hand, so
// that the tests read what a server sends and not what our own writer makes.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace wendrel::pulse::test {

using Bytes = std::vector<std::uint8_t>;

struct Body {
    Bytes b;
    Body& Raw(std::initializer_list<std::uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    Body& Put32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
        return *this;
    }
    Body& Append(const Body& more) {
        b.insert(b.end(), more.b.begin(), more.b.end());
        return *this;
    }
    Body& U32(std::uint32_t v) { return Raw({'L'}).Put32(v); }
    Body& Str(const char* s) {
        b.push_back('t');
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    Body& Null() { return Raw({'N'}); }
    // 16-bit little-endian samples, two channels, 48000 Hz.
    Body& SampleFormat() { return Raw({'a', 3, 2, 0, 0, 0xBB, 0x80}); }
    Body& Map(std::initializer_list<std::uint8_t> positions) {
        b.push_back('m');
        b.push_back(static_cast<std::uint8_t>(positions.size()));
        return Raw(positions);
    }
    Body& Volumes(std::initializer_list<std::uint32_t> values) {
        b.push_back('v');
        b.push_back(static_cast<std::uint8_t>(values.size()));
        for (const std::uint32_t v : values) Put32(v);
        return *this;
    }
    Body& Boolean(bool v) { return Raw({static_cast<std::uint8_t>(v ? '1' : '0')}); }
};

}  // namespace wendrel::pulse::test
