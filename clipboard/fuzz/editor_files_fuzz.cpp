// Fuzz target for the readers of the files a user hands the brush and
// pattern editors and the gallery: any bytes as a brush set, a pattern set
// and GALLERY.RES. Each reader's answer is checked against a separate walk
// of the same bytes in memory: a set loads exactly when the file is a
// container whose first entry of the set's type is reached whole and holds
// the table (and, for brushes, only shapes of at most 16 x 16); a gallery
// entry shows exactly when it is a whole image block.

#include <cstring>
#include <vector>

#include "clipboard/gallery.h"
#include "editors/set_files.h"
#include "platform/bytes.h"
#include "platform/memory_file.h"
#include "resources/container.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Entry {
    res::Type type;
    size_t data, size;  // offset and length of its data
};

// The entries up to the first one the file cannot hold whole.
std::vector<Entry> walk(std::span<const uint8_t> b) {
    std::vector<Entry> out;
    const uint16_t count = le::get16(b, res::kCountOffset).value_or(0);
    size_t pos = res::kHeaderSize;
    for (uint16_t i = 0; i < count; ++i) {
        const auto size = le::get16(b, pos + 8);
        if (!size || b.size() - pos - res::kEntryHeaderSize < *size) break;
        Entry e;
        std::memcpy(e.type.chars.data(), b.data() + pos, 4);
        e.data = pos + res::kEntryHeaderSize;
        e.size = *size;
        out.push_back(e);
        pos = e.data + e.size;
    }
    return out;
}

const Entry* nth(const std::vector<Entry>& entries, res::Type t, size_t index) {
    for (const Entry& e : entries)
        if (e.type == t && index-- == 0) return &e;
    return nullptr;
}

void check_set(const std::string& path, std::span<const uint8_t> input, bool container,
               const std::vector<Entry>& entries, const editors::SetKind& kind, bool brushes) {
    const auto got = editors::read_set(path, kind);
    const Entry* e = container ? nth(entries, kind.type, 0) : nullptr;
    bool want = e && e->size >= kind.bytes;
    if (want && brushes)
        for (size_t k = 0; k < 8; ++k)
            want = want && le::get16(input, e->data + 36 * k).value_or(0) <= 15 &&
                   le::get16(input, e->data + 36 * k + 2).value_or(0) <= 15;
    FUZZ_CHECK(got.has_value() == want);
    if (got) FUZZ_CHECK(std::equal(got->begin(), got->end(), input.begin() + static_cast<long>(e->data)));
}

void run(std::span<const uint8_t> input) {
    platform::MemoryFile mem(input);
    if (!mem.ok()) return;
    const bool container = input.size() >= res::kHeaderSize && le::has_tag(input, 0, res::kMagic);
    const std::vector<Entry> entries = container ? walk(input) : std::vector<Entry>{};

    check_set(mem.path(), input, container, entries, editors::kBrushSet, true);
    check_set(mem.path(), input, container, entries, editors::kPatternSet, false);

    auto f = res::open(mem.path(), res::Access::ReadOnly);
    FUZZ_CHECK(f.has_value() == container);
    if (!f) return;
    for (uint32_t i = 0; i < 6; ++i) {
        bool no_memory = true;
        const auto image = clipboard::gallery_entry(*f, i, no_memory);
        FUZZ_CHECK(!no_memory);
        const Entry* e = nth(entries, "BTMP", i);
        bool want = e && e->size >= 4;
        size_t bytes = 0;
        if (want) {
            const size_t w = le::get16(input, e->data).value_or(0) + 1u, h = le::get16(input, e->data + 2).value_or(0) + 1u;
            bytes = 4 + (w + 7) / 8 * h;
            want = bytes <= e->size && bytes <= 65534;
        }
        FUZZ_CHECK(image.has_value() == want);
        if (image) {
            FUZZ_CHECK(image->bytes.size() == bytes);
            FUZZ_CHECK(std::equal(image->bytes.begin(), image->bytes.end(), input.begin() + static_cast<long>(e->data)));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run(std::span<const uint8_t>(data, size));
    return 0;
}
