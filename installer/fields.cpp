/*
 * Drives a settings screen from one constant table: a row names the word or text it edits in the
 * configuration block, and its action picks the branch that shows, steps or stores the value.
 * shown_value renders the value. Enter leads either to toggle, which changes the block at once, or
 * to a typed edit that starts from edit_text, is bounded by edit_length and ends in store_typed.
 * Nothing but constants is kept here, so the caller's block is the state that all of these share.
 */
#include "installer/fields.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace inst {
namespace {

using app::Word;

// Five digits are enough for the largest uint16_t, 65535.
constexpr size_t kNumberLength = 5;

// The printers by the index the default printer word holds.
constexpr std::array<std::string_view, 9> kPrinters = {
    "LaserJet 75 DPI",    "LaserJet 100 DPI",   "LaserJet 150 DPI",   "LaserJet 300 DPI", "PostScript 75 DPI",
    "PostScript 100 DPI", "PostScript 150 DPI", "PostScript 300 DPI", "Dot matrix",
};
constexpr std::array<std::string_view, 3> kPorts = {"LPT1", "LPT2", "LPT3"};
// These carry their own leading blank and are all seven characters long, so shown_value returns
// them as they are; to printer and port names it adds the blank.
constexpr std::array<std::string_view, 4> kStartup = {" NONE  ", " NEW   ", " OPEN  ", " ABOUT "};

// Turning the option on sets all sixteen bits, though shown_value and toggle take any nonzero word
// as on.
constexpr uint16_t kFullScreenOn = 0xFFFF;

// The text a field of `size` bytes holds at most (the rest is its NUL).
constexpr uint16_t capacity(app::TextField f) { return static_cast<uint16_t>(f.size - 1); }

// The initializers are positional, so empty braces skip the text member in word rows and the word
// member in text rows. Cycle limits come from the name arrays, so a name added there is reached by
// toggle without a change here. The GIF row alone has set_means_yes; in the other Bit rows a
// cleared bit shows as YES.
constexpr std::array kFields = {
    Field{3, "           Default printer:", Action::Cycle, Word::DefaultPrinter, {}, kPrinters.size()},
    Field{4, "              Printer port:", Action::Cycle, Word::PrinterPort, {}, kPorts.size()},
    Field{5, "         Default new width:", Action::Number, Word::NewWidth, {}, 0, 32, 32759},
    Field{6, "         Default new depth:", Action::Number, Word::NewDepth, {}, 0, 32, 32759},
    Field{7, "          Macbinary header:", Action::Bit, Word::MacbinaryOption, {}, 0x0002},
    Field{8, "    Compress IFF/LBM files:", Action::Bit, Word::IffOption, {}, 0x0001},
    Field{9, "       Compress TIFF files:", Action::Bit, Word::TiffOption, {}, 0x0010},
    Field{10, "      Create GIF 87a files:", Action::Bit, Word::GifOption, {}, 0x1000, 0, 0, true},
    Field{11, "    Default to full screen:", Action::FullScreen, Word::FullScreen},
    Field{12, "          Startup function:", Action::Cycle, Word::StartupAction, {}, kStartup.size()},
    Field{13, "         Default file type:", Action::Text, {}, app::kPictureFileType, 3},
    Field{14, " File type for save screen:", Action::Text, {}, app::kScreenFileType, 3},
    Field{15, "    Pattern file extension:", Action::Text, {}, app::kPatternExtension, 3},
    Field{16, "      Brush file extension:", Action::Text, {}, app::kBrushExtension, 3},
    Field{17, "       Small airbrush size:", Action::Number, Word::AirbrushSmall, {}, 0, 3, 47},
    Field{18, "       Large airbrush size:", Action::Number, Word::AirbrushLarge, {}, 0, 3, 47},
    Field{19, "                 Menu type:", Action::MenuStyle, Word::MenuStyle},
    Field{20, "              Image memory:", Action::ImageMemory, Word::ImageMemoryKind},
    Field{21, "                 Drive map:", Action::Text, {}, app::kDriveMap, 26},
    // The edit takes what the field holds; the screen shows 48 columns of it.
    Field{22, "           Path to INK.RES:", Action::Path, {}, app::kResourceDirectory,
          capacity(app::kResourceDirectory)},
};

std::string upper(std::string_view s) {
    std::string out(s);
    // toupper is defined for unsigned char values and EOF, so a negative char has to be converted
    // first.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string padded(std::string_view s, size_t width) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// The leading decimal digits of a typed number; anything else gives 0.
unsigned long leading_number(std::string_view s) {
    // "40x" gives 40 and "x40" gives 0, which store_typed turns down because the smallest lower
    // bound in the table is 3.
    unsigned long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n;
}

}  // namespace

std::span<const Field> fields() { return kFields; }

std::string shown_value(const Field& f, const app::ConfigBlock& block) {
    // Text and Path rows carry a default Word, so the value read here means nothing for them and
    // their case uses f.text instead.
    const uint16_t w = block.word(f.word);
    const auto yes_no = [](bool yes) { return std::string(yes ? " YES " : " NO  "); };
    switch (f.action) {
        case Action::Cycle:
            // Eighteen is the length of the longest name, "PostScript 100 DPI"; "LaserJet 75 DPI"
            // gets three blanks to match. An index past the table shows as blanks instead of
            // reading beyond the array.
            if (f.word == Word::DefaultPrinter) return " " + padded(w < kPrinters.size() ? kPrinters[w] : "", 18);
            if (f.word == Word::PrinterPort) return " " + std::string(w < kPorts.size() ? kPorts[w] : "");
            return std::string(w < kStartup.size() ? kStartup[w] : "");
        // With mask 0x0002 set, the test is true and set_means_yes is false, so the result is NO;
        // with the GIF mask 0x1000 set, both are true and it is YES.
        case Action::Bit: return yes_no(((w & f.limit) != 0) == f.set_means_yes);
        case Action::FullScreen: return yes_no(w != 0);
        case Action::MenuStyle: return w == 1 ? " PULL DOWN " : w == 2 ? " DROP DOWN " : "";
        case Action::ImageMemory: return w == 1 ? " DOS " : w == 2 ? " XMS " : w == 3 ? " EMS " : "";
        case Action::Number: return " " + std::to_string(w);
        case Action::Text:
        case Action::Path: return " " + block.text(f.text);
    }
    return "";
}

// Unlike shown_value this adds no leading blank, which leading_number would stop at and read as 0.
std::string edit_text(const Field& f, const app::ConfigBlock& block) {
    return f.action == Action::Number ? std::to_string(block.word(f.word)) : block.text(f.text);
}

size_t edit_length(const Field& f) { return f.action == Action::Number ? kNumberLength : f.limit; }

void toggle(const Field& f, app::ConfigBlock& block) {
    const uint16_t w = block.word(f.word);
    switch (f.action) {
        // The sum is an int, so 65535 + 1 does not wrap: with a limit of 3, a word of 2 or any
        // larger stray value goes to 0.
        case Action::Cycle: block.set_word(f.word, static_cast<uint16_t>(w + 1 < f.limit ? w + 1 : 0)); break;
        // Exclusive or leaves the other bits of the word as they were.
        case Action::Bit: block.set_word(f.word, static_cast<uint16_t>(w ^ f.limit)); break;
        case Action::FullScreen: block.set_word(f.word, w != 0 ? 0 : kFullScreenOn); break;
        case Action::MenuStyle:
            // 3 - w swaps 1 and 2; without the test a word of 0 would become 3.
            if (w == 1 || w == 2) block.set_word(f.word, static_cast<uint16_t>(3 - w));
            break;
        case Action::ImageMemory:
            if (w >= 1 && w <= 3) block.set_word(f.word, static_cast<uint16_t>(w % 3 + 1));
            break;
        case Action::Number:
        case Action::Text:
        case Action::Path: break;
    }
}

void store_typed(const Field& f, app::ConfigBlock& block, std::string_view typed) {
    switch (f.action) {
        case Action::Number: {
            if (typed.empty()) return;
            const unsigned long n = leading_number(typed);
            // Input out of range is dropped, not clamped: 31 typed for the width keeps the old
            // value. The largest bound in the table, 32759, fits sixteen bits, so the cast loses
            // nothing.
            if (n >= f.low && n <= f.high) block.set_word(f.word, static_cast<uint16_t>(n));
            return;
        }
        case Action::Text:
            if (!typed.empty()) block.set_text(f.text, upper(typed));
            return;
        case Action::Path: {
            std::string path = upper(typed);
            // An empty edit turns into "\" here, whereas an empty Text edit changes nothing. The
            // empty test has to come first because back() needs at least one character.
            if (path.empty() || path.back() != '\\') path += '\\';
            // A full field has no room for the "\": it keeps its value.
            block.set_text(f.text, path);
            return;
        }
        default: return;
    }
}

void default_resource_directory(app::ConfigBlock& block, std::string_view current_directory) {
    // A directory already stored wins over the current one.
    if (!block.text(app::kResourceDirectory).empty()) return;
    std::string dir(current_directory);
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    block.set_text(app::kResourceDirectory, dir);  // too long: stays empty
}

}  // namespace inst
