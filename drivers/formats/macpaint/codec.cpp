/*
 * Reads and writes MacPaint pictures for the program, translating between its one-bit rows, where
 * 1 is white, and the file's packed lines, where 1 is black. Both reading entries open the file
 * afresh through open_macpaint, which uses locate_fork to find the picture data and checks its
 * version. Saving builds the whole data fork in memory, then writes it behind an optional
 * MacBinary header. The one piece of state kept between calls is the option word set by configure,
 * which affects saving alone, so it must be set before the save it is meant for.
 */
#include "drivers/formats/macpaint/codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "drivers/sdk/inkm_patterns.h"
#include "drivers/support/packbits.h"
#include "platform/bytes.h"

namespace macpaint {
namespace {

constexpr uint32_t kVersionWritten = 2;
constexpr uint32_t kMaxVersion = 3;

// MacBinary header offsets.
constexpr size_t kMbNameLength = 1;
// The name field runs from 2 to 64, so the longest name, 63 bytes, ends just before the type at
// 65.
constexpr size_t kMbName = 2;
constexpr size_t kMbMaxName = 63;
constexpr size_t kMbType = 65;
constexpr size_t kMbCreator = 69;
// locate_fork requires this byte and the one at 82 to be zero. macbinary_header meets that by
// starting from a zeroed array and not writing either.
constexpr size_t kMbZero1 = 74;
constexpr size_t kMbZero2 = 82;
constexpr size_t kMbDataLength = 83;
constexpr size_t kMbCreated = 91;
constexpr size_t kMbModified = 95;
constexpr size_t kMbVersion = 122;
constexpr size_t kMbMinVersion = 123;
// The CRC covers bytes 0 to 123, everything before its own place, and is stored high byte first.
constexpr size_t kMbCrc = 124;
constexpr uint8_t kMacBinaryII = 129;
// Seconds from 1904-01-01, the Macintosh epoch, to 1970-01-01.
constexpr uint32_t kMacEpochOffset = 2082844800u;

// The Macbinary option as the last configure call left it.
uint16_t g_macbinary_option = 0;

// Big-endian access with bounds checks (MacPaint and MacBinary are
// big-endian; platform/bytes.h covers little-endian only).
namespace be {
// The offset is compared with the size before the subtraction, so neither check can wrap around,
// as off + 4 could for a huge offset.
std::optional<uint32_t> get32(std::span<const uint8_t> b, size_t off) {
    if (off > b.size() || b.size() - off < 4) return std::nullopt;
    return (uint32_t{b[off]} << 24) | (uint32_t{b[off + 1]} << 16) | (uint32_t{b[off + 2]} << 8) |
           uint32_t{b[off + 3]};
}
bool put32(std::span<uint8_t> b, size_t off, uint32_t v) {
    if (off > b.size() || b.size() - off < 4) return false;
    for (size_t i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    return true;
}
// Copies all of the text or nothing; no terminator is added.
bool put_bytes(std::span<uint8_t> b, size_t off, std::string_view s) {
    if (off > b.size() || b.size() - off < s.size()) return false;
    std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(off));
    return true;
}
}  // namespace be

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr open_file(const char* path, const char* mode) {
    return FilePtr(std::fopen(path, mode), &std::fclose);
}

std::span<uint8_t> record(uint8_t* info) {
    return {info, INKM_INFO_SIZE};
}




// An open MacPaint file: where its data fork lies.
struct Opened {
    // A unique_ptr with a function pointer as its deleter has no default constructor, so the empty
    // state names fclose too. The deleter is not called for a null file.
    FilePtr file{nullptr, &std::fclose};
    Fork fork;
};

// On success out holds the open file and the fork's bounds. The file position is then just past
// the version, so callers must place it themselves.
uint16_t open_macpaint(const char* path, Opened& out) {
    out.file = open_file(path, "rb");
    if (!out.file) return INKM_ERR_OPENING;
    std::FILE* f = out.file.get();
    const uint64_t size = driver_support::file_size(f);
    std::array<uint8_t, kMacBinarySize> head{};
    if (std::fseek(f, 0, SEEK_SET) != 0) return INKM_ERR_READING;
    const size_t got = std::fread(head.data(), 1, head.size(), f);
    // Fewer than 128 bytes is no error here: locate_fork takes a short head as a bare file, and
    // the size check below decides.
    out.fork = locate_fork(std::span<const uint8_t>(head.data(), got), size);
    // The subtraction cannot wrap, because locate_fork returns either the whole file or a fork
    // that starts at 128 in a file of at least 640 bytes.
    if (out.fork.end - out.fork.begin < kHeaderSize) return INKM_ERR_READING;
    std::array<uint8_t, 4> version{};
    if (std::fseek(f, static_cast<long>(out.fork.begin), SEEK_SET) != 0 ||
        std::fread(version.data(), 1, version.size(), f) != version.size())
        return INKM_ERR_READING;
    // The version is a full 32-bit number, so bytes 0, 0, 1, 0 mean 256 and are refused although
    // the last byte is 0.
    if (be::get32(version, 0).value_or(~0u) > kMaxVersion) return INKM_ERR_BAD_DATA;
    return INKM_OK;
}

// Gives the name for the MacBinary header, 1 to 63 bytes long as locate_fork demands. The path
// stands in when there is no host function or it returns null.
std::string mac_name(const char* path) {
    // The program's save hands over a path to an unnamed file; it tells the
    // picture's own name apart.
    const char* saved = inkm_host_file_name ? inkm_host_file_name() : nullptr;
    std::string name(saved ? saved : path);
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    // Reached when the name is empty or ends in a slash; a length of 0 would keep the header from
    // being recognised on loading.
    if (name.empty()) name = "Untitled";
    if (name.size() > kMbMaxName) name.resize(kMbMaxName);
    // The colon separates folders on the Macintosh.
    std::replace(name.begin(), name.end(), ':', '-');
    return name;
}

// The results of the put calls can be ignored: the offsets are constants inside the 128 bytes, and
// mac_name has limited the name to 63.
std::array<uint8_t, kMacBinarySize> macbinary_header(const std::string& name, uint32_t data_length) {
    std::array<uint8_t, kMacBinarySize> h{};
    h[kMbNameLength] = static_cast<uint8_t>(name.size());
    be::put_bytes(h, kMbName, name);
    be::put_bytes(h, kMbType, "PNTG");
    be::put_bytes(h, kMbCreator, "MPNT");
    be::put32(h, kMbDataLength, data_length);
    const auto now = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) + kMacEpochOffset);
    be::put32(h, kMbCreated, now);
    be::put32(h, kMbModified, now);
    h[kMbVersion] = kMacBinaryII;
    h[kMbMinVersion] = kMacBinaryII;
    // Has to come after all other fields are set, since any later change to bytes 0 to 123 would
    // make the CRC wrong.
    const uint16_t crc = crc16_xmodem(std::span<const uint8_t>(h.data(), kMbCrc));
    h[kMbCrc] = static_cast<uint8_t>(crc >> 8);
    h[kMbCrc + 1] = static_cast<uint8_t>(crc);
    return h;
}

}  // namespace

void configure(const uint8_t* config, size_t size) {
    g_macbinary_option = config ? le::get16({config, size}, kConfigMacbinaryOption).value_or(0) : 0;
}


// Each byte is XORed into the top half, then shifted out bit by bit; a 1 leaving the top brings in
// the polynomial. The single byte 0x01 gives 0x0100, seven shifts make 0x8000, and the eighth
// yields 0x1021.
uint16_t crc16_xmodem(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    for (const uint8_t b : bytes) {
        crc = static_cast<uint16_t>(crc ^ (uint16_t{b} << 8));
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

Fork locate_fork(std::span<const uint8_t> h, uint64_t file_size) {
    const Fork bare{0, file_size};
    if (h.size() < kMacBinarySize || file_size < kMacBinarySize + kHeaderSize) return bare;
    const uint8_t name_length = h[kMbNameLength];
    if (h[0] != 0 || name_length < 1 || name_length > kMbMaxName || h[kMbZero1] != 0 ||
        h[kMbZero2] != 0)
        return bare;
    const uint64_t after = file_size - kMacBinarySize;
    const uint32_t data_length = be::get32(h, kMbDataLength).value_or(0);
    // A length that does not fit is not fatal on its own, as the type or the CRC may still
    // identify the header.
    const bool length_fits = data_length >= kHeaderSize && data_length <= after;
    const bool pntg = le::has_tag(h, kMbType, "PNTG");
    const uint16_t crc = crc16_xmodem(h.first(kMbCrc));
    const bool crc_matches = h[kMbCrc] == (crc >> 8) && h[kMbCrc + 1] == (crc & 0xFF);
    if (!pntg && !crc_matches && !length_fits) return bare;
    // In a file of 1200 bytes a stated length of 1000 gives the fork 128 to 1128, leaving out the
    // padding. A length of 999999 cannot fit, so the fork runs to 1200.
    return {kMacBinarySize, length_fits ? kMacBinarySize + data_length : file_size};
}

// The record is cleared and filled only after the file has passed its checks, so a failure leaves
// it as it was.
uint16_t read_header(uint8_t* info, const char* path) {
    Opened f;
    if (const uint16_t code = open_macpaint(path, f)) return code;
    const auto r = record(info);
    std::fill(r.begin(), r.end(), uint8_t{0});
    le::put16(r, INKM_INFO_WIDTH, kWidth);
    le::put16(r, INKM_INFO_HEIGHT, kHeight);
    le::put16(r, INKM_INFO_BYTES_PER_ROW, static_cast<uint16_t>(kLineBytes));
    le::put16(r, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(r, INKM_INFO_UNPACKED_SIZE, static_cast<uint32_t>(kLineBytes * kHeight));
    // Entry 0 black, entry 1 white: rows reach the program in its convention.
    for (size_t i = 0; i < 3; ++i) le::put8(r, INKM_INFO_PALETTE + 3 + i, 0xFF);
    return INKM_OK;
}

uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t /*flags*/) {
    Opened f;
    if (const uint16_t code = open_macpaint(path, f)) return code;
    const auto r = record(info);
    // A field that cannot be read comes back as an empty optional, which also differs from the
    // constant and is refused.
    if (le::get16(r, INKM_INFO_WIDTH) != kWidth || le::get16(r, INKM_INFO_HEIGHT) != kHeight)
        return INKM_ERR_BAD_DATA;
    driver_support::ByteStream stream(f.file.get(), f.fork.begin + kHeaderSize, f.fork.end);
    if (!stream.ok()) return INKM_ERR_READING;
    // Created once, outside the loop, so that what is left of a packet at a line's end carries
    // over into the next fill.
    driver_support::PackBitsReader unpacker(stream);
    std::array<uint8_t, kLineBytes> line{};
    for (uint16_t y = 0; y < kHeight; ++y) {
        if (!unpacker.fill(line)) return INKM_ERR_READING;
        // The file has 1 for black, while palette entry 0 is black in the program.
        for (auto& b : line) b = static_cast<uint8_t>(~b);
        if (sink->put(sink->context, line.data(), y) == 0) return INKM_ERR_CANCELLED;
    }
    return INKM_OK;
}

// All rows are fetched and packed before the file is opened, so a source that fails midway does
// not touch an existing file at the path.
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source,
                   uint16_t /*flags*/) {
    const auto r = record(info);
    const uint16_t width = le::get16(r, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(r, INKM_INFO_HEIGHT).value_or(0);
    if (width == 0 || height == 0) return INKM_ERR_BAD_DATA;
    // A width of 13 needs 2 bytes. A width of 600 needs 75, of which the first 72 are used.
    const size_t row_bytes = (size_t{width} + 7) / 8;
    const size_t used_bytes = std::min(row_bytes, kLineBytes);
    const uint16_t used_width = std::min(width, kWidth);
    const uint16_t used_height = std::min(height, kHeight);

    // The whole data fork, at most 512 + 720 x 73 bytes.
    std::vector<uint8_t> fork(kHeaderSize, 0);
    be::put32(fork, 0, kVersionWritten);
    static_assert(kInkmDefaultPatterns.size() == kPatternCount);
    for (size_t i = 0; i < kPatternCount; ++i)
        std::copy(kInkmDefaultPatterns[i].begin(), kInkmDefaultPatterns[i].end(),
                  fork.begin() + static_cast<std::ptrdiff_t>(4 + 8 * i));
    std::array<uint8_t, kLineBytes> line{};
    for (uint16_t y = 0; y < kHeight; ++y) {
        // White (0 in the file) wherever the picture does not reach.
        line.fill(0);
        if (y < used_height) {
            const uint8_t* row = source->get(source->context, y);
            if (!row) return INKM_ERR_BAD_DATA;
            for (size_t i = 0; i < used_bytes; ++i) line[i] = static_cast<uint8_t>(~row[i]);
            // Clears the unused low bits after the inversion, which may have turned them black.
            // For width 13, 13 % 8 = 5 and 0xFF00 >> 5 ends in 0xF8, keeping the top five bits.
            if (used_width % 8 != 0)
                line[used_bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (used_width % 8));
        }
        const auto packed = driver_support::pack_bits(line);
        fork.insert(fork.end(), packed.begin(), packed.end());
    }

    FilePtr file = open_file(path, "wb");
    if (!file) return INKM_ERR_CREATING;
    // A failed save leaves no half-written picture behind.
    auto fail = [&](uint16_t code) {
        // Closed first, then removed by name.
        file.reset();
        std::remove(path);
        return code;
    };
    auto write = [&](std::span<const uint8_t> bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    };
    const bool macbinary = (g_macbinary_option & kOptionNoMacBinary) == 0;
    if (macbinary) {
        // Takes the fork's size before the padding below, so the header states the real data
        // length.
        const auto header = macbinary_header(mac_name(path), static_cast<uint32_t>(fork.size()));
        if (!write(header)) return fail(INKM_ERR_WRITING);
        // MacBinary pads each fork to a multiple of 128 bytes.
        fork.resize((fork.size() + kMacBinarySize - 1) / kMacBinarySize * kMacBinarySize, 0);
    }
    if (!write(fork)) return fail(INKM_ERR_WRITING);
    // Buffered bytes may reach the disk only at the close, so its result counts as a write.
    // release() keeps the pointer from closing the file a second time.
    if (std::fclose(file.release()) != 0) return fail(INKM_ERR_WRITING);
    return INKM_OK;
}

}  // namespace macpaint
