// The installer's fields: one row per shown setting of the configuration
// block, in screen order, with how its value is shown and what Enter does.
// Everything here works on the block alone; the screen is in screen.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "state/config_layout.h"

namespace inst {

enum class Action {
    Cycle,        // Enter steps the word through 0 .. limit - 1 and back to 0
    Bit,          // Enter flips `mask` in the word
    FullScreen,   // 0 <-> 0xFFFF
    MenuStyle,    // 1 <-> 2, other values stay
    ImageMemory,  // 1 -> 2 -> 3 -> 1, other values stay
    Number,       // typed, stored when within [low, high]
    Text,         // typed, up to `limit` characters, stored upper case unless empty
    Path,         // typed, stored upper case and ending in "\"
};

struct Field {
    int row;                  // screen row, from 1
    std::string_view label;   // 27 characters, right-aligned
    Action action;
    app::Word word{};         // for every action but Text and Path
    app::TextField text{};    // for Text and Path
    uint16_t limit = 0;       // Cycle: count of values; Bit: mask; Text, Path: characters
    uint16_t low = 0, high = 0;  // Number: accepted range
    bool set_means_yes = false;  // Bit: whether a set bit shows " YES "
};

std::span<const Field> fields();

// The value as the screen shows it after the label (" %s", " YES " ...).
std::string shown_value(const Field& f, const app::ConfigBlock& block);
// The text an edit starts from: the number printed with "%u", or the text.
std::string edit_text(const Field& f, const app::ConfigBlock& block);
// Enter on a field that changes at once (every action but Number, Text, Path).
void toggle(const Field& f, app::ConfigBlock& block);
// Stores what the line editor returned, by the field's rule.
void store_typed(const Field& f, app::ConfigBlock& block, std::string_view typed);

// How many characters the line editor takes for the field.
size_t edit_length(const Field& f);

// Fills an empty resource directory with `current_directory` (a DOS path),
// with "\" appended when it does not end in one; a directory too long for
// the field leaves it empty.
void default_resource_directory(app::ConfigBlock& block, std::string_view current_directory);

}  // namespace inst
