// The MacPaint format driver module: the codec behind the driver entry table.
#include "drivers/formats/macpaint/codec.h"
#include "drivers/sdk/inkm_driver.h"

extern "C" {

INKM_DRIVER_EXPORT extern const InkmDriverInfo inkm_driver_info;
INKM_DRIVER_EXPORT extern const InkmEntry inkm_driver_entries[];

// The registry keeps 24 characters of this: enough to warn that every
// picture is saved at the one MacPaint size, cropped or padded.
const InkmDriverInfo inkm_driver_info = {"MAC", "MacPaint, always 576x720", 4};

const InkmEntry inkm_driver_entries[] = {
    reinterpret_cast<InkmEntry>(static_cast<InkmReadHeader>(&macpaint::read_header)),
    reinterpret_cast<InkmEntry>(static_cast<InkmLoadRows>(&macpaint::load_rows)),
    reinterpret_cast<InkmEntry>(static_cast<InkmSaveRows>(&macpaint::save_rows)),
    reinterpret_cast<InkmEntry>(static_cast<InkmConfigure>(&macpaint::configure)),
};

}  // extern "C"
