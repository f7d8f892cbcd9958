// The conversions mkres applies to a manifest's sources, and the table of
// kinds that names them.
//
// Adding a kind is one row in kKinds (encode.cpp): a name and a function from
// the source file to the entry's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mkres {

using Bytes = std::vector<uint8_t>;

// A value, or the message saying why there is none ("file:line: what").
template <typename T>
struct Result {
    std::optional<T> value;
    std::string error;

    static Result ok(T v) { return {std::move(v), {}}; }
    static Result fail(std::string e) { return {std::nullopt, std::move(e)}; }
    explicit operator bool() const { return value.has_value(); }
};

// KEY=VALUE words after a manifest line's SOURCE, in the order written.
using Options = std::vector<std::pair<std::string, std::string>>;

// The value of an option; nothing when it is not given.
std::optional<std::string_view> option(const Options& options, std::string_view key);

// One source file of the manifest.
struct Source {
    std::string name;            // as messages name it
    std::filesystem::path path;  // where it was read, for kinds that read more files
    Bytes bytes;
    Options options = {};
};

// A 1-bit picture: one byte per pixel, row by row, 1 = black (ink).
struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;
    bool black(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x] != 0; }
};

// Text art: lines beginning with ';' are comments; every other non-empty
// line is a pixel row, '#' black and '.' white, all rows the same length.
// Trailing blanks and CR are ignored.
Result<Bitmap> parse_art(std::string_view text, std::string_view name);

// A plain (P1) or raw (P4) PBM; 1 = black. The first image of the file.
Result<Bitmap> parse_pbm(std::span<const uint8_t> bytes, std::string_view name);

// A PBM (by its magic) or a .art file (by its extension).
Result<Bitmap> read_picture(const Source& src);

// Image blocks hold 1 = white; the icon entries are stored inverted, 1 = black.
enum class Bits { OneIsWhite, OneIsBlack };

// The largest image block the program can hold in one allocation.
inline constexpr size_t kMaxImageBlock = 65534;

// The image block: width - 1 and height - 1 (16-bit little-endian), then rows
// of (width + 7) / 8 bytes, the leftmost pixel in the top bit. The bits past
// the width are paper (white) and, like every data bit, inverted by OneIsBlack.
Result<Bytes> image_block(const Bitmap& bitmap, Bits bits);

using Encoder = Result<Bytes> (*)(const Source& src);

// A kind that makes several entries of one line: the options of each, the
// first numbered as the line says and the others counting up from it.
using Expander = Result<std::vector<Options>> (*)(const Options& options);

struct Kind {
    std::string_view name;
    Encoder encode;
    std::string_view what;  // one line for usage messages
    std::span<const std::string_view> keys = {};  // the options it takes
    Expander expand = nullptr;
};

std::span<const Kind> kinds();
const Kind* find_kind(std::string_view name);

}  // namespace mkres
