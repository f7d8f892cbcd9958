// The start-up walk of INKM.RES: every entry is handed, in file order, to the
// consumer of its type; types without one are passed over.
//
// The consumers are a table of rows (type, function). standard_consumers()
// gives the rows of the start-up picture, the tool icons, the pattern and
// brush tables and the About picture; the subsystems that own MENU, TEXT,
// IFMT, FONT and PDRV append their own rows to that table before the walk.
// A consumer that cannot read its entry simply drops it: nothing is reported
// during the walk.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "canvas/image_block.h"
#include "platform/heap.h"
#include "resources/container.h"

namespace res {

inline constexpr int kToolIcons = 16;
inline constexpr size_t kPatternTableBytes = 38 * 8;  // 38 patterns of 8 rows
inline constexpr size_t kBrushTableBytes = 8 * 36;    // 8 brush shapes of 36 bytes

// What the walk leaves behind for the rest of the program.
struct WalkResults {
    // Tool icons by tool number, stored inverted (1 = black) as the icon
    // buttons draw them with the "not" operation.
    std::array<std::optional<canvas::ImageBlock>, kToolIcons> icons;
    // The icons' bytes on the heap, held as long as the icons are; an icon
    // the heap cannot hold is not kept.
    std::vector<platform::HeapBlock> icon_charges;
    // The number of the About picture's entry, when the file has one.
    std::optional<uint32_t> about_number;
};

// Called with the file at the entry's data; it may read the data.
using Consumer = std::function<void(const EntryHeader&, ResourceFile&)>;
struct ConsumerRow {
    Type type;
    Consumer consume;
};

// The rows for BTMP (drawn centred on the display with the pointer hidden),
// ICON 0-15 (into results.icons), PTRN and BRSH (the first bytes of the entry
// over the tables; shorter entries are dropped) and UNI_ (number noted).
std::vector<ConsumerRow> standard_consumers(WalkResults& results,
                                            std::span<uint8_t, kPatternTableBytes> patterns,
                                            std::span<uint8_t, kBrushTableBytes> brushes);

// Walks the whole file; each entry goes to the first row of its type.
void startup_walk(ResourceFile& file, std::span<const ConsumerRow> consumers);

// True when the walk noted an About picture and all 16 tool icons.
bool required_resources_present(const WalkResults& results);

}  // namespace res
