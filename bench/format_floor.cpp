// The floor of the open and save benchmark: for each format, a plain loop
// that decodes a file into one in-memory bitmap, or encodes one bitmap into
// a file, on the same libraries the drivers use (libpng, libtiff, giflib)
// or by hand for the formats the drivers code themselves. No row callbacks,
// no checks beyond what the loop needs: what the whole program is measured
// against. Also makes the benchmark's drawing and compares two PBM files.
//
//   format_floor draw W H > drawing.pbm
//   format_floor decode FORMAT FILE            prints seconds
//   format_floor encode FORMAT DRAWING.pbm OUT prints seconds (reading the
//                                              drawing is not counted)
//   format_floor same A.pbm B.pbm              exit 0 when the pixels agree
//
// FORMAT is one of pcx png lbm tif gif bmp pbm xbm. Bitmaps are held as the
// program holds them: rows of (W + 7) / 8 bytes, most significant bit
// leftmost, 1 white.
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The common layout between all decoders and encoders: a format whose bits mean the opposite is
// inverted on its way in or out. Bits right of the width are padding with no fixed value
// (decode_gif leaves them 0, resize sets them 1), so code that compares rows has to mask them, as
// the `same` mode does.
struct Bitmap {
    uint32_t width = 0, height = 0;
    size_t stride = 0;
    std::vector<uint8_t> bits;
    // Drops the old contents and leaves the picture all white, which draw() relies on because it
    // can only blacken pixels. Width 13 gives a stride of (13 + 7) / 8 = 2 bytes, with 3 padding
    // bits in the second. Widening w to size_t first keeps the + 7 from wrapping in 32 bits.
    void resize(uint32_t w, uint32_t h) {
        width = w;
        height = h;
        stride = (size_t{w} + 7) / 8;
        bits.assign(stride * h, 0xFF);
    }
    // No range check: y must be below height. The pointer dies with the next resize, which may
    // move the storage.
    uint8_t* row(size_t y) { return bits.data() + y * stride; }
    const uint8_t* row(size_t y) const { return bits.data() + y * stride; }
};

// Exits with 2, which keeps a failure apart from the 1 that `same` returns for differing pictures.
// Being noreturn, it lets callers use a checked value straight after the test, and lets format()
// end without a return.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "format_floor: %s\n", what);
    std::exit(2);
}

// unique_ptr skips its deleter for a null pointer, so fclose is not reached with null even when
// the fopen in open() fails.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The result is never null, so callers use it unchecked; on failure the path itself is the
// message.
File open(const char* path, const char* mode) {
    File f(std::fopen(path, mode));
    if (!f) die(path);
    return f;
}

// Reads in 1 MiB blocks until fread returns 0, so the size need not be known beforehand and an
// empty file gives an empty vector. The whole file stays in memory, which lets the PCX, LBM and
// XBM decoders walk it by index.
std::vector<uint8_t> slurp(const char* path) {
    File f = open(path, "rb");
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(1 << 20);
    for (size_t n; (n = std::fread(block.data(), 1, block.size(), f.get())) > 0;)
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The bytes are widened to uint32_t before shifting; a plain byte would promote to signed int, and
// one of 0x80 or more shifted by 24 would reach its sign bit.
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
// Takes the low 16 bits and drops the rest, which is why put_le32 can hand over its two halves,
// low half first. The big-endian pair below does the same with the high half first.
void put_le16(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v)); o.push_back(uint8_t(v >> 8)); }
void put_le32(std::vector<uint8_t>& o, uint32_t v) { put_le16(o, v & 0xFFFF); put_le16(o, v >> 16); }
void put_be16(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v >> 8)); o.push_back(uint8_t(v)); }
void put_be32(std::vector<uint8_t>& o, uint32_t v) { put_be16(o, v >> 16); put_be16(o, v & 0xFFFF); }

// ---- PBM (raw) ----

// Header of a raw PBM; returns the offset of the raster.
size_t pbm_header(const std::vector<uint8_t>& b, uint32_t& w, uint32_t& h) {
    // Starts past the two magic bytes; both calls of number() move this same index on, so width
    // has to be read before height.
    size_t i = 2;
    auto number = [&]() {
        // Skips blanks and comments before a number. A comment is skipped up to its newline, which
        // the next turn of the loop then takes as a blank.
        while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
            if (b[i] == '#')
                while (i < b.size() && b[i] != '\n') ++i;
            else
                ++i;
        }
        uint32_t v = 0;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') v = v * 10 + (b[i++] - '0');
        return v;
    };
    if (b.size() < 3 || b[0] != 'P' || b[1] != '4') die("not a raw PBM");
    w = number();
    h = number();
    // Exactly one blank separates the height from the raster; skipping more could eat raster bytes
    // that happen to look like blanks. For "P4\n13 5\n" the index stops at 7, on the last newline,
    // and the raster starts at 8.
    return i + 1;
}

// Parses the header from the first 64 bytes, which it has to fit into with any comments, then
// seeks back to the raster and reads it in one call. That works because raw PBM rows have the same
// (W + 7) / 8 stride as Bitmap.
void read_pbm(const char* path, Bitmap& bm) {
    File f = open(path, "rb");
    std::vector<uint8_t> head(64);
    const size_t got = std::fread(head.data(), 1, head.size(), f.get());
    head.resize(got);
    uint32_t w = 0, h = 0;
    const size_t at = pbm_header(head, w, h);
    bm.resize(w, h);
    std::fseek(f.get(), static_cast<long>(at), SEEK_SET);
    if (std::fread(bm.bits.data(), 1, bm.bits.size(), f.get()) != bm.bits.size()) die("short PBM");
    // In PBM a 1 is black, in Bitmap it is white. The padding bits are turned over as well.
    for (auto& byte : bm.bits) byte = static_cast<uint8_t>(~byte);
}

// The reverse of read_pbm. The rows are complemented in a scratch line because the bitmap is const
// and has to stay as it is for its caller.
void write_pbm(const char* path, const Bitmap& bm) {
    File f = open(path, "wb");
    std::fprintf(f.get(), "P4\n%u %u\n", bm.width, bm.height);
    std::vector<uint8_t> line(bm.stride);
    for (size_t y = 0; y < bm.height; ++y) {
        const uint8_t* r = bm.row(y);
        for (size_t i = 0; i < bm.stride; ++i) line[i] = static_cast<uint8_t>(~r[i]);
        std::fwrite(line.data(), 1, line.size(), f.get());
    }
}

// ---- PCX (1 plane of 1 bit, RLE) ----

void decode_pcx(const char* path, Bitmap& bm) {
    const std::vector<uint8_t> b = slurp(path);
    if (b.size() < 128 || b[0] != 0x0A || b[3] != 1 || b[65] != 1) die("not a 1-bit PCX");
    // The header holds the first and last coordinates, both inclusive, hence the + 1: 0 to 639 is
    // a width of 640.
    const uint32_t w = le16(&b[8]) - le16(&b[4]) + 1u, h = le16(&b[10]) - le16(&b[6]) + 1u;
    const size_t bpl = le16(&b[66]);
    bm.resize(w, h);
    // netpbm writes 1 white (its palette says so); the driver's rule agrees.
    std::vector<uint8_t> line(bpl);
    size_t p = 128;
    // Run and value live outside the row loop, so a run that passes the end of a line goes on in
    // the next. With 80 bytes a line, a run of 5 met at byte 78 fills 2 bytes there and leaves 3
    // for the following row.
    unsigned run = 0;
    uint8_t value = 0;
    for (size_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < bpl;) {
            if (run) {
                const size_t n = std::min<size_t>(run, bpl - i);
                std::memset(&line[i], value, n);
                i += n;
                run -= static_cast<unsigned>(n);
            } else if (p < b.size() && (b[p] & 0xC0) == 0xC0) {
                // The low six bits are the count, the next byte the value. A count of 0 writes
                // nothing and just moves on by two bytes.
                run = b[p] & 0x3F;
                value = b[p + 1];
                p += 2;
            } else {
                line[i++] = b[p++];
            }
        }
        // Copies the bitmap's stride, not the file's line length, so the fill bytes of the PCX
        // line are left behind. The bits go over unchanged, without a look at the palette.
        std::memcpy(bm.row(y), line.data(), bm.stride);
    }
}

void encode_pcx(const char* path, const Bitmap& bm) {
    File f = open(path, "wb");
    // PCX lines have an even number of bytes: width 17 needs 3 and gets 4.
    const size_t bpl = (size_t{bm.width} + 15) / 16 * 2;
    std::vector<uint8_t> head(128, 0);
    head[0] = 0x0A; head[1] = 5; head[2] = 1; head[3] = 1;
    // Stores the last column and row rather than the size; the first ones, bytes 4 to 7, stay 0
    // from the vector's fill.
    head[8] = uint8_t(bm.width - 1); head[9] = uint8_t((bm.width - 1) >> 8);
    head[10] = uint8_t(bm.height - 1); head[11] = uint8_t((bm.height - 1) >> 8);
    // Palette entry 0 becomes white and entry 1 stays black from the zero fill, which matches the
    // complemented rows written below.
    head[16] = head[17] = head[18] = 0xFF;
    head[65] = 1; head[66] = uint8_t(bpl); head[67] = uint8_t(bpl >> 8); head[68] = 1;
    std::fwrite(head.data(), 1, head.size(), f.get());
    // The rows overwrite just the first stride bytes, so a fill byte at the end stays 0, white in
    // this file. The buffer reserves two bytes for each input byte, the worst case, when all are
    // single bytes that need a count.
    std::vector<uint8_t> line(bpl, 0), out;
    out.reserve(2 * bpl);
    for (size_t y = 0; y < bm.height; ++y) {
        const uint8_t* r = bm.row(y);
        for (size_t i = 0; i < bm.stride; ++i) line[i] = static_cast<uint8_t>(~r[i]);  // 1 black
        out.clear();
        for (size_t i = 0; i < bpl;) {
            // Counts equal bytes up to 63, the most that six bits hold, and never past the end of
            // the line, so no run crosses rows.
            const uint8_t v = line[i];
            size_t n = 1;
            while (n < 63 && i + n < bpl && line[i + n] == v) ++n;
            // A lone byte with both top bits set would be read back as a count, so it gets a count
            // of 1: 0xFF becomes 0xC1 0xFF, while a lone 0x3F is written as it is.
            if (n > 1 || (v & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
            out.push_back(v);
            i += n;
        }
        std::fwrite(out.data(), 1, out.size(), f.get());
    }
}

// ---- BMP (1 bit, bottom-up) ----

void decode_bmp(const char* path, Bitmap& bm) {
    File f = open(path, "rb");
    // 62 bytes are the 14-byte file header, the 40-byte info header and two palette entries of 4
    // bytes, so the palette can be read from here without another read.
    uint8_t head[62];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head || head[0] != 'B') die("not a BMP");
    const uint32_t offset = le32(&head[10]), w = le32(&head[18]);
    // Read as signed because a negative height marks a top-down BMP, which the next test refuses
    // along with an empty one.
    const auto h = static_cast<int32_t>(le32(&head[22]));
    if (le16(&head[28]) != 1 || h <= 0) die("not a bottom-up 1-bit BMP");
    bm.resize(w, static_cast<uint32_t>(h));
    // The palette decides which bit value is light. Equal sums leave the bits as they are.
    const bool flip = head[54] + head[55] + head[56] > head[58] + head[59] + head[60];  // entry 0 brighter
    const size_t stride = (size_t{w} + 31) / 32 * 4;
    std::vector<uint8_t> line(stride);
    // The raster may start later than the 62 bytes read, so the header's own offset is followed.
    std::fseek(f.get(), offset, SEEK_SET);
    // The first line in the file is the bottom row. Testing before decrementing lets the unsigned
    // y run from height - 1 down to 0 and stop there. Each line is read with its padding to a
    // multiple of 4 bytes, of which bm.stride bytes are kept: for width 33, 5 of 8.
    for (size_t y = bm.height; y-- > 0;) {
        if (std::fread(line.data(), 1, stride, f.get()) != stride) die("short BMP");
        uint8_t* r = bm.row(y);
        for (size_t i = 0; i < bm.stride; ++i) r[i] = flip ? static_cast<uint8_t>(~line[i]) : line[i];
    }
}

void encode_bmp(const char* path, const Bitmap& bm) {
    File f = open(path, "wb");
    const size_t stride = (size_t{bm.width} + 31) / 32 * 4;
    std::vector<uint8_t> h;
    h.push_back('B'); h.push_back('M');
    // The order of these pushes is the file layout, with no names to guard it: decode_bmp finds
    // the same fields by offset, the raster start at 10, width at 18, height at 22 and depth at
    // 28. A field added or dropped moves all later ones.
    put_le32(h, static_cast<uint32_t>(62 + stride * bm.height)); put_le32(h, 0); put_le32(h, 62);
    put_le32(h, 40); put_le32(h, bm.width); put_le32(h, bm.height); put_le16(h, 1); put_le16(h, 1);
    put_le32(h, 0); put_le32(h, static_cast<uint32_t>(stride * bm.height)); put_le32(h, 2835); put_le32(h, 2835);
    // The last two values are the palette, black and then white, so 1 is white as in Bitmap and
    // the rows need no inversion.
    put_le32(h, 2); put_le32(h, 2); put_le32(h, 0); put_le32(h, 0xFFFFFF);
    std::fwrite(h.data(), 1, h.size(), f.get());
    std::vector<uint8_t> line(stride, 0);
    for (size_t y = bm.height; y-- > 0;) {
        // Just the first stride bytes change, so the padding up to 4 bytes stays 0.
        std::memcpy(line.data(), bm.row(y), bm.stride);
        std::fwrite(line.data(), 1, stride, f.get());
    }
}

// ---- IFF/LBM (1 plane, ByteRun1) ----

void decode_lbm(const char* path, Bitmap& bm) {
    const std::vector<uint8_t> b = slurp(path);
    if (b.size() < 12 || std::memcmp(b.data(), "FORM", 4) != 0) die("not an IFF file");
    size_t body = 0, body_end = 0;
    bool one_is_white = false, packed = false;
    // Starts after "FORM", its length and the form type. The chunks are noted here and the body is
    // unpacked after the loop, because unpacking needs the size from BMHD and the palette from
    // CMAP.
    for (size_t p = 12; p + 8 <= b.size();) {
        const uint32_t len = be32(&b[p + 4]);
        const uint8_t* d = &b[p + 8];
        if (std::memcmp(&b[p], "BMHD", 4) == 0) {
            bm.resize(static_cast<uint32_t>(d[0] << 8 | d[1]), static_cast<uint32_t>(d[2] << 8 | d[3]));
            packed = d[10] == 1;
        } else if (std::memcmp(&b[p], "CMAP", 4) == 0) {
            // Compares palette entries 1 and 0 by the sum of their parts; without a CMAP the flag
            // stays false and the rows are inverted.
            one_is_white = d[3] + d[4] + d[5] > d[0] + d[1] + d[2];
        } else if (std::memcmp(&b[p], "BODY", 4) == 0) {
            body = p + 8;
            // A body length that runs past the file is cut to what is there.
            body_end = std::min(b.size(), body + len);
        }
        // A chunk of odd length is followed by a pad byte that its length leaves out: length 5
        // moves p on by 8 + 5 + 1 = 14.
        p += 8 + len + (len & 1);
    }
    // Rows of a plane are padded to 16 bits, so this can be one byte more than the bitmap's
    // stride.
    const size_t plane = (size_t{bm.width} + 15) / 16 * 2;
    std::vector<uint8_t> line(plane);
    size_t p = body;
    for (size_t y = 0; y < bm.height; ++y) {
        for (size_t i = 0; i < plane && p < body_end;) {
            const uint8_t c = b[p++];
            if (!packed) {
                line[i++] = c;
            } else if (c < 0x80) {
                // A code below 0x80 is followed by c + 1 bytes to copy. The copy is cut at the
                // row's end, but p still moves past the whole packet so the next code is read from
                // the right place.
                const size_t n = std::min<size_t>(c + 1u, plane - i);
                std::memcpy(&line[i], &b[p], n);
                i += n;
                p += c + 1u;
            } else if (c > 0x80) {
                // A code above 0x80 repeats the next byte 257 - c times: 0xFE gives 3. The code
                // 0x80 itself falls through both tests and does nothing.
                const size_t n = std::min<size_t>(257u - c, plane - i);
                std::memset(&line[i], b[p++], n);
                i += n;
            }
        }
        uint8_t* r = bm.row(y);
        for (size_t i = 0; i < bm.stride; ++i) r[i] = one_is_white ? line[i] : static_cast<uint8_t>(~line[i]);
    }
}

void encode_lbm(const char* path, const Bitmap& bm) {
    File f = open(path, "wb");
    std::vector<uint8_t> h;
    h.reserve(128);  // (also spares GCC 12 a false overflow warning)
    // Appends the four letters without the string's closing zero.
    auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
    // The FORM length is not known until the rows are packed, so a 0 holds its place at offset 4.
    tag("FORM"); put_be32(h, 0); tag("ILBM"); tag("BMHD"); put_be32(h, 20);
    put_be16(h, bm.width); put_be16(h, bm.height); put_be32(h, 0);
    // The third byte pushed here is the compression flag, byte 10 of BMHD, which decode_lbm tests
    // for 1.
    h.push_back(1); h.push_back(0); h.push_back(1); h.push_back(0); put_be16(h, 0);
    h.push_back(1); h.push_back(1); put_be16(h, bm.width); put_be16(h, bm.height);
    tag("CMAP"); put_be32(h, 6); for (int v : {0, 0, 0, 255, 255, 255}) h.push_back(uint8_t(v));
    tag("BODY");
    // Remembers where the BODY length goes, for the second seek at the end.
    const size_t body_at = h.size();
    put_be32(h, 0);
    std::fwrite(h.data(), 1, h.size(), f.get());
    const size_t plane = (size_t{bm.width} + 15) / 16 * 2;
    // Filled with 0xFF so that the byte padding a row to 16 bits is white; the palette above has 1
    // as white, so rows are copied without inversion.
    std::vector<uint8_t> line(plane, 0xFF), out;
    out.reserve(plane + plane / 128 + 2);
    uint64_t body = 0;
    for (size_t y = 0; y < bm.height; ++y) {
        std::memcpy(line.data(), bm.row(y), bm.stride);
        out.clear();
        for (size_t i = 0; i < plane;) {
            // Looks for a run at the current byte, at most 128 long. Runs of 2 to 128 give codes
            // 255 down to 129, which never meet the unused 0x80.
            size_t run = 1;
            while (run < 128 && i + run < plane && line[i + run] == line[i]) ++run;
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(257 - run));
                out.push_back(line[i]);
                i += run;
                continue;
            }
            // Gathers a literal packet until three equal bytes lie ahead. A mere pair stays
            // inside, as a packet of its own would save nothing. The bytes A A B C C C come out as
            // 255 A, 0 B, 254 C.
            const size_t start = i;
            while (i < plane && i - start < 128) {
                if (i > start && i + 2 < plane && line[i] == line[i + 1] && line[i] == line[i + 2]) break;
                ++i;
            }
            // The code is the count less one, so 1 to 128 bytes give 0 to 127.
            out.push_back(static_cast<uint8_t>(i - start - 1));
            out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(start),
                       line.begin() + static_cast<std::ptrdiff_t>(i));
        }
        std::fwrite(out.data(), 1, out.size(), f.get());
        body += out.size();
    }
    // The pad byte keeps the chunk even. It counts in the FORM length but not in the BODY length.
    if (body & 1) std::fputc(0, f.get());
    std::vector<uint8_t> n;
    // The FORM length leaves out its own tag and length field, hence the - 8. With the 62 header
    // bytes and a body of 5, FORM gets 62 + 5 + 1 - 8 = 60 and BODY gets 5.
    put_be32(n, static_cast<uint32_t>(h.size() + body + (body & 1) - 8));
    put_be32(n, static_cast<uint32_t>(body));
    // Both lengths go back into their places, which needs an output that can seek; bytes 0 to 3 of
    // n are FORM's, 4 to 7 are BODY's.
    std::fseek(f.get(), 4, SEEK_SET);
    std::fwrite(n.data(), 1, 4, f.get());
    std::fseek(f.get(), static_cast<long>(body_at), SEEK_SET);
    std::fwrite(n.data() + 4, 1, 4, f.get());
}

// ---- XBM (X11 text, least significant bit leftmost) ----

uint8_t reverse(uint8_t b) {
    // Swaps the halves, then the pairs in each half, then the bits in each pair: 0x13 becomes
    // 0x31, 0xC4 and finally 0xC8.
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void decode_xbm(const char* path, Bitmap& bm) {
    const std::vector<uint8_t> b = slurp(path);
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    // Finds the number by the end of the macro's name, so any picture name before it will do. The
    // blank in the key belongs to the match, and strtoul stops at the first character that is no
    // digit.
    auto value_after = [&](std::string_view key) {
        const size_t at = text.find(key);
        if (at == std::string_view::npos) die("no XBM size");
        return static_cast<uint32_t>(std::strtoul(text.data() + at + key.size(), nullptr, 10));
    };
    bm.resize(value_after("_width "), value_after("_height "));
    size_t p = text.find('{');
    if (p == std::string_view::npos) die("no XBM data");
    // Setting bit 0x20 folds capitals to small letters, so 'F' and 'f' both give 15.
    auto hex = [](uint8_t c) -> unsigned { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    uint8_t* out = bm.bits.data();
    uint8_t* const end = out + bm.bits.size();
    // Looks for "0x" and two digits and steps over whatever lies between, so line breaks and
    // spacing do not matter. Rows need no handling, since XBM rows take whole bytes just as
    // Bitmap's do. If the text ends early, the remaining pixels stay white from resize.
    while (out < end && p + 3 < b.size()) {
        // Turned round because XBM has its leftmost pixel in the lowest bit, and complemented
        // because its 1 is black.
        if (b[p] == '0' && (b[p + 1] | 0x20) == 'x') {
            *out++ = static_cast<uint8_t>(~reverse(static_cast<uint8_t>(hex(b[p + 2]) << 4 | hex(b[p + 3]))));
            p += 4;
        } else {
            ++p;
        }
    }
}

void encode_xbm(const char* path, const Bitmap& bm) {
    File f = open(path, "wb");
    std::fprintf(f.get(), "#define big_width %u\n#define big_height %u\nstatic unsigned char big_bits[] = {\n",
                 bm.width, bm.height);
    // Each row byte's element, "0x" and its two digits.
    char element[256][4];
    // The table is indexed by the bitmap's own byte, so inversion and bit reversal are done once
    // here and not per byte of the picture: 0xFF, all white, gives "0x00", and 0xFE, its rightmost
    // pixel black, gives "0x80".
    for (unsigned b = 0; b < 256; ++b) {
        static const char digits[] = "0123456789abcdef";
        const uint8_t v = reverse(static_cast<uint8_t>(~b));
        element[b][0] = '0', element[b][1] = 'x', element[b][2] = digits[v >> 4], element[b][3] = digits[v & 15];
    }
    // A row's text at once: each element at most "   0x00, ", the end 2 more.
    const size_t stride = bm.stride;
    // Nine is 3 for the indent, 4 for the element and 2 for the comma and separator.
    std::vector<char> out(stride * 9 + 2);
    // Kept across rows: the text breaks after 12 elements wherever the picture's rows end.
    size_t column = 0;
    for (size_t y = 0; y < bm.height; ++y) {
        const uint8_t* r = bm.row(y);
        char* p = out.data();
        for (size_t i = 0; i < stride; ++i) {
            if (column == 0) p = std::copy_n("   ", 3, p);
            p = std::copy_n(element[r[i]], 4, p);
            *p++ = ',';
            *p++ = ++column == 12 ? '\n' : ' ';
            if (column == 12) column = 0;
        }
        // Steps back over the last comma and separator before closing the array, so the four new
        // characters add two to the length.
        if (y + 1 == bm.height) p = std::copy_n(" };\n", 4, p - 2);
        std::fwrite(out.data(), 1, static_cast<size_t>(p - out.data()), f.get());
    }
}

// ---- PNG (libpng, 1-bit grey) ----

void decode_png(const char* path, Bitmap& bm) {
    File f = open(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this has to be set before the first call that
    // reads.
    if (setjmp(png_jmpbuf(png))) die("libpng failed");
    png_init_io(png, f.get());
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 1 || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY)
        die("not a 1-bit grey PNG");
    bm.resize(png_get_image_width(png, info), png_get_image_height(png, info));
    // A 1-bit grey PNG row has Bitmap's own layout, leftmost pixel in the top bit and 1 white, so
    // libpng unpacks straight into the bitmap.
    for (size_t y = 0; y < bm.height; ++y) png_read_row(png, bm.row(y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void encode_png(const char* path, const Bitmap& bm) {
    File f = open(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Set before the first writing call, as libpng's errors jump back to this point.
    if (setjmp(png_jmpbuf(png))) die("libpng failed");
    png_init_io(png, f.get());
    // The driver's layout and libpng's default compression, as it uses.
    png_set_IHDR(png, info, bm.width, bm.height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows go to libpng from the bitmap itself, without copy or inversion. They must come
    // after png_write_info and before png_write_end.
    for (size_t y = 0; y < bm.height; ++y) png_write_row(png, bm.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

// ---- TIFF (libtiff) ----

void decode_tif(const char* path, Bitmap& bm) {
    TIFF* t = TIFFOpen(path, "r");
    if (!t) die("libtiff cannot open");
    uint32_t w = 0, h = 0;
    // This value stands if the file has no photometric tag, since TIFFGetField leaves its target
    // alone then.
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    bm.resize(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(t, bm.row(y), y, 0) < 0) die("libtiff read failed");
        // Where 0 means white, the row is turned over in place to make 1 white.
        if (photometric == PHOTOMETRIC_MINISWHITE)
            for (size_t i = 0; i < bm.stride; ++i) bm.row(y)[i] = static_cast<uint8_t>(~bm.row(y)[i]);
    }
    TIFFClose(t);
}

void encode_tif(const char* path, const Bitmap& bm) {
    TIFF* t = TIFFOpen(path, "w");
    if (!t) die("libtiff cannot create");
    // The driver's layout: CCITT group 4 in one strip, 0 white.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, bm.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, bm.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip as high as the picture. These tags describe the data to the encoder, so they have
    // to be set before the first scanline is written.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, bm.height);
    std::vector<uint8_t> line(bm.stride);
    for (uint32_t y = 0; y < bm.height; ++y) {
        // Complemented to match the MINISWHITE tag above; with one changed alone the picture would
        // come out as a negative.
        for (size_t i = 0; i < bm.stride; ++i) line[i] = static_cast<uint8_t>(~bm.row(y)[i]);
        if (TIFFWriteScanline(t, line.data(), y, 0) < 0) die("libtiff write failed");
    }
    // Not just cleanup: closing writes out what libtiff still holds, including the directory of
    // tags.
    TIFFClose(t);
}

// ---- GIF (giflib) ----

void decode_gif(const char* path, Bitmap& bm) {
    int error = 0;
    GifFileType* g = DGifOpenFileName(path, &error);
    if (!g) die("giflib cannot open");
    GifRecordType type;
    // Steps to the first image; later ones are not read. An extension has to be read to its last
    // block, or the next record type would be taken from the middle of its data.
    do {
        if (DGifGetRecordType(g, &type) == GIF_ERROR) die("giflib failed");
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* ext;
            DGifGetExtension(g, &code, &ext);
            while (ext) DGifGetExtensionNext(g, &ext);
        }
    } while (type != IMAGE_DESC_RECORD_TYPE);
    // Interlaced rows are stored out of order, while the loop below puts them down from the top.
    if (DGifGetImageDesc(g) == GIF_ERROR || g->Image.Interlace) die("giflib image");
    // An image's own palette takes precedence over the one for the whole file.
    const ColorMapObject* map = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
    const uint32_t w = static_cast<uint32_t>(g->Image.Width), h = static_cast<uint32_t>(g->Image.Height);
    bm.resize(w, h);
    // Sorts palette entries into light and dark once, so the pixel loop is a lookup. The parts add
    // up to 765 at most and the cut is at half: 127, 127, 127 gives 381 and is black, 128, 128,
    // 128 gives 384 and is white.
    uint8_t white[256] = {};
    for (int i = 0; map && i < map->ColorCount; ++i)
        white[i] = map->Colors[i].Red + map->Colors[i].Green + map->Colors[i].Blue > 382;
    std::vector<GifPixelType> line(w);
    for (uint32_t y = 0; y < h; ++y) {
        if (DGifGetLine(g, line.data(), static_cast<int>(w)) == GIF_ERROR) die("giflib read failed");
        uint8_t* r = bm.row(y);
        // The pixels are ORed in, so the row has to lose its white fill first.
        std::memset(r, 0, bm.stride);
        for (uint32_t x = 0; x < w; ++x) r[x / 8] = static_cast<uint8_t>(r[x / 8] | white[line[x]] << (7 - x % 8));
    }
    DGifCloseFile(g, &error);
}

void encode_gif(const char* path, const Bitmap& bm) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path, false, &error);
    if (!g) die("giflib cannot create");
    EGifSetGifVersion(g, true);
    // Index 0 is black and 1 is white, so a bitmap bit serves as the palette index unchanged.
    const GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    // The image descriptor gets no palette of its own, so the pixels use the one given with the
    // screen.
    if (EGifPutScreenDesc(g, static_cast<int>(bm.width), static_cast<int>(bm.height), 1, 1, map) == GIF_ERROR ||
        EGifPutImageDesc(g, 0, 0, static_cast<int>(bm.width), static_cast<int>(bm.height), false, nullptr) ==
            GIF_ERROR)
        die("giflib header");
    std::vector<GifPixelType> line(bm.width);
    for (uint32_t y = 0; y < bm.height; ++y) {
        const uint8_t* r = bm.row(y);
        // giflib takes a byte per pixel; the leftmost pixel is the top bit, shifted down by 7.
        for (uint32_t x = 0; x < bm.width; ++x) line[x] = static_cast<GifPixelType>((r[x / 8] >> (7 - x % 8)) & 1);
        if (EGifPutLine(g, line.data(), static_cast<int>(bm.width)) == GIF_ERROR) die("giflib write failed");
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

// ---- the drawing ----

// Boxes, lines, blocks of text-like glyphs, dithered grey and specks, laid
// out cell by cell from a fixed seed: the mix of long runs and busy bytes a
// real drawing has, so that no coder meets only its best or worst case.
void draw(uint32_t w, uint32_t h, Bitmap& bm) {
    bm.resize(w, h);
    uint64_t seed = 0x9E3779B97F4A7C15u;
    // All choices draw from this one sequence, so an added, dropped or moved call changes
    // everything drawn after it. The high bits are used because the low bits of such a generator
    // repeat after short periods.
    auto rnd = [&](uint32_t n) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>((seed >> 33) % n);
    };
    // Ignores points off the picture, so shapes may run over the right and bottom edges.
    // Blackening a pixel twice does no harm.
    auto black = [&](uint32_t x, uint32_t y) {
        if (x < w && y < h) bm.row(y)[x / 8] = static_cast<uint8_t>(bm.row(y)[x / 8] & ~(0x80u >> (x % 8)));
    };
    // x1 and y1 are exclusive, and a box whose start is not before its end draws nothing.
    auto fill = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        for (uint32_t y = y0; y < std::min(y1, h); ++y)
            for (uint32_t x = x0; x < std::min(x1, w); ++x) black(x, y);
    };
    static const uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    constexpr uint32_t kCell = 1024;
    for (uint32_t cy = 0; cy < h; cy += kCell) {
        for (uint32_t cx = 0; cx < w; cx += kCell) {
            const uint32_t x1 = std::min(cx + kCell, w), y1 = std::min(cy + kCell, h);
            switch (rnd(7)) {
                case 0:  // nested box outlines
                    // In a full cell the limit keeps the box from turning inside out: at m = 511
                    // it still spans cx + 511 to cx + 513. The step of at least 24 against a line
                    // of at most 4 leaves white between the boxes.
                    for (uint32_t m = 16 + rnd(32); m < kCell / 2; m += 24 + rnd(64)) {
                        const uint32_t t = 1 + rnd(4);
                        fill(cx + m, cy + m, x1 - m, cy + m + t);
                        fill(cx + m, y1 - m - t, x1 - m, y1 - m);
                        fill(cx + m, cy + m, cx + m + t, y1 - m);
                        fill(x1 - m - t, cy + m, x1 - m, y1 - m);
                    }
                    break;
                case 1:  // filled boxes
                    for (int i = 0; i < 6; ++i) {
                        const uint32_t x = cx + rnd(kCell), y = cy + rnd(kCell);
                        fill(x, y, std::min(x + 32 + rnd(400), x1), std::min(y + 32 + rnd(400), y1));
                    }
                    break;
                case 2:  // lines at any angle
                    for (int i = 0; i < 40; ++i) {
                        int x = static_cast<int>(cx + rnd(kCell)), y = static_cast<int>(cy + rnd(kCell));
                        const int ex = static_cast<int>(cx + rnd(kCell)), ey = static_cast<int>(cy + rnd(kCell));
                        // Bresenham's line with dy held negative, so that one error term serves
                        // all directions. From (0,0) to (4,2) it starts with dx 4, dy -2, err 2
                        // and draws (0,0), (1,1), (2,1), (3,2), (4,2).
                        const int dx = std::abs(ex - x), dy = -std::abs(ey - y);
                        const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
                        for (int err = dx + dy;;) {
                            if (x >= static_cast<int>(cx) && y >= static_cast<int>(cy)) black(x, y);
                            if (x == ex && y == ey) break;
                            const int e2 = 2 * err;
                            if (e2 >= dy) { err += dy; x += sx; }
                            if (e2 <= dx) { err += dx; y += sy; }
                        }
                    }
                    break;
                case 3: {  // lines of text: 5 x 7 glyphs in 8 x 12 cells
                    // Five random bits a row. Drawing from a fixed set of 64 makes shapes recur,
                    // as letters do in text.
                    uint8_t glyphs[64][7];
                    for (auto& g : glyphs)
                        for (auto& r : g) r = static_cast<uint8_t>(rnd(32));
                    for (uint32_t y = cy + 32; y + 12 < y1 - 32; y += 12)
                        for (uint32_t x = cx + 32; x + 8 < x1 - 32; x += 8) {
                            if (rnd(7) == 0) continue;  // a space
                            const uint8_t* g = glyphs[rnd(64)];
                            for (uint32_t r = 0; r < 7; ++r)
                                for (uint32_t b = 0; b < 5; ++b)
                                    if (g[r] >> b & 1) black(x + b, y + 2 + r);
                        }
                    break;
                }
                case 4: {  // ordered-dither grey
                    // Blackens level sixteenths of the pixels: at level 4 the matrix entries 0 to
                    // 3 pass, a quarter. Row 0 then has pixels 0 and 2 of each four black, the
                    // byte 0x55 all along the cell.
                    const uint32_t level = 1 + rnd(15);
                    for (uint32_t y = cy; y < y1; ++y)
                        for (uint32_t x = cx; x < x1; ++x)
                            if (bayer[y % 4][x % 4] < level) black(x, y);
                    break;
                }
                case 5:  // specks
                    for (int i = 0; i < 2000; ++i) black(cx + rnd(kCell), cy + rnd(kCell));
                    break;
                default:  // paper
                    break;
            }
        }
    }
}

using Codec = void (*)(const char*, Bitmap&);
using Encoder = void (*)(const char*, const Bitmap&);
// The two function types differ just in const: a decoder sizes and fills the bitmap, an encoder
// may not touch it.
struct Format {
    const char* name;
    Codec decode;
    Encoder encode;
};
constexpr Format kFormats[] = {
    {"pcx", decode_pcx, encode_pcx}, {"png", decode_png, encode_png}, {"lbm", decode_lbm, encode_lbm},
    {"tif", decode_tif, encode_tif}, {"gif", decode_gif, encode_gif}, {"bmp", decode_bmp, encode_bmp},
    {"pbm", read_pbm, write_pbm},    {"xbm", decode_xbm, encode_xbm},
};

// Names are matched exactly, in lower case. The reference stays valid because the table lives as
// long as the program.
const Format& format(const char* name) {
    for (const Format& f : kFormats)
        if (std::strcmp(f.name, name) == 0) return f;
    die("unknown format");
}

// The steady clock does not jump when the system time is set.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    Bitmap bm;
    if (mode == "draw" && argc == 4) {
        draw(static_cast<uint32_t>(std::atoi(argv[2])), static_cast<uint32_t>(std::atoi(argv[3])), bm);
        write_pbm("/dev/stdout", bm);
        return 0;
    }
    if (mode == "decode" && argc == 4) {
        // The time covers opening the file, allocating the bitmap and decoding.
        const auto t0 = std::chrono::steady_clock::now();
        format(argv[2]).decode(argv[3], bm);
        std::printf("%.4f\n", seconds_since(t0));
        return 0;
    }
    if (mode == "encode" && argc == 5) {
        // Read before the clock starts. The encoders close their output before they return, so the
        // time includes that.
        read_pbm(argv[3], bm);
        const auto t0 = std::chrono::steady_clock::now();
        format(argv[2]).encode(argv[4], bm);
        std::printf("%.4f\n", seconds_since(t0));
        return 0;
    }
    if (mode == "same" && argc == 4) {
        Bitmap other;
        read_pbm(argv[2], bm);
        read_pbm(argv[3], other);
        if (bm.width != other.width || bm.height != other.height) return 1;
        // Bits right of the width do not count.
        const uint8_t pad = static_cast<uint8_t>(bm.width % 8 ? 0xFF >> (bm.width % 8) : 0);
        for (size_t y = 0; y < bm.height; ++y) {
            // All bytes but the last are compared whole; in the last, ORing pad sets the unused
            // bits to 1 on both sides so they cannot differ.
            if (std::memcmp(bm.row(y), other.row(y), bm.stride - 1) != 0) return 1;
            if ((bm.row(y)[bm.stride - 1] | pad) != (other.row(y)[bm.stride - 1] | pad)) return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: format_floor draw W H | decode FMT FILE | encode FMT IN.pbm OUT | same A B\n");
    return 2;
}
