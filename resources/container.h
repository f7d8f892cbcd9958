// The resource container: INKM.RES, GALLERY.RES, brush set and pattern set
// files all share it.
//
// Layout (little-endian):
//   0   8   magic "MORWRSRC"
//   8   65  description, NUL-terminated, at most 64 characters, zero-filled
//   73  2   entry count
//   75  ... entry count entries back to back, each
//             0 4 type (four characters, exact comparison)
//             4 4 number (0xFFFFFFFF is reserved and never stored)
//             8 2 data size
//             10 size bytes of data
//
// The chain is defined by the entry count alone; bytes after the last entry
// (a deletion leaves some behind) are not part of the container. There is no
// index: every operation walks the chain from the start, nothing is cached,
// and the first entry in chain order wins when type and number repeat.
//
// A damaged file fails the operation instead of being read past: an entry
// header that cannot be read whole, or an entry whose data would run past the
// end of the file, ends every walk that reaches it with failure (Count then
// answers 0, Enumerate false, a find nothing).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace res {

inline constexpr std::string_view kMagic = "MORWRSRC";
inline constexpr uint32_t kReservedNumber = 0xFFFFFFFF;
inline constexpr size_t kHeaderSize = 75;
inline constexpr size_t kDescriptionOffset = 8;
inline constexpr size_t kDescriptionField = 65;  // 64 characters and the NUL
inline constexpr size_t kMaxDescription = kDescriptionField - 1;
inline constexpr size_t kCountOffset = 73;
inline constexpr size_t kEntryHeaderSize = 10;
inline constexpr size_t kMaxEntrySize = 0xFFFF;

// A four-character resource type ("BTMP", "UNI_"), compared byte for byte.
struct Type {
    std::array<char, 4> chars{};

    constexpr Type() = default;
    // From a four-character literal: Type("ICON").
    constexpr Type(const char (&s)[5]) : chars{s[0], s[1], s[2], s[3]} {}  // NOLINT: implicit
    static constexpr Type from(std::array<char, 4> c) {
        Type t;
        t.chars = c;
        return t;
    }
    // Exactly four characters, or nothing.
    static std::optional<Type> parse(std::string_view s);

    std::string_view view() const { return {chars.data(), chars.size()}; }
    friend constexpr bool operator==(const Type&, const Type&) = default;
};

struct ContainerHeader {
    std::string description;
    uint16_t count = 0;
};

// What the find operations answer.
struct EntryHeader {
    Type type;
    uint32_t number = 0;
    uint16_t size = 0;
};

enum class Access { ReadWrite, ReadOnly };

class ResourceFile;

// Visitor of Enumerate: called with the file positioned at the entry's data;
// it may read the data. Returning false ends the walk.
using Visitor = std::function<bool(const EntryHeader&, ResourceFile&, uint16_t index)>;

// Creates the file (replacing an existing one) as an empty container: the
// 75-byte header with entry count 0. False when the description is longer
// than 64 characters, the file cannot be created or the header not written.
bool create(const std::string& host_path, std::string_view description);

// Opens an existing container (read and write unless told otherwise); accepts
// it only if the whole 75-byte header is there and it begins with the magic.
// The description is not examined.
std::optional<ResourceFile> open(const std::string& host_path, Access access = Access::ReadWrite);

// An open container. Owns its file, which closes with it. Operations move the
// file position freely; only the finds (and Enumerate, for its visitor) leave
// it at an entry's data.
class ResourceFile {
public:
    explicit ResourceFile(platform::File file) : file_(std::move(file)) {}

    // The 75-byte header at offset 0.
    std::optional<ContainerHeader> read_header();

    // Entries of that type; 0 when the header or any entry header on the way
    // cannot be read (the count found so far is lost).
    uint16_t count(Type type);

    // The first entry with that type and number; the file is left at its data.
    std::optional<EntryHeader> find_by_number(Type type, uint32_t number);

    // The index-th (from 0) entry of that type in chain order; left at its data.
    std::optional<EntryHeader> find_by_index(Type type, uint32_t index);

    // Reads out.size() bytes at the current position; true only when all came.
    bool read_data(std::span<uint8_t> out);

    // The data of one entry: kReservedNumber means the first entry of the
    // type, any other number that exact number.
    std::optional<std::vector<uint8_t>> load_entry(Type type, uint32_t number);

    // Every entry in chain order. After each visit the walk goes on from the
    // entry's data start plus its size, whatever the visitor read. False when
    // the visitor said stop or an entry header could not be read.
    bool enumerate(const Visitor& visit);

    // Appends an entry after the last one of the chain (over any stale bytes
    // there) and counts it in the header. Refuses the reserved number, data
    // longer than 65535 bytes and a container that already holds 65535
    // entries.
    bool add(Type type, uint32_t number, std::span<const uint8_t> data);

    // Deletes the first entry with that type and number: everything after it
    // moves down over it and the count drops by 1. The file keeps its length;
    // its last 10 + size bytes stay behind beyond the chain.
    bool remove(Type type, uint32_t number);

    // The smallest number from 0 up that no entry of the type carries;
    // kReservedNumber if none is free. The file position is kept.
    uint32_t first_free_number(Type type);

    platform::File& file() { return file_; }
    void close() { file_.close(); }

private:
    using RawHeader = std::array<uint8_t, kHeaderSize>;
    enum class Step { Next, Stop };
    enum class WalkEnd { ChainEnd, Stopped, Damaged };
    struct Walk {
        WalkEnd end = WalkEnd::Damaged;
        RawHeader header{};
        uint32_t position = 0;  // ChainEnd: just after the last entry; Stopped: the entry's data
    };
    // Walks the chain from the start. `on_entry` gets each header with the
    // file positioned at its data and may move the file; the walk seeks on
    // by itself. A Stop leaves the file where on_entry left it.
    Walk walk(const std::function<Step(const EntryHeader&, uint16_t index)>& on_entry);
    std::optional<RawHeader> read_raw_header();
    // The header as it was read, with a new entry count: bytes after the
    // description's NUL travel along unchanged.
    bool write_header(RawHeader header, uint16_t count);

    platform::File file_;
};

}  // namespace res
