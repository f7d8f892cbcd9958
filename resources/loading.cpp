/*
 * Passes the entries of a resource file to the first consumer row of their type and supplies the
 * standard rows. Those rows write into a WalkResults and two tables owned by the caller, and an
 * entry that cannot be read leaves its target as it was. After the walk,
 * required_resources_present looks only at what the rows left in the results.
 */
#include "resources/loading.h"

#include <algorithm>

#include "platform/machine.h"

namespace res {
namespace {

// The entry's data whole, or nothing when it cannot all be read.
std::optional<std::vector<uint8_t>> read_entry(const EntryHeader& e, ResourceFile& f) {
    std::vector<uint8_t> data(e.size);
    if (!f.read_data(data)) return std::nullopt;
    return data;
}

// A start-up picture goes centred on the screen, later ones over earlier ones.
void draw_startup_picture(const EntryHeader& e, ResourceFile& f) {
    auto data = read_entry(e, f);
    if (!data) return;
    const canvas::ImageBlock block{std::move(*data)};
    platform::Machine& m = platform::machine();
    // With getmaxx() at 639 and a width of 16, x is 623 / 2 = 311, half a pixel dropped.
    const int x = (m.gfx.getmaxx() - block.width()) / 2;
    const int y = (m.gfx.getmaxy() - block.height()) / 2;
    // Hiding comes after the last early return, so the show below always matches it.
    platform::mouse_hide();
    canvas::put(m.display, x, y, block, canvas::RasterOp::Copy);
    platform::mouse_show();
}

void store_icon(const EntryHeader& e, ResourceFile& f, WalkResults& results) {
    if (e.number >= kToolIcons) return;
    auto data = read_entry(e, f);
    if (!data) return;
    // The charge is taken before the slot is touched, so an icon the heap cannot hold leaves an
    // earlier one of that number in place.
    auto charge = platform::HeapBlock::allocate(data->size());
    if (!charge) return;
    results.icon_charges.push_back(std::move(*charge));
    canvas::ImageBlock icon{std::move(*data)};
    // The width and height in the header must stay readable, so only the bytes after it are
    // flipped.
    if (icon.bytes.size() > canvas::kBlockHeaderBytes)
        canvas::invert_bytes(std::span(icon.bytes).subspan(canvas::kBlockHeaderBytes));
    results.icons[e.number] = std::move(icon);
}

// Copies the first table.size() bytes of the entry over the table; an entry
// too short to fill it is dropped rather than mixed with the old table.
void copy_table(const EntryHeader& e, ResourceFile& f, std::span<uint8_t> table) {
    if (e.size < table.size()) return;
    auto data = read_entry(e, f);
    if (!data) return;
    std::copy_n(data->begin(), table.size(), table.begin());
}

}  // namespace

// The rows refer to results and both tables without copying them, so all three must outlive the
// rows.
std::vector<ConsumerRow> standard_consumers(WalkResults& results,
                                            std::span<uint8_t, kPatternTableBytes> patterns,
                                            std::span<uint8_t, kBrushTableBytes> brushes) {
    return {
        {"BTMP", draw_startup_picture},
        {"ICON", [&results](const EntryHeader& e, ResourceFile& f) { store_icon(e, f, results); }},
        {"PTRN", [patterns](const EntryHeader& e, ResourceFile& f) { copy_table(e, f, patterns); }},
        {"BRSH", [brushes](const EntryHeader& e, ResourceFile& f) { copy_table(e, f, brushes); }},
        {"UNI_", [&results](const EntryHeader& e, ResourceFile&) { results.about_number = e.number; }},
    };
}

void startup_walk(ResourceFile& file, std::span<const ConsumerRow> consumers) {
    file.enumerate([consumers](const EntryHeader& e, ResourceFile& f, uint16_t) {
        // The first match wins: a row appended for a type already in the table is never called.
        const auto row = std::find_if(consumers.begin(), consumers.end(),
                                      [&](const ConsumerRow& r) { return r.type == e.type; });
        if (row != consumers.end()) row->consume(e, f);
        return true;
    });
}

bool required_resources_present(const WalkResults& results) {
    // Tests for presence, not value, so an About picture numbered 0 counts.
    return results.about_number.has_value() &&
           std::all_of(results.icons.begin(), results.icons.end(),
                       [](const auto& icon) { return icon.has_value(); });
}

}  // namespace res
