/*
 * Builds a packed driver image in memory from a shared object. The module is loaded to read the
 * extension, description and entry count it declares, its entry array is measured in the file's
 * bytes, and the values then go to the packer, which checks them before laying out header, code
 * and digest at fixed offsets. Sealing comes last because it works in place on the finished plain
 * bytes.
 */
#include "mkres/driver_module.h"

#include <string>

#include "drivers/sdk/inkm_driver.h"
#include "platform/bytes.h"
#include "platform/modules.h"
#include "resources/crc32.h"
#include "resources/scramble.h"

namespace mkres {
namespace {

constexpr std::string_view kMagic = "MORWIFMT";
// The fields abut: 11 table entries of 4 bytes fill 10 to 53, the extension with its NUL 54 to 57,
// and the description 58 to 121. Changing one size moves every offset after it.
constexpr size_t kTableOffset = 10, kExtensionOffset = 54, kDescriptionOffset = 58, kCodeOffset = 122;
constexpr size_t kMaxEntries = 11;
constexpr size_t kDescriptionField = 64;
constexpr size_t kDigestSize = 4;

}  // namespace

Result<Bytes> pack_driver(std::string_view extension, std::string_view description, uint16_t entry_count,
                          std::span<const uint8_t> code, std::string_view name) {
    const std::string where(name);
    if (extension.size() != 3) return Result<Bytes>::fail(where + ": the extension must be three characters");
    static_assert(INKM_DRIVER_DESCRIPTION_SHOWN < kDescriptionField);
    // The program shows no more of it: a longer one is cut in the File type dialog.
    if (description.size() > INKM_DRIVER_DESCRIPTION_SHOWN)
        return Result<Bytes>::fail(where + ": the description \"" + std::string(description) + "\" has " +
                                   std::to_string(description.size()) + " characters, at most " +
                                   std::to_string(INKM_DRIVER_DESCRIPTION_SHOWN) + " are shown");
    // The upper bound protects the layout: a twelfth entry would be written at 54, over the
    // extension.
    if (entry_count < 3 || entry_count > kMaxEntries)
        return Result<Bytes>::fail(where + ": a driver has 3 to 11 entries, not " + std::to_string(entry_count));
    // Zero filling matters: the loop below writes only the low two bytes of each 4-byte entry, and
    // unused entries stay zero.
    Bytes out(kCodeOffset + code.size() + kDigestSize, 0);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    le::put16(out, 8, entry_count);
    for (uint16_t i = 0; i < entry_count; ++i) le::put16(out, kTableOffset + 4u * i, i);  // entry i is slot i
    le::put_text(out, kExtensionOffset, 4, extension);
    le::put_text(out, kDescriptionOffset, kDescriptionField, description);
    std::copy(code.begin(), code.end(), out.begin() + kCodeOffset);
    seal_module(out, kMagic.size());
    return Result<Bytes>::ok(std::move(out));
}

void seal_module(Bytes& out, size_t magic_size) {
    const size_t digest_at = out.size() - kDigestSize;
    // The digest is taken before scrambling, so a reader has to unscramble before checking it.
    // With 64 bytes of code, it sits at 186 and covers bytes 8 to 185.
    le::put32(out, digest_at, res::crc32(std::span(out).subspan(magic_size, digest_at - magic_size)));
    documents::scramble(std::span(out).subspan(magic_size), documents::scramble_key());
}

Result<Bytes> encode_driver_module(const Source& src) {
    std::string why;
    // Our own build output: loading it here reads the extension and the
    // description it declares.
    const auto module = platform::Module::load_file(std::filesystem::absolute(src.path).string(), why);
    if (!module) return Result<Bytes>::fail(src.name + ": not a loadable module: " + why);
    // `info` and its strings belong to the loaded module, which must stay in scope until they are
    // copied.
    const auto* info = static_cast<const InkmDriverInfo*>(module->symbol(INKM_DRIVER_INFO_SYMBOL));
    if (!info || !module->symbol(INKM_DRIVER_ENTRIES_SYMBOL) || !info->extension || !info->description)
        return Result<Bytes>::fail(src.name + ": no " INKM_DRIVER_INFO_SYMBOL " and " INKM_DRIVER_ENTRIES_SYMBOL);
    const auto array_size = platform::Module::symbol_size(src.bytes, INKM_DRIVER_ENTRIES_SYMBOL);
    // Division rounds down, so only complete entries count; a larger array than declared is
    // accepted.
    if (!array_size || *array_size / sizeof(InkmEntry) < info->entry_count)
        return Result<Bytes>::fail(src.name + ": " INKM_DRIVER_ENTRIES_SYMBOL " has fewer entries than the module declares");
    return pack_driver(info->extension, info->description, info->entry_count, src.bytes, src.name);
}

}  // namespace mkres
