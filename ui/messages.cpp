/*
 * Keeps the current text of each numbered message as a string of its own, filled from a constant
 * table of defaults that never changes. Lookups and replacements go through one shared table,
 * which is built on first use, so no set-up call is needed. Filling a message reads both copies:
 * the default decides which placeholders may take a value, and the current text decides where they
 * stand. Error codes are turned into message numbers by arithmetic, which ties those codes to the
 * order of the defaults.
 */
#include "ui/messages.h"

#include <array>
#include <string>
#include <vector>

namespace ui {
namespace {

// The position in this list is the message number, so inserting or moving an entry renumbers all
// that follow. A list shorter than kMessageCount still compiles and leaves empty texts at the end;
// a longer one does not compile.
constexpr std::array<std::string_view, kMessageCount> kDefaults{
    "Ok",  // 0
    "Cancel",  // 1
    "Edit",  // 2
    "Load",  // 3
    "Save",  // 4
    "Clear",  // 5
    "Invert",  // 6
    "Paste",  // 7
    "Off",  // 8
    "On",  // 9
    "Next",  // 10
    "Previous",  // 11
    "Import",  // 12
    "Export",  // 13
    "Copy",  // 14
    "Yes",  // 15
    "No",  // 16
    "Can't establish graphics mode.",  // 17
    "Can't locate the mouse driver.",  // 18
    "Error opening the resource file.",  // 19
    "This application has been damaged.",  // 20
    "Set File Type",  // 21
    "File..............%s",  // 22
    "Packed size.......%lu bytes",  // 23
    "Unpacked size.....%lu bytes",  // 24
    "Dimensions........%u by %u",  // 25
    "Colours...........%s",  // 26
    "Creation date.....%s",  // 27
    "Creation time.....%s",  // 28
    "Get File Information",  // 29
    "Infinite",  // 30
    "Error reading %s",  // 31
    "Do you want to save the",  // 32
    "changes to this picture",  // 33
    "before %s?",  // 34
    "quitting",  // 35
    "Do you want to quit?",  // 36
    "%lu bytes",  // 37
    "Printing...",  // 38
    "Hit Esc to abort",  // 39
    "Edit patterns",  // 40
    "Overwrite existing file?",  // 41
    "Clipboard image is too small",  // 42
    "The clipboard is empty",  // 43
    "Set grid size",  // 44
    "Horizontal",  // 45
    "Vertical",  // 46
    "Edit fill",  // 47
    "New",  // 48
    "Illegal size values",  // 49
    "Print",  // 50
    "copies",  // 51
    "Can't save an untitled file",  // 52
    "closing",  // 53
    "Clipboard too large to paste",  // 54
    "Set scale factor",  // 55
    "Anamorphic",  // 56
    "Bad value",  // 57
    "Area too large",  // 58
    "Set Gradient",  // 59
    "Minimum:",  // 60
    "Maximum:",  // 61
    "Magnify",  // 62
    "Gallery",  // 63
    "Can't create gallery",  // 64
    "Damaged gallery",  // 65
    "Error reading gallery",  // 66
    "Error finding gallery",  // 67
    "Empty gallery        ",  // 68
    "%u of %u item(s)    ",  // 69
    "No image in memory",  // 70
    "Nothing to paste",  // 71
    "Can't add to gallery",  // 72
    "Error removing entry",  // 73
    "Nothing to export",  // 74
    "Clipboard",  // 75
    " Fonts",  // 76
    "Empty clipboard    ",  // 77
    "Can't load font",  // 78
    " Fill",  // 79
    ".Left        ",  // 80
    ".Centre      ",  // 81
    ".Right       ",  // 82
    " Tools",  // 83
    "Error opening file",  // 84
    "Error creating file",  // 85
    "Error reading file",  // 86
    "Error writing file",  // 87
    "Format resource error",  // 88
    "Function cancelled",  // 89
    "Error allocating memory",  // 90
    "Bad mode",  // 91
    "Bad preview",  // 92
    "Too many colours",  // 93
    "Bad device",  // 94
    "Bad driver",  // 95
    "Bad data",  // 96
    "Image too large",  // 97
    "Damaged resource file",  // 98
    "Area too large",  // 99
    "Unknown error",  // 100
    "Set brush shape",  // 101
    "%s image memory",  // 102
    "Error reading HELP resource",  // 103
    "Help",  // 104
    "Index",  // 105
    "Done",  // 106
    "processor",  // 107
    "Wait...",  // 108
    "Hit Esc to abort",  // 109
    "Convert to black and white?",  // 110
    "Black and white",  // 111
    "Diffusion",  // 112
    "Atkinson",  // 113
    "Ordered",  // 114
    "Threshold",  // 115
};

struct MessageTable {
    std::array<std::string, kMessageCount> text;
    MessageTable() { reset(); }
    // Assigns every slot, so views handed out earlier by message() must not be used after it.
    void reset() {
        for (size_t i = 0; i < text.size(); ++i) text[i] = kDefaults[i];
    }
};

// The one message table of the program.
MessageTable& table() {
    // Built on the first call rather than at program start, so a caller running during static
    // initialisation still finds the defaults in place.
    static MessageTable t;
    return t;
}

}  // namespace

// The view points into the slot itself and holds only until that message is replaced or the table
// is reset; copy it to keep it longer.
std::string_view message(int n) {
    // Tested before the cast, which would turn a negative number into a huge index.
    if (n < 0 || n >= kMessageCount) return {};
    return table().text[static_cast<size_t>(n)];
}

void replace_message(int n, std::string_view text) {
    if (n < 0 || n >= kMessageCount) return;
    // Without a NUL, find gives npos, the largest size_t, so the minimum is then kMessageMax;
    // substr accepts a count beyond the end of a shorter text.
    text = text.substr(0, std::min(text.find('\0'), kMessageMax));
    // The new string is complete before the slot is assigned, so `text` may itself be a view of
    // the slot being replaced.
    table().text[static_cast<size_t>(n)] = std::string(text);
}

void reset_messages() { table().reset(); }

namespace {

// No entry is a prefix of another, so the order of the search does not matter.
constexpr std::string_view kPlaceholders[] = {"%lu", "%s", "%u"};

// The placeholder that starts `text`, or empty.
std::string_view placeholder_at(std::string_view text) {
    for (std::string_view p : kPlaceholders)
        if (text.starts_with(p)) return p;
    return {};
}

}  // namespace

std::string fill_message(int n, std::initializer_list<std::string_view> values) {
    if (n < 0 || n >= kMessageCount) return {};
    // The placeholders the shipped text has, in order.
    std::vector<std::string_view> wanted;
    // Reads the default, not the current text, so a replacement cannot add placeholders that take
    // values. Ordinary characters push an empty entry, erased after the loop; message 25 leaves
    // {"%u", "%u"}.
    for (std::string_view d = kDefaults[static_cast<size_t>(n)]; !d.empty();) {
        const std::string_view p = placeholder_at(d);
        wanted.push_back(p);
        d.remove_prefix(p.empty() ? 1 : p.size());
    }
    std::erase(wanted, std::string_view{});
    std::string out;
    size_t next = 0;
    const auto* value = values.begin();
    for (std::string_view t = message(n); !t.empty();) {
        const std::string_view p = placeholder_at(t);
        // A placeholder is filled only if it is the next one due and a value is left. Otherwise
        // its '%' is copied and the scan moves on by one character. If message 23, which expects
        // %lu, is replaced by "%u %lu", the value "1234" gives "%u 1234".
        if (!p.empty() && next < wanted.size() && p == wanted[next] && value != values.end()) {
            // The value goes straight to the output and is not scanned, so a '%' inside it stays
            // text.
            out += *value++;
            ++next;
            t.remove_prefix(p.size());
            continue;
        }
        out += t.front();
        t.remove_prefix(1);
    }
    return out;
}

int error_message_number(uint16_t code) {
    if (code == 0) return kMsgOk;
    // Codes 1-13 land on messages 84-96: code 2 gives 85, "Error creating file".
    if (code <= 13) return 83 + code;
    // The three high codes continue at 97-99, so 0x4002 gives 99, "Area too large".
    if (code >= 0x4000 && code <= 0x4002) return 97 + (code - 0x4000);
    return kMsgUnknownError;
}

}  // namespace ui
