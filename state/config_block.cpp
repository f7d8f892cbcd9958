/*
 * Fills a zeroed configuration record with the default values, words and texts each at their
 * layout offsets. The builder is constexpr, so its result can initialise the global record that
 * config() hands out by reference. shipped_config() runs the same builder again and returns a
 * separate record, so changes made through config() do not show in it.
 */
#include "state/config_block.h"

#include "platform/bytes.h"

namespace app {
namespace {

constexpr void put_word(std::array<uint8_t, kConfigSize>& b, Word w, uint16_t v) {
    le::put16(b, static_cast<size_t>(w), v);
}

constexpr void put_chars(std::array<uint8_t, kConfigSize>& b, TextField f, std::string_view s) {
    // Stops one byte short of the field and leaves the zero already there as the NUL: "PCX" fills
    // three bytes of four, and a longer text would be cut.
    for (size_t i = 0; i < s.size() && i + 1 < f.size; ++i) b[f.offset + i] = static_cast<uint8_t>(s[i]);
}

constexpr ConfigBlock make_shipped() {
    // The bytes start as zero, so whatever is not set below stays zero, such as the option words
    // at 30 to 36 and the resource directory.
    ConfigBlock c;
    auto& b = c.bytes;
    for (size_t i = 0; i < kConfigSignature.size(); ++i) b[i] = static_cast<uint8_t>(kConfigSignature[i]);
    put_word(b, Word::VersionMajor, kConfigVersionMajor);
    put_word(b, Word::VersionMinor, kConfigVersionMinor);
    put_word(b, Word::RevisionLetter, kConfigRevisionLetter);
    put_word(b, Word::ReservedWord, 9);
    put_word(b, Word::ImageMemoryKind, 1);
    put_word(b, Word::DefaultPrinter, 5);
    put_word(b, Word::PrinterPort, 0);
    put_word(b, Word::EraserLeft, 8);
    put_word(b, Word::EraserRight, 16);
    put_word(b, Word::AirbrushSmall, 6);
    put_word(b, Word::AirbrushLarge, 12);
    put_word(b, Word::NewWidth, 640);
    put_word(b, Word::NewDepth, 480);
    put_word(b, Word::ConventionalReserve, 12);
    put_word(b, Word::FullScreen, 0);
    put_word(b, Word::StartupAction, 0);
    put_word(b, Word::MenuStyle, 2);
    put_word(b, Word::ProcessorClass, 386);
    put_chars(b, kScreenFileType, "PCX");
    put_chars(b, kPictureFileType, "PCX");
    put_chars(b, kPatternExtension, "PTN");
    put_chars(b, kBrushExtension, "BRS");
    put_chars(b, kDriveMap, "ABCDEFGHIJ");
    return c;
}

// Constant-initialised, so these exact bytes are in the program file, in a
// section of their own that the installer looks up by name.
[[gnu::section("inkm_config"), gnu::used]] constinit ConfigBlock g_config = make_shipped();

}  // namespace

ConfigBlock shipped_config() { return make_shipped(); }

ConfigBlock& config() { return g_config; }

}  // namespace app
