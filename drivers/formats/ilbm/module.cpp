// The IFF ILBM format driver module: the codec behind the driver entry
// table. It is built twice, once for each extension the format goes by
// (ILBM_EXTENSION is "LBM" or "IFF").
#include "drivers/formats/ilbm/codec.h"
#include "drivers/sdk/inkm_driver.h"

#ifndef ILBM_EXTENSION
#error "ILBM_EXTENSION names the extension this module serves"
#endif

extern "C" {

INKM_DRIVER_EXPORT extern const InkmDriverInfo inkm_driver_info;
INKM_DRIVER_EXPORT extern const InkmEntry inkm_driver_entries[];

const InkmDriverInfo inkm_driver_info = {ILBM_EXTENSION, "Amiga IFF ILBM (" ILBM_EXTENSION ")", 4};

const InkmEntry inkm_driver_entries[] = {
    reinterpret_cast<InkmEntry>(static_cast<InkmReadHeader>(&ilbm::read_header)),
    reinterpret_cast<InkmEntry>(static_cast<InkmLoadRows>(&ilbm::load_rows)),
    reinterpret_cast<InkmEntry>(static_cast<InkmSaveRows>(&ilbm::save_rows)),
    reinterpret_cast<InkmEntry>(static_cast<InkmConfigure>(&ilbm::configure)),
};

}  // extern "C"
