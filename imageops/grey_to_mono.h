// Grey pictures made black and white, one row at a time: the one conversion
// behind opening a colour picture, pasting a colour image from the desktop
// and importing a colour file to the clipboard.
//
// Entry point: make a GreyToMono for the method and the picture's width,
// then hand it the grey rows top to bottom; each call writes one program row.
//
//     imageops::GreyToMono mono(imageops::Dither::Diffusion, width);
//     for (each row y) mono.convert(grey_row, out_row);
//
// Grey values are 0 (black) to 255 (white), as the drivers deliver them
// (inkm_grey of the stored colour, drivers/sdk/inkm_driver.h). The state it
// keeps is at most three rows of error, never the picture.
//
// A large picture goes through ParallelGreyToMono instead: the same
// conversion, bit for bit, with rows spread over worker threads while the
// caller goes on reading the next ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace imageops {

enum class Dither : uint8_t {
    Diffusion,  // Floyd-Steinberg error diffusion
    Atkinson,   // Atkinson's diffusion: 3/4 of the error, kept near the pixel
    Ordered,    // the 8 x 8 ordered-dither matrix of the gradient
    Threshold,  // white from 128 up, as pamditherbw -threshold
};
inline constexpr int kDitherMethods = 4;

class GreyToMono {
public:
    GreyToMono(Dither method, uint32_t width);

    // The next row: `grey` holds at least `width` values; `out` gets
    // (width + 7) / 8 bytes, most significant bit leftmost, 1 white, and the
    // bits past the width white.
    void convert(std::span<const uint8_t> grey, std::span<uint8_t> out);

private:
    Dither method_;
    uint32_t width_;
    uint32_t row_ = 0;
    // Error carried to the rows below, in 1/16 grey steps (diffusion) or
    // 1/8 (Atkinson), two columns of margin on each side.
    std::vector<int32_t> cur_, next_, after_;
};

// The conversion of a whole picture, top to bottom, on worker threads. Row
// y of the diffusions needs only the part of row y - 1 left of (and just
// past) where it stands, so consecutive rows run side by side, each a
// stretch behind the one above; the result is the row-at-a-time one.
//
//     imageops::ParallelGreyToMono mono(method, width,
//         imageops::ParallelGreyToMono::workers_for(width, height),
//         [&](uint32_t index, std::span<const uint8_t> row) { store(row, index); });
//     for (each row y) mono.push(grey_row, y);   // `done` runs for earlier rows
//     mono.finish();                              // and for the rest
//
// `done` always runs on the caller's thread, inside push or finish, once
// for each pushed row, in the order pushed. Destroyed before finish, the
// rows still in hand are dropped (a load stopped by Esc or a failure).
class ParallelGreyToMono {
public:
    using RowDone = std::function<void(uint32_t index, std::span<const uint8_t> row)>;

    // With no workers each row is converted in push, as GreyToMono does.
    ParallelGreyToMono(Dither method, uint32_t width, unsigned workers, RowDone done);
    ~ParallelGreyToMono();
    ParallelGreyToMono(const ParallelGreyToMono&) = delete;
    ParallelGreyToMono& operator=(const ParallelGreyToMono&) = delete;

    // The next grey row (at least `width` values), copied; `index` is handed
    // back with its result.
    void push(std::span<const uint8_t> grey, uint32_t index);
    // Every row pushed is converted and handed to `done`; the workers end.
    void finish();

    // The workers worth starting for a picture: none for a small one (a
    // thread costs more than its rows) or on a single core.
    static unsigned workers_for(uint32_t width, uint32_t height);

private:
    struct Pool;  // the rows in flight and the workers
    std::unique_ptr<Pool> pool_;
    std::optional<GreyToMono> inline_;  // without workers
    std::vector<uint8_t> row_;
    RowDone done_;
};

}  // namespace imageops
