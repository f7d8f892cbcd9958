// The layout of the configuration block, the one definition shared by the
// paint program and the installer (which includes nothing else of the
// program): offsets, sizes, the signature, the layout version and the
// record that reads and writes the fields.
//
// Layout (little-endian 16-bit words unless said; texts NUL-terminated in
// their field):
//   0  4  signature "INKm"            40  2  full-screen flag (0 / 0xFFFF)
//   4  2  version major (3)           42  2  start-up action (0 none, 1 New, 2 Open, 3 About)
//   6  2  version minor (0)           44  2  menu style (1 pull-down, 2 drop-down)
//   8  2  revision letter ('i')       46  2  processor class
//  10  2  reserved word (9)           48  4  screen file type "PCX"
//  12  2  image memory kind (1 DOS)   52  4  picture file type "PCX"
//  14  2  default printer (5)         56  4  pattern file extension "PTN"
//  16  2  printer port (0 = LPT1)     60  4  brush file extension "BRS"
//  18  2  Eraser size left (8)        64 27  drive map "ABCDEFGHIJ"
//  20  2  Eraser size right (16)      91 81  resource directory (empty or ends in "\")
//  22  2  Airbrush radius small (6)  172 67  reserved, zero
//  24  2  Airbrush radius large (12)
//  26  2  new picture width (640)     30..36  Macbinary, IFF/LBM, TIFF, GIF options (0)
//  28  2  new picture depth (480)     38  2  conventional memory reserve, KB (12)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace app {

inline constexpr size_t kConfigSize = 239;
inline constexpr std::string_view kConfigSignature = "INKm";
inline constexpr std::string_view kConfigSection = "inkm_config";
// The layout version the words at 4, 6 and 8 must hold.
inline constexpr uint16_t kConfigVersionMajor = 3;
inline constexpr uint16_t kConfigVersionMinor = 0;
inline constexpr uint16_t kConfigRevisionLetter = 'i';

// The 16-bit fields, by their offsets.
enum class Word : uint8_t {
    VersionMajor = 4,
    VersionMinor = 6,
    RevisionLetter = 8,
    ReservedWord = 10,
    ImageMemoryKind = 12,
    DefaultPrinter = 14,
    PrinterPort = 16,
    EraserLeft = 18,
    EraserRight = 20,
    AirbrushSmall = 22,
    AirbrushLarge = 24,
    NewWidth = 26,
    NewDepth = 28,
    MacbinaryOption = 30,
    IffOption = 32,
    TiffOption = 34,
    GifOption = 36,
    ConventionalReserve = 38,
    FullScreen = 40,
    StartupAction = 42,
    MenuStyle = 44,
    ProcessorClass = 46,
};

// The text fields: offset and field size (the text plus its NUL).
struct TextField {
    uint8_t offset;
    uint8_t size;
};
inline constexpr TextField kScreenFileType{48, 4};
inline constexpr TextField kPictureFileType{52, 4};
inline constexpr TextField kPatternExtension{56, 4};
inline constexpr TextField kBrushExtension{60, 4};
inline constexpr TextField kDriveMap{64, 27};
inline constexpr TextField kResourceDirectory{91, 81};

// The block's bytes, read and written field by field.
struct ConfigBlock {
    std::array<uint8_t, kConfigSize> bytes{};

    uint16_t word(Word w) const { return le::get16(bytes, static_cast<size_t>(w)).value_or(0); }
    void set_word(Word w, uint16_t value) { le::put16(bytes, static_cast<size_t>(w), value); }
    std::string text(TextField f) const { return le::get_text(bytes, f.offset, f.size).value_or(""); }
    // False (and the field unchanged) when the text does not fit with its NUL.
    bool set_text(TextField f, std::string_view text) { return le::put_text(bytes, f.offset, f.size, text); }
};

}  // namespace app
