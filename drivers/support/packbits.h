// PackBits (ByteRun1 in IFF): the run-length coding MacPaint and IFF/LBM
// share, and the buffered reading of a stretch of a file it decodes from.
// Header only, so each driver module carries its own copy.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace driver_support {

// The size of an open file (0 when it cannot be told); leaves it at its end.
inline uint64_t file_size(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long n = std::ftell(f);
    return n < 0 ? 0 : static_cast<uint64_t>(n);
}

// The bytes of one stretch of an open file, read through a small buffer.
class ByteStream {
  public:
    ByteStream(std::FILE* f, uint64_t begin, uint64_t end)
        : file_(f), left_(end > begin ? end - begin : 0) {
        ok_ = std::fseek(f, static_cast<long>(begin), SEEK_SET) == 0;
    }
    bool ok() const { return ok_; }
    std::optional<uint8_t> next() {
        if (pos_ == filled_) {
            if (!ok_ || left_ == 0) return std::nullopt;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), left_));
            filled_ = std::fread(buffer_.data(), 1, want, file_);
            pos_ = 0;
            left_ -= filled_;
            if (filled_ == 0) {
                left_ = 0;
                return std::nullopt;
            }
        }
        return buffer_[pos_++];
    }
    // Up to `max` of the next bytes into `out`, as many as the buffer holds
    // (refilling it when empty); 0 at the end.
    size_t take(uint8_t* out, size_t max) {
        if (pos_ == filled_) {
            const auto b = next();
            if (!b) return 0;
            --pos_;
        }
        const size_t n = std::min(max, filled_ - pos_);
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out);
        pos_ += n;
        return n;
    }

  private:
    std::FILE* file_;
    uint64_t left_;
    bool ok_ = false;
    std::array<uint8_t, 16384> buffer_{};
    size_t pos_ = 0, filled_ = 0;
};

// Rows of PackBits (ByteRun1) data, or stored ones. A packet that reaches
// past the end of a row carries into the next one, as lenient readers allow.
class PackBitsReader {
  public:
    explicit PackBitsReader(ByteStream& s, bool packed = true) : in_(s), packed_(packed) {}

    // False when the data ends before `out` is full.
    bool fill(std::span<uint8_t> out) {
        for (size_t i = 0; i < out.size();) {
            if (!packed_ || (left_ > 0 && literal_)) {
                const size_t want = packed_ ? std::min(left_, out.size() - i) : out.size() - i;
                const size_t got = in_.take(out.data() + i, want);
                if (got == 0) return false;
                i += got;
                if (packed_) left_ -= got;
                continue;
            }
            if (left_ > 0) {
                const size_t n = std::min(left_, out.size() - i);
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), n, value_);
                i += n;
                left_ -= n;
                continue;
            }
            const auto c = in_.next();
            if (!c) return false;
            if (*c < 0x80) {
                literal_ = true;
                left_ = size_t{*c} + 1;
            } else if (*c > 0x80) {
                const auto v = in_.next();
                if (!v) return false;
                literal_ = false;
                value_ = *v;
                left_ = 257 - size_t{*c};
            }
            // 0x80 is a no-op packet.
        }
        return true;
    }

  private:
    ByteStream& in_;
    bool packed_;
    size_t left_ = 0;
    bool literal_ = false;
    uint8_t value_ = 0;
};

// One row (or line) PackBits-coded on its own.
inline std::vector<uint8_t> pack_bits(std::span<const uint8_t> row) {
    std::vector<uint8_t> out;
    out.reserve(row.size() + row.size() / 128 + 1);
    const size_t n = row.size();
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (run < 128 && i + run < n && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // A literal packet, ended where a run of three begins: a run of two
        // inside a literal costs no more than a packet of its own.
        const size_t start = i;
        while (i < n && i - start < 128) {
            if (i > start && i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i;
        }
        out.push_back(static_cast<uint8_t>(i - start - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(start),
                   row.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

}  // namespace driver_support
