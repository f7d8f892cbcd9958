// The XBM format driver module: the codec behind the driver entry table.
#include "drivers/formats/xbm/codec.h"
#include "drivers/sdk/inkm_driver.h"

extern "C" {

INKM_DRIVER_EXPORT extern const InkmDriverInfo inkm_driver_info;
INKM_DRIVER_EXPORT extern const InkmEntry inkm_driver_entries[];

const InkmDriverInfo inkm_driver_info = {"XBM", "X11 bitmap (XBM)", 3};

const InkmEntry inkm_driver_entries[] = {
    reinterpret_cast<InkmEntry>(static_cast<InkmReadHeader>(&xbm::read_header)),
    reinterpret_cast<InkmEntry>(static_cast<InkmLoadRows>(&xbm::load_rows)),
    reinterpret_cast<InkmEntry>(static_cast<InkmSaveRows>(&xbm::save_rows)),
};

}  // extern "C"
