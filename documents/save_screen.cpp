#include "documents/save_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "documents/registry.h"
#include "documents/transfer.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/file_selector.h"
#include "ui/input.h"
#include "ui/messages.h"

namespace documents {
namespace {

constexpr int kSelectorX = 48, kSelectorY = 48;
constexpr int kMsgOverwrite = 41;
constexpr size_t kMaxName = 8;

// Set while a screen is being saved: the command's own dialogs read keys too.
bool g_saving = false;

// Screen row r, copied into the row buffer the context points at.
const uint8_t* screen_row(void* context, uint16_t r) {
    const platform::Display& d = platform::machine().display;
    if (r >= d.height) return nullptr;
    auto& buffer = *static_cast<platform::HeapBlock*>(context);
    const ui::PointerHidden hidden;
    std::copy_n(d.row(r), d.bytes_per_row, buffer.data());
    return buffer.data();
}

void save_screen() {
    app::AppState& s = app::state();
    const platform::Display& display = platform::machine().display;
    const std::string type = app::config().text(app::kScreenFileType);
    std::string mask = s.files_directory + "*." + type;
    unload_all_drivers();
    std::optional<platform::HeapBlock> row =
        platform::HeapBlock::allocate(static_cast<size_t>(display.bytes_per_row));
    if (!row) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    if (!find_driver(mask)) {
        ui::report_error(ui::kErrFormatResource);
        return;
    }
    std::string name;
    // Every file is listed: a screen may be saved over any of them.
    if (!ui::select_file(mask, name, kSelectorX, kSelectorY, app::config().text(app::kDriveMap),
                         nullptr))
        return;
    const platform::DosPath dir = platform::split_path(mask);
    s.files_directory = dir.drive + dir.directory;
    // The file is of the screen file type whatever extension was typed.
    const std::string shown = platform::split_path(name).name.substr(0, kMaxName) + "." + type;
    if (!platform::is_dos_name(shown)) {  // "." and "..": folders, or hidden files such as "..PCX"
        ui::report_error(ui::kErrCreatingFile);
        return;
    }
    const std::string full = s.files_directory + shown;
    ImageInfo info =
        picture_info(static_cast<uint16_t>(display.width), static_cast<uint16_t>(display.height));
    if (platform::file_exists(full) && !ui::confirm(ui::message(kMsgOverwrite), shown)) return;
    const uint16_t code = save_rows_to_file(full, info, {screen_row, &*row}, INKM_FLAGS_SCREEN);
    if (code != 0) ui::report_error(code);
}

}  // namespace

void save_screen_command(int) {
    g_saving = true;
    save_screen();
    unload_all_drivers();
    g_saving = false;
}

uint16_t save_screen_hot_key(uint16_t key) {
    if (key != ui::kKeyAlt1) return key;
    if (!g_saving) save_screen_command(0);
    return 0;
}

}  // namespace documents
