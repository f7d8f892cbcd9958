// Readers of printer output for the tests, written from the published
// command layouts of the printer languages (HP PCL 5 escape sequences, Epson
// ESC/P graphics), not from the program's encoders: what a printer would
// make of the bytes.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_print {

// A bitmap of dots, one byte per pixel, 1 = ink.
struct Dots {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;  // width x height
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[y * width + x]; }
};

// --- HP PCL ---
// A parsed escape sequence: ESC E is {"E", 0}; ESC * t 300 R is {"*tR", 300};
// combined sequences (ESC * p 20 x 20 Y) come out one a parameter. Data
// that follows (ESC * b # W) is in `data`. A byte outside any escape is
// {"", byte}.
struct PclCommand {
    std::string name;
    long value = 0;
    std::vector<uint8_t> data;
    bool operator==(const PclCommand&) const = default;
};

inline std::optional<std::vector<PclCommand>> parse_pcl(std::string_view bytes) {
    std::vector<PclCommand> out;
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    while (i < bytes.size()) {
        if (byte(i) != 0x1B) {
            out.push_back({"", byte(i), {}});
            ++i;
            continue;
        }
        if (++i >= bytes.size()) return std::nullopt;
        const uint8_t c = byte(i++);
        if (c >= 0x30 && c <= 0x7E) {  // two-character sequence
            out.push_back({std::string(1, static_cast<char>(c)), 0, {}});
            continue;
        }
        if (c < 0x21 || c > 0x2F || i >= bytes.size()) return std::nullopt;  // parameterised character
        const uint8_t group = byte(i++);
        if (group < 0x60 || group > 0x7E) return std::nullopt;
        for (;;) {  // value and parameter pairs; a lower-case parameter continues, upper case ends
            std::string number;
            while (i < bytes.size() && (std::isdigit(byte(i)) || byte(i) == '+' || byte(i) == '-' || byte(i) == '.'))
                number += bytes[i++];
            if (i >= bytes.size()) return std::nullopt;
            const uint8_t p = byte(i++);
            const bool last = p >= 0x40 && p <= 0x5E;
            if (!last && !(p >= 0x60 && p <= 0x7E)) return std::nullopt;
            PclCommand cmd{std::string{static_cast<char>(c), static_cast<char>(group),
                                       static_cast<char>(last ? p : p - 0x20)},
                           number.empty() ? 0 : std::stol(number), {}};
            if (cmd.name == "*bW") {  // transfer raster data: that many bytes follow
                if (cmd.value < 0 || bytes.size() - i < static_cast<size_t>(cmd.value)) return std::nullopt;
                cmd.data.assign(bytes.begin() + i, bytes.begin() + i + cmd.value);
                i += static_cast<size_t>(cmd.value);
            }
            out.push_back(std::move(cmd));
            if (last) break;
        }
    }
    return out;
}

// The raster rows of the page: each transfer between start and end raster
// graphics, a 1 bit a dot, the most significant bit leftmost; rows shorter
// than the widest are white to the right.
inline Dots pcl_raster(const std::vector<PclCommand>& commands) {
    std::vector<std::vector<uint8_t>> rows;
    bool in_raster = false;
    size_t widest = 0;
    for (const PclCommand& c : commands) {
        if (c.name == "*rA") in_raster = true;
        if (c.name == "*rB" || c.name == "E") in_raster = false;
        if (c.name == "*bW" && in_raster) {
            rows.push_back(c.data);
            widest = std::max(widest, c.data.size());
        }
    }
    Dots d{static_cast<int>(widest * 8), static_cast<int>(rows.size()), {}};
    d.ink.assign(static_cast<size_t>(d.width) * d.height, 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size() * 8; ++x)
            d.ink[y * d.width + x] = (rows[y][x / 8] >> (7 - x % 8)) & 1;
    return d;
}

// --- Epson ESC/P (24-pin) ---
struct EscpPage {
    Dots dots;               // at 180 x 180 dpi, from the top of the page
    int graphics_lines = 0;  // ESC * commands
    int form_feeds = 0;
    int resets = 0;          // ESC @
    std::vector<int> line_feed_180ths;  // each line feed's advance
};

// Understands ESC @, ESC 3 n (line spacing n/180 inch), ESC J n (advance
// n/180 inch), ESC * m nL nH with m = 39 (24-pin, 180 dpi: three bytes a
// column, the top pin in bit 7 of the first), CR, LF and FF; anything else
// makes it answer nothing.
inline std::optional<EscpPage> parse_escp(std::string_view bytes) {
    EscpPage page;
    int spacing = 30;  // the printer's default: 1/6 inch
    int y = 0;
    std::vector<std::vector<uint8_t>> lines;  // rows of dots, grown as needed
    size_t width = 0;
    auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = byte(i++);
        if (c == '\r') continue;
        if (c == '\n') {
            y += spacing;
            page.line_feed_180ths.push_back(spacing);
            continue;
        }
        if (c == 0x0C) {
            ++page.form_feeds;
            continue;
        }
        if (c != 0x1B || i >= bytes.size()) return std::nullopt;
        const uint8_t command = byte(i++);
        if (command == '@') {
            ++page.resets;
            spacing = 30;
        } else if (command == '3' || command == 'J') {
            if (i >= bytes.size()) return std::nullopt;
            const int n = byte(i++);
            if (command == '3') spacing = n;
            else y += n;
        } else if (command == '*') {
            if (bytes.size() - i < 3 || byte(i) != 39) return std::nullopt;
            const size_t columns = byte(i + 1) | size_t{byte(i + 2)} << 8;
            i += 3;
            if (bytes.size() - i < columns * 3) return std::nullopt;
            ++page.graphics_lines;
            width = std::max(width, columns);
            if (lines.size() < static_cast<size_t>(y + 24)) lines.resize(y + 24);
            for (size_t x = 0; x < columns; ++x)
                for (int pin = 0; pin < 24; ++pin)
                    if ((byte(i + 3 * x + pin / 8) >> (7 - pin % 8)) & 1) {
                        auto& row = lines[y + pin];
                        if (row.size() <= x) row.resize(x + 1);
                        row[x] = 1;
                    }
            i += columns * 3;
        } else {
            return std::nullopt;
        }
    }
    page.dots.width = static_cast<int>(width);
    page.dots.height = static_cast<int>(lines.size());
    page.dots.ink.assign(width * lines.size(), 0);
    for (size_t r = 0; r < lines.size(); ++r)
        for (size_t x = 0; x < lines[r].size(); ++x) page.dots.ink[r * width + x] = lines[r][x];
    return page;
}

// --- Raw PBM (P4), as Ghostscript's pbmraw device writes it ---
inline std::optional<Dots> parse_pbm(std::string_view bytes) {
    size_t i = 0;
    auto skip = [&] {
        while (i < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[i])) || bytes[i] == '#')) {
            if (bytes[i] == '#')
                while (i < bytes.size() && bytes[i] != '\n') ++i;
            else
                ++i;
        }
    };
    auto number = [&]() -> long {
        skip();
        long v = 0;
        size_t start = i;
        while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i]))) v = v * 10 + (bytes[i++] - '0');
        return i == start ? -1 : v;
    };
    if (!bytes.starts_with("P4")) return std::nullopt;
    i = 2;
    const long w = number(), h = number();
    if (w <= 0 || h <= 0 || i >= bytes.size()) return std::nullopt;
    ++i;  // the one white-space byte
    const size_t row = (static_cast<size_t>(w) + 7) / 8;
    if (bytes.size() - i < row * h) return std::nullopt;
    Dots d{static_cast<int>(w), static_cast<int>(h), std::vector<uint8_t>(static_cast<size_t>(w * h))};
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            d.ink[y * w + x] = (static_cast<uint8_t>(bytes[i + y * row + x / 8]) >> (7 - x % 8)) & 1;
    return d;
}

}  // namespace test_print
