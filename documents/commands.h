// The document commands of the File menu: New, Open, Close, Save, Save as and
// Quit; the picture named on the command line; and the set-up and take-down
// of a picture that every command finds done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace documents {

void new_command(int item);
void open_command(int item);
void close_command(int item);
void save_command(int item);
void save_as_command(int item);
void quit_command(int item);

// 1 when the save went ahead, 0 when nothing was written.
int save();
int save_as();

// Start-up: opens the picture named by the first argument.
void open_named_file(std::string_view argument);
// A file dropped on the window (a host path): opens as Open would, after
// Close's question when a picture is open.
void open_dropped_file(std::string_view host_path);

// 1 Yes, 2 No, 3 Cancel; verb "closing" or "quitting".
int ask_to_save_changes(std::string_view verb);

// What every picture set-up and take-down also empties in the layers above
// (the clipboard); the program installs it at start-up.
void set_picture_reset_hook(void (*hook)());

// After New or Open filled image memory: false when the row buffer cannot be had.
bool set_up_picture();
// Close's second half, and what a failed set-up undoes.
void take_down_picture();

// The sizes New accepts, as typed (the width raised to a multiple of 8);
// nothing for "Illegal size values".
struct PictureSize {
    uint16_t width, height;
};
std::optional<PictureSize> new_picture_size(std::string_view typed_width, std::string_view typed_height);

}  // namespace documents
