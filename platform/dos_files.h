// DOS files and directories over the host file system.
//
// The program speaks DOS paths: a drive letter, backslashes, upper-case 8.3
// names. Drive letters map to host folders (INKM_DRIVES, "C=/;D=/home/ann",
// default "C=/"). Names are looked up without regard to case; a host name
// that does not fit 8.3 (or has no upper-case form) is shown under a short
// alias in the NAME~1.EXT style, stable within the run, that maps back to the
// real host file, so a picture opened as MYDRAW~1.PCX saves back to
// "my drawing.pcx". A new file is created with the name as given. A path can
// never leave its drive's folder: ".." at a drive's root stays there. A
// symbolic link inside a drive's folder is followed wherever it leads, as
// the host follows it: the map chooses what the program shows, it is no
// fence (the user's own links are meant to be used).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// --- Paths ---

inline constexpr size_t kMaxDosDirectory = 65;  // "\" ... "\"
inline constexpr size_t kMaxDosName = 8;
inline constexpr size_t kMaxDosExtension = 4;  // with its dot

// A DOS path in its four parts, each as written: drive "C:" (or empty),
// directory "\PICTURES\" (or empty), name "CAT" and extension ".PCX" (the
// name and extension may hold wildcards).
struct DosPath {
    std::string drive, directory, name, extension;
    bool operator==(const DosPath&) const = default;
};
DosPath split_path(std::string_view path);
std::string join_path(const DosPath& p);
// The directory one level up ("\A\B\" -> "\A\"); the root stays the root.
std::string parent_directory(std::string_view directory);
// DOS wildcard matching of one name ("CAT.PCX") against a pattern ("*.PCX",
// "C?T.*"): name and extension are matched separately, "*" matches the rest
// of its part and "?" any one character or none at the end.
bool wildcard_match(std::string_view pattern, std::string_view name);
// True for a name that fits 8.3 in upper case with the characters DOS allows.
bool is_dos_name(std::string_view name);

// --- Drives and the current directory ---

// The mapped drive letters in order.
std::vector<char> mapped_drives();
char current_drive();
// "C:\HOME\ANN\" (always ends in one "\").
std::string current_directory();
// Whether the drive can be read now: mapped, its folder there and readable.
// Never prompts, never waits.
bool probe_drive(char letter);

// The host path a DOS path names (relative paths count from the current
// directory); nothing when its drive is not mapped.
std::optional<std::string> host_path(std::string_view dos_path);

// The DOS path under which the program sees a host path (absolute, or
// relative to the host's current directory): through the drive whose folder
// holds it most closely, each name as the program lists it (an alias for a
// long one). Nothing when no drive maps it.
std::optional<std::string> dos_path_of_host(std::string_view host_path);
// Whether a host path (absolute, or relative to the host's current
// directory) names something that exists, after links.
bool host_path_exists(std::string_view host_path);

// --- Directory entries ---

enum DosAttribute : uint8_t { kAttrNormal = 0x00, kAttrDirectory = 0x10 };

struct DirEntry {
    std::string name;  // the DOS name (or alias) as listed
    uint8_t attributes = kAttrNormal;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;  // DOS date and time words
};

// Find first/next over a directory: the entries whose DOS names match the
// pattern ("C:\PICTURES\*.PCX"). With kAttrDirectory, subdirectories are
// listed too (with "." and ".." below a drive's root); without it only
// files. Nothing when the directory cannot be read.
std::optional<std::vector<DirEntry>> find_files(std::string_view pattern, uint8_t attributes);

bool file_exists(std::string_view dos_path);
bool delete_file(std::string_view dos_path);
// The DOS date and time words of a file's last change.
std::optional<DirEntry> file_info(std::string_view dos_path);

std::optional<File> create_file(std::string_view dos_path);
std::optional<File> open_file_read(std::string_view dos_path);
std::optional<File> open_file_read_write(std::string_view dos_path);

// What is wrong with INKM_DRIVES, for the text screen before start-up
// ("\"garbage\" is not a drive map ...: item \"garbage\" is not
// LETTER=FOLDER"); nothing when it is a good map or unset.
std::optional<std::string> drive_map_error();

// Forgets the aliases and reads INKM_DRIVES and the current directory again
// (a new run, or a test that changed them).
void reset_dos_files();

}  // namespace platform
