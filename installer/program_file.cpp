/*
 * Finds a named section in a 64-bit little-endian ELF image and reads or replaces the
 * configuration block stored there. Reading and writing take the same path: load the whole file
 * into memory, locate the section with find_block, then test its contents with check_block.
 * Offsets and sizes taken from the file are range-checked before use, and a failed check ends in
 * an empty optional or a result code instead of an exception. Writing trusts no offset from an
 * earlier read; it repeats the search, patches the bytes in memory and commits a complete copy.
 */
#include "installer/program_file.h"

#include <cstdio>

#include "platform/bytes.h"
#include "platform/files.h"

namespace inst {
namespace {

// ELF64 file header and section header fields used here.
constexpr size_t kIdentClass = 4, kIdentData = 5;
constexpr uint8_t kClass64 = 2, kLittleEndian = 1;
constexpr size_t kShOff = 0x28, kShEntSize = 0x3A, kShNum = 0x3C, kShStrNdx = 0x3E;
constexpr size_t kSectionHeaderSize = 0x40;
constexpr size_t kShName = 0x00, kShType = 0x04, kShOffset = 0x18, kShSize = 0x20, kShLink = 0x28;
constexpr uint32_t kNoBits = 8;         // SHT_NOBITS: a section with no bytes in the file
constexpr uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX: the real index is in section 0

// Joins two little-endian halves, low word first. The test against SIZE_MAX - 4 keeps off + 4 from
// wrapping round to a small, readable offset.
std::optional<uint64_t> get64(std::span<const uint8_t> b, size_t off) {
    const auto lo = le::get32(b, off), hi = off <= SIZE_MAX - 4 ? le::get32(b, off + 4) : std::nullopt;
    if (!lo || !hi) return std::nullopt;
    return static_cast<uint64_t>(*hi) << 32 | *lo;
}

struct Section {
    uint32_t name = 0, type = 0, link = 0;
    uint64_t offset = 0, size = 0;
};

// The bytes [offset, offset + size) when they lie inside the file.
std::optional<std::span<const uint8_t>> within(std::span<const uint8_t> file, uint64_t offset, uint64_t size) {
    // Subtracting avoids offset + size, which could wrap in 64 bits. In a 100-byte file, offset 90
    // with size 20 fails because 20 > 10; offset 100 with size 0 passes as an empty span.
    if (offset > file.size() || size > file.size() - offset) return std::nullopt;
    return file.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

std::optional<Section> section_header(std::span<const uint8_t> table, size_t index) {
    // Dividing the table size, not multiplying the index, keeps a huge index from overflowing; a
    // partial header at the end does not count.
    if (index >= table.size() / kSectionHeaderSize) return std::nullopt;
    const auto h = table.subspan(index * kSectionHeaderSize, kSectionHeaderSize);
    const auto name = le::get32(h, kShName), type = le::get32(h, kShType), link = le::get32(h, kShLink);
    const auto offset = get64(h, kShOffset), size = get64(h, kShSize);
    if (!name || !type || !link || !offset || !size) return std::nullopt;
    return Section{*name, *type, *link, *offset, *size};
}

// The NUL-terminated name at `at` of the string table, when it ends inside it.
std::optional<std::string_view> name_at(std::span<const uint8_t> strings, uint32_t at) {
    // An offset at or past the table's end skips the loop and gives nothing.
    for (size_t i = at; i < strings.size(); ++i)
        if (strings[i] == 0)
            return std::string_view(reinterpret_cast<const char*>(strings.data() + at), i - at);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> read_regular_file(const std::string& host_path) {
    auto f = platform::File::open_read(host_path);
    if (!f) return std::nullopt;
    const auto size = f->size();
    if (!size) return std::nullopt;
    std::vector<uint8_t> bytes(*size);
    // A short read counts as failure, so callers never see a truncated image.
    if (f->read(bytes) != bytes.size()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<size_t> find_block(std::span<const uint8_t> elf) {
    if (!le::has_tag(elf, 0, "\x7f" "ELF") || le::get8(elf, kIdentClass) != kClass64 ||
        le::get8(elf, kIdentData) != kLittleEndian)
        return std::nullopt;
    const auto table_offset = get64(elf, kShOff);
    const auto entry_size = le::get16(elf, kShEntSize);
    auto count = le::get16(elf, kShNum);
    auto names_index = le::get16(elf, kShStrNdx);
    // The code below steps through the table in strides of 0x40 bytes, so any other entry size is
    // refused.
    if (!table_offset || entry_size != kSectionHeaderSize || !count || !names_index) return std::nullopt;
    // Section 0 holds the real count and name-table index when they do not
    // fit their header fields.
    const auto first = within(elf, *table_offset, kSectionHeaderSize);
    if (!first) return std::nullopt;
    const auto zero = section_header(*first, 0);
    if (!zero) return std::nullopt;
    const uint64_t sections = *count != 0 ? *count : zero->size;
    const uint64_t names_at = *names_index != kExtendedIndex ? *names_index : zero->link;
    // This bound must come before the multiplication below, which it keeps from overflowing.
    if (sections > elf.size() / kSectionHeaderSize) return std::nullopt;
    const auto table = within(elf, *table_offset, sections * kSectionHeaderSize);
    if (!table) return std::nullopt;
    const auto names_header = section_header(*table, static_cast<size_t>(names_at));
    if (!names_header || names_header->type == kNoBits) return std::nullopt;
    const auto names = within(elf, names_header->offset, names_header->size);
    if (!names) return std::nullopt;

    // Section 0 is the reserved entry already read above, so the search starts at 1.
    for (size_t i = 1; i < sections; ++i) {
        const auto s = section_header(*table, i);
        // An unreadable name is an empty optional, which compares unequal, so that section is
        // passed over.
        if (!s || name_at(*names, s->name) != app::kConfigSection) continue;
        // The first section with the right name decides: if its type, size or place is wrong, the
        // search ends without trying later ones.
        if (s->type == kNoBits || s->size != app::kConfigSize || !within(elf, s->offset, s->size))
            return std::nullopt;
        return static_cast<size_t>(s->offset);
    }
    return std::nullopt;
}

Check check_block(std::span<const uint8_t> block) {
    if (!le::has_tag(block, 0, app::kConfigSignature)) return Check::NoSignature;
    // The app::Word enumerators serve as byte offsets into the block.
    const auto word = [&](app::Word w) { return le::get16(block, static_cast<size_t>(w)); };
    if (word(app::Word::VersionMajor) != app::kConfigVersionMajor ||
        word(app::Word::VersionMinor) != app::kConfigVersionMinor ||
        word(app::Word::RevisionLetter) != app::kConfigRevisionLetter)
        return Check::WrongVersion;
    return Check::Good;
}

// The replacement begun here is only a probe and is never committed; on failure the default
// result, NoProgram, is returned.
ProgramBlock read_program_block(const std::string& host_path) {
    // Not writable is as good as missing: the block could not be saved.
    if (!platform::FileReplacement::begin(host_path)) return {};
    return read_program_block_only(host_path);
}

ProgramBlock read_program_block_only(const std::string& host_path) {
    ProgramBlock out;
    const auto bytes = read_regular_file(host_path);
    if (!bytes) return out;
    const auto at = find_block(*bytes);
    // From here the file has been read, so a missing section or signature reports NoBlock, no
    // longer NoProgram.
    out.result = Opened::NoBlock;
    if (!at) return out;
    const auto block = std::span<const uint8_t>(*bytes).subspan(*at, app::kConfigSize);
    switch (check_block(block)) {
        case Check::NoSignature: return out;
        case Check::WrongVersion: out.result = Opened::WrongVersion; return out;
        case Check::Good: break;
    }
    std::copy(block.begin(), block.end(), out.block.bytes.begin());
    out.result = Opened::Good;
    return out;
}

bool write_program_block(const std::string& host_path, const app::ConfigBlock& block) {
    auto bytes = read_regular_file(host_path);
    if (!bytes) return false;
    const auto at = find_block(*bytes);
    if (!at || check_block(std::span<const uint8_t>(*bytes).subspan(*at, app::kConfigSize)) != Check::Good)
        return false;
    // Overwrites in place, so the file's length and every section offset stay as they were.
    std::copy(block.bytes.begin(), block.bytes.end(), bytes->begin() + static_cast<std::ptrdiff_t>(*at));

    auto replacement = platform::FileReplacement::begin(host_path);
    if (!replacement) return false;
    std::FILE* out = std::fopen(replacement->write_path().c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), out) == bytes->size();
    // Closing flushes buffered data, so a full disk may show up only here; the stream is closed
    // even after a failed write.
    const bool closed = std::fclose(out) == 0;
    // Short-circuiting means commit runs only after a full write and a successful close.
    return written && closed && replacement->commit();
}

}  // namespace inst
