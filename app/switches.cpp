/*
 * Turns command-line arguments into changes of the configuration block. Each switch is a row of
 * one table, giving a field, an effect and a value, so a new switch of these kinds needs a new row
 * and no new code. is_switch decides what counts as a switch for both the switch path and
 * picture_argument, which keeps one argument from being taken as both.
 */
#include "app/switches.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace app {
namespace {

enum class Effect { Set, SetBits, ClearBits };

// With Set, value replaces the whole field; with SetBits and ClearBits it is the mask of the bits
// touched, and the rest of the field stays.
struct Switch {
    std::string_view name;
    Word field;
    Effect effect;
    uint16_t value;
};

// Looked up in this order; the first match applies.
constexpr std::array<Switch, 22> kSwitches{{
    {"DOS", Word::ImageMemoryKind, Effect::Set, 1},
    {"EMS", Word::ImageMemoryKind, Effect::Set, 3},
    {"XMS", Word::ImageMemoryKind, Effect::Set, 2},
    {"LP1", Word::PrinterPort, Effect::Set, 0},
    {"LP2", Word::PrinterPort, Effect::Set, 1},
    {"LP3", Word::PrinterPort, Effect::Set, 2},
    {"MBH", Word::MacbinaryOption, Effect::Set, 1},
    {"MBN", Word::MacbinaryOption, Effect::Set, 2},
    {"IFN", Word::IffOption, Effect::SetBits, 0x0001},
    {"IFC", Word::IffOption, Effect::ClearBits, 0x0001},
    {"TGN", Word::TiffOption, Effect::SetBits, 0x0010},
    {"TGC", Word::TiffOption, Effect::ClearBits, 0x0010},
    {"G87", Word::GifOption, Effect::SetBits, 0x1000},
    {"G89", Word::GifOption, Effect::ClearBits, 0x1000},
    {"FUL", Word::FullScreen, Effect::Set, 0xFFFF},
    {"WND", Word::FullScreen, Effect::Set, 0},
    {"NEW", Word::StartupAction, Effect::Set, 1},
    {"OPN", Word::StartupAction, Effect::Set, 2},
    {"ABT", Word::StartupAction, Effect::Set, 3},
    {"NON", Word::StartupAction, Effect::Set, 0},
    {"DDM", Word::MenuStyle, Effect::Set, 2},
    {"PDM", Word::MenuStyle, Effect::Set, 1},
}};

}  // namespace

bool is_switch(std::string_view arg) {
    return !arg.empty() && arg.front() == '/' && arg.find('/', 1) == std::string_view::npos;
}

void apply_switch(ConfigBlock& block, std::string_view arg) {
    // Four characters are the slash and three letters, so "/FU" stops here and substr always
    // yields a full name.
    if (!is_switch(arg) || arg.size() < 4) return;
    std::string name(arg.substr(1, 3));
    // Through unsigned char because std::toupper is undefined for negative values, which plain
    // char can hold for bytes above 0x7F.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const auto s = std::find_if(kSwitches.begin(), kSwitches.end(),
                                [&](const Switch& sw) { return sw.name == name; });
    if (s == kSwitches.end()) return;
    const uint16_t old = block.word(s->field);
    switch (s->effect) {
        case Effect::Set: block.set_word(s->field, s->value); break;
        case Effect::SetBits: block.set_word(s->field, static_cast<uint16_t>(old | s->value)); break;
        // For /TGC, 0x00FF & ~0x0010 leaves 0x00EF. The operands are promoted to int, hence the
        // cast back.
        case Effect::ClearBits: block.set_word(s->field, static_cast<uint16_t>(old & ~s->value)); break;
    }
}

void apply_switches(ConfigBlock& block, std::span<const std::string> args) {
    // Later switches overwrite earlier ones on the same field: /EMS /DOS ends with 1.
    for (const auto& a : args) apply_switch(block, a);
}

std::optional<std::string> picture_argument(std::span<const std::string> args) {
    if (args.empty() || is_switch(args.front())) return std::nullopt;
    return args.front();
}

}  // namespace app
