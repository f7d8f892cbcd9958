#include "drivers/formats/xbm/codec.h"

#include <algorithm>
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

uint8_t reversed(uint8_t v) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i, v = static_cast<uint8_t>(v >> 1)) out = static_cast<uint8_t>((out << 1) | (v & 1));
    return out;
}

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alnum(int c) { return is_alpha(c) || is_digit(c); }

enum class Kind { End, Ident, Number, Punct, Bad };

struct Token {
    Kind kind = Kind::End;
    std::string text;  // an identifier or a number
    char punct = 0;

    bool is(char c) const { return kind == Kind::Punct && punct == c; }
};

// The C tokens of the file, comments skipped. Bad is a token too long to be
// real or a comment the file ends inside.
class Lexer {
public:
    explicit Lexer(std::FILE* f) : file_(f) {}

    Token next() {
        int c = std::getc(file_);
        for (;;) {
            while (is_space(c)) c = std::getc(file_);
            if (c != '/') break;
            const int d = std::getc(file_);
            if (d == '*') {
                if (!skip_block_comment()) return {Kind::Bad, {}, 0};
            } else if (d == '/') {
                do c = std::getc(file_);
                while (c != '\n' && c != EOF);
                continue;
            } else {
                if (d != EOF) std::ungetc(d, file_);
                return {Kind::Punct, {}, '/'};
            }
            c = std::getc(file_);
        }
        if (c == EOF) return {};
        if (is_alnum(c)) {
            Token t{is_digit(c) ? Kind::Number : Kind::Ident, {}, 0};
            for (; is_alnum(c); c = std::getc(file_)) {
                if (t.text.size() == kMaxToken) return {Kind::Bad, {}, 0};
                t.text.push_back(static_cast<char>(c));
            }
            if (c != EOF) std::ungetc(c, file_);
            return t;
        }
        return {Kind::Punct, {}, static_cast<char>(c)};
    }

private:
    bool skip_block_comment() {
        int prev = 0;
        for (int c = std::getc(file_); c != EOF; prev = c, c = std::getc(file_))
            if (prev == '*' && c == '/') return true;
        return false;
    }

    std::FILE* file_;
};

// A C integer constant (hexadecimal, octal or decimal) no greater than
// `limit`; false for anything else.
bool number_value(const std::string& text, uint32_t limit, uint32_t& out) {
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
        const char c = text[i];
        unsigned d = 0;
        if (is_digit(c))
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (d >= base) return false;
        v = v * base + d;
        if (v > limit) return false;
    }
    out = v;
    return true;
}

bool names(const std::string& name, std::string_view field) {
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
    enum class State { Open, Closed, Ended };
    Lexer& lexer_;
    uint32_t limit_;
    State state_ = State::Open;
};

struct Opened {
    FilePtr file{nullptr, &std::fclose};
    Header header;
};

uint16_t open_xbm(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    return parse_header(out.file.get(), out.header);
}

}  // namespace

uint16_t parse_header(std::FILE* f, Header& out) {
    Lexer lexer(f);
    uint32_t width = 0, height = 0;
    bool have_width = false, have_height = false, typed = false, x10 = false;
    for (;;) {
        const Token t = lexer.next();
        if (t.kind == Kind::End) return have_width && have_height ? INKM_ERR_READING : INKM_ERR_BAD_DATA;
        if (t.kind == Kind::Bad) return INKM_ERR_BAD_DATA;
        if (t.is('#')) {
            const Token directive = lexer.next(), name = lexer.next(), value = lexer.next();
            if (directive.kind != Kind::Ident || directive.text != "define" || name.kind != Kind::Ident)
                return INKM_ERR_BAD_DATA;
            const bool is_width = names(name.text, "width"), is_height = names(name.text, "height");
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

    Lexer lexer(f.file.get());
    Elements elements(lexer, h.x10);
    const size_t n = row_bytes(h.width);
    const uint8_t pad = padding_mask(h.width);
    std::vector<uint8_t> row(n);
    for (uint32_t y = 0; y < h.height; ++y) {
        // An element's low byte holds the leftmost of its pixels.
        size_t filled = 0;
        for (size_t e = 0; e < h.row_elements(); ++e) {
            uint16_t v = 0;
            if (const uint16_t code = elements.next(v)) return code;
            for (size_t k = 0; k < (h.x10 ? 2u : 1u); ++k, v = static_cast<uint16_t>(v >> 8))
                if (filled < n) row[filled++] = static_cast<uint8_t>(~reversed(static_cast<uint8_t>(v)));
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
    const size_t total = n * height;
    const std::string name = c_name(path);

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        file.reset();
        std::remove(path);
        return code;
    };
    std::string text = "#define " + name + "_width " + std::to_string(width) + "\n#define " + name + "_height " +
                       std::to_string(height) + "\nstatic unsigned char " + name + "_bits[] = {\n";
    const uint8_t pad = padding_mask(width);
    static constexpr char kHex[] = "0123456789abcdef";
    size_t written = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source->get(source->context, static_cast<uint16_t>(y));
        if (!row) return fail(INKM_ERR_BAD_DATA);
        for (size_t i = 0; i < n; ++i, ++written) {
            uint8_t v = static_cast<uint8_t>(~row[i]);
            // Bits right of the width are stored 0.
            if (i == n - 1) v = static_cast<uint8_t>(v & ~pad);
            v = reversed(v);
            if (written % kElementsPerLine == 0) text += "   ";
            text += "0x";
            text.push_back(kHex[v >> 4]);
            text.push_back(kHex[v & 15]);
            if (written + 1 == total)
                text += " };\n";
            else
                text += (written + 1) % kElementsPerLine == 0 ? ",\n" : ", ";
        }
        if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return fail(INKM_ERR_WRITING);
        text.clear();
    }
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace xbm
