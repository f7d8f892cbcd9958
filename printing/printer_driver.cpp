/*
 * Turns the bytes of a resource entry into a callable printer driver and holds the one that is
 * loaded. The start-up row reads an entry into a heap block and passes it to
 * register_printer_driver, which has load check it and then keeps the result in g_driver. Block,
 * module and entry pointers live and go together there, so whatever printer_driver returns is
 * valid only until the next unload or registration.
 */
#include "printing/printer_driver.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/bytes.h"
#include "platform/modules.h"
#include "resources/crc32.h"
#include "resources/printer_module.h"
#include "resources/scramble.h"

namespace printing {
namespace {

// Members are destroyed in reverse order, so the module goes before the block. Both are optional
// because a driver set by a test has neither.
struct LoadedDriver {
    std::optional<platform::HeapBlock> block;  // the entry's bytes, charged to the heap
    std::optional<platform::Module> module;
    PrinterDriver driver;
};
std::optional<LoadedDriver> g_driver;

std::optional<LoadedDriver> load(platform::HeapBlock entry) {
    const std::span<uint8_t> bytes = entry.span();
    // The minimum size keeps the header fields within the entry and the subtraction for digest_at
    // from wrapping below zero.
    if (bytes.size() < res::kPrinterCodeOffset + res::kPrinterDigestSize || !le::has_tag(bytes, 0, res::kPrinterMagic))
        return std::nullopt;
    const size_t magic = res::kPrinterMagic.size();
    // Works in place on everything after the magic, so the digest and the fields below must be
    // read after this step.
    documents::scramble(bytes.subspan(magic), documents::scramble_key());
    // The digest first: the dynamic loader would run a module's constructors.
    const size_t digest_at = bytes.size() - res::kPrinterDigestSize;
    if (le::get32(bytes, digest_at) != res::crc32(bytes.subspan(magic, digest_at - magic))) return std::nullopt;
    const uint16_t band_height = le::get16(bytes, res::kPrinterBandHeightOffset).value_or(0);
    if (band_height < 1 || band_height > res::kPrinterMaxBandHeight) return std::nullopt;
    const auto name_field = bytes.subspan(res::kPrinterNameOffset, res::kPrinterNameField);
    // The name must end with a zero inside its field.
    if (std::find(name_field.begin(), name_field.end(), 0) == name_field.end()) return std::nullopt;
    const std::string name = le::get_text(bytes, res::kPrinterNameOffset, res::kPrinterNameField).value_or("");
    // Every called slot must name an entry the module's array holds.
    const std::span<const uint8_t> code = bytes.subspan(res::kPrinterCodeOffset, digest_at - res::kPrinterCodeOffset);
    // The size is read from the module's bytes before loading, so a bad table is refused without a
    // load. With entries of 8 bytes, a 24-byte array holds 3: index 2 passes and index 3 is
    // refused.
    const auto array_size = platform::Module::symbol_size(code, INKM_PRINTER_ENTRIES_SYMBOL);
    if (!array_size) return std::nullopt;
    const size_t entries_held = *array_size / sizeof(InkmPrinterEntry);
    std::array<uint16_t, res::kPrinterCalledSlots> index{};
    for (size_t i = 0; i < index.size(); ++i) {
        // Slots are 4 bytes apart: the index word comes first and the segment word follows at
        // offset 2.
        index[i] = le::get16(bytes, res::kPrinterTableOffset + 4 * i).value_or(0xFFFF);
        if (index[i] >= entries_held) return std::nullopt;
    }
    std::string why;
    auto module = platform::Module::load(code, why);
    if (!module) return std::nullopt;
    const auto* entries = static_cast<const InkmPrinterEntry*>(module->symbol(INKM_PRINTER_ENTRIES_SYMBOL));
    if (!entries) return std::nullopt;
    // Relocation: the segment words name the block, which is one address space here.
    for (size_t i = 0; i < res::kPrinterSlots; ++i) le::put16(bytes, res::kPrinterTableOffset + 4 * i + 2, 0);
    LoadedDriver d{std::move(entry), std::move(module), {}};
    d.driver.begin = reinterpret_cast<InkmPrinterBegin>(entries[index[0]]);
    d.driver.band = reinterpret_cast<InkmPrinterBand>(entries[index[1]]);
    d.driver.finish = reinterpret_cast<InkmPrinterFinish>(entries[index[2]]);
    d.driver.band_height = band_height;
    d.driver.name = name;
    // The index check proves only that a slot exists; its pointer may still be null.
    if (!d.driver.begin || !d.driver.band || !d.driver.finish) return std::nullopt;
    return d;
}

}  // namespace

const PrinterDriver* printer_driver() { return g_driver ? &g_driver->driver : nullptr; }

void unload_printer_driver() { g_driver.reset(); }

bool register_printer_driver(platform::HeapBlock entry) {
    // Dropped before the new entry is checked, so a refused entry leaves no driver at all.
    g_driver.reset();
    g_driver = load(std::move(entry));
    return g_driver.has_value();
}

res::ConsumerRow printer_driver_consumer() {
    return {"PDRV", [](const res::EntryHeader& e, res::ResourceFile& f) {
                // Unloading first returns the old driver's block to the heap before the new one is
                // allocated. If the allocation or the read then fails, no driver remains.
                unload_printer_driver();
                auto block = platform::HeapBlock::allocate(e.size);
                if (!block || !f.read_data(block->span())) return;
                register_printer_driver(std::move(*block));
            }};
}

void set_printer_driver_for_test(const PrinterDriver& driver) { g_driver = LoadedDriver{std::nullopt, std::nullopt, driver}; }

}  // namespace printing
