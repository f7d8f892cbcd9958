/*
 * Turns IFF picture files into the program's rows and back. Both reading entries walk the chunks
 * afresh through open_ilbm, so between them they share nothing but the caller's record, whose
 * width and height load_rows compares with the file before it delivers a row. The BODY range is
 * then unpacked row by row, either into one-bit rows or, through load_grey, into grey bytes.
 * Saving builds everything up to the BODY data in memory, streams the rows after it and goes back
 * to fill in two lengths. The one value kept between calls is the option word, which configure
 * sets and save_rows reads.
 */
#include "drivers/formats/ilbm/codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "drivers/support/packbits.h"
#include "drivers/support/row_bits.h"
#include "platform/bytes.h"

namespace ilbm {
namespace {

// BMHD offsets.
constexpr size_t kBmWidth = 0;
constexpr size_t kBmHeight = 2;
constexpr size_t kBmPlanes = 8;
constexpr size_t kBmMasking = 9;
constexpr size_t kBmCompression = 10;
constexpr size_t kBmXAspect = 14;
constexpr size_t kBmYAspect = 15;
constexpr size_t kBmPageWidth = 16;
constexpr size_t kBmPageHeight = 18;

constexpr uint8_t kMaskNone = 0;
constexpr uint8_t kMaskPlane = 1;
constexpr uint8_t kMaskLasso = 3;
constexpr uint8_t kCompressionNone = 0;
constexpr uint8_t kCompressionByteRun1 = 1;
// Chunky 8-bit pictures (Deluxe Paint's FORM PBM) are reported as such.
constexpr uint16_t kPbmDepth = 8;
// A four-letter tag and a 32-bit length. The length counts what follows these eight bytes, so the
// FORM's own length includes its form type.
constexpr size_t kChunkHeader = 8;
constexpr size_t kFormHeader = 12;

// The IFF/LBM option as the last configure call left it.
uint16_t g_ilbm_option = 0;

// Big-endian access with bounds checks (IFF is big-endian; platform/bytes.h
// covers little-endian only).
namespace be {
// Comparing what is left after `off`, instead of computing off + 2, keeps a huge offset from
// wrapping. Of four bytes, offset 2 is readable and offset 3 gives nullopt.
std::optional<uint16_t> get16(std::span<const uint8_t> b, size_t off) {
    if (off > b.size() || b.size() - off < 2) return std::nullopt;
    return static_cast<uint16_t>((b[off] << 8) | b[off + 1]);
}
// Each byte is widened to unsigned 32 bits before it is shifted; as a plain int, a first byte of
// 0x80 or more would be shifted into the sign.
std::optional<uint32_t> get32(std::span<const uint8_t> b, size_t off) {
    if (off > b.size() || b.size() - off < 4) return std::nullopt;
    return (uint32_t{b[off]} << 24) | (uint32_t{b[off + 1]} << 16) | (uint32_t{b[off + 2]} << 8) |
           uint32_t{b[off + 3]};
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void tag(std::vector<uint8_t>& out, std::string_view t) {
    out.insert(out.end(), t.begin(), t.end());
}
}  // namespace be

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A failed fopen comes back as an empty pointer, for which unique_ptr does not call fclose.
FilePtr open_file(const char* path, const char* mode) {
    return FilePtr(std::fopen(path, mode), &std::fclose);
}

// The caller's buffer has to hold INKM_INFO_SIZE bytes; its length is taken for granted here.
std::span<uint8_t> record(uint8_t* info) {
    return {info, INKM_INFO_SIZE};
}

// Bytes of a row as the program sees it, without the 16-pixel rounding of plane_row_bytes: width
// 17 takes 3 bytes here and 4 in the file.
size_t row_bytes(uint16_t width) {
    return (size_t{width} + 7) / 8;
}

// The bits of the last byte of a row that lie right of the width.
uint8_t padding_mask(uint16_t width) {
    // Width 13 uses 5 bits of its second byte, and 0xFF >> 5 leaves 0x07 for the padding. A
    // multiple of 8 is a case of its own, since a shift by 0 would mark the whole last byte.
    const unsigned used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0 : 0xFF >> used);
}

// The weights add up to 1000 and the sum stays undivided, so two colours compare without rounding;
// the largest result is 255000.
unsigned luma(std::span<const uint8_t> rgb) {
    return 299u * rgb[0] + 587u * rgb[1] + 114u * rgb[2];
}


bool read_at(std::FILE* f, uint64_t at, std::span<uint8_t> out) {
    return std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, out.size(), f) == out.size();
}



// What the chunks of a file say.
struct Image {
    bool pbm = false;
    uint16_t width = 0, height = 0;
    uint8_t planes = 0, masking = 0, compression = 0;
    // Stays false without a usable CMAP and when entries 0 and 1 tie, which makes 1 black.
    bool one_is_white = false;
    // File offsets of the BODY data, the end exclusive and clipped to the file's size.
    uint64_t body_begin = 0, body_end = 0;
    std::array<uint8_t, 3 * 256> cmap{};  // RGB of each index (deeper files)
    // Zero tells load_grey to use a ramp in place of the map.
    size_t cmap_entries = 0;

    // The value 1 selects the one-bit path of load_rows. One plane with a mask plane counts as 2
    // and so takes the grey path.
    uint16_t depth() const {
        if (pbm) return kPbmDepth;
        return static_cast<uint16_t>(planes + (masking == kMaskPlane ? 1 : 0));
    }
};

// Keeps the file open beside its description, so the caller can stream the BODY without opening it
// again; leaving scope closes it.
struct Opened {
    FilePtr file{nullptr, &std::fclose};
    Image image;
};

// Walks the chunks of the FORM: BMHD, CMAP and BODY (the first of each).
uint16_t open_ilbm(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    std::FILE* f = out.file.get();
    const uint64_t size = driver_support::file_size(f);
    std::array<uint8_t, kFormHeader> form{};
    // A file of fewer than 12 bytes is a read error, not bad data.
    if (!read_at(f, 0, form)) return INKM_ERR_READING;
    if (!le::has_tag(form, 0, "FORM")) return INKM_ERR_BAD_DATA;
    Image& im = out.image;
    im.pbm = le::has_tag(form, 8, "PBM ");
    if (!im.pbm && !le::has_tag(form, 8, "ILBM")) return INKM_ERR_BAD_DATA;
    // Added in 64 bits, so a length near 4 GiB does not wrap. The walk uses the smaller of this
    // and the real size, while the claimed end is kept to recognise a file cut short.
    const uint64_t claimed_end = kChunkHeader + uint64_t{*be::get32(form, 4)};
    const uint64_t end = std::min(claimed_end, size);

    bool have_bmhd = false, have_cmap = false, have_body = false;
    // Stops once BMHD and BODY are both found, so a CMAP behind the two has no effect. Fewer than
    // eight bytes left before the end finish the walk without an error of their own.
    for (uint64_t pos = kFormHeader; pos + kChunkHeader <= end && !(have_bmhd && have_body);) {
        std::array<uint8_t, kChunkHeader> chunk{};
        if (!read_at(f, pos, chunk)) return INKM_ERR_READING;
        const uint32_t length = *be::get32(chunk, 4);
        const uint64_t data = pos + kChunkHeader;
        if (le::has_tag(chunk, 0, "BMHD") && !have_bmhd) {
            if (length < kBmhdSize) return INKM_ERR_BAD_DATA;
            std::array<uint8_t, kBmhdSize> b{};
            if (!read_at(f, data, b)) return INKM_ERR_READING;
            im.width = *be::get16(b, kBmWidth);
            im.height = *be::get16(b, kBmHeight);
            im.planes = b[kBmPlanes];
            im.masking = b[kBmMasking];
            im.compression = b[kBmCompression];
            have_bmhd = true;
        } else if (le::has_tag(chunk, 0, "CMAP") && length >= 6 && !have_cmap) {
            // A trailing partial triple is dropped and entries past 256 are ignored: a length of
            // 14 gives 4 entries.
            im.cmap_entries = std::min<size_t>(length / 3, 256);
            const std::span<uint8_t> c = std::span(im.cmap).first(3 * im.cmap_entries);
            if (!read_at(f, data, c)) return INKM_ERR_READING;
            have_cmap = true;
            im.one_is_white = luma(c.subspan(3, 3)) > luma(c.first(3));
        } else if (le::has_tag(chunk, 0, "BODY") && !have_body) {
            im.body_begin = data;
            // A BODY that runs past the end of the file still counts as found; the shortage shows
            // when its rows are unpacked.
            im.body_end = std::min(data + length, size);
            have_body = true;
        }
        // The pad byte of an odd chunk is not in its length: data at 100 with length 5 puts the
        // next chunk at 106. The position grows by at least 8 each time, so empty chunks cannot
        // stall the loop.
        pos = data + length + (length & 1);
    }
    // A chunk missing from a file cut short is a read error, else bad data.
    if (!have_bmhd || !have_body) return claimed_end > size ? INKM_ERR_READING : INKM_ERR_BAD_DATA;
    if (im.width == 0 || im.height == 0 || im.planes == 0 || im.masking > kMaskLasso)
        return INKM_ERR_BAD_DATA;
    // Deeper pictures with another compression pass here, so their header can still be reported;
    // grey_layout turns them down when rows are wanted.
    if (im.depth() == 1 && im.compression > kCompressionByteRun1) return INKM_ERR_BAD_DATA;
    return INKM_OK;
}

// A deeper picture as grey rows. Each row's planes (plane 0 the lowest bit
// of a pixel's value) gather into three bytes a pixel: 24 planes are red,
// green and blue; up to 8 make an index into the CMAP, or without one an
// even grey ramp, as ilbmtoppm reads it. A mask plane is skipped; a chunky
// FORM PBM row is one row of index bytes, padded to even.
// Chunky, up to 8 planes of indexes, or 24 and more of colour, stored
// plain or in ByteRun1.
bool grey_layout(const Image& im) {
    // Planar pictures of 9 to 23 planes fail. read_header stores this answer for deeper pictures
    // and load_grey tests it again, so what is announced and what is decoded stay in step.
    return im.compression <= kCompressionByteRun1 && (im.pbm || im.planes <= 8 || im.planes >= 24);
}

uint16_t load_grey(Opened& f, const InkmRowSink* sink) {
    const Image& im = f.image;
    const bool rgb = !im.pbm && im.planes >= 24;
    if (!grey_layout(im)) return INKM_ERR_BAD_DATA;
    driver_support::ByteStream stream(f.file.get(), im.body_begin, im.body_end);
    if (!stream.ok()) return INKM_ERR_READING;
    driver_support::PackBitsReader reader(stream, im.compression == kCompressionByteRun1);
    // The highest index: 4 planes give 15. The shift sees at most 8 planes, because grey_layout
    // has turned away 9 to 23 and colour takes the other branch.
    const unsigned top = im.pbm || rgb ? 255u : (1u << im.planes) - 1;
    std::array<uint8_t, 256> greys{};
    // With a map, indexes past its end become 0. Without one, top / 2 rounds to the nearest grey:
    // with 3 planes, index 2 gives (510 + 3) / 7 = 73.
    for (unsigned i = 0; i < 256; ++i)
        greys[i] = i < im.cmap_entries ? inkm_grey(im.cmap[3 * i], im.cmap[3 * i + 1], im.cmap[3 * i + 2])
                   : static_cast<uint8_t>(im.cmap_entries ? 0u : (std::min(i, top) * 255 + top / 2) / top);
    const size_t plane_bytes = im.pbm ? (size_t{im.width} + 1) / 2 * 2 : plane_row_bytes(im.width);
    const size_t stored_planes = im.pbm ? 1 : im.planes + (im.masking == kMaskPlane ? 1u : 0u);
    std::vector<uint8_t> plane(plane_bytes), pixel(3 * size_t{im.width}), grey(im.width);
    for (uint16_t y = 0; y < im.height; ++y) {
        // The planes are ORed in below, so bits of the previous row would otherwise remain.
        std::fill(pixel.begin(), pixel.end(), uint8_t{0});
        for (size_t p = 0; p < stored_planes; ++p) {
            if (!reader.fill(plane)) return INKM_ERR_READING;
            if (p >= 24) continue;  // the mask, or planes past red, green and blue
            for (size_t x = 0; x < im.width; ++x) {
                // Plane p supplies bit p % 8 of byte p / 8 of the pixel, so plane 10 is bit 2 of
                // green. A chunky byte is taken whole as the index.
                const unsigned bit = im.pbm ? plane[x] : ((plane[x / 8] >> (7 - x % 8)) & 1u) << (p % 8);
                pixel[3 * x + p / 8] = static_cast<uint8_t>(pixel[3 * x + p / 8] | bit);
            }
        }
        for (size_t x = 0; x < im.width; ++x)
            grey[x] = rgb ? inkm_grey(pixel[3 * x], pixel[3 * x + 1], pixel[3 * x + 2]) : greys[pixel[3 * x]];
        if (sink->put(sink->context, grey.data(), y) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

}  // namespace

void configure(const uint8_t* config, size_t size) {
    // A null block restores the default just as a short one does.
    g_ilbm_option = config ? le::get16({config, size}, kConfigIlbmOption).value_or(0) : 0;
}


// The record is cleared and filled after the file has passed, so an error leaves it as it was.
uint16_t read_header(uint8_t* info, const char* path) {
    Opened f;
    if (const uint16_t code = open_ilbm(path, f)) return code;
    const Image& im = f.image;
    const auto r = record(info);
    std::fill(r.begin(), r.end(), uint8_t{0});
    const auto bytes_per_row = static_cast<uint16_t>(row_bytes(im.width));
    le::put16(r, INKM_INFO_WIDTH, im.width);
    le::put16(r, INKM_INFO_HEIGHT, im.height);
    le::put16(r, INKM_INFO_BYTES_PER_ROW, bytes_per_row);
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, im.depth());
    // Counts one-bit rows for deeper pictures too: 13 x 3 gives 2 * 3 = 6.
    le::put32(r, INKM_INFO_UNPACKED_SIZE, uint32_t{bytes_per_row} * im.height);
    le::put8(r, INKM_INFO_GREY_ROWS, im.depth() != 1 && grey_layout(im));
    // Rows reach the program in its own convention, whatever the file's.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) {
    Opened f;
    if (const uint16_t code = open_ilbm(path, f)) return code;
    const Image& im = f.image;
    if (im.depth() != 1 && !(flags & INKM_FLAGS_GREY)) return INKM_ERR_TOO_MANY_COLOURS;
    // The record must still describe this file (it may have changed since).
    const auto r = record(info);
    if (le::get16(r, INKM_INFO_WIDTH) != im.width || le::get16(r, INKM_INFO_HEIGHT) != im.height)
        return INKM_ERR_BAD_DATA;
    if (im.depth() != 1) return load_grey(f, sink);

    driver_support::ByteStream stream(f.file.get(), im.body_begin, im.body_end);
    if (!stream.ok()) return INKM_ERR_READING;
    // One reader serves the whole body, because a ByteRun1 packet may run across the end of a row.
    driver_support::PackBitsReader reader(stream, im.compression == kCompressionByteRun1);
    std::vector<uint8_t> plane(plane_row_bytes(im.width));
    const size_t n = row_bytes(im.width);
    // The program's 1 is white, so a file whose 1 is black has its bits inverted.
    const uint8_t flip = im.one_is_white ? 0x00 : 0xFF;
    for (uint16_t y = 0; y < im.height; ++y) {
        if (!reader.fill(plane)) return INKM_ERR_READING;
        driver_support::xor_bytes(plane.data(), plane.data(), n, flip);
        // Has to follow the inversion, so that the padding ends up white whichever colour the
        // file's 1 stands for.
        plane[n - 1] |= padding_mask(im.width);
        // The buffer is refilled for the next row, so the sink has to use or copy the bytes before
        // it returns.
        if (sink->put(sink->context, plane.data(), y) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source,
                   uint16_t /*flags*/) {
    const auto r = record(info);
    const uint16_t width = le::get16(r, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(r, INKM_INFO_HEIGHT).value_or(0);
    // Tested before the file is opened, since opening for writing would already empty a file at
    // this path.
    if (width == 0 || height == 0) return INKM_ERR_BAD_DATA;
    const bool packed = (g_ilbm_option & kOptionNoCompression) == 0;
    const size_t n = row_bytes(width);

    std::vector<uint8_t> head;
    be::tag(head, "FORM");
    be::put32(head, 0);  // patched at the end
    be::tag(head, "ILBM");
    be::tag(head, "BMHD");
    be::put32(head, kBmhdSize);
    const size_t bmhd = head.size();
    be::put16(head, width);
    be::put16(head, height);
    // Fills the rest of the BMHD with zeros, which is what the fields not set below keep.
    head.resize(bmhd + kBmhdSize, 0);
    head[bmhd + kBmPlanes] = 1;
    head[bmhd + kBmMasking] = kMaskNone;
    head[bmhd + kBmCompression] = packed ? kCompressionByteRun1 : kCompressionNone;
    // Square pixels; the page is the picture.
    head[bmhd + kBmXAspect] = 1;
    head[bmhd + kBmYAspect] = 1;
    head[bmhd + kBmPageWidth] = static_cast<uint8_t>(width >> 8);
    head[bmhd + kBmPageWidth + 1] = static_cast<uint8_t>(width);
    head[bmhd + kBmPageHeight] = static_cast<uint8_t>(height >> 8);
    head[bmhd + kBmPageHeight + 1] = static_cast<uint8_t>(height);
    be::tag(head, "CMAP");
    be::put32(head, 6);
    head.insert(head.end(), {0, 0, 0, 255, 255, 255});
    be::tag(head, "BODY");
    const size_t body_length_at = head.size();
    be::put32(head, 0);  // patched at the end

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        // Closed first, because some platforms refuse to remove an open file.
        file.reset();
        std::remove(path);
        return code;
    };
    auto write = [&](std::span<const uint8_t> bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    };
    if (!write(head)) return fail(INKM_ERR_WRITING);

    uint64_t body_length = 0;
    std::vector<uint8_t> plane(plane_row_bytes(width));
    for (uint16_t y = 0; y < height; ++y) {
        const uint8_t* row = source->get(source->context, y);
        if (!row) return fail(INKM_ERR_BAD_DATA);
        // Padding is white, whatever the row holds there.
        std::fill(plane.begin(), plane.end(), uint8_t{0xFF});
        std::copy(row, row + n, plane.begin());
        // The fill above covers whole padding bytes; this covers the padding bits that share a
        // byte with pixels.
        plane[n - 1] |= padding_mask(width);
        if (packed) {
            // Packing each row on its own keeps packets from crossing rows.
            const auto bytes = driver_support::pack_bits(plane);
            if (!write(bytes)) return fail(INKM_ERR_WRITING);
            body_length += bytes.size();
        } else {
            if (!write(plane)) return fail(INKM_ERR_WRITING);
            body_length += plane.size();
        }
    }
    // IFF lengths are 32-bit; a picture of 32767 x 65535 fits with room.
    if (body_length & 1) {
        const std::array<uint8_t, 1> pad{0};
        if (!write(pad)) return fail(INKM_ERR_WRITING);
    }
    // The pad byte counts in the FORM length but not in the BODY's. An uncompressed 13 x 3 picture
    // has 62 bytes of head and 6 of body, so the FORM length is 68 - 8 = 60.
    const uint64_t total = head.size() + body_length + (body_length & 1);
    std::vector<uint8_t> form_length, chunk_length;
    be::put32(form_length, static_cast<uint32_t>(total - kChunkHeader));
    be::put32(chunk_length, static_cast<uint32_t>(body_length));
    if (std::fseek(file.get(), 4, SEEK_SET) != 0 || !write(form_length) ||
        std::fseek(file.get(), static_cast<long>(body_length_at), SEEK_SET) != 0 ||
        !write(chunk_length))
        return fail(INKM_ERR_WRITING);
    // Buffered bytes may fail to reach the disk only now, so the result counts. release() gives up
    // ownership first, which keeps fail from closing the file a second time.
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace ilbm
