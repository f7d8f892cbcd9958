#include "documents/commands.h"

#include <cctype>
#include <cstdlib>

#include "canvas/screen.h"
#include "documents/convert.h"
#include "documents/registry.h"
#include "documents/transfer.h"
#include "editors/grid_line.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/fixed_menus.h"
#include "state/state.h"
#include "tools/fill_menu.h"
#include "tools/gradient.h"
#include "tools/palette.h"
#include "tools/selection.h"
#include "tools/text.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/file_selector.h"
#include "ui/messages.h"
#include "ui/pictures.h"
#include "view/picture_window.h"
#include "view/view.h"

namespace documents {
namespace {

// These bound both sides, but the width is compared after it has been rounded up to whole bytes.
constexpr int kMinSide = 32, kMaxSide = 32759;
constexpr int kSizeFieldCapacity = 6;
constexpr int kSelectorX = 48, kSelectorY = 48;
constexpr size_t kDocumentName = 8;
enum Msg : int {
    kMsgSaveThe = 32, kMsgChangesTo = 33, kMsgBefore = 34, kMsgQuitting = 35, kMsgOverwrite = 41,
    kMsgHorizontal = 45, kMsgVertical = 46, kMsgNew = 48, kMsgIllegalSize = 49, kMsgUntitled = 52,
    kMsgClosing = 53, kMsgYes = 15, kMsgNo = 16,
};
enum Answer : int { kYes = 1, kNo = 2, kCancel = 3 };

// One hook, called at both setup and take-down when it is set. Setting another replaces it.
void (*g_picture_reset)() = nullptr;

// Key filter for the size fields: a digit passes unchanged, and 0 refuses the key. With it neither
// a sign nor a blank can be typed.
uint16_t digits_only(uint16_t key) { return key >= '0' && key <= '9' ? key : 0; }

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required: toupper is undefined for the negative values that a
    // signed char gives for characters above 127.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The File and Extra items a picture enables, and that its close disables.
void picture_menu_states(bool open) {
    using namespace app;
    // New and Open take the opposite state to everything else here, since only one picture can be
    // open at a time.
    const char on = open ? ui::kItemEnabled : ui::kItemDisabled;
    const char off = open ? ui::kItemDisabled : ui::kItemEnabled;
    set_item_state(kFileMenu, 0, off);  // New
    set_item_state(kFileMenu, 1, off);  // Open
    for (int item : {2, 3, 4, 6}) set_item_state(kFileMenu, item, on);  // Close, Save, Save as, Print
    for (int item : {kGradientItem, kEditFillItem, kGridItem, kGridSetupItem, kNoLineItem, kThinLineItem,
                     kThickLineItem, kFullScreenItem, kSetBrushItem})
        set_item_state(kExtraMenu, item, on);
    // Closing disables the whole Edit menu. Opening does not enable it again here, so its items
    // wait for other code to set them.
    if (!open)
        for (size_t i = 0; i < fixed_menu(kEditMenu).items.size(); ++i)
            set_item_state(kEditMenu, static_cast<int>(i), ui::kItemDisabled);
}

void fill_white() {
    const app::AppState& s = app::state();
    // One white row serves for every store. Image memory must already be allocated for the current
    // width and height.
    const std::vector<uint8_t> white(s.row_length(), 0xFF);
    for (int r = 0; r < s.picture_height; ++r) res::store_row(white, r);
}

// Open, and the command line, once image memory holds the file. A picture
// made black and white is untitled and changed: only Save as writes it, so
// the colour file is never replaced by it with one keystroke, and closing
// asks before it is lost.
void finish_open(std::string_view extension, bool converted) {
    app::AppState& s = app::state();
    s.picture_open = true;
    if (!set_up_picture()) {
        s.picture_open = false;
        take_down_picture();
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    app::config().set_text(app::kPictureFileType, upper(extension.substr(extension.empty() ? 0 : 1, 3)));
    if (converted) {
        s.document_name.clear();
        s.modified = true;
    }
    view::render_window();
}

// The full DOS path for a selector result: its drive and directory, the name.
struct Chosen {
    std::string directory;  // drive and directory, ending in "\"
    std::string name;       // base name, at most 8 characters
    std::string extension;  // with its dot
};
// The selector's path still ends in its pattern, which is ignored: "C:\ART\*.*" with "CAT.PCX"
// gives "C:\ART\", "CAT" and ".PCX".
Chosen chosen(const std::string& selector_path, const std::string& name) {
    const platform::DosPath dir = platform::split_path(selector_path);
    const platform::DosPath file = platform::split_path(name);
    return {dir.drive + dir.directory, file.name.substr(0, kDocumentName), file.extension};
}

// Open's second half, for the file chosen in the selector or dropped on the window.
void open_chosen(const Chosen& c) {
    app::AppState& s = app::state();
    s.document_name = c.name;
    s.picture_directory = c.directory;
    ImageInfo info{};
    bool converted = false;
    const uint16_t code = load_or_convert_picture(info, c.directory + c.name + c.extension, converted);
    if (code == 0)
        finish_open(c.extension, converted);
    else
        ui::report_error(code);
}

}  // namespace

void set_picture_reset_hook(void (*hook)()) { g_picture_reset = hook; }

std::optional<PictureSize> new_picture_size(std::string_view typed_width, std::string_view typed_height) {
    // Taken in full: 65536 is too large, not its low 16 bits.
    const long w = std::strtol(std::string(typed_width).c_str(), nullptr, 10);
    const long h = std::strtol(std::string(typed_height).c_str(), nullptr, 10);
    // Rows are whole bytes, so the width goes up to a multiple of 8: 25 becomes 32 and is
    // accepted, while 32753 becomes 32760 and is refused, which leaves 32752 as the widest
    // picture. The height is not rounded. Text with no number reads as 0 and is refused.
    const long width = (w + 7) / 8 * 8;
    if (width < kMinSide || width > kMaxSide || h < kMinSide || h > kMaxSide) return std::nullopt;
    return PictureSize{static_cast<uint16_t>(width), static_cast<uint16_t>(h)};
}

bool set_up_picture() {
    app::AppState& s = app::state();
    s.row_buffer = platform::HeapBlock::allocate(2u * s.row_length());
    if (!s.row_buffer) return false;
    s.document_type.clear();
    picture_menu_states(true);
    tools::selection() = tools::Selection{};
    s.current_tool = app::kNoTool;
    view::layout(s.full_screen);
    tools::pick_tool(tools::kRectSelect);
    editors::line_width_command(app::kThinLineItem);
    s.window_dirty = false;
    s.grid_on = false;
    s.grid_width = s.grid_height = 8;
    app::set_item_state(app::kExtraMenu, app::kGridItem, ui::kItemEnabled);
    s.patterns = app::default_patterns();
    s.current_pattern = 0;
    tools::rebuild_swatches();
    tools::reset_fill_menu();
    if (g_picture_reset) g_picture_reset();
    tools::reset_gradient_settings();
    s.current_brush = 0;
    tools::set_up_text();
    s.modified = false;
    return true;
}

void take_down_picture() {
    app::AppState& s = app::state();
    {
        const ui::PointerHidden hidden;
        canvas::paint_desktop(platform::machine().display);
    }
    ui::main_window().chain.clear();
    tools::remove_palette();
    res::release_image_memory();
    s.row_buffer.reset();
    s.picture_open = false;
    s.document_type.clear();
    picture_menu_states(false);
    tools::take_down_text();
    tools::clear_tool_marks();
    tools::clear_fill_marks();
    if (g_picture_reset) g_picture_reset();
    s.current_tool = app::kNoTool;
    s.previous_tool = 0;
    tools::selection() = tools::Selection{};
}

void new_command(int) {
    app::AppState& s = app::state();
    if (s.picture_open) return;
    const app::ConfigBlock& c = app::config();
    std::string width_text = std::to_string(c.word(app::Word::NewWidth));
    std::string height_text = std::to_string(c.word(app::Word::NewDepth));
    bool ok_pressed = false;
    {
        ui::Dialog d;
        if (!ui::open_or_beep(d, ui::make_rect(48, 48, 270, 140))) return;
        const ui::Rect& r = d.rect;
        ui::StaticText title, horizontal, vertical;
        ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgNew));
        ui::create(d, horizontal, r.left + 8, r.top + 30, ui::message(kMsgHorizontal));
        ui::create(d, vertical, r.left + 8, r.top + 46, ui::message(kMsgVertical));
        ui::EditField width, height;
        // Five digits each (a field holds one less than its capacity): the
        // limits 32759 and 65536 must be typeable to be accepted or refused.
        ui::create(d, width, r.left + 104, r.top + 30, kSizeFieldCapacity, width_text, digits_only);
        ui::create(d, height, r.left + 104, r.top + 46, kSizeFieldCapacity, height_text, digits_only);
        ui::PushButton ok, cancel;
        ui::create_ok_cancel(d, ok, &cancel);
        ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
            if (flags & ui::kHitEditField) {
                if (ui::EditField* e = ui::find_edit_field(d, p)) {
                    ui::activate_edit_field(*e);
                    ui::draw(*e);
                }
                return ui::Step::Continue;
            }
            if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
            return ui::press_ok_or_cancel(d, p, ok, cancel, ok_pressed);
        });
    }
    if (!ok_pressed) return;
    const auto size = new_picture_size(width_text, height_text);
    if (!size) {
        ui::alert(ui::message(kMsgIllegalSize));
        return;
    }
    s.picture_width = size->width;
    s.picture_height = size->height;
    if (!res::allocate_image_memory(uint32_t{s.row_length()} * s.picture_height, s.row_length(), s.picture_height,
                                    0, app::config().word(app::Word::ConventionalReserve))) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    s.picture_open = true;
    fill_white();
    if (!set_up_picture()) {
        s.picture_open = false;
        take_down_picture();
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    s.document_name.clear();
    fill_white();
    view::render_window();
}

void open_command(int) {
    app::AppState& s = app::state();
    if (s.picture_open) return;
    std::string path = s.picture_directory + "*.*";
    std::string name;
    platform::machine().gfx.setwritemode(platform::COPY_PUT);
    if (!ui::select_file(path, name, kSelectorX, kSelectorY, app::config().text(app::kDriveMap), accept_file_name))
        return;
    open_chosen(chosen(path, name));
}

void open_dropped_file(std::string_view host_path) {
    // Seen through the drive map, as a picture named on the command line.
    const auto mapped = platform::dos_path_of_host(host_path);
    if (!mapped) {
        ui::report_error(1);
        return;
    }
    const std::string dos = upper(*mapped);
    // A file no driver reads is refused before the open picture is closed for it.
    if (!find_driver(dos)) {
        ui::report_error(ui::kErrFormatResource);
        return;
    }
    app::AppState& s = app::state();
    if (s.picture_open) {
        close_command(0);
        if (s.picture_open) return;  // the question was cancelled
    }
    const platform::DosPath p = platform::split_path(dos);
    open_chosen({p.drive + p.directory, p.name.substr(0, kDocumentName), p.extension});
}

void open_named_file(std::string_view argument) {
    app::AppState& s = app::state();
    // A host path (it has a "/", or it names a host file of the current
    // folder, such as "my cat.png") is first seen through the drive map, so
    // /home/ann/my cat.png opens as, say, C:\HOME\ANN\MYCAT~1.PNG. Any
    // other argument is a DOS path.
    std::string dos(argument);
    const bool host_path = argument.find('/') != std::string_view::npos;
    if (host_path || platform::host_path_exists(argument)) {
        const auto mapped = platform::dos_path_of_host(argument);
        if (mapped) {
            dos = *mapped;
        } else if (host_path) {
            ui::report_error(1);
            open_command(0);
            return;
        }
    }
    const std::string arg = upper(dos);
    platform::DosPath p = platform::split_path(arg);
    s.document_name = p.name.substr(0, kDocumentName);
    const std::string ext = p.extension.size() > 1 ? p.extension.substr(1) : "";
    for (const DriverRecord& r : drivers())
        if (r.extension == ext) app::config().set_text(app::kPictureFileType, ext);
    const platform::DosPath cwd = platform::split_path(platform::current_directory());
    if (p.drive.empty()) p.drive = cwd.drive;
    if (p.directory.empty()) p.directory = cwd.directory;
    s.picture_directory = p.drive + p.directory;
    ImageInfo info{};
    bool converted = false;
    const uint16_t code = load_or_convert_picture(info, platform::join_path(p), converted);
    if (code == 0) {
        finish_open(p.extension, converted);
        return;
    }
    ui::report_error(code);
    open_command(0);
}

int save() {
    app::AppState& s = app::state();
    if (!s.picture_open) return 0;
    tools::drop_selection();
    view::write_back_if_dirty();
    if (s.document_name.empty()) {
        ui::alert(ui::message(kMsgUntitled));
        return 0;
    }
    const std::string file = s.document_name + "." + picture_file_type();
    const std::string full = s.picture_directory + file;
    ImageInfo info = picture_info(s.picture_width, s.picture_height);
    if (platform::file_exists(full) && !ui::confirm(ui::message(kMsgOverwrite), file)) return 0;
    const uint16_t code = save_rows_to_file(full, info, picture_row_source());
    if (code == 0)
        s.modified = false;
    else
        ui::report_error(code);
    return 1;
}

int save_as() {
    app::AppState& s = app::state();
    if (!s.picture_open) return 0;
    std::string path = s.picture_directory + "*." + picture_file_type();
    std::string name;
    if (!ui::select_file(path, name, kSelectorX, kSelectorY, app::config().text(app::kDriveMap), accept_file_name))
        return 0;
    const Chosen c = chosen(path, name);
    // A typed extension of a registered type is the type of this picture
    // from now on; any other gives way to the picture's type. The picture
    // file type stays: it is what New and the next pictures start with.
    const std::string type = accept_file_name(upper(name)) ? upper(c.extension.substr(1)) : picture_file_type();
    // The name must make a DOS file name with that type: "." and ".." name
    // folders, and would make hidden files such as "..PCX".
    if (!platform::is_dos_name(c.name + "." + type)) {
        ui::report_error(ui::kErrCreatingFile);
        return 0;
    }
    s.picture_directory = c.directory;
    s.document_name = c.name;
    s.document_type = type;
    return save();
}

int ask_to_save_changes(std::string_view verb) {
    ui::Dialog d;
    // A dialog that cannot open counts as Cancel, so the picture stays and the caller stops.
    if (!ui::open_or_beep(
            d, ui::make_rect(ui::kAlertLeft, ui::kAlertTop, ui::kAlertRight, ui::kAlertBottom)))
        return kCancel;
    const ui::Rect& r = d.rect;
    const std::string before = ui::fill_message(kMsgBefore, {verb});
    ui::IconButton picture;
    ui::create(d, picture, r.left + 8, r.top + 10, ui::alert_picture(), 0, nullptr, ui::kDisabled);
    ui::StaticText l1, l2, l3;
    ui::create(d, l1, r.left + 48, r.top + 10, ui::message(kMsgSaveThe));
    ui::create(d, l2, r.left + 48, r.top + 20, ui::message(kMsgChangesTo));
    ui::create(d, l3, r.left + 48, r.top + 30, before);
    ui::PushButton yes, no, cancel;
    // Each button is placed from the right edge of the one before, so they must be laid out in
    // this order. Cancel is created third, which is the number escape_button uses.
    yes.rect = ui::label_rect(ui::message(kMsgYes), r.left + 8, r.bottom - 23);
    ui::create(d, yes, ui::message(kMsgYes));
    no.rect = ui::label_rect(ui::message(kMsgNo), yes.rect.right + 8, r.bottom - 23);
    ui::create(d, no, ui::message(kMsgNo));
    cancel.rect = ui::label_rect(ui::message(ui::kMsgCancel), no.rect.right + 8, r.bottom - 23);
    ui::create(d, cancel, ui::message(ui::kMsgCancel));
    // Esc must never be "No": that throws the picture away.
    d.escape_button = 3;
    int answer = kCancel;
    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
        ui::PushButton* b = ui::find_push_button(d, p);
        ui::press_button(b);
        if (b == &yes) answer = kYes;
        else if (b == &no) answer = kNo;
        else if (b == &cancel) answer = kCancel;
        else return ui::Step::Continue;
        return ui::Step::Close;
    });
    return answer;
}

namespace {

// Yes saves (through Save as when untitled or when Save wrote nothing).
void save_for_question() {
    // An untitled picture goes straight to Save as, because Save would only show its alert. Save
    // as calls save itself, so the two share the overwrite question.
    if (app::state().document_name.empty() || save() == 0) save_as();
}

}  // namespace

void close_command(int) {
    app::AppState& s = app::state();
    if (!s.picture_open) return;
    // Dropped before `modified` is read, so that a change made by the drop is still asked about.
    tools::drop_selection();
    if (s.modified) {
        const int answer = ask_to_save_changes(ui::message(kMsgClosing));
        if (answer == kCancel) return;
        if (answer == kYes) save_for_question();
    }
    take_down_picture();
}

void save_command(int) { save(); }
void save_as_command(int) { save_as(); }

void quit_command(int) {
    app::AppState& s = app::state();
    // With unsaved changes the save question takes the place of the plain confirmation, which is
    // left for an unmodified picture or none. Quitting only clears `running`; the picture is not
    // taken down here.
    if (s.picture_open && s.modified) {
        const int answer = ask_to_save_changes(ui::message(kMsgQuitting));
        if (answer == kCancel) return;
        if (answer == kYes) save_for_question();
        s.running = false;
        return;
    }
    if (ui::confirm(ui::message(ui::kMsgDoYouWantToQuit), "")) s.running = false;
}

}  // namespace documents
