// inkm: the paint program.
//   inkm [picture-file] [/switch ...]
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    // A bad drive map is named here, as the machine names its own settings:
    // later it would only show as a resource file that cannot be found.
    if (const auto why = platform::drive_map_error()) {
        std::fprintf(stderr, "INKM_DRIVES: %s\n", why->c_str());
        return 2;
    }
    auto machine = platform::boot_machine_from_environment();
    if (!machine) return 2;
    const platform::MachineScope scope(*machine);
    const std::vector<std::string> args(argv + 1, argv + argc);
    platform::end_program(app::run_program(args));
}
