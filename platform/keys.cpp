/*
 * Turns script key names into neutral keystrokes and keystrokes into BIOS words, and converts
 * characters between UTF-8, Unicode and code page 437. A name loses its modifier prefixes, is
 * looked up among the named keys, and failing that must be one character of the code page. The
 * word is then built from constant tables: the key picks the row and the modifiers pick the
 * column, with Alt ahead of Ctrl and Ctrl ahead of Shift.
 */
#include "platform/keys.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {

namespace {

// Scan codes of the US layout's character keys, indexed by the unshifted
// ASCII character; `shifted` is the character the key gives with Shift.
struct CharKey {
    char plain;
    char shifted;
    uint8_t scan;
};

constexpr CharKey kCharKeys[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
};

const CharKey* find_char_key(uint8_t ch) {
    // Either character finds the key, so '!' and '1' both give the entry with scan code 0x02.
    for (const CharKey& k : kCharKeys)
        if (static_cast<uint8_t>(k.plain) == ch || static_cast<uint8_t>(k.shifted) == ch) return &k;
    return nullptr;
}

uint16_t word(unsigned scan, unsigned ch) { return static_cast<uint16_t>((scan << 8) | ch); }

// Scan codes of the keys that give no character: plain, Shift, Ctrl, Alt.
struct NamedKey {
    Key key;
    std::string_view name;
    uint8_t plain, shift, ctrl, alt;  // 0: the BIOS gives nothing for it
};

constexpr NamedKey kNamedKeys[] = {
    {Key::Up, "Up", 0x48, 0x48, 0x8D, 0x98},
    {Key::Down, "Down", 0x50, 0x50, 0x91, 0xA0},
    {Key::Left, "Left", 0x4B, 0x4B, 0x73, 0x9B},
    {Key::Right, "Right", 0x4D, 0x4D, 0x74, 0x9D},
    {Key::Home, "Home", 0x47, 0x47, 0x77, 0x97},
    {Key::End, "End", 0x4F, 0x4F, 0x75, 0x9F},
    {Key::PgUp, "PgUp", 0x49, 0x49, 0x84, 0x99},
    {Key::PgDn, "PgDn", 0x51, 0x51, 0x76, 0xA1},
    {Key::Ins, "Ins", 0x52, 0x52, 0x92, 0xA2},
    {Key::Del, "Del", 0x53, 0x53, 0x93, 0xA3},
    {Key::F1, "F1", 0x3B, 0x54, 0x5E, 0x68},
    {Key::F2, "F2", 0x3C, 0x55, 0x5F, 0x69},
    {Key::F3, "F3", 0x3D, 0x56, 0x60, 0x6A},
    {Key::F4, "F4", 0x3E, 0x57, 0x61, 0x6B},
    {Key::F5, "F5", 0x3F, 0x58, 0x62, 0x6C},
    {Key::F6, "F6", 0x40, 0x59, 0x63, 0x6D},
    {Key::F7, "F7", 0x41, 0x5A, 0x64, 0x6E},
    {Key::F8, "F8", 0x42, 0x5B, 0x65, 0x6F},
    {Key::F9, "F9", 0x43, 0x5C, 0x66, 0x70},
    {Key::F10, "F10", 0x44, 0x5D, 0x67, 0x71},
    {Key::F11, "F11", 0x85, 0x87, 0x89, 0x8B},
    {Key::F12, "F12", 0x86, 0x88, 0x8A, 0x8C},
};

// The control keys that do give a character: plain, Shift, Ctrl, Alt words.
struct ControlKey {
    Key key;
    std::string_view name;
    uint16_t plain, shift, ctrl, alt;
};

constexpr ControlKey kControlKeys[] = {
    {Key::Enter, "Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {Key::Esc, "Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {Key::Backspace, "Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {Key::Tab, "Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {Key::Space, "Space", 0x3920, 0x3920, 0x3920, 0x3920},
};

// Code page 437 characters 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp437High = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

}  // namespace

std::optional<uint16_t> bios_word(const KeyStroke& k) {
    const bool alt = k.mods & kAlt, ctrl = k.mods & kCtrl, shift = k.mods & kShift;
    if (k.key == Key::Char) {
        const CharKey* ck = find_char_key(k.ch);
        // A character outside the table, such as 0x82, has scan code 0 and goes through as itself.
        // With Ctrl or Alt there is no key to combine, so the stroke gives nothing.
        if (!ck) return ctrl || alt ? std::nullopt : std::optional<uint16_t>(k.ch);
        // Alt words have a zero character byte and differ by scan code alone: Alt+N is 0x3100.
        // Ctrl and Shift held as well change nothing.
        if (alt) {
            // Alt+digit row has its own scan codes (Alt+1 = 0x78 .. Alt+= = 0x83).
            if (ck->scan >= 0x02 && ck->scan <= 0x0D) return word(ck->scan + 0x76, 0);
            return word(ck->scan, 0);
        }
        if (ctrl) {
            // The table's plain letters are lower case, so the case of k.ch does not matter.
            // Ctrl+X gives 'x' - 'a' + 1 = 24, which makes the word 0x2D18.
            if (std::isalpha(static_cast<unsigned char>(ck->plain)))
                return word(ck->scan, static_cast<unsigned>(ck->plain - 'a' + 1));
            // Only these six keys besides the letters have a Ctrl word. Going by the plain
            // character makes Ctrl with '@' the same as Ctrl with '2'.
            switch (ck->plain) {
                case '[': return word(ck->scan, 0x1B);
                case '\\': return word(ck->scan, 0x1C);
                case ']': return word(ck->scan, 0x1D);
                case '2': return word(ck->scan, 0x00);
                case '6': return word(ck->scan, 0x1E);
                case '-': return word(ck->scan, 0x1F);
                default: return std::nullopt;
            }
        }
        // The character as typed; Shift on a letter gives its capital.
        uint8_t c = k.ch;
        // Shift acts only on an unshifted character, so a character that came with Shift already
        // applied stays as it is: 'a' with Shift and 'A' without both end as 0x1E41.
        if (shift && c == static_cast<uint8_t>(ck->plain)) c = static_cast<uint8_t>(ck->shifted);
        return word(ck->scan, c);
    }
    for (const ControlKey& ck : kControlKeys) {
        if (ck.key != k.key) continue;
        return alt ? ck.alt : ctrl ? ck.ctrl : shift ? ck.shift : ck.plain;
    }
    for (const NamedKey& nk : kNamedKeys) {
        if (nk.key != k.key) continue;
        uint8_t scan = alt ? nk.alt : ctrl ? nk.ctrl : shift ? nk.shift : nk.plain;
        // These keys have no character, so the low byte is 0: Ctrl+Left is 0x7300.
        return word(scan, 0);
    }
    // Reached by a key in neither table, such as Key::None.
    return std::nullopt;
}

std::optional<KeyStroke> parse_key_name(std::string_view name) {
    KeyStroke k;
    // Each turn strips one prefix, so prefixes may come in any order and a repeated one only sets
    // its bit again. They are matched with their exact case.
    for (;;) {
        if (name.size() > 1 && name.starts_with("Alt+")) {
            k.mods |= kAlt;
            name.remove_prefix(4);
        } else if (name.size() > 1 && name.starts_with("Ctrl+")) {
            k.mods |= kCtrl;
            name.remove_prefix(5);
        } else if (name.size() > 1 && name.starts_with("Shift+")) {
            k.mods |= kShift;
            name.remove_prefix(6);
        } else {
            break;
        }
    }
    // A bare prefix such as "Alt+" ends here, with no key left to name.
    if (name.empty()) return std::nullopt;
    // Whole names come before single characters; otherwise "Esc" would be decoded as 'E' with text
    // left over and be refused.
    for (const ControlKey& ck : kControlKeys)
        if (ck.name == name) return k.key = ck.key, k;
    for (const NamedKey& nk : kNamedKeys)
        if (nk.name == name) return k.key = nk.key, k;
    std::string_view rest = name;
    char32_t c = next_utf8(rest);
    // Text after the first character means an unknown name: "F13" leaves "13".
    if (!rest.empty()) return std::nullopt;
    uint8_t ch = cp437_from_unicode(c);
    // This also refuses malformed UTF-8, because U+FFFD has no place in the code page, and control
    // characters, which map to 0.
    if (ch == 0) return std::nullopt;
    // With Alt or Ctrl a letter names its key, whatever its case.
    if ((k.mods & (kAlt | kCtrl)) && std::isupper(ch)) ch = static_cast<uint8_t>(std::tolower(ch));
    // Shift stays in mods and is not applied to ch; bios_word does that, so "Shift+a" still
    // becomes 0x1E41.
    k.key = Key::Char;
    k.ch = ch;
    return k;
}

uint8_t cp437_from_unicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
    // The position in the table is the code less 0x80: 'é' stands at index 2 and gives 0x82.
    for (size_t i = 0; i < kCp437High.size(); ++i)
        if (kCp437High[i] == c) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

char32_t unicode_from_cp437(uint8_t c) {
    // The lower half passes unchanged, control codes and 0x7F included, though cp437_from_unicode
    // returns 0 for those.
    if (c < 0x80) return c;
    return kCp437High[c - 0x80];
}

char32_t next_utf8(std::string_view& s) {
    if (s.empty()) return 0;
    auto b = static_cast<unsigned char>(s[0]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte matches no pattern and gives 0.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || s.size() < n) {
        // One byte is consumed even on an error, so a caller looping over non-empty text makes
        // progress.
        s.remove_prefix(1);
        return 0xFFFD;
    }
    // The shift leaves the lead byte's payload: for two bytes 0x7F >> 2 is 0x1F. The bytes C3 A9
    // give 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        auto cb = static_cast<unsigned char>(s[i]);
        if ((cb & 0xC0) != 0x80) {
            // Only the lead byte is dropped, so the byte that broke the sequence can start the
            // next character.
            s.remove_prefix(1);
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    s.remove_prefix(n);
    return c;
}

}  // namespace platform
