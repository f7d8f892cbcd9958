// Pictures of more than two colours made black and white: the question
// ("Convert to black and white?"), the choice of method with a preview, and
// the conversion of the whole picture at its own size through the driver's
// grey rows. Open, the command line and clipboard Import go through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "documents/transfer.h"
#include "imageops/grey_to_mono.h"

namespace documents {

// Asks whether `display_name` (a file's name and extension) should be made
// black and white, and then with which method, showing `preview` made black
// and white with the method ticked: 0 with `method` set; "Too many colours"
// (10) when cancelled, 7 when the heap cannot hold the preview.
bool ask_to_convert(std::string_view display_name);
uint16_t choose_dither(const GreyPreview& preview, imageops::Dither& method);

// The whole exchange for one colour picture, wherever its rows go: the
// question; the preview; the method dialog; the conversion. With `sample`
// (a driver that reads only the rows asked for) the preview comes from it
// and `convert` runs once, with the method chosen. Without, `convert` runs
// with error diffusion and the preview to fill, and for another method
// `discard` (the first result) runs and `convert` once more without a
// preview. `convert` runs one conversion and answers its code. 0 when
// converted; "Too many colours" (10) when the user declined at either
// question (`discard` has run), as if never asked; otherwise the failing
// pass's code, or 7 for the preview.
uint16_t convert_with_questions(std::string_view display_name,
                                const std::function<uint16_t(imageops::Dither, GreyPreview*)>& convert,
                                const std::function<void()>& discard,
                                const std::function<uint16_t(GreyPreview&)>& sample = {});

// The picture file at a DOS path into image memory, as load_picture_file;
// a picture of more than two colours whose driver delivers grey rows is
// offered for conversion first. 0
// with `converted` telling which; "Too many colours" (10) when the user
// declined, so callers go on as they did before conversion existed.
uint16_t load_or_convert_picture(ImageInfo& info, std::string_view dos_path, bool& converted);

}  // namespace documents
