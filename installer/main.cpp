// inkminst: edits the run-time defaults stored in the paint program `inkm`
// of the current directory, on one text screen. No arguments; the outcome
// is told on the standard output.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "installer/fields.h"
#include "installer/program_file.h"
#include "installer/screen.h"
#include "platform/dos_files.h"

namespace {

constexpr const char* kProgramFile = "inkm";

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    // The resource directory is filled in with the current folder as the
    // paint program will see it: through the drive map.
    if (const auto why = platform::drive_map_error()) {
        std::fprintf(stderr, "INKM_DRIVES: %s\n", why->c_str());
        return 2;
    }
    auto program = inst::read_program_block(kProgramFile);
    switch (program.result) {
        case inst::Opened::NoProgram: std::printf("Error locating %s.\n", kProgramFile); return 0;
        case inst::Opened::NoBlock: std::printf("Error locating configuration block.\n"); return 0;
        case inst::Opened::WrongVersion: std::printf("Incorrect installer version.\n"); return 0;
        case inst::Opened::Good: break;
    }

    // A folder no drive maps leaves the field empty: the paint program then
    // looks in the folder it runs in.
    std::error_code ec;
    if (const auto here = platform::dos_path_of_host(std::filesystem::current_path(ec).string()); here && !ec)
        inst::default_resource_directory(program.block, *here);
    const auto edit = inst::edit_on_screen(program.block);
    if (!edit.outcome) {
        std::printf("%s\n", edit.why.c_str());
        return 1;
    }
    if (*edit.outcome == inst::Outcome::Abort) {
        std::printf("Aborted\n");
        return 0;
    }
    if (inst::write_program_block(kProgramFile, program.block))
        std::printf("%s updated.\n", kProgramFile);
    else
        std::printf("Update error - %s is unchanged.\n", kProgramFile);
    return 0;
}
