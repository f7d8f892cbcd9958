// Fuzz target for the FONT reader: the start-up count, the catalogue and the
// load of every family and size, then measuring and drawing every character
// of each font that loads.
//
// An input that begins with the container's magic is the resource file
// itself; any other input is the data of one FONT entry in a container
// around it, so that the font bytes themselves are mutated too.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "platform/bytes.h"
#include "platform/memory_file.h"
#include "platform/test_machine.h"
#include "resources/container.h"
#include "state/state.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes wrap_as_font_entry(std::span<const uint8_t> data) {
    const size_t n = std::min<size_t>(data.size(), res::kMaxEntrySize);
    Bytes file(res::kHeaderSize + res::kEntryHeaderSize + n, 0);
    std::memcpy(file.data(), res::kMagic.data(), res::kMagic.size());
    le::put16(file, res::kCountOffset, 1);
    std::memcpy(file.data() + res::kHeaderSize, "FONT", 4);
    le::put32(file, res::kHeaderSize + 4, 7);
    le::put16(file, res::kHeaderSize + 8, static_cast<uint16_t>(n));
    std::copy(data.begin(), data.begin() + static_cast<long>(n), file.begin() + res::kHeaderSize + res::kEntryHeaderSize);
    return file;
}

void check_loaded(platform::Display& display) {
    const fonts::FontView* font = fonts::loaded_font();
    if (!font) return;
    const fonts::FontHeader& h = font->header;
    FUZZ_CHECK(font->strip.size() == size_t{h.height} * h.bytes_per_row);
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    int sum = 0;
    for (char c : all) sum += fonts::advance(static_cast<uint8_t>(c), h);
    FUZZ_CHECK(fonts::string_width(all, h) == sum);
    fonts::draw_string(display, all, *font, -17, display.height - 40, true);
    fonts::draw_string(display, "A g", *font, 600, 3, false);
}

void run(std::span<const uint8_t> input) {
    static platform::TestMachine machine;
    const Bytes file = le::has_tag(input, 0, res::kMagic) ? Bytes(input.begin(), input.end())
                                                          : wrap_as_font_entry(input);
    platform::MemoryFile mem(file);
    if (!mem.ok()) return;
    app::AppState& s = app::state();
    s.resource_file = res::open(mem.path(), res::Access::ReadOnly);
    if (!s.resource_file) return;
    s.picture_open = true;
    fonts::reset_fonts();
    for (int i = 0; i < fonts::kTextItems; ++i) fonts::text_menu().items.emplace_back();

    const std::vector<res::ConsumerRow> rows = {fonts::font_consumer()};
    res::startup_walk(*s.resource_file, rows);
    FUZZ_CHECK(fonts::collected_families().size() <= fonts::kMaxFamilies);
    fonts::build_catalogue(*s.resource_file);
    FUZZ_CHECK(fonts::catalogue().size() <= fonts::font_count());
    FUZZ_CHECK(fonts::fonts_menu().items.size() <= fonts::kMaxFamilies);
    FUZZ_CHECK(fonts::fonts_menu().items.size() == fonts::item_families().size());

    const size_t items = std::min<size_t>(fonts::fonts_menu().items.size(), 4);
    for (size_t item = 0; item < items; ++item) {
        for (int size = 0; size < fonts::kSizeCount; ++size) {
            fonts::set_current_size(size);
            fonts::select_family(static_cast<int>(item));
            check_loaded(machine.display());
        }
    }
    fonts::reset_fonts();
    s.resource_file.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run(std::span<const uint8_t>(data, size));
    return 0;
}
