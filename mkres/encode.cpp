/*
 * Turns source files into resource bytes, with a table that ties each kind name to its encoder.
 * Pictures take two steps: read_picture picks a parser by content first and file name second, and
 * both parsers yield the same Bitmap of one byte per pixel, 1 for black; image_block then packs
 * that into bits with a 4-byte header. The two image kinds differ only in the polarity they ask of
 * image_block. Parse failures travel back as a Result whose message carries the source name and
 * line.
 */
#include "mkres/encode.h"

#include "mkres/driver_module.h"
#include "mkres/font.h"
#include "mkres/help_source.h"
#include "mkres/printer_module.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/bytes.h"

namespace mkres {

namespace {

std::string at(std::string_view name, size_t line) {
    return std::string(name) + ":" + std::to_string(line) + ": ";
}

// The header and pixel words of a PBM; counts lines for messages.
class PbmScanner {
public:
    explicit PbmScanner(std::span<const uint8_t> b) : b_(b) {}

    bool at_end() const { return pos_ >= b_.size(); }
    size_t line() const { return line_; }
    size_t pos() const { return pos_; }
    // Neither this nor advance() checks the end, so callers must see at_end() false first.
    uint8_t peek() const { return b_[pos_]; }
    void advance() {
        // The count rises only once the newline is passed, so an error found on the newline itself
        // still names the line it ends.
        if (b_[pos_++] == '\n') ++line_;
    }

    void skip_space_and_comments() {
        while (!at_end()) {
            // The inner loop stops on the newline and leaves it to the whitespace branch of the
            // next round, which keeps the line count right.
            if (peek() == '#') {
                while (!at_end() && peek() != '\n') advance();
            } else if (std::isspace(peek())) {
                advance();
            } else {
                return;
            }
        }
    }
    // A decimal number of at most 9 digits (more is no picture of ours).
    std::optional<uint32_t> number() {
        skip_space_and_comments();
        uint32_t v = 0;
        size_t digits = 0;
        // Reading stops at the tenth digit, which is enough to know the number is too long. `v`
        // may wrap on that digit, but the result is then refused; nine digits reach 999999999 at
        // most, which fits 32 bits.
        while (!at_end() && std::isdigit(peek()) && digits < 10) {
            v = v * 10 + static_cast<uint32_t>(peek() - '0');
            advance();
            ++digits;
        }
        if (digits == 0 || digits > 9) return std::nullopt;
        return v;
    }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    size_t line_ = 1;
};

bool ends_with_ci(std::string_view s, std::string_view suffix) {
    // Without this test the iterator below would start before the beginning of `s`.
    if (s.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

Result<Bytes> encode_image(const Source& src) {
    auto pic = read_picture(src);
    if (!pic) return Result<Bytes>::fail(pic.error);
    return image_block(*pic.value, Bits::OneIsWhite);
}

Result<Bytes> encode_ink_image(const Source& src) {
    auto pic = read_picture(src);
    if (!pic) return Result<Bytes>::fail(pic.error);
    return image_block(*pic.value, Bits::OneIsBlack);
}

Result<Bytes> encode_raw(const Source& src) { return Result<Bytes>::ok(src.bytes); }

constexpr std::array<std::string_view, 3> kFontKeys{"family", "name", "sizes"};

// Every kind a manifest line may name.
constexpr std::array kKinds{
    Kind{"image", encode_image, "an image block from a .art or .pbm picture (bit 1 = white)"},
    Kind{"ink-image", encode_ink_image, "the same with every data bit inverted (bit 1 = black)"},
    Kind{"raw", encode_raw, "the bytes of the file as they stand"},
    Kind{"driver", encode_driver_module, "a format-driver module (.so), packed and scrambled"},
    Kind{"font", encode_font, "an outline font (.ttf) as one FONT entry per point size", kFontKeys,
         expand_font},
    Kind{"help", encode_help_page, "a help page from its marked-up text (.hlp)"},
    Kind{"printer", encode_printer_module, "a printer-driver module (.so), packed and scrambled"},
};

}  // namespace

// Blank lines and lines starting with ';' are skipped but still counted, so messages give the line
// an editor shows. The first pixel row sets the width that all later rows must match.
Result<Bitmap> parse_art(std::string_view text, std::string_view name) {
    Bitmap bm;
    size_t line_no = 0;
    size_t first_row_line = 0;
    while (!text.empty()) {
        ++line_no;
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline leaves `text` empty, which ends the loop after that line
        // is handled.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Trimming the right end lets CRLF files through. Leading blanks stay, so an indented row
        // fails at column 1.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;

        for (size_t x = 0; x < line.size(); ++x) {
            const char c = line[x];
            if (c != '#' && c != '.')
                return Result<Bitmap>::fail(at(name, line_no) + "column " + std::to_string(x + 1) +
                                            ": '" + std::string(1, c) +
                                            "' is not a pixel (# black, . white)");
            bm.pixels.push_back(c == '#' ? 1 : 0);
        }
        // A height of 0 marks the first pixel row. Its line number is kept because comments and
        // blanks make it differ from the row number.
        if (bm.height == 0) {
            bm.width = static_cast<uint32_t>(std::min<size_t>(line.size(), UINT32_MAX));
            first_row_line = line_no;
        } else if (line.size() != bm.width) {
            return Result<Bitmap>::fail(at(name, line_no) + "row is " +
                                        std::to_string(line.size()) + " pixels wide, the row at line " +
                                        std::to_string(first_row_line) + " is " +
                                        std::to_string(bm.width));
        }
        ++bm.height;
    }
    if (bm.height == 0) return Result<Bitmap>::fail(std::string(name) + ": no pixel rows");
    return Result<Bitmap>::ok(std::move(bm));
}

Result<Bitmap> parse_pbm(std::span<const uint8_t> bytes, std::string_view name) {
    auto fail = [&](size_t line, const std::string& what) {
        return Result<Bitmap>::fail(at(name, line) + what);
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4'))
        return fail(1, "not a PBM picture (P1 or P4)");
    const bool plain = bytes[1] == '1';
    PbmScanner s(bytes);
    s.advance();
    s.advance();
    auto w = s.number();
    auto h = s.number();
    if (!w || !h || *w == 0 || *h == 0) return fail(s.line(), "bad PBM width or height");
    // Image blocks say width - 1 and height - 1 in 16 bits.
    if (*w > 65536 || *h > 65536)
        return fail(s.line(), std::to_string(*w) + "x" + std::to_string(*h) +
                                  " is larger than an image block can say (65536x65536)");
    // Bounds the pixel buffer by what the file can hold before allocating it.
    const uint64_t stride = (uint64_t{*w} + 7) / 8;
    // This is a lower bound that ignores the header. At 9 x 2, P1 needs at least 18 bytes, one a
    // pixel, and P4 needs 4, as each row fills whole bytes. The checks while reading pixels are
    // therefore still needed.
    if ((plain ? uint64_t{*w} * *h : stride * *h) > bytes.size())
        return fail(s.line(), "PBM data ends before the " + std::to_string(*h) + " rows it announces");

    Bitmap bm;
    bm.width = *w;
    bm.height = *h;
    bm.pixels.resize(size_t{*w} * *h);
    if (plain) {
        // Whitespace between P1 pixels is optional: "101" and "1 0 1" both give three pixels.
        // Comments are not skipped here, so a '#' among the pixels is an error.
        for (uint8_t& px : bm.pixels) {
            while (!s.at_end() && std::isspace(s.peek())) s.advance();
            if (s.at_end()) return fail(s.line(), "PBM pixels end early");
            if (s.peek() != '0' && s.peek() != '1')
                return fail(s.line(), std::string("'") + static_cast<char>(s.peek()) +
                                          "' is not a PBM pixel (0 or 1)");
            px = s.peek() == '1' ? 1 : 0;
            s.advance();
        }
    } else {
        if (s.at_end() || !std::isspace(s.peek()))
            return fail(s.line(), "no whitespace before the PBM raster");
        // Exactly one whitespace byte ends the header. Skipping more could swallow raster bytes
        // that happen to equal a space or newline.
        const size_t data = s.pos() + 1;
        for (uint32_t y = 0; y < *h; ++y) {
            for (uint32_t x = 0; x < *w; ++x) {
                auto byte = le::get8(bytes, data + size_t{y} * stride + x / 8);
                if (!byte)
                    return fail(s.line(), "PBM raster ends in row " + std::to_string(y + 1) +
                                              " of " + std::to_string(*h));
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row with mask
                // 0x20. Padding bits at the end of a row are never looked at.
                bm.pixels[size_t{y} * *w + x] = (*byte & (0x80 >> (x % 8))) ? 1 : 0;
            }
        }
    }
    return Result<Bitmap>::ok(std::move(bm));
}

Result<Bitmap> read_picture(const Source& src) {
    // The magic wins over the name, so a P1 or P4 picture is accepted under any extension. A .pbm
    // without it still goes to parse_pbm, which gives the more exact error.
    const bool pbm_magic =
        src.bytes.size() >= 2 && src.bytes[0] == 'P' && (src.bytes[1] == '1' || src.bytes[1] == '4');
    if (pbm_magic || ends_with_ci(src.name, ".pbm"))
        return parse_pbm(src.bytes, src.name);
    if (ends_with_ci(src.name, ".art"))
        return parse_art(std::string_view(reinterpret_cast<const char*>(src.bytes.data()),
                                          src.bytes.size()),
                         src.name);
    return Result<Bitmap>::fail(src.name + ": neither a .art file nor a P1 or P4 PBM picture");
}

Result<Bytes> image_block(const Bitmap& bm, Bits bits) {
    const size_t stride = (size_t{bm.width} + 7) / 8;
    // Rows are padded to whole bytes: 10 x 3 pixels take a stride of 2 and 4 + 2 * 3 = 10 bytes in
    // all.
    const size_t size = 4 + stride * bm.height;
    if (bm.width == 0 || bm.height == 0 || bm.width > 65536 || bm.height > 65536)
        return Result<Bytes>::fail("a picture of " + std::to_string(bm.width) + "x" +
                                   std::to_string(bm.height) + " cannot be an image block");
    if (size > kMaxImageBlock)
        return Result<Bytes>::fail("a picture of " + std::to_string(bm.width) + "x" +
                                   std::to_string(bm.height) + " needs " + std::to_string(size) +
                                   " bytes, an image block holds at most " +
                                   std::to_string(kMaxImageBlock));
    Bytes out(size, 0xFF);  // paper everywhere, the padding bits included
    // Storing one less lets 65536 fit as 65535. A zero dimension would wrap to that same value,
    // hence its refusal above.
    le::put16(out, 0, static_cast<uint16_t>(bm.width - 1));
    le::put16(out, 2, static_cast<uint16_t>(bm.height - 1));
    for (uint32_t y = 0; y < bm.height; ++y)
        for (uint32_t x = 0; x < bm.width; ++x)
            if (bm.black(x, y))
                out[4 + y * stride + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
    // Starts after the header, which must keep its dimensions. The padding flips from 1 to 0 along
    // with the pixels, so it stays paper in this polarity too.
    if (bits == Bits::OneIsBlack)
        for (size_t i = 4; i < out.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
    return Result<Bytes>::ok(std::move(out));
}

// The table has static storage, so this span and the pointers from find_kind stay valid for the
// whole run.
std::span<const Kind> kinds() { return kKinds; }

// The first match wins if a key is repeated. An absent key gives nullopt, which a caller can tell
// from a key with an empty value.
std::optional<std::string_view> option(const Options& options, std::string_view key) {
    for (const auto& [k, v] : options)
        if (k == key) return v;
    return std::nullopt;
}

// The name must match exactly, case included; an unknown one gives null, which the caller has to
// test for.
const Kind* find_kind(std::string_view name) {
    for (const Kind& k : kKinds)
        if (k.name == name) return &k;
    return nullptr;
}

}  // namespace mkres
