// The About box (Desk > About..., and the start-up action 3) and the
// Diagnostics window it opens on a Ctrl+click.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processor.h"

namespace info {

// The About box: the UNI_ picture with six text lines right-aligned on it,
// slot 0 the version and 1-5 the notice (27 characters each at most).
inline constexpr int kAboutSlots = 6;
inline constexpr size_t kAboutSlotChars = 27;
inline constexpr int kAboutLeft = 48, kAboutTop = 56, kAboutWidth = 256;
inline constexpr int kDiagnosticsLeft = 56, kDiagnosticsTop = 64, kDiagnosticsRight = 408,
                     kDiagnosticsBottom = 304;

// The about slots with the version digits filled into slot 0's template
// "Inkwellington version 0.0 " (characters 22, 24 and 25).
std::array<std::string, kAboutSlots> about_slots(uint16_t major, uint16_t minor, uint16_t revision);

// What the About box says below the notice: free memory, the processor and,
// while a picture is open, its image memory ("XMS image memory").
struct AboutFacts {
    uint32_t free_bytes = 0;
    uint16_t processor_class = 486;
    std::optional<std::string_view> image_memory;  // none without a picture
};
std::vector<std::string> about_facts_lines(const AboutFacts& facts);

// Everything Diagnostics reports, as the managers answered it.
struct DiagnosticsFacts {
    uint16_t processor_class = 486;
    uint16_t image_memory_kind = 1;  // 1 DOS, 2 XMS, 3 EMS
    uint16_t xms_version = 0xFFFF;   // 0xFFFF: no manager answered
    uint32_t xms_free_kb = 0;
    bool ems_device = false;         // "EMMXXXX0" opens
    bool ems_character_device = false;
    uint8_t ems_version = 0;         // BCD nibbles
    uint16_t ems_free_pages = 0;
    platform::SegmentRegisters registers;
    std::string_view build_date;     // "Mmm dd yyyy"
};
// The lines from the top: processor, the XMS or EMS lines for that kind of
// image memory only, the registers, the build date.
std::vector<std::string> diagnostics_lines(const DiagnosticsFacts& facts);
// The facts of this machine now, the registers as on entry to the caller.
DiagnosticsFacts gather_diagnostics(platform::SegmentRegisters registers);

// The date this program was compiled, "Mmm dd yyyy".
std::string_view build_date();

// Desk > About...: shows the box until "Ok"; a press elsewhere beeps, with
// Ctrl held it opens Diagnostics.
void about_command(int item);
// Shows the Diagnostics window until "Ok".
void diagnostics();

}  // namespace info
