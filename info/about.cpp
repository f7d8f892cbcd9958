/*
 * Puts up the About box and, on a Ctrl-click inside it, a second box of machine diagnostics. Facts
 * are gathered first, turned into plain strings by functions that draw nothing, and then placed as
 * dialog items or drawn text. The About box needs its picture before it can open, since the
 * picture's height sets the box's height. The diagnostics box runs nested in the About box's click
 * handler, so closing it returns to an About box that is still open.
 */
#include "info/about.h"

#include <algorithm>
#include <cstdio>

#include "documents/registry.h"
#include "platform/heap.h"
#include "platform/memory_managers.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/messages.h"

namespace info {
namespace {

// The digits and the blank at the end are placeholders that about_slots overwrites by position.
// Offsets 22, 24 and 25 count from the start of this text, so rewording it means recounting them.
constexpr std::string_view kVersionTemplate = "Inkwellington version 0.0 ";
constexpr size_t kMajorAt = 22, kMinorAt = 24, kRevisionAt = 25;
constexpr std::array<std::string_view, kAboutSlots - 1> kNotice{
    "Black and white painting",
    "Made by the Inkwellington",
    "developers. Free software:",
    "share it, change it and",
    "draw with it.",
};
// A notice line too long for its slot stops the build instead of running past its column in the
// box.
static_assert(std::ranges::all_of(kNotice, [](std::string_view s) { return s.size() <= kAboutSlotChars; }));

// The lines below the notice sit at these offsets from the box's top.
constexpr int kSlotsTop = 4, kSlotPitch = 10, kFactsTop = 90;
// Diagnostics: its title, its first line and the pitch of the lines.
constexpr int kDiagnosticsTitleY = 16, kDiagnosticsFirstY = 66, kDiagnosticsPitch = 16;

// Text right-aligned so that its last column ends at the box's right edge.
int right_aligned(const ui::Rect& r, std::string_view text) {
    // Characters are 8 pixels wide, so the 26-character version line starts 208 pixels left of the
    // edge.
    return r.right - 8 * static_cast<int>(text.size());
}

// Text beyond 63 characters is cut off by the buffer. The values pass through C varargs, so each
// must match its conversion exactly; callers cast integers and pass strings as c_str().
std::string format(const char* fmt, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, values...);
    return text;
}

// The largest count the box can show: it prints a 32-bit number.
uint32_t clamp32(size_t n) { return static_cast<uint32_t>(std::min<size_t>(n, 0xFFFFFFFFu)); }

// Polls until no mouse button is down.
void wait_for_release() {
    while (ui::read_buttons() != 0) {
    }
}

// Ok at the given distance from the right edge, 23 pixels above the bottom.
void create_ok(ui::Dialog& d, ui::PushButton& ok, int from_right) {
    const std::string_view label = ui::message(ui::kMsgOk);
    // The rectangle is worked out from the label's length at 8 pixels a character, so a longer
    // translated label grows to the left and keeps its distance from the right edge.
    ok.rect = ui::label_rect(label, d.rect.right - 8 * static_cast<int>(label.size()) - from_right,
                             d.rect.bottom - 23);
    ui::create(d, ok, label);
}

}  // namespace

// Slot 0 is the version line and the notice fills the rest. Major and minor are one character
// each, so only 0 to 9 print as digits; revision is a character code used as it stands. Values 1,
// 2 and 'b' give "version 1.2b".
std::array<std::string, kAboutSlots> about_slots(uint16_t major, uint16_t minor, uint16_t revision) {
    std::array<std::string, kAboutSlots> slots;
    slots[0] = kVersionTemplate;
    slots[0][kMajorAt] = static_cast<char>('0' + major);
    slots[0][kMinorAt] = static_cast<char>('0' + minor);
    slots[0][kRevisionAt] = static_cast<char>(revision);
    std::copy(kNotice.begin(), kNotice.end(), slots.begin() + 1);
    return slots;
}

std::vector<std::string> about_facts_lines(const AboutFacts& facts) {
    // The class is printed behind a fixed "80", so 286 reads 80286 and 86 reads 8086.
    std::vector<std::string> lines{
        ui::fill_message(ui::kMsgBytes, {std::to_string(facts.free_bytes)}),
        format("80%u %s", unsigned(facts.processor_class), std::string(ui::message(ui::kMsgProcessor)).c_str()),
    };
    // This line exists only when a memory name was supplied, so the result has two or three lines.
    if (facts.image_memory) lines.push_back(ui::fill_message(ui::kMsgImageMemory, {*facts.image_memory}));
    return lines;
}

std::vector<std::string> diagnostics_lines(const DiagnosticsFacts& f) {
    std::vector<std::string> lines{format("Processor type: 80%u", unsigned(f.processor_class))};
    // The configured kind of image memory picks the lines that follow; a kind that is neither XMS
    // nor EMS adds none.
    if (f.image_memory_kind == static_cast<uint16_t>(res::MemoryKind::Xms)) {
        // The signed comparison sends both versions below 2.00 and values with the top bit set to
        // the error line. 0x0300 passes and prints as 3.0.
        if (static_cast<int16_t>(f.xms_version) < 0x200) {
            lines.push_back(format("XMS error %04.4X", unsigned(f.xms_version)));
        } else {
            lines.push_back(format("Extended memory manager %u.%u", unsigned(f.xms_version >> 8),
                                   unsigned(f.xms_version & 0xFF)));
            // Widened to 64 bits before multiplying, so the kilobyte count cannot overflow a
            // narrower type.
            lines.push_back(format("%lu bytes of free extended memory",
                                   static_cast<unsigned long>(uint64_t{f.xms_free_kb} * 1024)));
        }
    } else if (f.image_memory_kind == static_cast<uint16_t>(res::MemoryKind::Ems)) {
        if (!f.ems_device) {
            lines.emplace_back("EMS driver error");
        } else if (!f.ems_character_device) {
            lines.emplace_back("EMS initialization error");
        } else {
            // The version holds major and minor in one byte, a nibble each: 0x40 prints as 4.0.
            lines.push_back(format("Expanded memory manager %u.%u", unsigned(f.ems_version >> 4),
                                   unsigned(f.ems_version & 0x0F)));
            // An expanded memory page is 16 KB, so 100 free pages print as 1638400 bytes.
            lines.push_back(format("%lu bytes of free expanded memory",
                                   static_cast<unsigned long>(uint64_t{f.ems_free_pages} * 16384)));
        }
    }
    const platform::SegmentRegisters& r = f.registers;
    lines.push_back(format("SS:%04.4XH SP:%04.4XH DS:%04.4XH ES:%04.4XH", unsigned(r.ss), unsigned(r.sp),
                           unsigned(r.ds), unsigned(r.es)));
    // The copy into a string supplies the terminating zero that %s needs, and it lives until the
    // call has returned.
    lines.push_back(format("Compiled %s", std::string(f.build_date).c_str()));
    return lines;
}

DiagnosticsFacts gather_diagnostics(platform::SegmentRegisters registers) {
    DiagnosticsFacts f;
    f.processor_class = platform::processor_class();
    f.image_memory_kind = app::config().word(app::Word::ImageMemoryKind);
    f.registers = registers;
    f.build_date = build_date();
    // Extended memory is queried only when it is the configured kind and a manager is present;
    // otherwise the version and size keep their initial values.
    if (f.image_memory_kind == static_cast<uint16_t>(res::MemoryKind::Xms) && platform::xms_present()) {
        f.xms_version = platform::xms_version();
        f.xms_free_kb = platform::xms_largest_free_kb();
    }
    if (f.image_memory_kind == static_cast<uint16_t>(res::MemoryKind::Ems)) {
        // The simulated device is always a character device once it opens.
        f.ems_device = f.ems_character_device = platform::ems_device_present();
        uint16_t free_pages = 0, total_pages = 0;
        // The calls are chained so that a failure stops the later ones, and the free page count is
        // stored only if both succeed.
        if (f.ems_device && platform::ems_version(f.ems_version) == platform::EmsStatus::Ok &&
            platform::ems_page_counts(free_pages, total_pages) == platform::EmsStatus::Ok)
            f.ems_free_pages = free_pages;
    }
    return f;
}

// The build sets the date (from SOURCE_DATE_EPOCH, so that two builds of
// one release are the same file); else it is the compiler's.
std::string_view build_date() {
#ifdef INKM_BUILD_DATE
    return INKM_BUILD_DATE;
#else
    // A string literal, so the returned view stays valid after the call.
    return __DATE__;
#endif
}

void diagnostics() {
    // Read on entry, before the dialog is opened, and passed along to be shown later.
    const platform::SegmentRegisters registers = platform::segment_registers();
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(kDiagnosticsLeft, kDiagnosticsTop, kDiagnosticsRight,
                                           kDiagnosticsBottom)))
        return;
    const ui::Rect& r = d.rect;
    ui::StaticText title;
    ui::create(d, title, r.left + 16, r.top + kDiagnosticsTitleY, "Diagnostics");
    ui::PushButton ok;
    create_ok(d, ok, 32);
    const std::vector<std::string> lines = diagnostics_lines(gather_diagnostics(registers));
    for (size_t i = 0; i < lines.size(); ++i)
        ui::draw_text(r.left + 16, r.top + kDiagnosticsFirstY + kDiagnosticsPitch * static_cast<int>(i), lines[i]);
    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
        ui::press_button(ui::find_push_button(d, p));
        return ui::Step::Close;
    });
}

void about_command(int) {
    documents::unload_all_drivers();
    app::AppState& s = app::state();
    // The free heap is measured after the drivers are unloaded and before the picture is loaded,
    // so the box's own needs are not in the figure.
    AboutFacts facts{clamp32(platform::heap_free()), app::config().word(app::Word::ProcessorClass), {}};
    if (s.picture_open) facts.image_memory = res::image_memory_name();
    const std::vector<std::string> fact_lines = about_facts_lines(facts);

    // The picture is stored as it shows; the box's icon button draws it
    // with "not", so it is complemented first.
    std::optional<std::vector<uint8_t>> data;
    if (s.resource_file) data = s.resource_file->load_entry("UNI_", res::kReservedNumber);
    std::optional<canvas::ImageBlock> picture;
    if (data) picture = canvas::ImageBlock::from_bytes(*data);
    // No resource file, no such entry and bytes that do not form a block all end here with the
    // same message.
    if (!picture) {
        ui::report_error(ui::kErrDamagedResourceFile);
        return;
    }
    // Asks the heap for as many bytes as the picture has. The block is never written to; it is
    // held until the command returns, which covers the whole time the box is up.
    const auto charge = platform::HeapBlock::allocate(picture->bytes.size());
    if (!charge) {
        ui::report_error(ui::kErrAllocatingMemory);
        return;
    }
    canvas::invert_bytes(picture->data());

    const app::ConfigBlock& c = app::config();
    const std::array<std::string, kAboutSlots> slots =
        about_slots(c.word(app::Word::VersionMajor), c.word(app::Word::VersionMinor),
                    c.word(app::Word::RevisionLetter));
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(kAboutLeft, kAboutTop, kAboutLeft + kAboutWidth,
                                           kAboutTop + picture->height())))
        return;
    const ui::Rect& r = d.rect;
    ui::IconButton shown;
    ui::create(d, shown, r.left, r.top, *picture, 0, nullptr, ui::kDisabled);
    ui::PushButton ok;
    create_ok(d, ok, 24);
    // Room for the slots and the three lines about_facts_lines can return. The index t runs on
    // through both loops, so a fourth fact line needs a larger array.
    std::array<ui::StaticText, kAboutSlots + 3> texts;
    size_t t = 0;
    for (size_t i = 0; i < slots.size(); ++i, ++t)
        ui::create(d, texts[t], right_aligned(r, slots[i]), r.top + kSlotsTop + kSlotPitch * static_cast<int>(i),
                   slots[i]);
    for (size_t i = 0; i < fact_lines.size(); ++i, ++t)
        ui::create(d, texts[t], right_aligned(r, fact_lines[i]),
                   r.top + kFactsTop + kSlotPitch * static_cast<int>(i), fact_lines[i]);

    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        // The button is tested first, so Ctrl held while clicking Ok still closes the box.
        if (flags & ui::kHitPushButton) {
            ui::press_button(ui::find_push_button(d, p));
            return ui::Step::Close;
        }
        if (!(ui::shift_state() & ui::kCtrl)) return ui::Step::Beep;
        // The press that asked for the diagnostics must be over before the next dialog starts
        // reading the mouse.
        wait_for_release();
        diagnostics();
        return ui::Step::Continue;
    });
}

}  // namespace info
