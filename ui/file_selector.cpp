#include "ui/file_selector.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_files.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ui {
namespace {

// The selector's own button texts: they are not taken from the message
// table, so a TEXT resource cannot change them.
constexpr std::string_view kOkText = "Ok", kCancelText = "Cancel";
constexpr std::string_view kDriveErrorText = "Error reading drive";

// Offsets from the selector window's top-left corner.
constexpr int kPathX = 8, kPathY = 8;
constexpr int kListX = 8, kListY = 34;
constexpr int kNameX = 184, kNameY = 35;
constexpr int kOkLeft = 168, kOkRight = 200, kCancelLeft = 216, kCancelRight = 280;
constexpr int kButtonTop = 155, kButtonBottom = 170;
// The drive error box, from the selector's corner; its contents from its own.
constexpr int kErrorLeft = 16, kErrorTop = 8, kErrorRight = 240, kErrorBottom = 72;
constexpr int kErrorTextX = 48, kErrorTextY = 10;
constexpr int kErrorOkLeft = 168, kErrorOkRight = 200, kErrorOkTop = 25, kErrorOkBottom = 10;

bool is_directory_entry(std::string_view e) {
    return !e.empty() && e.front() == '\\';
}
bool is_drive_entry(std::string_view e) {
    return !e.empty() && e.front() == '[';
}

std::string drive_entry(char letter) {
    return std::string("[ ") + letter + " ]";
}

// The path display shows the end of the path, where the directory the user
// is in and the wildcard are.
std::string path_tail(const std::string& path) {
    const size_t cap = kPathDisplayCapacity;
    return path.size() <= cap ? path : path.substr(path.size() - cap);
}

void wait_for_release() {
    while (read_buttons() != 0) {
    }
}

// Stays until its "Ok" is pressed (Enter presses it too); other presses do nothing.
void drive_error_box(const Rect& selector) {
    Dialog box;
    if (!box.open(make_rect(selector.left + kErrorLeft, selector.top + kErrorTop,
                            selector.left + kErrorRight, selector.top + kErrorBottom)))
        return;
    const Rect r = box.rect;
    StaticText text;
    create(box, text, r.left + kErrorTextX, r.top + kErrorTextY, kDriveErrorText);
    PushButton ok;
    ok.rect = make_rect(r.left + kErrorOkLeft, r.bottom - kErrorOkTop, r.left + kErrorOkRight,
                        r.bottom - kErrorOkBottom);
    create(box, ok, kOkText);
    run_dialog(box, [&](uint16_t flags, Point p) {
        if (!(flags & kHitPushButton) || find_push_button(box, p) != &ok) return Step::Continue;
        press_button(&ok);
        return Step::Close;
    });
    box.close();
}

// Acts on a "[ X ]" name: the drive's root when the drive can be read, else
// the error box and the path as it was. The name may have been edited in the
// field, so the letter is checked rather than trusted.
void change_drive(std::string& path, std::string_view name, const Rect& selector) {
    const char letter = name.size() > 2 ? name[2] : '\0';
    if (!std::isalpha(static_cast<unsigned char>(letter)) || !platform::probe_drive(letter)) {
        drive_error_box(selector);
        return;
    }
    platform::DosPath p = platform::split_path(path);
    p.drive = std::string(1, letter) + ":";
    p.directory = "\\";
    path = platform::join_path(p);
}

}  // namespace

std::vector<std::string> build_file_list(std::string_view path, std::string_view drive_map,
                                         FileFilter filter) {
    const platform::DosPath p = platform::split_path(path);
    std::vector<std::string> entries;
    if (const auto files = platform::find_files(platform::join_path(p), platform::kAttrNormal)) {
        for (const platform::DirEntry& f : *files)
            if (!(f.attributes & platform::kAttrDirectory) && (!filter || filter(f.name)))
                entries.push_back(f.name);
    }
    const platform::DosPath all{p.drive, p.directory, "*", ".*"};
    if (const auto dirs =
            platform::find_files(platform::join_path(all), platform::kAttrDirectory)) {
        for (const platform::DirEntry& f : *dirs)
            if ((f.attributes & platform::kAttrDirectory) && f.name != ".")
                entries.push_back("\\" + f.name);
    }
    for (const char letter : drive_map) entries.push_back(drive_entry(letter));
    // std::string compares its bytes as unsigned char: digits, letters, "[", "\", "_", "~".
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool enter_directory(std::string& path, std::string_view name) {
    platform::DosPath p = platform::split_path(path);
    // A path without a directory part lists its drive's root.
    if (p.directory.empty()) p.directory = "\\";
    if (name == "..") {
        p.directory = platform::parent_directory(p.directory);
    } else {
        if (!platform::is_dos_name(name)) return false;
        std::string longer = p.directory + std::string(name) + "\\";
        if (longer.size() > platform::kMaxDosDirectory) return false;
        p.directory = std::move(longer);
    }
    path = platform::join_path(p);
    return true;
}

uint16_t file_name_char(uint16_t key) {
    if (key > 0x7F) return 0;
    const int c = std::toupper(key);
    if (std::isalnum(c)) return static_cast<uint16_t>(c);
    switch (c) {
        case '$':
        case '-':
        case '.':
        case '_':
        case '~':
            return static_cast<uint16_t>(c);
        default:
            return 0;
    }
}

char select_file(std::string& path, std::string& name, int x, int y, std::string_view drive_map,
                 FileFilter filter) {
    name.clear();
    Dialog d;
    if (!open_or_beep(d, make_rect(x, y, x + kSelectorWidth, y + kSelectorHeight))) return 0;
    const Rect r = d.rect;

    std::string shown = path_tail(path);
    TextBox path_box;
    create(d, path_box, r.left + kPathX, r.top + kPathY, kPathDisplayCapacity, shown);
    std::vector<std::string>
        entries;  // the listing; emptied before every change and on the way out
    ListBox list;
    create(d, list, r.left + kListX, r.top + kListY, kFileListWidth, kFileListRows, 0, 0, &entries);
    ScrollBar bar;
    create(d, bar, true, list.rect.right, list.rect.top, list.rect.bottom - list.rect.top, 0, 0, 0,
           kDisabled);
    EditField field;
    create(d, field, r.left + kNameX, r.top + kNameY, kNameFieldCapacity, name, file_name_char);
    // The name field is the selector's only field: it has the keys from the
    // start, and gets them back after every press elsewhere (the hit test
    // takes them from it), so a name can always be typed at once.
    const auto give_keys_to_field = [&] {
        field.active = true;
        draw(field);
    };
    give_keys_to_field();
    // "Ok" first and "Cancel" second: Enter and Esc press them.
    PushButton ok, cancel;
    ok.rect =
        make_rect(r.left + kOkLeft, r.top + kButtonTop, r.left + kOkRight, r.top + kButtonBottom);
    create(d, ok, kOkText);
    cancel.rect = make_rect(r.left + kCancelLeft, r.top + kButtonTop, r.left + kCancelRight,
                            r.top + kButtonBottom);
    create(d, cancel, kCancelText);

    const auto press = [&](uint16_t flags, Point p) {
        if (flags & kHitPushButton) {
            PushButton* b = find_push_button(d, p);
            press_button(b);
            if (b == &cancel) name.clear();
            return b == &ok || b == &cancel ? Step::Close : Step::Continue;
        }
        if (flags & kHitVerticalBar) {
            ScrollBar* s = find_scroll_bar(d, p);  // none while the list fits
            if (!s) return Step::Beep;
            track_scroll_bar(*s, flags, p);
            list.first = std::clamp<int>(s->value, 0, s->maximum);
            draw(list);
            return Step::Continue;
        }
        if (flags & kHitListBox) {
            const std::string before = name;
            // Below the last entry nothing is chosen, so nothing can count
            // as the second press on the same entry.
            if (!select_list_item(list, name)) {
                wait_for_release();
                return Step::Continue;
            }
            // Typing goes on after the chosen name.
            field.cursor = static_cast<int>(name.size());
            return name == before ? Step::Close : Step::Continue;
        }
        // In the name field the hit test has put the cursor at the press.
        return flags & kHitEditField ? Step::Continue : Step::Beep;
    };
    const auto on_press = [&](uint16_t flags, Point p) {
        const Step step = press(flags, p);
        if (step != Step::Close) give_keys_to_field();
        return step;
    };

    for (;;) {
        busy_pointer();
        entries = build_file_list(path, drive_map, filter);
        arrow_pointer();
        list.count = static_cast<int>(entries.size());
        list.first = 0;
        const bool scrolls = list.count > kFileListRows;
        bar.mask = scrolls ? kEnabled : kDisabled;
        bar.maximum =
            static_cast<int16_t>(scrolls ? std::min(list.count - kFileListRows, 0x7FFF) : 0);
        bar.value = 0;
        set_value(bar, 0);
        draw(list);
        draw(bar);

        run_dialog(d, on_press);
        entries.clear();
        entries.shrink_to_fit();

        if (is_directory_entry(name)) {
            if (!enter_directory(path, std::string_view(name).substr(1))) error_beep();
        } else if (is_drive_entry(name)) {
            change_drive(path, name, r);
        } else {
            break;
        }
        name.clear();
        field.cursor = 0;
        give_keys_to_field();
        shown = path_tail(path);
        path_box.text = shown;
        draw(path_box);
    }
    d.close();
    return name.empty() ? '\0' : name.front();
}

}  // namespace ui
