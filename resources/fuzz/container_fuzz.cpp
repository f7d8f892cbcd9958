// Fuzz target for the resource container: any bytes a user could hand the
// program as INKM.RES, GALLERY.RES or a brush or pattern set file.
//
// The input becomes a memory file opened through its /proc/self/fd path. Every
// read operation runs on it and its answers are checked against a separate
// in-memory walk of the same bytes; add and delete then run on it too, and the
// file afterwards is checked byte for byte against what they must have done.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory_file.h"
#include "resources/container.h"
#include "tests/fuzz/fuzz_check.h"


namespace {

using Bytes = std::vector<uint8_t>;

struct ModelEntry {
    res::EntryHeader header;
    size_t offset;  // of the entry header
};

// The chain as the format defines it, walked over the bytes in memory.
struct Model {
    uint16_t count = 0;
    std::vector<ModelEntry> intact;  // entries before any damage
    bool whole = false;              // all `count` entries present
    size_t chain_end = 0;

    explicit Model(std::span<const uint8_t> b) {
        count = le::get16(b, res::kCountOffset).value_or(0);
        size_t pos = res::kHeaderSize;
        for (uint16_t i = 0; i < count; ++i) {
            auto number = le::get32(b, pos + 4);
            auto size = le::get16(b, pos + 8);
            if (!number || !size || b.size() - pos - res::kEntryHeaderSize < *size) return;
            res::EntryHeader e;
            std::memcpy(e.type.chars.data(), b.data() + pos, 4);
            e.number = *number;
            e.size = *size;
            intact.push_back({e, pos});
            pos += res::kEntryHeaderSize + *size;
        }
        whole = true;
        chain_end = pos;
    }

    uint16_t count_of(res::Type t) const {
        return static_cast<uint16_t>(std::count_if(intact.begin(), intact.end(),
                                                   [&](auto& m) { return m.header.type == t; }));
    }
    const ModelEntry* by_number(res::Type t, uint32_t n) const {
        for (auto& m : intact)
            if (m.header.type == t && m.header.number == n) return &m;
        return nullptr;
    }
    const ModelEntry* by_index(res::Type t, uint32_t index) const {
        for (auto& m : intact)
            if (m.header.type == t && index-- == 0) return &m;
        return nullptr;
    }
};

bool same_header(const res::EntryHeader& a, const res::EntryHeader& b) {
    return a.type == b.type && a.number == b.number && a.size == b.size;
}

Bytes slice(std::span<const uint8_t> b, size_t off, size_t n) {
    return Bytes(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + n));
}

void check_found(const std::optional<res::EntryHeader>& got, const ModelEntry* want,
                 res::ResourceFile& f, std::span<const uint8_t> input) {
    FUZZ_CHECK(got.has_value() == (want != nullptr));
    if (!got) return;
    FUZZ_CHECK(same_header(*got, want->header));
    // Left at the data: the first bytes read are the entry's own.
    Bytes d(std::min<size_t>(got->size, 4));
    FUZZ_CHECK(f.read_data(d));
    FUZZ_CHECK(d == slice(input, want->offset + res::kEntryHeaderSize, d.size()));
}

// Delete moves everything after the entry down by its length, keeps the file
// length and the stale last bytes, and lowers the count by one.
void check_removed(const Bytes& before, const Bytes& after, const ModelEntry& gone) {
    const size_t n = res::kEntryHeaderSize + gone.header.size;
    FUZZ_CHECK(after.size() == before.size());
    Bytes want = before;
    std::copy(before.begin() + static_cast<long>(gone.offset + n), before.end(),
              want.begin() + static_cast<long>(gone.offset));
    std::copy(before.end() - static_cast<long>(n), before.end(),
              want.end() - static_cast<long>(n));
    le::put16(want, res::kCountOffset,
              static_cast<uint16_t>(le::get16(before, res::kCountOffset).value_or(0) - 1));
    FUZZ_CHECK(after == want);
}

void run(std::span<const uint8_t> input) {
    platform::MemoryFile mem(input);
    if (!mem.ok()) return;
    auto opened = res::open(mem.path());
    FUZZ_CHECK(opened.has_value() ==
               (input.size() >= res::kHeaderSize && le::has_tag(input, 0, res::kMagic)));
    if (!opened) return;
    res::ResourceFile& f = *opened;
    const Model model(input);

    auto header = f.read_header();
    FUZZ_CHECK(header && header->count == model.count);
    FUZZ_CHECK(header->description.size() <= res::kDescriptionField);

    // Enumerate, reading a varying part of every entry's data.
    size_t visits = 0;
    const bool whole = f.enumerate([&](const res::EntryHeader& e, res::ResourceFile& file,
                                       uint16_t index) {
        FUZZ_CHECK(index == visits && index < model.intact.size());
        const ModelEntry& m = model.intact[index];
        FUZZ_CHECK(same_header(e, m.header));
        FUZZ_CHECK(file.file().tell() == m.offset + res::kEntryHeaderSize);
        Bytes d(index % 3 == 0 ? e.size : e.size / (index % 3 + 1));
        FUZZ_CHECK(file.read_data(d));
        FUZZ_CHECK(d == slice(input, m.offset + res::kEntryHeaderSize, d.size()));
        ++visits;
        return true;
    });
    FUZZ_CHECK(whole == model.whole && visits == model.intact.size());

    // A few types: the first ones present and two that the program reads.
    std::vector<res::Type> types{"BTMP", "ICON"};
    for (size_t i = 0; i < model.intact.size() && types.size() < 5; ++i)
        if (std::find(types.begin(), types.end(), model.intact[i].header.type) == types.end())
            types.push_back(model.intact[i].header.type);

    for (const res::Type& t : types) {
        FUZZ_CHECK(f.count(t) == (model.whole ? model.count_of(t) : 0));
        const uint32_t present = model.count_of(t);
        for (uint32_t i = 0; i <= std::min<uint32_t>(present, 8); ++i)
            check_found(f.find_by_index(t, i), model.by_index(t, i), f, input);
        auto first = f.load_entry(t, res::kReservedNumber);
        const ModelEntry* want = model.by_index(t, 0);
        FUZZ_CHECK(first.has_value() == (want != nullptr));
        if (first)
            FUZZ_CHECK(*first ==
                       slice(input, want->offset + res::kEntryHeaderSize, want->header.size));
    }
    for (size_t i = 0; i < model.intact.size() && i < 32; ++i) {
        const res::EntryHeader& h = model.intact[i].header;
        const ModelEntry* want = model.by_number(h.type, h.number);
        check_found(f.find_by_number(h.type, h.number), want, f, input);
        // A stored reserved number (only a foreign file has one) is not
        // reachable by number through Load entry: it means the first of the type.
        if (h.number == res::kReservedNumber) want = model.by_index(h.type, 0);
        auto data = f.load_entry(h.type, h.number);
        FUZZ_CHECK(data && *data == slice(input, want->offset + res::kEntryHeaderSize,
                                          want->header.size));
    }
    FUZZ_CHECK(!f.find_by_number("\0\0\0\0", res::kReservedNumber) ||
               model.by_number("\0\0\0\0", res::kReservedNumber));

    const res::Type t = model.intact.empty() ? res::Type("BTMP") : model.intact[0].header.type;
    std::set<uint32_t> taken;
    for (auto& m : model.intact)
        if (m.header.type == t) taken.insert(m.header.number);
    uint32_t free_number = 0;
    while (taken.count(free_number)) ++free_number;
    FUZZ_CHECK(f.file().seek(3, platform::Seek::Start) == 3u);
    FUZZ_CHECK(f.first_free_number(t) == free_number);
    FUZZ_CHECK(f.file().tell() == 3u);

    // Changes. Add succeeds exactly on a whole chain and lands at its end.
    const Bytes payload(input.begin(), input.begin() + static_cast<long>(std::min<size_t>(17, input.size())));
    const bool added = f.add(t, free_number, payload);
    FUZZ_CHECK(added == (model.whole && model.count < 0xFFFF));
    if (added) {
        const Bytes after_add = platform::read_whole_file(mem.path()).value_or(Bytes{});
        FUZZ_CHECK(after_add.size() ==
                   std::max(input.size(), model.chain_end + res::kEntryHeaderSize + payload.size()));
        FUZZ_CHECK(std::equal(input.begin() + res::kHeaderSize,
                              input.begin() + static_cast<long>(model.chain_end),
                              after_add.begin() + res::kHeaderSize));
        FUZZ_CHECK(f.count(t) == model.count_of(t) + 1);
        FUZZ_CHECK(f.load_entry(t, free_number) == payload);

        const ModelEntry last{{t, free_number, static_cast<uint16_t>(payload.size())},
                              model.chain_end};
        FUZZ_CHECK(f.remove(t, free_number));
        check_removed(after_add, platform::read_whole_file(mem.path()).value_or(Bytes{}), last);
        FUZZ_CHECK(f.count(t) == model.count_of(t));
    }
    if (!model.intact.empty()) {
        // Deleting works up to the damage: the walk stops at the entry.
        const ModelEntry& gone = model.intact[0];
        const Bytes before = platform::read_whole_file(mem.path()).value_or(Bytes{});
        const Model now(before);
        FUZZ_CHECK(f.remove(gone.header.type, gone.header.number));
        check_removed(before, platform::read_whole_file(mem.path()).value_or(Bytes{}), *now.by_number(gone.header.type, gone.header.number));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run(std::span<const uint8_t>(data, size));
    return 0;
}
