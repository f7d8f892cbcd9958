// The alert (a message and "Ok") and the confirmation (two lines, "Ok" and
// "Cancel"), and Report error, the alert of an error code's message.
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

// Both boxes cover (48, 70)-(350, 145); texts start at (96, 90) and are not
// wrapped or clipped.
inline constexpr int kAlertLeft = 48, kAlertTop = 70, kAlertRight = 350, kAlertBottom = 145;

// Shows `text` until "Ok" is pressed or Enter typed. Only beeps when the box
// cannot be opened; false then.
bool alert(std::string_view text);

// True for "Ok" (or Enter), false for "Cancel" (or Esc) and when the box
// cannot be opened.
bool confirm(std::string_view line1, std::string_view line2);

// The alert with the message of `code`.
bool report_error(uint16_t code);

}  // namespace ui
