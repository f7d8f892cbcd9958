/*
 * Turns a printer driver's shared object into a resource image. encode_printer_module loads the
 * module, reads what it declares and passes that on with the file's bytes; pack_printer_driver
 * checks the ranges and does the layout, so parts given directly meet the same limits as a file.
 * Each failure text starts with the name of the source.
 */
#include "mkres/printer_module.h"

#include <string>

#include "drivers/sdk/inkm_printer.h"
#include "mkres/driver_module.h"
#include "platform/bytes.h"
#include "platform/modules.h"
#include "resources/printer_module.h"

namespace mkres {

Result<Bytes> pack_printer_driver(std::string_view printer_name, uint16_t band_height, uint16_t entry_count,
                                  std::span<const uint8_t> code, std::string_view name) {
    const std::string where(name);
    // put_text refuses a text that leaves no room for its NUL, and its result is not looked at
    // below, so the length is settled here.
    if (printer_name.empty() || printer_name.size() >= res::kPrinterNameField)
        return Result<Bytes>::fail(where + ": a printer name has 1 to 23 characters");
    if (band_height < 1 || band_height > res::kPrinterMaxBandHeight)
        return Result<Bytes>::fail(where + ": a band has 1 to 255 rows, not " + std::to_string(band_height));
    if (entry_count < res::kPrinterCalledSlots || entry_count > res::kPrinterSlots)
        return Result<Bytes>::fail(where + ": a printer driver has 3 or 4 entries, not " + std::to_string(entry_count));
    // Sized once, before any write, since everything below goes to fixed offsets; bytes that
    // nothing writes stay zero.
    Bytes out(res::kPrinterCodeOffset + code.size() + res::kPrinterDigestSize, 0);
    std::copy(res::kPrinterMagic.begin(), res::kPrinterMagic.end(), out.begin());
    // Each entry holds its own index in a slot four bytes wide: entry 2 is written 8 bytes into
    // the table.
    for (uint16_t i = 0; i < entry_count; ++i) le::put16(out, res::kPrinterTableOffset + 4u * i, i);
    le::put16(out, res::kPrinterBandHeightOffset, band_height);
    le::put_text(out, res::kPrinterNameOffset, res::kPrinterNameField, printer_name);
    std::copy(code.begin(), code.end(), out.begin() + res::kPrinterCodeOffset);
    // Sealing comes last because the checksum covers the fields and code written above.
    seal_module(out, res::kPrinterMagic.size());
    return Result<Bytes>::ok(std::move(out));
}

Result<Bytes> encode_printer_module(const Source& src) {
    std::string why;
    // Our own build output: loading it here reads the name and band height it declares.
    const auto module = platform::Module::load_file(std::filesystem::absolute(src.path).string(), why);
    if (!module) return Result<Bytes>::fail(src.name + ": not a loadable module: " + why);
    // info points into the loaded module, so module must outlive the packing call that copies the
    // name.
    const auto* info = static_cast<const InkmPrinterInfo*>(module->symbol(INKM_PRINTER_INFO_SYMBOL));
    if (!info || !module->symbol(INKM_PRINTER_ENTRIES_SYMBOL) || !info->name)
        return Result<Bytes>::fail(src.name + ": no " INKM_PRINTER_INFO_SYMBOL " and " INKM_PRINTER_ENTRIES_SYMBOL);
    // A symbol's address says nothing of its length, so the array's size is looked up in the
    // file's bytes. The division rounds down, so a partial entry does not count.
    const auto array_size = platform::Module::symbol_size(src.bytes, INKM_PRINTER_ENTRIES_SYMBOL);
    if (!array_size || *array_size / sizeof(InkmPrinterEntry) < info->entry_count)
        return Result<Bytes>::fail(src.name + ": " INKM_PRINTER_ENTRIES_SYMBOL " has fewer entries than the module declares");
    return pack_printer_driver(info->name, info->band_height, info->entry_count, src.bytes, src.name);
}

}  // namespace mkres
