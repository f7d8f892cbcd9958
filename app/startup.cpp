/*
 * Brings the program up, runs its main loop and takes it down again. run_program passes through
 * fixed stages: resource file, switches, mouse, graphics mode, the resource walk, menus, then the
 * start-up action and the loop. The stages share AppState and the configuration block; switches
 * overwrite fields of the block and later stages read them there. A failure before graphics mode
 * is told on the text screen and returns at once, while later exits first go through
 * shut_down_screen.
 */
#include "app/startup.h"

#include <algorithm>

#include "app/hooks.h"
#include "app/main_loop.h"
#include "app/menus.h"
#include "app/recovery.h"
#include "app/switches.h"
#include "app/text_resources.h"
#include "canvas/screen.h"
#include "documents/commands.h"
#include "documents/registry.h"
#include "documents/save_screen.h"
#include "info/about.h"
#include "fonts/fonts.h"
#include "info/banner.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/processor.h"
#include "printing/printer_driver.h"
#include "resources/image_memory.h"
#include "resources/loading.h"
#include "state/config_block.h"
#include "state/state.h"
#include "tools/fill_menu.h"
#include "tools/palette.h"
#include "tools/selection.h"
#include "tools/text.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"

namespace app {
namespace {

void print_message(int n) { platform::text_print(ui::message(n)); }

// Alt+1 saves the screen wherever the program is, then is gone.
uint16_t global_key_filter(uint16_t key) { return documents::save_screen_hot_key(key); }

// Makes a directory ready to have a file name appended: C:\PICS becomes C:\PICS\, one that already
// ends in a backslash is unchanged, and an empty one becomes a lone backslash.
std::string with_backslash(std::string dir) {
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

void paint_desktop() {
    // Named so that it lives until the function returns; an unnamed temporary would be gone before
    // the painting starts.
    const ui::PointerHidden hidden;
    canvas::paint_desktop(platform::machine().display);
}

// Enters graphics mode (step 9). False when there is no adapter or the
// kernel refuses it.
bool enter_graphics_mode() {
    platform::Machine& m = platform::machine();
    const platform::DisplayKind kind = m.gfx.detectgraph();
    if (kind == platform::DisplayKind::None) return false;
    m.gfx.initgraph(kind);
    // initgraph returns no status here, so its outcome is asked for separately before anything is
    // drawn or stored.
    if (m.gfx.graphresult() != platform::grOk) return false;
    m.gfx.setcolor(m.gfx.getmaxcolor());
    AppState& s = state();
    s.display_kind = static_cast<uint16_t>(kind);
    // The last two limits stay 8 pixels short of the display's size: 640 x 480 gives 632 and 472.
    ui::set_pointer_range(0, 1, m.display.width - 8, m.display.height - 8, s.display_kind);
    platform::delay_ms(1);
    return true;
}

// Steps 24-27: pointer off, text mode, keys dropped, the banner, the file closed.
void shut_down_screen() {
    platform::Machine& m = platform::machine();
    ui::hide_pointer();
    m.gfx.closegraph();
    ui::restore_video_mode_byte();
    platform::bios_flush_keys();
    const ConfigBlock& c = config();
    for (const auto& line : info::closing_banner_lines(c.word(Word::VersionMajor), c.word(Word::VersionMinor),
                                                       static_cast<char>(c.word(Word::RevisionLetter))))
        platform::text_print(line);
    state().resource_file.reset();
}

void startup_action(const std::optional<std::string>& picture) {
    if (picture) {
        documents::open_named_file(*picture);
        return;
    }
    switch (config().word(Word::StartupAction)) {
        case 1: documents::new_command(0); break;
        case 2: documents::open_command(0); break;
        case 3: info::about_command(0); break;
        default: break;
    }
}

}  // namespace

int run_program(std::span<const std::string> args) {
    AppState& s = state();
    ConfigBlock& c = config();

    s.processor_class = platform::processor_class();
    c.set_word(Word::ProcessorClass, s.processor_class);
    s.patterns = app::default_patterns();
    s.brushes = app::default_brushes();
    s.tool_icons = {};

    const auto res_path = platform::host_path(c.text(kResourceDirectory) + "INKM.RES");
    // Only read: an installed INKM.RES belongs to root and every user starts from it.
    if (res_path) s.resource_file = res::open(*res_path, res::Access::ReadOnly);
    // Covers both failures: no host path for the name, and a file that would not open. Later
    // stages dereference resource_file without asking again.
    if (!s.resource_file) {
        print_message(ui::kMsgNoResourceFile);
        return kExitNoResources;
    }
    if (!info::banner_intact()) {
        print_message(ui::kMsgDamagedProgram);
        return kExitNoResources;
    }
    // Must precede every reader of the fields it can change: the image memory kind just below,
    // then the menu style, the full-screen flag and the start-up action.
    apply_switches(c, args);
    // Called while the text screen is still up, as its line goes to stderr.
    tell_of_recovery_copies();
    res::choose_image_memory(c.word(Word::ImageMemoryKind));

    if (ui::reset_mouse() == 0) {
        print_message(ui::kMsgNoMouse);
        return kExitNoMachine;
    }
    if (!enter_graphics_mode()) {
        print_message(ui::kMsgNoGraphics);
        return kExitNoMachine;
    }
    // The text cursor has no place on this display and Ctrl-C / Ctrl-Break
    // never reach the program: the machine ignores them from boot.

    ui::show_pointer();
    paint_desktop();
    ui::reset_main_window();
    ui::reset_menu_bar();
    ui::set_menu_style(c.word(Word::MenuStyle));
    ui::set_keyboard_filter(global_key_filter);
    register_fixed_menus();
    tools::set_edit_items_hook(selection_edit_items);
    s.full_screen = c.word(Word::FullScreen);

    // Filled by the consumers during the walk and read afterwards for the icons, the about number
    // and the check for required resources.
    res::WalkResults walked;
    auto consumers = res::standard_consumers(walked, s.patterns, s.brushes);
    consumers.push_back(menu_consumer());
    consumers.push_back(text_consumer());
    consumers.push_back(documents::driver_consumer());
    consumers.push_back(fonts::font_consumer());
    consumers.push_back(printing::printer_driver_consumer());
    // The list must be complete here: the walk is run once, so a consumer added later would be
    // handed no entries.
    res::startup_walk(*s.resource_file, consumers);
    std::move(walked.icons.begin(), walked.icons.end(), s.tool_icons.begin());
    s.tool_icon_charges = std::move(walked.icon_charges);
    s.about_number = walked.about_number;
    s.patterns = app::default_patterns();
    install_hooks();

    if (fonts::build_catalogue(*s.resource_file)) ui::add_menu(fonts::fonts_menu());
    tools::build_text_menu();
    ui::add_menu(fonts::text_menu());
    tools::build_fill_menu();
    ui::add_menu(tools::fill_menu());
    tools::build_tools_menu();
    ui::add_menu(tools::tools_menu());
    ui::draw_menu_bar();
    paint_desktop();

    if (!res::required_resources_present(walked)) {
        const bool shown = ui::report_error(ui::kErrDamagedResourceFile);
        // Back to text mode first, since the fallback message below is printed as text.
        shut_down_screen();
        // No heap even for the alert: the message goes to the text screen.
        if (!shown) print_message(ui::error_message_number(ui::kErrDamagedResourceFile));
        return kExitNoResources;
    }
    // Set before the start-up action, which may already open a picture or a file dialog.
    s.picture_directory = s.files_directory = with_backslash(platform::current_directory());

    startup_action(picture_argument(args));
    main_loop();

    res::release_image_memory();
    shut_down_screen();
    return kExitOk;
}

}  // namespace app
