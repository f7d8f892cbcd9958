// The desktop's clipboard, shared with other programs (on X11 the CLIPBOARD
// selection). Copy and Cut offer the clipboard picture there as PNG and BMP
// for as long as the program runs; Paste asks for a picture another program
// has put there since. Beside the window it is the window system's
// (x11_clipboard.cpp); the script host has a stand-in that keeps both
// sides in memory, so the clipboard's commands are tested without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// A picture as the program keeps it: rows of (width + 7) / 8 bytes, most
// significant bit leftmost, 1 white.
struct MonoPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
};

// A picture another program offered, as grey: one byte a pixel, row by row,
// 0 black to 255 white (inkm_grey of its colour; transparency over white).
struct GreyPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    // Black and white only: it needs no conversion to be pasted exactly.
    bool two_colour() const;
};

enum class DesktopOutcome {
    Nothing,     // no picture from another program: the program's own clipboard holds
    Picture,     // `picture` holds it
    TooLarge,    // wider or taller than the caller takes
    Unreadable,  // offered, but not delivered whole or not decodable
};
struct DesktopPicture {
    DesktopOutcome outcome = DesktopOutcome::Nothing;
    GreyPicture picture;
};

class DesktopClipboard {
public:
    virtual ~DesktopClipboard() = default;
    // Copy and Cut: the picture goes on the desktop's clipboard.
    virtual void offer(const MonoPicture& picture) = 0;
    // Paste: the picture another program has put on the desktop's
    // clipboard since the program's own last offer, when it is at most
    // max_width x max_height.
    virtual DesktopPicture take(int max_width, int max_height) = 0;
    // Another program offers a picture there now, as far as the desktop has
    // told; Paste is offered for it.
    virtual bool has_picture() = 0;
    // At every input poll: answers what other programs ask of the offer.
    virtual void serve() = 0;
    // At the end of the program: a clipboard manager that asks keeps the offer.
    virtual void hand_over() = 0;
};

// The stand-in: what was offered, and what a test lets "another program" put there.
class MemoryClipboard : public DesktopClipboard {
public:
    void offer(const MonoPicture& picture) override;
    DesktopPicture take(int max_width, int max_height) override;
    bool has_picture() override { return foreign.has_value(); }
    void serve() override {}
    void hand_over() override {}

    std::optional<MonoPicture> offered;
    // Another program's picture; an offer takes the clipboard back from it.
    std::optional<GreyPicture> foreign;
};

// The desktop's clipboard the window system gives, or nothing without one.
std::unique_ptr<DesktopClipboard> make_x11_clipboard();

// The forms a picture goes over the clipboard in. Encoding a picture
// answers nothing when it is empty or malformed.
std::vector<uint8_t> encode_png(const MonoPicture& picture);
std::vector<uint8_t> encode_bmp(const MonoPicture& picture);
// Decoding another program's bytes (PNG; BMP of 1, 4, 8, 24 or 32 bits,
// uncompressed): never larger than max_width x max_height.
DesktopPicture decode_png(std::span<const uint8_t> bytes, int max_width, int max_height);
DesktopPicture decode_bmp(std::span<const uint8_t> bytes, int max_width, int max_height);

}  // namespace platform
