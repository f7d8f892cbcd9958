// The font catalogue of the run, the Fonts menu, the Text menu's record and
// the current font: which family and size are chosen, and the one font held
// in memory while text is typed.
//
// Start-up counts the FONT resources during the walk (font_consumer), then
// builds the catalogue and the Fonts menu (build_catalogue). A picture's
// set-up selects font 0, the first FONT resource; the Text tool loads the
// current font when it is picked and when an insertion point is placed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/font.h"
#include "resources/container.h"
#include "resources/loading.h"
#include "ui/menu_bar.h"

namespace fonts {

inline constexpr int kMaxFamilies = 49;
// The sizes the Text menu offers, in its order; a font of another size is
// never chosen.
inline constexpr std::array<uint8_t, 17> kPointSizes = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18,
                                                        20, 22, 24, 28, 30, 32, 36};
inline constexpr int kSizeCount = static_cast<int>(kPointSizes.size());
// Text menu: Left, Centre, Right, a separator, then one item per point size.
inline constexpr int kFirstSizeItem = 4;
inline constexpr int kTextItems = kFirstSizeItem + kSizeCount;
inline constexpr uint16_t kMsgFontsTitle = 76;
inline constexpr uint16_t kMsgCantLoadFont = 78;

struct CatalogueRecord {
    std::string name;
    uint16_t family = 0;
    uint32_t number = 0;  // of the FONT resource
    uint16_t point_size = 0;
};

// The start-up walk's row for FONT entries: counts each one and collects its
// family number while fewer than 49 are collected.
res::ConsumerRow font_consumer();
// Number of FONT resources the walk saw, and the families it collected.
uint16_t font_count();
const std::vector<uint16_t>& collected_families();

// After the walk: one catalogue record per FONT resource whose header reads,
// and one Fonts menu item per family (at most 49) labelled with its first
// resource's face name. False, with no catalogue and no menu, when there are
// no fonts or the heap cannot hold them; then the Fonts menu is not added.
bool build_catalogue(res::ResourceFile& file);
const std::vector<CatalogueRecord>& catalogue();
bool have_fonts();  // a catalogue with at least one record
ui::Menu& fonts_menu();
// Per Fonts menu item, the family number it stands for.
const std::vector<uint16_t>& item_families();

// The Text menu's record (its items are made by the Text tool, which owns
// alignment; the size items' states are written here).
ui::Menu& text_menu();

// Ends the text entry before the family or size changes (the Text tool
// installs it; it also frees the loaded font).
void set_end_text_hook(void (*hook)());

// The Fonts menu handler: marks the chosen family and makes its font at the
// current size current (moving the size to the family's first listed size
// when it lacks the current one), loads it and updates the size items.
// Needs an open picture and fonts.
void select_family(int item);
// True when the current font's resource is in memory and whole.
bool load_current_font();
// Text menu items 4-20: enabled for the sizes the current family has, the
// current size marked.
void update_size_items();

// The font the text tool draws with, while one is loaded.
const FontView* loaded_font();
void free_loaded_font();

int current_family();  // Fonts menu item
int current_size();    // index into kPointSizes
void set_current_size(int index);
int current_font();    // catalogue index
int loaded_index();    // catalogue index, or -1

// Picture set-up: family 0 marked and selected with font 0 (the first FONT
// resource) at its own size; when the Text menu does not list that size, at
// the first size item it enables.
void set_up_fonts();
// Picture take-down: the loaded font freed, font 0 current, the family's mark gone.
void take_down_fonts();

// Everything back to a run without fonts (tests run start-up more than once).
void reset_fonts();

}  // namespace fonts
