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
#pragma once

#include <cstdint>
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
    void diffuse(std::span<const uint8_t> grey, std::span<uint8_t> out);
    void atkinson(std::span<const uint8_t> grey, std::span<uint8_t> out);

    Dither method_;
    uint32_t width_;
    uint32_t row_ = 0;
    // Error carried to the rows below, in 1/16 grey steps (diffusion) or
    // 1/8 (Atkinson), two columns of margin on each side.
    std::vector<int32_t> cur_, next_, after_;
};

}  // namespace imageops
