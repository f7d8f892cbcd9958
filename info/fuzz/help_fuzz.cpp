// Fuzz target for the help viewer's reader: any bytes as a HELP entry of
// INKM.RES. The entry is stored in a container and loaded back as the viewer
// loads it, into a block of exactly its size, so that a read past the entry
// is caught; then it is parsed and laid out as the viewer draws it.

#include <algorithm>
#include <memory>
#include <string>

#include "info/help_page.h"
#include "platform/memory_file.h"
#include "resources/container.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > res::kMaxEntrySize) return 0;
    const std::span<const uint8_t> input(data, size);

    // Through the container: what load_entry gives is the entry, whole.
    std::vector<uint8_t> file(res::kHeaderSize, 0);
    std::copy(res::kMagic.begin(), res::kMagic.end(), file.begin());
    file[res::kCountOffset] = 1;
    const uint8_t head[] = {'H', 'E', 'L', 'P', 0, 0, 0, 0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    file.insert(file.end(), std::begin(head), std::end(head));
    file.insert(file.end(), input.begin(), input.end());
    platform::MemoryFile memory(file);
    auto container = res::open(memory.path(), res::Access::ReadOnly);
    FUZZ_CHECK(container);
    auto loaded = container->load_entry("HELP", 0);
    FUZZ_CHECK(loaded && std::ranges::equal(*loaded, input));

    // An exact-size block: one byte more read is outside it.
    std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(size, 1)]);
    std::copy(input.begin(), input.end(), block.get());
    const std::span<uint8_t> entry(block.get(), size);

    const std::optional<info::HelpPage> page = info::parse_help_page(entry);
    const size_t count = size >= 2 ? size_t{data[0]} | size_t{data[1]} << 8 : 0;
    FUZZ_CHECK(page.has_value() == (size >= 2 && 2 + info::kLinkEntryBytes * count <= size));
    if (!page) return 0;  // the viewer says the page cannot be read

    const info::PageLayout layout = info::lay_out_page(page->text(), page->link_count);
    size_t shown = 0;
    for (const info::PlacedWord& w : layout.words) {
        FUZZ_CHECK(w.line >= 0 && info::kHelpLinePitch * w.line < info::kHelpAreaHeight);
        FUZZ_CHECK(w.column >= 0 && w.column + static_cast<int>(w.text.size()) < info::kHelpColumns - 1);
        FUZZ_CHECK(w.text.size() <= info::kWordMax);
        FUZZ_CHECK(!w.entry || (w.link && *w.entry < page->link_count));
        FUZZ_CHECK(w.text.find('\0') == std::string::npos && w.text.find('\r') == std::string::npos);
        shown += w.text.size();
        if (w.entry) {
            info::HelpPage copy = *page;
            copy.set_rect(*w.entry, {1, 2, 3, 4});
            FUZZ_CHECK(copy.rect(*w.entry).right == 3);
        }
    }
    FUZZ_CHECK(shown <= page->text().size());
    for (size_t k = 0; k < page->link_count; ++k) (void)page->target(k);
    return 0;
}
