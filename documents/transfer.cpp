/*
 * Carries pictures between files and image memory through whichever format driver matches the
 * path. The three public loads share one routine, which reads and checks the header and then lets
 * the driver push rows into a sink callback; a save works the other way, with the driver pulling
 * rows from a source callback. One-bit rows go straight to image memory, while grey rows pass
 * through a conversion that can also fill a preview. The sinks and the row source rely on the
 * picture size in the application state, so a load sets that size before the first row arrives.
 */
#include "documents/transfer.h"

#include <algorithm>
#include <string>

#include "documents/registry.h"
#include "imageops/grey_to_mono.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/files.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/state.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace documents {
namespace {

// A multiple of 8, so rounding an accepted width up to whole bytes can't pass it: the widest row
// is 4095 bytes.
constexpr int kMaxPictureSide = 32760;
constexpr int kBarCells = 20;
constexpr char kLightShade = '\xB0', kFullBlock = '\xDB';
constexpr int kMsgWait = 108, kMsgHitEsc = 109;

// The progress window of one load.
struct Progress {
    ui::Dialog dialog;
    ui::StaticText wait, name, bar, esc;
    std::string file_name, bar_text;
    // Rows delivered so far, counted here and not taken from the driver's index.
    uint32_t rows = 0;
    int drawn = 0;
    uint32_t height = 1;
    bool open = false;

    void show(std::string_view display_name) {
        file_name = std::string(display_name);
        bar_text.assign(kBarCells, kLightShade);
        // When the window can't open, the load goes on without it: draw returns early, but step
        // still counts rows and watches for Esc.
        open = dialog.open(ui::make_rect(81, 112, 262, 194));
        if (!open) return;
        const ui::Rect& r = dialog.rect;
        ui::create(dialog, wait, r.left + 8, r.top + 10, ui::message(kMsgWait));
        ui::create(dialog, name, r.left + 8, r.top + 26, file_name);
        ui::create(dialog, bar, r.left + 8, r.top + 42, bar_text);
        ui::create(dialog, esc, r.left + 8, r.top + 58, ui::message(kMsgHitEsc));
    }
    // Row r of n delivered: the bar grows in proportion, 20 cells only at 20/21.
    void draw(uint32_t r) {
        const int length = progress_cells(r, height);
        if (length == drawn || !open) return;
        drawn = length;
        ui::draw_text(bar.x, bar.y, std::string(static_cast<size_t>(length), kFullBlock));
    }
    // One row delivered: the bar, and false when Esc stops the load (other keys are dropped).
    bool step() {
        // Drawn with the count before this row, so the highest value draw sees for a complete
        // picture is height - 1.
        draw(rows);
        ++rows;
        return !(ui::key_waiting() && ui::read_key() == ui::kKeyEsc);
    }
};

// Returning 0 asks the driver to stop. A row past the picture's height still counts and gets 1,
// but isn't stored.
uint16_t picture_sink(void* context, const uint8_t* row, uint16_t index) {
    if (!static_cast<Progress*>(context)->step()) return 0;
    const app::AppState& s = app::state();
    if (index < s.picture_height) res::store_row(std::span(row, s.row_length()), index);
    return 1;
}

// The context for grey_sink. The progress window is borrowed from load, and the conversion lives
// only as long as this struct.
struct GreyLoad {
    Progress* progress;
    GreyConversion conversion;
};

uint16_t grey_sink(void* context, const uint8_t* grey, uint16_t index) {
    auto& g = *static_cast<GreyLoad*>(context);
    if (!g.progress->step()) return 0;
    g.conversion.take(grey, index);
    return 1;
}

// A null row tells the driver that the index is outside the picture.
const uint8_t* picture_row(void*, uint16_t index) {
    if (index >= app::state().picture_height) return nullptr;
    return res::fetch_row(index);
}

// The bits past the width in each row's last byte become white.
void whiten_padding(uint16_t width) {
    const app::AppState& s = app::state();
    // Width 13 gives pad 3 and mask 0x07, so the low three bits of the last byte are set; width 16
    // gives pad 0 and nothing to do.
    const int pad = (8 - width % 8) % 8;
    if (pad == 0) return;
    const auto mask = static_cast<uint8_t>((1u << pad) - 1);
    std::vector<uint8_t> row(s.row_length());
    for (int r = 0; r < s.picture_height; ++r) {
        const uint8_t* src = res::fetch_row(r);
        if (!src) continue;
        std::copy_n(src, row.size(), row.begin());
        row.back() |= mask;
        res::store_row(row, r);
    }
}

}  // namespace

std::string display_name(std::string_view dos_path) {
    const platform::DosPath p = platform::split_path(dos_path);
    return p.name + p.extension;
}

// On entry the preview's width and height are the box; here they become the view's size. A 640 x
// 480 picture in a 100 x 100 box gives 100 x 75. A 40 x 30 picture computes the same 100 x 75 and
// is clamped back to 40 x 30, and a side that divides down to 0 becomes 1. The products are 64-bit
// so that large sides can't overflow.
PreviewSampler::PreviewSampler(GreyPreview& preview, uint16_t width, uint16_t height)
    : preview_(preview), width_(width), height_(height) {
    // The view keeps the picture's proportions inside the box, never larger than it.
    const uint32_t limit_w = std::max<uint16_t>(preview.width, 1);
    const uint32_t limit_h = std::max<uint16_t>(preview.height, 1);
    const bool by_width = uint64_t{width} * limit_h >= uint64_t{height} * limit_w;
    const auto w = static_cast<uint32_t>(by_width ? limit_w : uint64_t{width} * limit_h / std::max<uint16_t>(height, 1));
    const auto h = static_cast<uint32_t>(by_width ? uint64_t{height} * limit_w / std::max<uint16_t>(width, 1) : limit_h);
    preview.width = static_cast<uint16_t>(std::clamp<uint32_t>(w, 1, std::max<uint16_t>(width, 1)));
    preview.height = static_cast<uint16_t>(std::clamp<uint32_t>(h, 1, std::max<uint16_t>(height, 1)));
    preview.grey.assign(size_t{preview.width} * preview.height, 0xFF);
}

// Returns the next picture row wanted, or the picture's height when the view is full. With 480
// rows and a view of 75, the rows wanted are 0, 6, 12, 19 and so on. Rows must come in rising
// order; if a wanted row was passed over, the next one delivered fills its place.
uint16_t PreviewSampler::take(const uint8_t* grey, uint16_t index) {
    GreyPreview& p = preview_;
    // View row r samples picture row r h / vh.
    const auto picture_row = [&](uint32_t r) { return static_cast<uint16_t>(r * height_ / p.height); };
    for (; next_row_ < p.height && picture_row(next_row_) <= index; ++next_row_) {
        uint8_t* out = p.grey.data() + size_t{next_row_} * p.width;
        for (uint32_t x = 0; x < p.width; ++x) out[x] = grey[x * width_ / p.width];
    }
    return next_row_ < p.height ? picture_row(next_row_) : height_;
}

GreyConversion::GreyConversion(imageops::Dither method, uint16_t width, uint16_t height, GreyPreview* preview,
                               Store store)
    : width_(width), height_(height),
      mono_(method, width, imageops::ParallelGreyToMono::workers_for(width, height), std::move(store)) {
    if (preview) preview_.emplace(*preview, width, height);
}

// Each grey row holds one byte per pixel, width_ bytes in all. Rows past the height are dropped
// before either the preview or the converter sees them.
void GreyConversion::take(const uint8_t* grey, uint16_t index) {
    if (index >= height_) return;
    if (preview_) preview_->take(grey, index);
    mono_.push(std::span(grey, width_), index);
}

// Call after the last row and before reading the stored rows back; load does so ahead of
// whiten_padding.
void GreyConversion::finish() { mono_.finish(); }

// For 480 rows the first cell comes at 23 and the twentieth at 458. A factor of 20 would leave the
// bar at 19 cells, since draw passes at most 479.
int progress_cells(uint32_t rows, uint32_t height) {
    if (height == 0) return 0;
    return static_cast<int>(std::min<uint64_t>(uint64_t{rows} * 21 / height, kBarCells));
}

// Builds the header for a one-bit picture. Everything not set here stays zero, which makes palette
// entry 0 black.
ImageInfo picture_info(uint16_t width, uint16_t height) {
    ImageInfo info{};
    const auto bpr = static_cast<uint16_t>((width + 7) / 8);
    le::put16(info, INKM_INFO_WIDTH, width);
    le::put16(info, INKM_INFO_HEIGHT, height);
    le::put16(info, INKM_INFO_BYTES_PER_ROW, bpr);
    le::put16(info, INKM_INFO_BITS_PER_PIXEL, 1);
    le::put32(info, INKM_INFO_UNPACKED_SIZE, uint32_t{bpr} * height);
    for (size_t i = 0; i < 3; ++i) info[INKM_INFO_PALETTE + 3 + i] = 0xFF;  // entry 1 white
    std::string creator = "Inkwellington v .  ";
    const app::ConfigBlock& c = app::config();
    // Positions 15, 17 and 18 are the blanks around the dot. Each number has room for one digit,
    // so a major version of 12 would show as 2.
    creator[15] = static_cast<char>('0' + c.word(app::Word::VersionMajor) % 10);
    creator[17] = static_cast<char>('0' + c.word(app::Word::VersionMinor) % 10);
    creator[18] = static_cast<char>(c.word(app::Word::RevisionLetter));
    le::put_text(info, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE, creator);
    return info;
}

namespace {

// Only the rows of the preview, as the sampler asks for them.
uint16_t sample_sink(void* context, const uint8_t* grey, uint16_t index) {
    // Esc stops the sampling and any other key is dropped. Otherwise the sampler's answer goes
    // back to the driver as the next row it needs.
    if (ui::key_waiting() && ui::read_key() == ui::kKeyEsc) return 0;
    return static_cast<PreviewSampler*>(context)->take(grey, index);
}

// The loads: a colour picture (more than one bit per pixel) is refused
// unless `method` asks for it made black and white; with `sample_only`,
// only `preview` is filled, from the rows it needs.
uint16_t load(ImageInfo& info, std::string_view dos_path, const imageops::Dither* method,
              GreyPreview* preview, bool sample_only = false) {
    keep_only_driver_for(dos_path);
    const Driver* driver = find_driver(dos_path);
    if (!driver) return ui::kErrFormatResource;
    const auto host = platform::host_path(dos_path);
    // Only a regular file is read, and the driver reads the very file checked.
    const auto file = host ? platform::File::open_read(*host) : std::nullopt;
    // An unopenable file and a failed header read both return 1; the driver's own header code
    // isn't passed on.
    if (!file) return 1;
    // The path refers to the open descriptor, so file must stay in scope until the driver's last
    // call.
    const std::string path = file->descriptor_path();
    const DriverInUse in_use(driver);
    if (driver->read_header(info.data(), path.c_str()) != 0) return 1;
    // A field that can't be read counts as 0 and is refused below as bad data.
    const uint16_t width = le::get16(info, INKM_INFO_WIDTH).value_or(0);
    const uint16_t height = le::get16(info, INKM_INFO_HEIGHT).value_or(0);
    const bool colour = le::get16(info, INKM_INFO_BITS_PER_PIXEL).value_or(0) > 1;
    // Colour needs both a caller that wants grey and a driver whose header promises grey rows.
    if (colour && !((method || sample_only) && grey_rows(info))) return ui::kErrTooManyColours;
    if (width > kMaxPictureSide || height > kMaxPictureSide) return ui::kErrImageTooLarge;
    if (width == 0 || height == 0) return ui::kErrBadData;
    // Sampling returns before the application state and image memory are touched, so the open
    // picture survives a preview.
    if (sample_only) {
        if (!colour || !preview) return ui::kErrTooManyColours;
        PreviewSampler sampler(*preview, width, height);
        const InkmRowSink sink{sample_sink, &sampler};
        ui::busy_pointer();
        const uint16_t code = driver->load_rows(info.data(), path.c_str(), &sink,
                                                INKM_FLAGS_PICTURE | INKM_FLAGS_GREY | INKM_FLAGS_SAMPLE);
        ui::arrow_pointer();
        return code;
    }

    app::AppState& s = app::state();
    // Width 13 is stored as 16, while info keeps 13 for the padding step. From here the old
    // picture's size is gone, even if the load then fails.
    s.picture_width = static_cast<uint16_t>((width + 7) & ~7);
    s.picture_height = height;
    const uint32_t size = uint32_t{s.row_length()} * height;
    if (!res::allocate_image_memory(size, s.row_length(), height, 0,
                                    app::config().word(app::Word::ConventionalReserve)))
        return ui::kErrAllocatingMemory;

    ui::busy_pointer();
    Progress progress;
    // Must be set before the first row: with the default of 1 the bar would be full at the second.
    progress.height = height;
    progress.show(display_name(dos_path));
    uint16_t code;
    if (colour) {
        // Finished mono rows are stored by their index, straight into image memory.
        GreyLoad load{&progress, GreyConversion(*method, width, height, preview,
                                                [](uint32_t index, std::span<const uint8_t> row) {
                                                    res::store_row(row, static_cast<int>(index));
                                                })};
        const InkmRowSink sink{grey_sink, &load};
        code = driver->load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE | INKM_FLAGS_GREY);
        if (code == 0) load.conversion.finish();
    } else {
        const InkmRowSink sink{picture_sink, &progress};
        code = driver->load_rows(info.data(), path.c_str(), &sink, INKM_FLAGS_PICTURE);
    }
    // Whitening needs every row in place. After an error or Esc the memory is released, so no
    // partial picture stays behind.
    if (code == 0)
        whiten_padding(width);
    else
        res::release_image_memory();
    progress.dialog.close();
    ui::arrow_pointer();
    return code;
}

}  // namespace

bool grey_rows(const ImageInfo& info) { return le::get8(info, INKM_INFO_GREY_ROWS).value_or(0) != 0; }

// Tests one bit of the byte that grey_rows checks as a whole, so a driver can offer grey rows
// without this.
bool grey_rows_skip(const ImageInfo& info) {
    return (le::get8(info, INKM_INFO_GREY_ROWS).value_or(0) & INKM_GREY_ROWS_SKIP) != 0;
}

uint16_t load_picture_file(ImageInfo& info, std::string_view dos_path) {
    // With no method, a colour picture is refused with kErrTooManyColours.
    return load(info, dos_path, nullptr, nullptr);
}

uint16_t load_converted_picture(ImageInfo& info, std::string_view dos_path, imageops::Dither method,
                                GreyPreview* preview) {
    return load(info, dos_path, &method, preview);
}

uint16_t sample_preview(ImageInfo& info, std::string_view dos_path, GreyPreview& preview) {
    return load(info, dos_path, nullptr, &preview, true);
}

uint16_t save_rows_to_file(std::string_view dos_path, ImageInfo& info, const InkmRowSource& source,
                           uint16_t flags) {
    keep_only_driver_for(dos_path);
    const Driver* driver = find_driver(dos_path);
    if (!driver) return ui::kErrFormatResource;
    const auto host = platform::host_path(dos_path);
    if (!host) return ui::kErrCreatingFile;
    // The new picture replaces the target only once it is whole and on the
    // disk; the driver writes it unnamed and asks the picture's own name of
    // the host (MacBinary, XBM record it).
    auto replacement = platform::FileReplacement::begin(*host);
    if (!replacement) return ui::kErrCreatingFile;
    ui::busy_pointer();
    const SavedFileName naming(replacement->file_name());
    const DriverInUse in_use(driver);
    uint16_t code = driver->save_rows(info.data(), replacement->write_path().c_str(), &source, flags);
    // Commit runs only after the driver succeeds, so a driver error is returned as it is and the
    // target keeps its old contents.
    if (code == 0 && !replacement->commit()) code = ui::kErrWritingFile;
    ui::arrow_pointer();
    return code;
}

// The context is null because picture_row reads the application state: the rows are those of the
// picture open when the driver asks.
InkmRowSource picture_row_source() { return {picture_row, nullptr}; }

}  // namespace documents
