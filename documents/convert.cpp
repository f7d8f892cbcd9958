/*
 * Turns a picture refused for having too many colours into a black and white one, if the user
 * agrees. load_or_convert_picture tries the ordinary load first and, when the driver can give grey
 * rows, passes callbacks to convert_with_questions, which asks, obtains a small grey preview, lets
 * choose_dither show it under each method and runs the conversion. The callbacks share the
 * caller's ImageInfo and image memory, so a first result is discarded and the info cleared before
 * a second pass. A refusal at either question returns the same code as the plain load did.
 */
#include "documents/convert.h"

#include <array>
#include <optional>

#include "imageops/transforms.h"
#include "platform/heap.h"
#include "resources/image_memory.h"
#include "ui/alert.h"
#include "ui/dialog.h"
#include "ui/messages.h"

namespace documents {
namespace {

enum Msg : int {
    kMsgConvert = 110, kMsgBlackAndWhite = 111, kMsgDiffusion = 112, kMsgAtkinson = 113,
    kMsgOrdered = 114, kMsgThreshold = 115,
};
// Where the method dialog stands.
constexpr int kLeft = 48, kTop = 48, kRight = 340, kBottom = 210;

// The first entry is the default: convert_with_questions converts with it before the user has
// chosen, and the dialog opens with it ticked.
constexpr std::array<imageops::Dither, imageops::kDitherMethods> kMethods = {
    imageops::Dither::Diffusion, imageops::Dither::Atkinson, imageops::Dither::Ordered,
    imageops::Dither::Threshold};
// Runs parallel to kMethods: one index picks the label, the check box and the method, so the two
// arrays must be reordered together.
constexpr std::array<int, imageops::kDitherMethods> kLabels = {kMsgDiffusion, kMsgAtkinson, kMsgOrdered,
                                                              kMsgThreshold};

// The preview made black and white with `method` into `block`.
void dither_preview(const GreyPreview& preview, imageops::Dither method, canvas::ImageBlock& block) {
    // A new converter for each call, fed from the top row down, so nothing is carried over from
    // the method shown before.
    imageops::GreyToMono mono(method, preview.width);
    for (int y = 0; y < preview.height; ++y)
        mono.convert(std::span(preview.grey).subspan(size_t(y) * preview.width, preview.width), block.row(y));
}

}  // namespace

bool ask_to_convert(std::string_view display_name) {
    return ui::confirm(ui::message(kMsgConvert), display_name);
}

uint16_t choose_dither(const GreyPreview& preview, imageops::Dither& method) {
    // The preview is charged to the heap as the dialog's other blocks are.
    const auto charge = platform::HeapBlock::allocate(imageops::block_bytes(preview.width, preview.height));
    std::optional<canvas::ImageBlock> block =
        charge ? canvas::ImageBlock::create(preview.width, preview.height, 0xFF) : std::nullopt;
    // A refused charge and a failed create both end here, before the dialog is opened.
    if (!block) return ui::kErrAllocatingMemory;
    ui::Dialog d;
    if (!ui::open_or_beep(d, ui::make_rect(kLeft, kTop, kRight, kBottom))) return ui::kErrTooManyColours;
    const ui::Rect& r = d.rect;
    ui::StaticText title;
    ui::create(d, title, r.left + 8, r.top + 10, ui::message(kMsgBlackAndWhite));
    // The view sits in the middle of its box, framed.
    const int px = r.left + 8 + (kPreviewWidth - preview.width) / 2;
    // Half the spare height goes above the view: one 80 high in a box 96 high starts 8 lower.
    const int py = r.top + 28 + (kPreviewHeight - preview.height) / 2;
    // The last view column is px + width - 1, so + 1 puts the right side 2 beyond it, as far out
    // as - 2 puts the left.
    ui::framed_box(ui::make_rect(px - 2, py - 2, px + preview.width + 1, py + preview.height + 1));
    size_t chosen = 0;
    dither_preview(preview, kMethods[chosen], *block);
    ui::IconButton shown;
    ui::create(d, shown, px, py, *block, 1, nullptr);
    std::array<ui::CheckBox, imageops::kDitherMethods> boxes;
    for (size_t i = 0; i < boxes.size(); ++i)
        ui::create(d, boxes[i], r.left + 8 + kPreviewWidth + 14, r.top + 30 + 20 * static_cast<int>(i),
                   ui::message(kLabels[i]), i == chosen ? 1 : 0);
    ui::PushButton ok, cancel;
    ui::create_ok_cancel(d, ok, &cancel);
    bool ok_pressed = false;
    ui::run_dialog(d, [&](uint16_t flags, ui::Point p) {
        if (flags & ui::kHitCheckBox) {
            ui::CheckBox* c = ui::find_check_box(d, p);
            if (!c) return ui::Step::Beep;
            ui::press_check_box(*c);
            // The four boxes are one radio group.
            boxes[chosen].state = 0;
            ui::draw(boxes[chosen]);
            // The box found is an element of boxes, so the pointer difference is its index. The
            // old box is cleared before the new one is set; in the other order, pressing the box
            // already ticked would leave none ticked.
            chosen = static_cast<size_t>(c - boxes.data());
            c->state = 1;
            ui::draw(*c);
            dither_preview(preview, kMethods[chosen], *block);
            // The button was created on this block, whose rows have just been rewritten in place.
            ui::draw(shown);
            return ui::Step::Continue;
        }
        if (!(flags & ui::kHitPushButton)) return ui::Step::Beep;
        return ui::press_ok_or_cancel(d, p, ok, cancel, ok_pressed);
    });
    if (!ok_pressed) return ui::kErrTooManyColours;
    method = kMethods[chosen];
    return 0;
}

uint16_t convert_with_questions(std::string_view display_name,
                                const std::function<uint16_t(imageops::Dither, GreyPreview*)>& convert,
                                const std::function<void()>& discard,
                                const std::function<uint16_t(GreyPreview&)>& sample) {
    if (!ask_to_convert(display_name)) return ui::kErrTooManyColours;
    GreyPreview preview;
    if (sample) {
        // The preview costs a few rows; the picture is read once, for the method chosen.
        if (const uint16_t code = sample(preview)) return code;
        imageops::Dither method = kMethods[0];
        // Nothing has been converted yet on this path, so a cancel has nothing to discard.
        if (const uint16_t code = choose_dither(preview, method)) return code;
        return convert(method, nullptr);
    }
    // The first conversion uses the default method and collects the preview
    // on the way, so the default costs one reading of the file.
    if (const uint16_t first = convert(kMethods[0], &preview)) return first;
    imageops::Dither method = kMethods[0];
    if (const uint16_t code = choose_dither(preview, method)) {
        discard();
        return code;
    }
    if (method == kMethods[0]) return 0;
    // Gives up the first result before the second pass makes its own.
    discard();
    return convert(method, nullptr);
}

uint16_t load_or_convert_picture(ImageInfo& info, std::string_view dos_path, bool& converted) {
    converted = false;
    const uint16_t code = load_picture_file(info, dos_path);
    // Only a picture its driver can hand over in grey is offered.
    if (code != ui::kErrTooManyColours || !grey_rows(info)) return code;
    const auto sample = [&](GreyPreview& preview) {
        info = ImageInfo{};
        return sample_preview(info, dos_path, preview);
    };
    // The arguments are evaluated before the call, so grey_rows_skip still sees the info filled by
    // the refused load, not one cleared by a callback.
    const uint16_t result = convert_with_questions(
        display_name(dos_path),
        [&](imageops::Dither method, GreyPreview* preview) {
            info = ImageInfo{};
            return load_converted_picture(info, dos_path, method, preview);
        },
        res::release_image_memory,
        grey_rows_skip(info) ? std::function<uint16_t(GreyPreview&)>(sample) : nullptr);
    converted = result == 0;
    return result;
}

}  // namespace documents
