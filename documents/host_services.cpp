// The services the program offers its driver modules, by C name.
#include "drivers/sdk/inkm_driver.h"
#include "ui/input.h"

extern "C" int inkm_host_key_waiting(void) { return ui::key_waiting() ? 1 : 0; }
