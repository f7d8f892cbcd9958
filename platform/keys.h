// Keys as the PC keyboard BIOS reports them: a 16-bit word with the scan
// code in the high byte and the character (code page 437) in the low byte.
//
// Both hosts describe a keystroke in the same neutral terms (which key, which
// character, which modifiers) and this one table turns it into the BIOS word,
// so the SDL window and the test scripts cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class Key : uint8_t {
    None,
    Char,  // a character key; KeyStroke::ch says which
    Enter, Esc, Backspace, Tab, Space,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum Modifier : uint8_t { kShift = 1, kCtrl = 2, kAlt = 4 };

// Shift-state bits of the keyboard BIOS.
enum ShiftBit : uint8_t { kRightShiftBit = 1, kLeftShiftBit = 2, kCtrlBit = 4, kAltBit = 8 };

struct KeyStroke {
    Key key = Key::None;
    uint8_t ch = 0;    // Key::Char: the code page 437 character as typed (shift applied)
    uint8_t mods = 0;  // Modifier bits
};

// The BIOS word for a keystroke, or nothing for combinations the BIOS drops.
std::optional<uint16_t> bios_word(const KeyStroke& k);

// A script key name: a single character or Enter, Esc, Backspace, Tab, Space,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F12, with any
// of the prefixes Alt+, Ctrl+, Shift+.
std::optional<KeyStroke> parse_key_name(std::string_view name);

// Code page 437 for a Unicode character (0 when it has none) and back.
uint8_t cp437_from_unicode(char32_t c);
char32_t unicode_from_cp437(uint8_t c);

// Decodes one UTF-8 character from the front of `s`, advancing it; U+FFFD on bad input.
char32_t next_utf8(std::string_view& s);

}  // namespace platform
