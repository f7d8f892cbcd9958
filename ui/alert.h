// The alert: a message and an "Ok" button, shown until the user acknowledges
// it; and Report error, the alert of an error code's message.
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

// The box covers (48, 70)-(350, 145); the text starts at (96, 90) and is not
// wrapped or clipped. Enter or a press on "Ok" closes it, any other press
// beeps. What the box covers is put back afterwards.
void alert(std::string_view text);

// The alert with the message of `code`.
void report_error(uint16_t code);

}  // namespace ui
