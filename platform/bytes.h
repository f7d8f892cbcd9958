// Little-endian byte access with bounds checks.
//
// Every byte-level format of the program (resource container, configuration
// block, image blocks, fonts, help pages, driver headers) is read and written
// through these helpers, never by casting file bytes to structs. A read past
// the end fails instead of touching memory it does not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace le {

inline constexpr std::optional<uint8_t> get8(std::span<const uint8_t> b, size_t off) {
    if (off >= b.size()) return std::nullopt;
    return b[off];
}

inline constexpr std::optional<uint16_t> get16(std::span<const uint8_t> b, size_t off) {
    if (off > b.size() || b.size() - off < 2) return std::nullopt;
    return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

inline constexpr std::optional<uint32_t> get32(std::span<const uint8_t> b, size_t off) {
    if (off > b.size() || b.size() - off < 4) return std::nullopt;
    return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
           (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

inline constexpr bool put8(std::span<uint8_t> b, size_t off, uint8_t v) {
    if (off >= b.size()) return false;
    b[off] = v;
    return true;
}

inline constexpr bool put16(std::span<uint8_t> b, size_t off, uint16_t v) {
    if (off > b.size() || b.size() - off < 2) return false;
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
    return true;
}

inline constexpr bool put32(std::span<uint8_t> b, size_t off, uint32_t v) {
    if (off > b.size() || b.size() - off < 4) return false;
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

// A NUL-terminated text inside a fixed field of `size` bytes; the text ends at
// the first NUL or at the end of the field, whichever comes first.
inline std::optional<std::string> get_text(std::span<const uint8_t> b, size_t off, size_t size) {
    if (off > b.size() || b.size() - off < size) return std::nullopt;
    size_t n = 0;
    while (n < size && b[off + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(b.data() + off), n);
}

// Writes `text` into a fixed field of `size` bytes, zero-filled after it.
// Refuses a text that leaves no room for its NUL.
inline bool put_text(std::span<uint8_t> b, size_t off, size_t size, std::string_view text) {
    if (off > b.size() || b.size() - off < size || text.size() >= size) return false;
    std::memset(b.data() + off, 0, size);
    std::memcpy(b.data() + off, text.data(), text.size());
    return true;
}

// Exact comparison of a tag (a magic, a four-character type) at `off`.
inline bool has_tag(std::span<const uint8_t> b, size_t off, std::string_view tag) {
    if (off > b.size() || b.size() - off < tag.size()) return false;
    return std::memcmp(b.data() + off, tag.data(), tag.size()) == 0;
}

// Sequential reader: once a read fails, `ok` stays false and every later read
// answers 0, so a parser can read a whole record and check once.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t u8() { return take<uint8_t>(get8(data_, pos_), 1); }
    uint16_t u16() { return take<uint16_t>(get16(data_, pos_), 2); }
    uint32_t u32() { return take<uint32_t>(get32(data_, pos_), 4); }
    std::span<const uint8_t> bytes(size_t n) {
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
            return {};
        }
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    void skip(size_t n) { bytes(n); }
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }

private:
    template <typename T, typename O>
    T take(const O& v, size_t n) {
        if (!ok_ || !v) {
            ok_ = false;
            return 0;
        }
        pos_ += n;
        return *v;
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appending writer over a growing byte vector.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void tag(std::string_view t) { out_.insert(out_.end(), t.begin(), t.end()); }
    // A NUL-terminated text in a zero-filled field of `size` bytes (cut to size - 1).
    void text(std::string_view t, size_t size) {
        size_t n = t.size() < size ? t.size() : (size ? size - 1 : 0);
        for (size_t i = 0; i < size; ++i) out_.push_back(i < n ? static_cast<uint8_t>(t[i]) : 0);
    }

private:
    std::vector<uint8_t>& out_;
};

}  // namespace le
