/*
 * Keeps the program's font catalogue, the Fonts menu and the one font held in memory, all in a
 * single state record. The resource walk counts the fonts first, because build_catalogue uses that
 * count as its loop limit and gives up when it is 0. From then on a choice runs through
 * select_family, which turns family and size into a catalogue index, loads that font and refreshes
 * the Text menu's size items. select_family does nothing without an open picture, so set_up_fonts
 * needs the picture to be open already.
 */
#include "fonts/fonts.h"

#include <algorithm>

#include "platform/heap.h"
#include "state/state.h"
#include "ui/messages.h"

namespace fonts {
namespace {

constexpr size_t kFaceChars = 11;          // of the face name in a Fonts menu label
constexpr size_t kRecordBytes = 41;        // name, family, number and size of a catalogue record
constexpr size_t kMenuItemBytes = 22;      // one item of a menu record
const res::Type kFontType("FONT");

struct LoadedFont {
    platform::HeapBlock bytes;
    FontView view;
};

// item_family runs parallel to menu.items, one family number per item. font holds a value exactly
// when loaded is not -1; free_loaded_font and load_current_font change the two together.
struct FontState {
    uint16_t count = 0;
    std::vector<uint16_t> families;  // collected during the walk
    std::vector<CatalogueRecord> catalogue;
    std::optional<platform::HeapBlock> charge;  // the catalogue's and the menu's bytes
    ui::Menu menu;
    std::vector<uint16_t> item_family;
    ui::Menu text_menu;
    int current_family = 0;
    int current_size = 0;
    int current_font = 0;
    int loaded = -1;
    std::optional<LoadedFont> font;
};
FontState g;
void (*g_end_text)() = nullptr;

// An item outside the menu is ignored, so take_down_fonts may call this in a run without fonts.
void mark_family(int item, char state) {
    if (item >= 0 && static_cast<size_t>(item) < g.menu.items.size())
        ui::set_item_state(g.menu.items[static_cast<size_t>(item)], state);
}

// An item outside the menu gives 0xFFFF; with an empty catalogue update_size_items then disables
// the size items.
uint16_t family_of_item(int item) {
    return item >= 0 && static_cast<size_t>(item) < g.item_family.size() ? g.item_family[static_cast<size_t>(item)]
                                                                         : 0xFFFF;
}

// Turns a point size into its place in kPointSizes: 12 gives 6, and a size that is not listed,
// such as 13, gives -1.
int size_index(uint16_t point_size) {
    for (int i = 0; i < kSizeCount; ++i)
        if (kPointSizes[static_cast<size_t>(i)] == point_size) return i;
    return -1;
}

// The index is not checked here and must lie within kPointSizes.
bool family_has_size(uint16_t family, int index) {
    return std::any_of(g.catalogue.begin(), g.catalogue.end(), [&](const CatalogueRecord& r) {
        return r.family == family && r.point_size == kPointSizes[static_cast<size_t>(index)];
    });
}

void fonts_menu_handler(int item) { select_family(item); }

}  // namespace

res::ConsumerRow font_consumer() {
    return {kFontType, [](const res::EntryHeader& e, res::ResourceFile& f) {
                // Counted before any check, because build_catalogue looks entries up by index
                // below this count. Leaving out a damaged entry would make that loop stop before
                // the last font.
                ++g.count;
                if (e.size < kHeaderSize) return;
                std::vector<uint8_t> header(kHeaderSize);
                if (!f.read_data(header)) return;
                const uint16_t family = header[kFamilyOffset];
                if (g.families.size() < kMaxFamilies &&
                    std::find(g.families.begin(), g.families.end(), family) == g.families.end())
                    g.families.push_back(family);
            }};
}

uint16_t font_count() { return g.count; }
const std::vector<uint16_t>& collected_families() { return g.families; }

bool build_catalogue(res::ResourceFile& file) {
    g.catalogue.clear();
    g.item_family.clear();
    g.menu = ui::Menu{};
    if (g.count == 0) return false;
    // The records themselves live in vectors; this block only charges their size to the heap. Ten
    // fonts in three families cost 10 * 41 + 3 * 22 = 476 bytes.
    g.charge = platform::HeapBlock::allocate(g.count * kRecordBytes + g.families.size() * kMenuItemBytes);
    if (!g.charge) return false;
    ui::set_title(g.menu, ui::message(kMsgFontsTitle));
    std::vector<uint8_t> bytes(kHeaderSize);
    for (uint16_t n = 0; n < g.count; ++n) {
        const std::optional<res::EntryHeader> e = file.find_by_index(kFontType, n);
        // A skipped entry makes later catalogue indexes differ from resource indexes, so each
        // record keeps the resource number and load_current_font searches by that.
        if (!e || e->size < kHeaderSize || !file.read_data(bytes)) continue;
        const std::optional<FontHeader> h = read_header(bytes);
        if (!h) continue;
        g.catalogue.push_back({h->name, h->family, e->number, h->point_size});
        // A family beyond the limit keeps its catalogue records but gets no menu item, so
        // select_family cannot reach it.
        if (g.item_family.size() < kMaxFamilies &&
            std::find(g.item_family.begin(), g.item_family.end(), h->family) == g.item_family.end()) {
            std::string label = " " + h->name.substr(0, kFaceChars);
            label.resize(ui::kLabelChars, ' ');
            ui::MenuItem item;
            ui::set_label(item, label);
            item.handler = fonts_menu_handler;
            g.menu.items.push_back(item);
            g.item_family.push_back(h->family);
        }
    }
    // Fonts were counted but no header could be read, so the charge goes back and the menu is
    // emptied.
    if (g.catalogue.empty()) {
        g.charge.reset();
        g.menu = ui::Menu{};
        return false;
    }
    return true;
}

const std::vector<CatalogueRecord>& catalogue() { return g.catalogue; }
bool have_fonts() { return !g.catalogue.empty(); }
ui::Menu& fonts_menu() { return g.menu; }
const std::vector<uint16_t>& item_families() { return g.item_family; }
ui::Menu& text_menu() { return g.text_menu; }
void set_end_text_hook(void (*hook)()) { g_end_text = hook; }

void select_family(int item) {
    if (!app::state().picture_open || !have_fonts()) return;
    if (item < 0 || static_cast<size_t>(item) >= g.item_family.size()) return;
    // Text entry has to end while the old font and size are still in place.
    if (g_end_text) g_end_text();
    free_loaded_font();
    mark_family(g.current_family, ui::kItemEnabled);
    mark_family(item, ui::kItemMarked);
    g.current_family = item;
    const uint16_t family = family_of_item(item);
    // The current size stays if the family has it. Otherwise the first listed size in catalogue
    // order wins, not the nearest: coming from 12 points to a family stored as 18, then 10, the
    // size becomes 18, index 9.
    if (!family_has_size(family, g.current_size)) {
        for (const CatalogueRecord& r : g.catalogue) {
            const int index = r.family == family ? size_index(r.point_size) : -1;
            if (index >= 0) {
                g.current_size = index;
                break;
            }
        }
    }
    // When two records share family and size, the first one is taken.
    for (size_t i = 0; i < g.catalogue.size(); ++i) {
        const CatalogueRecord& r = g.catalogue[i];
        if (r.family == family && r.point_size == kPointSizes[static_cast<size_t>(g.current_size)]) {
            g.current_font = static_cast<int>(i);
            break;
        }
    }
    load_current_font();
    update_size_items();
}

bool load_current_font() {
    if (!have_fonts()) return false;
    ui::busy_pointer();
    // A font that is already in memory is not read again.
    bool loaded = g.loaded == g.current_font && g.font;
    if (!loaded && static_cast<size_t>(g.current_font) < g.catalogue.size()) {
        app::AppState& s = app::state();
        const CatalogueRecord& r = g.catalogue[static_cast<size_t>(g.current_font)];
        const std::optional<res::EntryHeader> e =
            s.resource_file ? s.resource_file->find_by_number(kFontType, r.number) : std::nullopt;
        if (e) {
            // The old font goes before the new block is allocated, so the heap need not hold both.
            // If the allocation, the read or the view then fails, no font is loaded and
            // loaded_index gives -1.
            free_loaded_font();
            std::optional<platform::HeapBlock> bytes = platform::HeapBlock::allocate(e->size);
            if (bytes && s.resource_file->read_data(bytes->span())) {
                // Only a resource that holds the strip its header describes is drawn from.
                if (std::optional<FontView> view = view_font(bytes->span())) {
                    g.font.emplace(LoadedFont{std::move(*bytes), std::move(*view)});
                    g.loaded = g.current_font;
                    loaded = true;
                }
            }
        }
    }
    ui::arrow_pointer();
    return loaded;
}

// Size i belongs to item 4 + i, so 6 points is item 4. The loop stops early when the Text menu has
// fewer items, which also covers a menu not yet filled.
void update_size_items() {
    auto& items = g.text_menu.items;
    const uint16_t family = family_of_item(g.current_family);
    for (int i = 0; i < kSizeCount; ++i) {
        const size_t at = static_cast<size_t>(kFirstSizeItem + i);
        if (at >= items.size()) break;
        char state = ui::kItemDisabled;
        if (family_has_size(family, i)) state = i == g.current_size ? ui::kItemMarked : ui::kItemEnabled;
        ui::set_item_state(items[at], state);
    }
}

// The pointer is good only until the font is freed or replaced, so fetch it again after a family
// or size change.
const FontView* loaded_font() { return g.font ? &g.font->view : nullptr; }

void free_loaded_font() {
    g.font.reset();
    g.loaded = -1;
}

int current_family() { return g.current_family; }
int current_size() { return g.current_size; }
// Only stores the index, ignoring one out of range; the current font and the size items follow at
// the next select_family.
void set_current_size(int index) {
    if (index >= 0 && index < kSizeCount) g.current_size = index;
}
int current_font() { return g.current_font; }
int loaded_index() { return g.loaded; }

void set_up_fonts() {
    if (!have_fonts()) return;
    mark_family(g.current_family, ui::kItemEnabled);
    g.current_family = 0;
    g.current_font = 0;
    // Font 0 is the font a new picture types in, at its own size; only when
    // the Text menu does not list that size does the first size it offers
    // for the family take over.
    if (const int own = size_index(g.catalogue.front().point_size); own >= 0) {
        // Set before select_family, which keeps a size the family has. The first record also made
        // menu item 0, so the search there ends at font 0.
        g.current_size = own;
        select_family(0);
        return;
    }
    // This first call writes the item states that the loop below reads; the second call, inside
    // the loop, then picks the font for the size found.
    select_family(0);
    for (int i = 0; i < kSizeCount; ++i) {
        const size_t at = static_cast<size_t>(kFirstSizeItem + i);
        if (at < g.text_menu.items.size() && ui::item_state(g.text_menu.items[at]) != ui::kItemDisabled) {
            g.current_size = i;
            select_family(g.current_family);
            break;
        }
    }
}

// The family index itself stays; set_up_fonts sets it back to 0 for the next picture.
void take_down_fonts() {
    free_loaded_font();
    g.current_font = 0;
    mark_family(g.current_family, ui::kItemEnabled);
}

// The end-text hook lies outside this state and stays installed.
void reset_fonts() { g = FontState{}; }

}  // namespace fonts
