// The file selector: the one dialog through which every command that reads
// or writes a named file asks for it. It lists the files of one directory
// that match the path's wildcard (and the caller's filter), the
// subdirectories and the drives of the drive map, lets the user move between
// drives and directories, and hands back a plain file name. The directory it
// ends in goes back to the caller through the path, kept for next time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// True: list the file (the name as the directory shows it, "CAT.PCX").
using FileFilter = bool (*)(std::string_view name);

// The window is (x, y) to (x + 300, y + 180); everything else is placed from
// its top-left corner.
inline constexpr int kSelectorWidth = 300, kSelectorHeight = 180;
inline constexpr int kFileListWidth = 14;  // characters of an entry
inline constexpr int kFileListRows = 14;
inline constexpr int kPathDisplayCapacity = 35;
inline constexpr int kNameFieldCapacity = 13;  // 12 characters, an 8.3 name

// The entries of the listing for `path` ("C:\PICTURES\*.PCX"): the files
// matching its wildcard that pass `filter` (none: all), its subdirectories
// as "\NAME" (".." included, "." not), and "[ X ]" for every letter of
// `drive_map`, sorted by plain byte comparison. Empty when there is nothing
// to list or the directory cannot be read.
std::vector<std::string> build_file_list(std::string_view path, std::string_view drive_map,
                                         FileFilter filter);

// Moves `path` into the subdirectory `name` of its directory, or to the
// parent for "..", keeping the drive and the wildcard. The root's parent is
// the root. False, with the path unchanged, when the directory would grow
// past 65 characters or `name` is not a directory name.
bool enter_directory(std::string& path, std::string_view name);

// The name field's character filter: the key in upper case when it is a
// letter, a digit or one of $ - . _ ~; 0 (refused) for anything else.
uint16_t file_name_char(uint16_t key);

// Shows the selector at (x, y) over the screen until the user chooses a file
// or cancels. `name` gets the chosen name (empty for Cancel); `path` keeps
// the drive and directory the user ended in. Returns the name's first
// character, 0 for Cancel, an empty name, or a window that cannot be opened
// (which only beeps).
char select_file(std::string& path, std::string& name, int x, int y, std::string_view drive_map,
                 FileFilter filter);

}  // namespace ui
