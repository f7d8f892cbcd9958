/*
 * Reads and edits a container file in place, going through its chain of entries anew for each
 * operation. The private walk does the bounds checks and hands each entry header to a callback;
 * counting, finding, enumerating, adding and removing differ mainly in that callback and in what
 * they do with the result. A walk also returns the raw header and a file position, which add and
 * remove need to place their bytes and store the new count. The position of the one open file is
 * shared state, so read_data must directly follow the find that set it.
 */
#include "resources/container.h"

#include "platform/bytes.h"

namespace res {

namespace {

using platform::File;
using platform::Seek;

// True only when the file landed exactly at pos. Callers test it ahead of the read or write in the
// same condition, so no bytes are transferred at a wrong position.
bool seek_to(File& f, uint64_t pos) {
    auto at = f.seek(static_cast<int64_t>(pos), Seek::Start);
    return at && *at == pos;
}

// The span's fixed length of 10 covers all three fields: type at 0 to 3, number at 4 to 7, size at
// 8 and 9.
EntryHeader parse_entry_header(std::span<const uint8_t, kEntryHeaderSize> raw) {
    EntryHeader e;
    for (size_t i = 0; i < 4; ++i) e.type.chars[i] = static_cast<char>(raw[i]);
    e.number = le::get32(raw, 4).value_or(0);
    e.size = le::get16(raw, 8).value_or(0);
    return e;
}

}  // namespace

std::optional<Type> Type::parse(std::string_view s) {
    if (s.size() != 4) return std::nullopt;
    return from({s[0], s[1], s[2], s[3]});
}

bool create(const std::string& host_path, std::string_view description) {
    // Checked before the file is created, so a description that is too long leaves an existing
    // file as it was.
    if (description.size() > kMaxDescription) return false;
    std::vector<uint8_t> header;
    le::Writer w(header);
    w.tag(kMagic);
    w.text(description, kDescriptionField);
    w.u16(0);
    auto f = File::create(host_path);
    return f && f->write(header) == kHeaderSize;
}

std::optional<ResourceFile> open(const std::string& host_path, Access access) {
    auto f = access == Access::ReadWrite ? File::open_read_write(host_path)
                                         : File::open_read(host_path);
    if (!f) return std::nullopt;
    std::array<uint8_t, kHeaderSize> header{};
    if (f->read(header) != kHeaderSize || !le::has_tag(header, 0, kMagic)) return std::nullopt;
    return ResourceFile(std::move(*f));
}

std::optional<ResourceFile::RawHeader> ResourceFile::read_raw_header() {
    RawHeader raw{};
    if (!seek_to(file_, 0) || file_.read(raw) != kHeaderSize) return std::nullopt;
    return raw;
}

// The header comes by value, so the count is patched in a copy and the caller's stays unchanged.
bool ResourceFile::write_header(RawHeader header, uint16_t count) {
    le::put16(header, kCountOffset, count);
    return seek_to(file_, 0) && file_.write(header) == kHeaderSize;
}

std::optional<ContainerHeader> ResourceFile::read_header() {
    auto raw = read_raw_header();
    if (!raw) return std::nullopt;
    ContainerHeader h;
    h.description = le::get_text(*raw, kDescriptionOffset, kDescriptionField).value_or("");
    h.count = le::get16(*raw, kCountOffset).value_or(0);
    return h;
}

ResourceFile::Walk ResourceFile::walk(
    const std::function<Step(const EntryHeader&, uint16_t index)>& on_entry) {
    // The result starts out as Damaged, so each early return below reports damage without setting
    // anything.
    Walk result;
    auto raw = read_raw_header();
    auto file_size = file_.size();
    if (!raw || !file_size) return result;
    result.header = *raw;
    const uint16_t count = le::get16(*raw, kCountOffset).value_or(0);

    uint64_t pos = kHeaderSize;
    for (uint16_t i = 0; i < count; ++i) {
        std::array<uint8_t, kEntryHeaderSize> entry{};
        // The seek is repeated for each entry because on_entry may have moved the file.
        if (!seek_to(file_, pos) || file_.read(entry) != kEntryHeaderSize) return result;
        const EntryHeader e = parse_entry_header(entry);
        // With a first entry of 3 bytes, the entry header is at 75, its data at 85 and the next
        // entry at 88. An entry that ends exactly at the end of the file is still whole.
        const uint64_t data = pos + kEntryHeaderSize;
        // Data running past the end of the file is a damaged chain, exactly
        // like a missing entry header: nothing may be read or skipped there.
        if (data + e.size > *file_size) return result;
        if (on_entry(e, i) == Step::Stop) {
            result.end = WalkEnd::Stopped;
            result.position = static_cast<uint32_t>(data);
            return result;
        }
        pos = data + e.size;
    }
    result.end = WalkEnd::ChainEnd;
    result.position = static_cast<uint32_t>(pos);
    return result;
}

uint16_t ResourceFile::count(Type type) {
    uint16_t n = 0;
    auto w = walk([&](const EntryHeader& e, uint16_t) {
        if (e.type == type) ++n;
        return Step::Next;
    });
    return w.end == WalkEnd::ChainEnd ? n : 0;
}

std::optional<EntryHeader> ResourceFile::find_by_number(Type type, uint32_t number) {
    EntryHeader found;
    auto w = walk([&](const EntryHeader& e, uint16_t) {
        if (e.type != type || e.number != number) return Step::Next;
        found = e;
        return Step::Stop;
    });
    if (w.end != WalkEnd::Stopped) return std::nullopt;
    return found;
}

std::optional<EntryHeader> ResourceFile::find_by_index(Type type, uint32_t index) {
    EntryHeader found;
    uint32_t seen = 0;
    auto w = walk([&](const EntryHeader& e, uint16_t) {
        // seen rises only for entries of the right type, because the type test comes first.
        // Looking for index 1 in BTMP, ICON, BTMP, the first BTMP compares 0, ICON is passed over
        // and the second BTMP compares 1 and stops.
        if (e.type != type || seen++ != index) return Step::Next;
        found = e;
        return Step::Stop;
    });
    if (w.end != WalkEnd::Stopped) return std::nullopt;
    return found;
}

bool ResourceFile::read_data(std::span<uint8_t> out) { return file_.read(out) == out.size(); }

std::optional<std::vector<uint8_t>> ResourceFile::load_entry(Type type, uint32_t number) {
    // add refuses the reserved number, which leaves it free to mean "the first of this type" here.
    auto e = number == kReservedNumber ? find_by_index(type, 0) : find_by_number(type, number);
    if (!e) return std::nullopt;
    // The walk has checked that the data lies inside the file, so the size
    // is one the file can back.
    std::vector<uint8_t> data(e->size);
    if (!read_data(data)) return std::nullopt;
    return data;
}

bool ResourceFile::enumerate(const Visitor& visit) {
    auto w = walk([&](const EntryHeader& e, uint16_t index) {
        return visit(e, *this, index) ? Step::Next : Step::Stop;
    });
    // A visitor that stops at the very last entry also gives false, since the walk then ends as
    // Stopped.
    return w.end == WalkEnd::ChainEnd;
}

bool ResourceFile::add(Type type, uint32_t number, std::span<const uint8_t> data) {
    if (number == kReservedNumber || data.size() > kMaxEntrySize) return false;
    // This walk looks for nothing; it finds where the chain ends and proves it whole up to there.
    auto w = walk([](const EntryHeader&, uint16_t) { return Step::Next; });
    if (w.end != WalkEnd::ChainEnd) return false;
    const uint16_t count = le::get16(w.header, kCountOffset).value_or(0);
    // One more entry would wrap the 16-bit count to 0 and make the container look empty.
    if (count == 0xFFFF) return false;

    std::vector<uint8_t> entry;
    le::Writer out(entry);
    out.tag(type.view());
    out.u32(number);
    out.u16(static_cast<uint16_t>(data.size()));
    out.bytes(data);
    // The entry is written before the count. If this write fails, the old count still stands and
    // the new bytes lie beyond the chain.
    if (!seek_to(file_, w.position) || file_.write(entry) != entry.size()) return false;
    return write_header(w.header, static_cast<uint16_t>(count + 1));
}

bool ResourceFile::remove(Type type, uint32_t number) {
    EntryHeader found;
    // The removal walks by itself instead of calling find_by_number because it also needs the raw
    // header and the data position.
    auto w = walk([&](const EntryHeader& e, uint16_t) {
        if (e.type != type || e.number != number) return Step::Next;
        found = e;
        return Step::Stop;
    });
    if (w.end != WalkEnd::Stopped) return false;

    // Move everything after the entry down by its whole length, one
    // entry-sized piece at a time, up to the end of the file.
    const size_t n = kEntryHeaderSize + found.size;
    std::vector<uint8_t> buffer(n);
    // r is where the next entry starts and wr where the removed one starts, exactly n apart. For a
    // 3-byte entry at 75, n is 13, r is 88 and wr is 75. A piece written at wr therefore ends
    // where it was read from and covers no unread byte.
    uint64_t r = uint64_t{w.position} + found.size;
    uint64_t wr = w.position - kEntryHeaderSize;
    for (;;) {
        if (!seek_to(file_, r)) return false;
        const size_t got = file_.read(buffer);
        if (got > 0) {
            if (!seek_to(file_, wr)) return false;
            if (file_.write(std::span(buffer).first(got)) != got) return false;
        }
        r += n;
        wr += n;
        // A short read means the end of the file. If the rest is an exact multiple of n, one more
        // pass reads 0 bytes and ends here.
        if (got < n) break;
    }
    const uint16_t count = le::get16(w.header, kCountOffset).value_or(0);
    return write_header(w.header, static_cast<uint16_t>(count - 1));
}

uint32_t ResourceFile::first_free_number(Type type) {
    const auto start = file_.tell();
    uint32_t result = kReservedNumber;
    // Each candidate costs a walk of its own, so the work grows with the numbers already taken.
    for (uint32_t n = 0; n != kReservedNumber; ++n) {
        if (!find_by_number(type, n)) {
            result = n;
            break;
        }
    }
    if (start) file_.seek(*start, Seek::Start);
    return result;
}

}  // namespace res
