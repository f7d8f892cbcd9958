// The services the program offers its driver modules, by C name.
#include <string>

#include "documents/transfer.h"
#include "drivers/sdk/inkm_driver.h"
#include "ui/input.h"

namespace {
// The name inkm_host_file_name answers; null outside a save.
const std::string* g_saved_file_name = nullptr;
}  // namespace

documents::SavedFileName::SavedFileName(const std::string& name) { g_saved_file_name = &name; }
documents::SavedFileName::~SavedFileName() { g_saved_file_name = nullptr; }

extern "C" const char* inkm_host_file_name(void) { return g_saved_file_name ? g_saved_file_name->c_str() : nullptr; }

extern "C" int inkm_host_key_waiting(void) { return ui::key_waiting() ? 1 : 0; }
