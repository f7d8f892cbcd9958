// The PNG driver module: the codec behind the three entries the program calls.
#include "drivers/formats/png/codec.h"
#include "inkm_driver.h"

namespace {

uint16_t entry_read_header(uint8_t* info, const char* path) {
    return png_codec::read_header(info, path);
}
uint16_t entry_load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags) {
    return png_codec::load_rows(info, path, sink, flags);
}
uint16_t entry_save_rows(uint8_t* info, const char* path, const InkmRowSource* source,
                         uint16_t flags) {
    return png_codec::save_rows(info, path, source, flags);
}

// Checked against the SDK's types, so a wrong signature fails to build.
constexpr InkmReadHeader kReadHeader = entry_read_header;
constexpr InkmLoadRows kLoadRows = entry_load_rows;
constexpr InkmSaveRows kSaveRows = entry_save_rows;

}  // namespace

// The export attribute goes after the linkage specification: g++ does not
// accept it before.
extern "C" INKM_DRIVER_EXPORT const InkmDriverInfo inkm_driver_info = {
    "PNG", "Network Graphics (PNG)", 3};

extern "C" INKM_DRIVER_EXPORT const InkmEntry inkm_driver_entries[] = {
    reinterpret_cast<InkmEntry>(kReadHeader),
    reinterpret_cast<InkmEntry>(kLoadRows),
    reinterpret_cast<InkmEntry>(kSaveRows),
};
