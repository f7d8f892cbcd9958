// inkm_set_resource_directory: gives a paint program file the folder that
// holds its INKM.RES (and where its GALLERY.RES is kept) as its resource
// directory, stored as the installer's "Path to INK.RES" stores a typed path,
// through the installer's own block code.
//   inkm_set_resource_directory [--defaults-from OLD] PROGRAM FOLDER
// FOLDER is a host folder; it is stored as its DOS path through the drive
// map of this run (INKM_DRIVES, default C=/), the path under which the paint
// program started with the same map finds it. With --defaults-from, PROGRAM
// first takes the whole block of the program file OLD (defaults carried
// into a new copy of the program). PROGRAM is written only when its block
// changes, and then replaced whole. Nothing is printed on success.
// Exit status: 0 done (or nothing to change); 1 PROGRAM cannot be read or
// updated; 2 wrong arguments; 3 OLD holds no block this program takes (none,
// or one of another layout version); 4 FOLDER holds no INKM.RES, cannot be
// reached through the drive map, or its DOS path does not fit the field.
// Used by cmake --install, the launcher and the package's maintainer scripts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "installer/fields.h"
#include "installer/program_file.h"
#include "platform/dos_files.h"

namespace {

enum Status { kDone = 0, kNoProgram = 1, kUsage = 2, kOldDoesNotFit = 3, kFolderUnreachable = 4 };

}  // namespace

int main(int argc, char** argv) {
    const char* me = argv[0];
    std::string old;
    int arg = 1;
    if (argc == 5 && std::string(argv[1]) == "--defaults-from") {
        old = argv[2];
        arg = 3;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--defaults-from OLD] PROGRAM FOLDER\n", me);
        return kUsage;
    }
    const std::string program = argv[arg], folder = argv[arg + 1];

    if (const auto why = platform::drive_map_error()) {
        std::fprintf(stderr, "%s: INKM_DRIVES: %s\n", me, why->c_str());
        return kFolderUnreachable;
    }
    // The INKM.RES the paint program would find through the DOS path must be
    // the one in FOLDER.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    const auto dos = ec ? std::nullopt : platform::dos_path_of_host(absolute);
    if (!dos) {
        std::fprintf(stderr, "%s: no drive of the drive map (INKM_DRIVES) reaches %s\n", me, absolute.c_str());
        return kFolderUnreachable;
    }
    const std::string directory = dos->ends_with('\\') ? *dos : *dos + "\\";
    const auto res = platform::host_path(directory + "INKM.RES");
    if (!res || !std::filesystem::equivalent(*res, absolute + "/INKM.RES", ec)) {
        std::fprintf(stderr, "%s: no INKM.RES in %s\n", me, absolute.c_str());
        return kFolderUnreachable;
    }

    auto opened = inst::read_program_block(program);
    if (opened.result != inst::Opened::Good) {
        std::fprintf(stderr, "%s: %s has no configuration block to change\n", me, program.c_str());
        return kNoProgram;
    }
    const auto before = opened.block.bytes;
    if (!old.empty()) {
        const auto from = inst::read_program_block_only(old);
        if (from.result != inst::Opened::Good) {
            std::fprintf(stderr, "%s: %s holds no defaults of this version\n", me, old.c_str());
            return kOldDoesNotFit;
        }
        opened.block = from.block;
    }
    // Stored as the installer stores a typed path.
    const auto fields = inst::fields();
    const auto path_field = std::find_if(fields.begin(), fields.end(),
                                         [](const inst::Field& f) { return f.action == inst::Action::Path; });
    inst::store_typed(*path_field, opened.block, directory);
    if (opened.block.text(path_field->text) != directory) {
        std::fprintf(stderr, "%s: %s is too long for the resource directory\n", me, directory.c_str());
        return kFolderUnreachable;
    }
    if (opened.block.bytes == before) return kDone;
    if (!inst::write_program_block(program, opened.block)) {
        std::fprintf(stderr, "%s: %s could not be updated\n", me, program.c_str());
        return kNoProgram;
    }
    return kDone;
}
