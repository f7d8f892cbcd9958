#include "drivers/formats/xbm/codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "platform/bytes.h"

namespace xbm {
namespace {

constexpr uint32_t kMaxDimension = 0xFFFF;  // what the record holds
// Longest identifier and number accepted: far beyond any real file, and it
// keeps a token's memory bounded whatever the file holds.
constexpr size_t kMaxToken = 255;
constexpr size_t kElementsPerLine = 12;

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr open_file(const char* path, const char* mode) { return FilePtr(std::fopen(path, mode), &std::fclose); }

std::span<uint8_t> record(uint8_t* info) { return {info, INKM_INFO_SIZE}; }

size_t row_bytes(uint16_t width) { return (size_t{width} + 7) / 8; }

uint8_t padding_mask(uint16_t width) {
    const unsigned used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0 : 0xFF >> used);
}

constexpr uint8_t reversed(uint8_t v) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i, v = static_cast<uint8_t>(v >> 1)) out = static_cast<uint8_t>((out << 1) | (v & 1));
    return out;
}

// An element's byte (least significant bit leftmost, 1 black) as a byte of
// a row (most significant bit leftmost, 1 white), and back: the same table.
constexpr std::array<uint8_t, 256> kFlipped = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(~reversed(static_cast<uint8_t>(v)));
    return t;
}();

constexpr bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(int c) { return is_alpha(c) || is_digit(c); }

// A hexadecimal digit's value, or 16 for any other byte.
constexpr std::array<uint8_t, 256> kHexValue = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = is_digit(static_cast<int>(c))  ? static_cast<uint8_t>(c - '0')
               : c >= 'a' && c <= 'f'         ? static_cast<uint8_t>(c - 'a' + 10)
               : c >= 'A' && c <= 'F'         ? static_cast<uint8_t>(c - 'A' + 10)
                                              : uint8_t{16};
    return t;
}();

// The file read in large blocks: a picture's array is millions of bytes, and
// a library call for each of them costs more than the decoding.
class Reader {
public:
    explicit Reader(std::FILE* f) : file_(f) {}

    int get() {
        if (pos_ == end_ && !fill()) return EOF;
        return buffer_[pos_++];
    }
    // Gives back the byte the last get returned (never EOF).
    void unget() { --pos_; }

    // The bytes buffered from the current one on (at least one unless the
    // file has ended), and a step past `n` of them.
    std::span<const uint8_t> ahead() {
        if (pos_ == end_) fill();
        return std::span<const uint8_t>(buffer_).subspan(pos_, end_ - pos_);
    }
    void skip(size_t n) { pos_ += n; }

private:
    bool fill() {
        pos_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        return end_ > 0;
    }

    std::FILE* file_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(size_t{1} << 16);
    size_t pos_ = 0, end_ = 0;
};

enum class Kind { End, Ident, Number, Punct, Bad };

struct Token {
    Kind kind = Kind::End;
    std::string_view text;  // an identifier or a number, valid until the next token
    char punct = 0;

    bool is(char c) const { return kind == Kind::Punct && punct == c; }
};

// The C tokens of the file, comments skipped. Bad is a token too long to be
// real or a comment the file ends inside.
class Lexer {
public:
    explicit Lexer(Reader& in) : in_(in) {}

    Token next() {
        int c = in_.get();
        for (;;) {
            while (is_space(c)) c = in_.get();
            if (c != '/') break;
            const int d = in_.get();
            if (d == '*') {
                if (!skip_block_comment()) return {Kind::Bad, {}, 0};
            } else if (d == '/') {
                do c = in_.get();
                while (c != '\n' && c != EOF);
                continue;
            } else {
                if (d != EOF) in_.unget();
                return {Kind::Punct, {}, '/'};
            }
            c = in_.get();
        }
        if (c == EOF) return {};
        if (is_alnum(c)) {
            const Kind kind = is_digit(c) ? Kind::Number : Kind::Ident;
            size_t n = 0;
            for (; is_alnum(c); c = in_.get()) {
                if (n == text_.size()) return {Kind::Bad, {}, 0};
                text_[n++] = static_cast<char>(c);
            }
            if (c != EOF) in_.unget();
            return {kind, std::string_view(text_.data(), n), 0};
        }
        return {Kind::Punct, {}, static_cast<char>(c)};
    }

    Reader& reader() { return in_; }

private:
    bool skip_block_comment() {
        int prev = 0;
        for (int c = in_.get(); c != EOF; prev = c, c = in_.get())
            if (prev == '*' && c == '/') return true;
        return false;
    }

    Reader& in_;
    std::array<char, kMaxToken> text_{};
};

// A C integer constant (hexadecimal, octal or decimal) no greater than
// `limit`; false for anything else.
bool number_value(std::string_view text, uint32_t limit, uint32_t& out) {
    unsigned base = 10;
    size_t i = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        i = 1;
    }
    uint32_t v = 0;
    for (; i < text.size(); ++i) {
        const unsigned d = kHexValue[static_cast<uint8_t>(text[i])];
        if (d >= base) return false;
        v = v * base + d;
        if (v > limit) return false;
    }
    out = v;
    return true;
}

bool names(std::string_view name, std::string_view field) {
    if (name == field) return true;
    return name.size() > field.size() && name.ends_with(field) && name[name.size() - field.size() - 1] == '_';
}

// The array's elements one by one.
class Elements {
public:
    Elements(Lexer& lexer, bool x10) : lexer_(lexer), limit_(x10 ? 0xFFFF : 0xFF) {}

    uint16_t next(uint16_t& value) {
        if (state_ == State::Closed) return INKM_ERR_BAD_DATA;  // fewer elements than the picture
        if (state_ == State::Ended) return INKM_ERR_READING;
        if (quick(value)) return INKM_OK;
        const Token t = lexer_.next();
        if (t.kind == Kind::End) return INKM_ERR_READING;
        uint32_t v = 0;
        if (t.kind != Kind::Number || !number_value(t.text, limit_, v)) return INKM_ERR_BAD_DATA;
        value = static_cast<uint16_t>(v);
        const Token sep = lexer_.next();
        // A file cut right after an element keeps it; the next one is missing.
        if (sep.kind == Kind::End)
            state_ = State::Ended;
        else if (sep.is('}'))
            state_ = State::Closed;
        else if (!sep.is(','))
            return INKM_ERR_BAD_DATA;
        return INKM_OK;
    }

private:
    // The common case read straight from the buffer: blanks, "0x" and one to
    // four hexadecimal digits within the limit, blanks and a comma. Anything
    // else (a comment, another form, the end of the buffer) is left unread
    // for the lexer, which reads it the same way.
    bool quick(uint16_t& value) {
        const std::span<const uint8_t> b = lexer_.reader().ahead();
        size_t i = 0;
        auto at = [&](size_t k) { return k < b.size() ? b[k] : uint8_t{0}; };
        while (is_space(at(i))) ++i;
        if (at(i) != '0' || (at(i + 1) | 0x20) != 'x') return false;
        i += 2;
        const size_t first = i;
        uint32_t v = 0;
        for (unsigned d; i - first < 4 && (d = kHexValue[at(i)]) < 16; ++i) v = v << 4 | d;
        if (i == first || is_alnum(at(i)) || v > limit_) return false;
        while (is_space(at(i))) ++i;
        if (at(i) != ',') return false;
        lexer_.reader().skip(i + 1);
        value = static_cast<uint16_t>(v);
        return true;
    }

    enum class State { Open, Closed, Ended };
    Lexer& lexer_;
    uint32_t limit_;
    State state_ = State::Open;
};

// Reads up to and including the array's '{', leaving the lexer at the first
// element; INKM_OK or the code that refuses the file.
uint16_t parse_header(Lexer& lexer, Header& out) {
    uint32_t width = 0, height = 0;
    bool have_width = false, have_height = false, typed = false, x10 = false;
    for (;;) {
        const Token t = lexer.next();
        if (t.kind == Kind::End) return have_width && have_height ? INKM_ERR_READING : INKM_ERR_BAD_DATA;
        if (t.kind == Kind::Bad) return INKM_ERR_BAD_DATA;
        if (t.is('#')) {
            const Token directive = lexer.next();
            if (directive.kind != Kind::Ident || directive.text != "define") return INKM_ERR_BAD_DATA;
            // Any name stands before the suffix, also one a digit begins
            // (X11's own 1x1 and 2x2 bitmaps), which C reads as a number.
            const Token name = lexer.next();
            if (name.kind != Kind::Ident && name.kind != Kind::Number) return INKM_ERR_BAD_DATA;
            const bool is_width = names(name.text, "width"), is_height = names(name.text, "height");
            const Token value = lexer.next();
            if (!is_width && !is_height) continue;  // the hot spot, or anything else
            uint32_t v = 0;
            if (value.kind != Kind::Number || !number_value(value.text, kMaxDimension, v)) return INKM_ERR_BAD_DATA;
            (is_width ? width : height) = v;
            (is_width ? have_width : have_height) = true;
        } else if (t.kind == Kind::Ident && (t.text == "char" || t.text == "short")) {
            typed = true;
            x10 = t.text == "short";
        } else if (t.is('{')) {
            if (!have_width || !have_height || !typed || width == 0 || height == 0) return INKM_ERR_BAD_DATA;
            out.width = static_cast<uint16_t>(width);
            out.height = static_cast<uint16_t>(height);
            out.x10 = x10;
            return INKM_OK;
        }
    }
}

// An open file with its header read, at the first element.
struct Opened {
    FilePtr file{nullptr, &std::fclose};
    std::unique_ptr<Reader> reader;
    std::unique_ptr<Lexer> lexer;
    Header header;
};

uint16_t open_xbm(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    out.reader = std::make_unique<Reader>(out.file.get());
    out.lexer = std::make_unique<Lexer>(*out.reader);
    return parse_header(*out.lexer, out.header);
}

}  // namespace

std::string c_name(std::string_view path) {
    // The program's save hands over a path to an unnamed file; it tells the
    // picture's own name apart.
    if (const char* saved = inkm_host_file_name ? inkm_host_file_name() : nullptr) path = saved;
    const size_t slash = path.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    std::string name;
    for (const char c : base) {
        if (c >= 'A' && c <= 'Z')
            name.push_back(static_cast<char>(c - 'A' + 'a'));
        else
            name.push_back(is_alnum(c) ? c : '_');
    }
    if (name.empty()) return "bitmap";
    if (is_digit(name[0])) name.insert(name.begin(), '_');
    return name;
}

uint16_t read_header(uint8_t* info, const char* path) {
    Opened f;
    if (const uint16_t code = open_xbm(path, f)) return code;
    const Header& h = f.header;
    const auto r = record(info);
    std::fill(r.begin(), r.end(), uint8_t{0});
    const auto bytes_per_row = static_cast<uint16_t>(row_bytes(h.width));
    le::put16(r, INKM_INFO_WIDTH, h.width);
    le::put16(r, INKM_INFO_HEIGHT, h.height);
    le::put16(r, INKM_INFO_BYTES_PER_ROW, bytes_per_row);
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(r, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes_per_row} * h.height);
    // Rows reach the program in its own convention, whatever the file's.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t /*flags*/) {
    Opened f;
    if (const uint16_t code = open_xbm(path, f)) return code;
    const Header& h = f.header;
    // The record must still describe this file (it may have changed since).
    const auto r = record(info);
    if (le::get16(r, INKM_INFO_WIDTH) != h.width || le::get16(r, INKM_INFO_HEIGHT) != h.height)
        return INKM_ERR_BAD_DATA;

    Elements elements(*f.lexer, h.x10);
    const size_t n = row_bytes(h.width);
    const uint8_t pad = padding_mask(h.width);
    std::vector<uint8_t> row(n);
    const size_t per_row = h.row_elements();
    for (uint32_t y = 0; y < h.height; ++y) {
        // An element's low byte holds the leftmost of its pixels.
        size_t filled = 0;
        for (size_t e = 0; e < per_row; ++e) {
            uint16_t v = 0;
            if (const uint16_t code = elements.next(v)) return code;
            row[filled++] = kFlipped[v & 0xFF];
            if (h.x10 && filled < n) row[filled++] = kFlipped[v >> 8];
        }
        row[n - 1] |= pad;
        if (sink->put(sink->context, row.data(), static_cast<uint16_t>(y)) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t /*flags*/) {
    const auto r = record(info);
    const uint16_t width = le::get16(r, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(r, INKM_INFO_HEIGHT).value_or(0);
    if (width == 0 || height == 0) return INKM_ERR_BAD_DATA;
    const size_t n = row_bytes(width);
    const std::string name = c_name(path);

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        file.reset();
        std::remove(path);
        return code;
    };
    const std::string head = "#define " + name + "_width " + std::to_string(width) + "\n#define " + name +
                             "_height " + std::to_string(height) + "\nstatic unsigned char " + name + "_bits[] = {\n";
    if (std::fwrite(head.data(), 1, head.size(), file.get()) != head.size()) return fail(INKM_ERR_WRITING);

    // Each byte of a row as its element: "0x" and two hexadecimal digits.
    static constexpr auto kElement = [] {
        constexpr char kHex[] = "0123456789abcdef";
        std::array<std::array<char, 4>, 256> t{};
        for (unsigned v = 0; v < 256; ++v) {
            const uint8_t e = kFlipped[v];
            t[v] = {'0', 'x', kHex[e >> 4], kHex[e & 15]};
        }
        return t;
    }();
    // A row's text is made whole, then written at once: an element takes at
    // most 9 characters ("   0x00, " starts a line), the array's end 2 more.
    std::vector<char> text(n * 9 + 2);
    size_t column = 0;  // elements on the current line
    char* p = nullptr;
    auto put = [&](uint8_t v) {
        if (column == 0) p = std::copy_n("   ", 3, p);
        p = std::copy_n(kElement[v].data(), 4, p);
        *p++ = ',';
        *p++ = ++column == kElementsPerLine ? '\n' : ' ';
        if (column == kElementsPerLine) column = 0;
    };
    const uint8_t pad = padding_mask(width);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source->get(source->context, static_cast<uint16_t>(y));
        if (!row) return fail(INKM_ERR_BAD_DATA);
        p = text.data();
        for (size_t i = 0; i + 1 < n; ++i) put(row[i]);
        // Bits right of the width are stored 0 (white in the row).
        put(static_cast<uint8_t>(row[n - 1] | pad));
        // The last element closes the array in place of its separator.
        if (y + 1 == height) p = std::copy_n(" };\n", 4, p - 2);
        const auto length = static_cast<size_t>(p - text.data());
        if (std::fwrite(text.data(), 1, length, file.get()) != length) return fail(INKM_ERR_WRITING);
    }
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace xbm
