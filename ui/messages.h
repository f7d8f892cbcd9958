// The message table: every short text the interface shows, by number, so
// that TEXT resources can replace them (a translation). Error codes of the
// program and of its drivers each show one message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ui {

inline constexpr int kMessageCount = 116;
inline constexpr size_t kMessageMax = 41;  // characters; a slot holds 42 with its NUL

// Message numbers used by name.
enum Msg : uint8_t {
    kMsgOk = 0,
    kMsgCancel = 1,
    kMsgNoGraphics = 17,
    kMsgNoMouse = 18,
    kMsgNoResourceFile = 19,
    kMsgDamagedProgram = 20,
    kMsgDoYouWantToQuit = 36,
    kMsgBytes = 37,
    kMsgUnknownError = 100,
    kMsgImageMemory = 102,
    kMsgProcessor = 107,
};

// Error codes raised by the program itself (drivers use 1-13).
enum ErrorCode : uint16_t {
    kErrNone = 0,
    kErrCreatingFile = 2,
    kErrWritingFile = 4,
    kErrFormatResource = 5,
    kErrAllocatingMemory = 7,
    kErrTooManyColours = 10,
    kErrBadData = 13,
    kErrImageTooLarge = 0x4000,
    kErrDamagedResourceFile = 0x4001,
    kErrAreaTooLarge = 0x4002,
};

// The current text of message n (empty for a number outside the table).
std::string_view message(int n);
// Message n with its placeholders filled in order from `values`. A text is
// data, never a format: only the placeholders the shipped text of message n
// has (%s, %u, %lu, in its order) are filled; every other '%', and a
// placeholder past the values, shows as it is written.
std::string fill_message(int n, std::initializer_list<std::string_view> values);
// Replaces message n (0-115) with the text up to its NUL, at most 41 characters.
void replace_message(int n, std::string_view text);
// The table back to its default texts.
void reset_messages();
// The message number an error code shows.
int error_message_number(uint16_t code);

}  // namespace ui
