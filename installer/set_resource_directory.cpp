// inkm_set_resource_directory: stores in an installed paint program the
// folder that holds its INKM.RES, as the installer's "Path to INK.RES"
// would, so that the program finds its resources from any folder.
//   inkm_set_resource_directory PROGRAM ROOT FOLDER
// FOLDER is the absolute folder as the running program will see it, ROOT
// the folder that stands for "/" now (DESTDIR while a package is staged, or
// "/"). The folder is stored as its DOS path through the default drive map
// (drive C: is "/"). Used by cmake --install.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer/fields.h"
#include "installer/program_file.h"
#include "platform/dos_files.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM ROOT FOLDER\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1], root = argv[2], folder = argv[3];
    if (root.empty() || root.front() != '/' || folder.empty() || folder.front() != '/') {
        std::fprintf(stderr, "%s: ROOT and FOLDER must be absolute\n", argv[0]);
        return 2;
    }
    // The DOS names of the folder, short aliases included, are those of the
    // folder as staged under ROOT.
    setenv("INKM_DRIVES", ("C=" + root).c_str(), 1);
    platform::reset_dos_files();
    const auto staged = (std::filesystem::path(root) / std::filesystem::path(folder).relative_path()).string();
    const auto dos = platform::dos_path_of_host(staged);
    const auto res = dos ? platform::host_path(*dos + "\\INKM.RES") : std::nullopt;
    std::error_code ec;
    if (!res || !std::filesystem::equivalent(*res, staged + "/INKM.RES", ec)) {
        std::fprintf(stderr, "%s: no INKM.RES in %s\n", argv[0], staged.c_str());
        return 1;
    }

    auto opened = inst::read_program_block(program);
    if (opened.result != inst::Opened::Good) {
        std::fprintf(stderr, "%s: %s has no configuration block to change\n", argv[0], program.c_str());
        return 1;
    }
    // Stored as the installer stores a typed path.
    const auto fields = inst::fields();
    const auto path_field = std::find_if(fields.begin(), fields.end(),
                                         [](const inst::Field& f) { return f.action == inst::Action::Path; });
    inst::store_typed(*path_field, opened.block, *dos);
    if (opened.block.text(path_field->text) != *dos + "\\") {
        std::fprintf(stderr, "%s: %s is too long for the resource directory\n", argv[0], dos->c_str());
        return 1;
    }
    if (!inst::write_program_block(program, opened.block)) {
        std::fprintf(stderr, "%s: %s could not be updated\n", argv[0], program.c_str());
        return 1;
    }
    std::printf("-- Resource directory of %s: %s\\\n", program.c_str(), dos->c_str());
    return 0;
}
