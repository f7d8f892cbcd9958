// inkm: the paint program.
//   inkm [picture-file] [/switch ...]
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    auto machine = platform::boot_machine_from_environment();
    if (!machine) return 2;
    const platform::MachineScope scope(*machine);
    const std::vector<std::string> args(argv + 1, argv + argc);
    platform::end_program(app::run_program(args));
}
