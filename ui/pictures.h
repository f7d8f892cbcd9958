// The toolkit's built-in pictures: the scroll bar's thumb and arrows
// (16 x 16) and the alert picture (32 x 32).
#pragma once

#include "canvas/image_block.h"

namespace ui {

const canvas::ImageBlock& thumb_picture();
const canvas::ImageBlock& up_arrow_picture();
const canvas::ImageBlock& down_arrow_picture();
const canvas::ImageBlock& left_arrow_picture();
const canvas::ImageBlock& right_arrow_picture();
// Stored inverted: the alert draws it with the "not" operation.
const canvas::ImageBlock& alert_picture();

}  // namespace ui
