/*
 * Runs the clipboard's operations on a simulated machine and checks the pixels, menu items, files
 * and blocks they leave behind. The fixture supplies a temporary drive and an open 320 x 200
 * picture with a known pattern; tests that loop over cases call fresh_machine() for each, so one
 * case cannot affect the next. Keys and clicks are queued as a script before the operation is
 * called, because its dialogs take their input from there while it runs. What another program does
 * on the desktop's clipboard is played by setting `foreign` on the in-memory one.
 */
#include "clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "documents/registry.h"
#include "mkres/driver_module.h"
#include "platform/bytes.h"
#include "platform/desktop_clipboard.h"
#include "platform/dos_files.h"
#include "platform/script_host.h"
#include "platform/test_drive.h"
#include "platform/test_machine.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/fixed_menus.h"
#include "state/state.h"
#include "tools/selection.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so a missing file shows up in a size check.
Bytes file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file of the test driver's format: "INKT", width, height, bits per pixel, rows.
void write_test_picture(const fs::path& p, uint16_t w, uint16_t h, uint16_t bpp, uint8_t fill) {
    // The buffer is filled with the row value first and the 10-byte header written over its start.
    // Rows are counted at one bit per pixel whatever `bpp` says: 12 x 5 makes 10 + 2 * 5 = 20
    // bytes.
    Bytes b(10 + static_cast<size_t>((w + 7) / 8) * h, fill);
    std::copy_n("INKT", 4, b.begin());
    le::put16(b, 4, w);
    le::put16(b, 6, h);
    le::put16(b, 8, bpp);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// What the program's own hook does for the items this command set reads.
void edit_items(bool active, bool) {
    // Paste is left out, so its state in the tests comes from the clipboard code alone.
    for (int item : {app::kCutItem, app::kCopyItem, app::kClearItem})
        app::set_item_state(app::kEditMenu, item, active ? ui::kItemEnabled : ui::kItemDisabled);
}
char item(int n) { return ui::item_state(app::fixed_menu(app::kEditMenu).items[static_cast<size_t>(n)]); }
bool enabled(int n) { return item(n) == ui::kItemEnabled; }

// The picture window of the tests: (88, 16), 320 x 200.
constexpr int kLeft = 88, kTop = 16, kWidth = 320, kHeight = 200;

// A lasso's mask over w x h: inside (0) is the right half.
canvas::ImageBlock right_half_mask(int w, int h) {
    // Starts with everything outside and clears the bits from the middle on; a 32-pixel row
    // becomes FF FF 00 00.
    auto m = canvas::ImageBlock::create(w, h, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) m->set_pixel(x, y, false);
    return std::move(*m);
}

// The drive lasts for the whole test, the machine only until the next fresh_machine(). Selection,
// clipboard, registry and program state are globals that outlive both, which is why they are reset
// by hand.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.emplace("inkm_clip_");
        dir_ = drive_->dir;
        documents::reset_registry();
        fresh_machine();
    }
    void TearDown() override {
        tools::set_edit_items_hook(nullptr);
        // Assigned empty rather than dropped, since dropping would draw into the picture. This and
        // the steps after it run while the machine still exists.
        tools::selection() = tools::Selection{};
        clipboard::clear_clipboard();
        documents::reset_registry();
        res::release_image_memory();
        app::reset_state();
        drive_.reset();
    }

    // A fresh machine with an open 320 x 200 picture filling the window, the
    // screen showing a pattern there and white elsewhere.
    void fresh_machine() {
        // The selection of the previous case is forgotten before its machine goes away.
        tools::selection() = tools::Selection{};
        tm_.reset();
        tm_.emplace();
        app::reset_state();
        res::release_image_memory();
        ui::reset_input_state();
        clipboard::clear_clipboard();
        // Installed before a selection is made, so that making or dropping one switches Cut, Copy
        // and Clear.
        tools::set_edit_items_hook(edit_items);
        auto& items = app::fixed_menu(app::kEditMenu).items;
        // The item numbers index this array directly, so it needs an entry for each number used.
        // The tests count on an item labelled this way starting out disabled.
        items.assign(16, {});
        for (auto& i : items) ui::set_label(i, ".Item");
        app::AppState& s = app::state();
        s.picture_width = kWidth;
        s.picture_height = kHeight;
        res::choose_image_memory(1);
        ASSERT_TRUE(res::allocate_image_memory(uint32_t{s.row_length()} * kHeight, s.row_length(), kHeight, 0, 0));
        s.row_buffer = platform::HeapBlock::allocate(2u * s.row_length());
        s.window = {kLeft, kTop, kWidth, kHeight, 0, 0};
        s.picture_open = true;
        s.files_directory = "T:\\";
        // The same type the test driver is registered for, so export_file() finds a driver for its
        // own extension.
        app::config().set_text(app::kPictureFileType, "TST");
        // All 480 rows of 80 bytes turn white first; then the window's bytes 11 to 50 get a value
        // that changes with both row and column, so a copy shifted by a row or a byte would not
        // match.
        for (int y = 0; y < 480; ++y) std::fill_n(tm().display().row(y), 80, 0xFF);
        for (int y = kTop; y < kTop + kHeight; ++y)
            for (int b = kLeft / 8; b < (kLeft + kWidth) / 8; ++b)
                tm().display().row(y)[b] = static_cast<uint8_t>(y * 37 + b * 11);
    }
    platform::TestMachine& tm() { return *tm_; }

    // The screen rectangle as a selection (a lasso's when a mask is given).
    void select(const canvas::Rect& r, std::optional<canvas::ImageBlock> mask = std::nullopt) {
        // Reads the pixels from the screen, so what a test wants selected has to be drawn before
        // this call.
        auto image = canvas::capture(tm().display(), r);
        ASSERT_TRUE(image);
        if (mask) canvas::or_block(*image, *mask);  // outside the outline is white, as the lasso makes it
        ASSERT_TRUE(tools::create_selection(std::move(*image), r, std::move(mask)));
    }

    // Packs the test driver into a new resource file on the test's drive and has the startup walk
    // register it from there, the way the program finds its drivers.
    void register_test_driver() {
        const std::string res_path = (dir_ / "INKM.RES").string();
        ASSERT_TRUE(res::create(res_path, "drivers"));
        auto f = res::open(res_path);
        ASSERT_TRUE(f);
        const auto d = mkres::pack_driver("TST", "Test pictures", 3, file_bytes(TEST_DRIVER_PATH), "test");
        ASSERT_TRUE(d) << d.error;
        ASSERT_TRUE(f->add("IFMT", 0, *d.value));
        // The state takes over the open file before the walk, which reads it from there.
        // app::reset_state() drops it again, so a test that calls fresh_machine() has to register
        // the driver anew.
        app::state().resource_file = std::move(f);
        const res::ConsumerRow rows[] = {documents::driver_consumer()};
        res::startup_walk(*app::state().resource_file, rows);
    }

    std::optional<platform::TestMachine> tm_;
    std::optional<platform::TestDrive> drive_;
    fs::path dir_;
};

// The file selector at (48, 48): its name field, typed into and taken with Enter.
std::string type_file_name(std::string_view name) {
    return "click 238 86\ntype " + std::string(name) + "\nkey Enter\n";
}

TEST_F(ClipboardTest, CopyThenPasteFloatsTheSamePixelsAtTheWindowCorner) {
    // Both corners belong to the rectangle: 151 - 120 + 1 = 32 columns and 63 - 40 + 1 = 24 rows.
    const canvas::Rect r{120, 40, 151, 63};  // 32 x 24
    const struct {
        const char* what;
        bool lasso;
    } cases[] = {{"rectangle", false}, {"lasso", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        tm().queue("wait 100000\n");
        std::optional<canvas::ImageBlock> mask;
        if (c.lasso) mask = right_half_mask(32, 24);
        select(r, mask);
        // A copy, because paste() replaces the selection this comes from.
        const canvas::ImageBlock image = *tools::selection().image;
        EXPECT_FALSE(enabled(app::kPasteItem));
        ASSERT_EQ(clipboard::copy(), 1);
        EXPECT_TRUE(enabled(app::kPasteItem));
        EXPECT_EQ(clipboard::contents().image->bytes, image.bytes);
        EXPECT_EQ(clipboard::contents().mask.has_value(), c.lasso);
        EXPECT_TRUE(tools::selection().active) << "Copy leaves the selection floating";

        // What lies under the pasted corner before it comes.
        std::vector<bool> under;
        // The pasted corner covers columns 88 to 119 and rows 16 to 39, just clear of the source
        // at (120, 40). Dropping the old selection therefore cannot change these pixels. They are
        // stored row by row, 32 to a row.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) under.push_back(tm().display().pixel(kLeft + x, kTop + y));

        // Lowered here so that the check below shows paste() raising it.
        app::state().modified = false;
        ASSERT_EQ(clipboard::paste(), 1);
        const tools::Selection& s = tools::selection();
        ASSERT_TRUE(s.active);
        EXPECT_EQ(s.rect.x1, kLeft);
        EXPECT_EQ(s.rect.y1, kTop);
        // One more than the last image column, 119: a pasted selection's rectangle is a pixel
        // larger each way than its image.
        EXPECT_EQ(s.rect.x2, kLeft + 32);
        EXPECT_EQ(s.rect.y2, kTop + 24);
        EXPECT_EQ(s.image->bytes, image.bytes);
        EXPECT_EQ(s.mask.has_value(), c.lasso);
        EXPECT_TRUE(app::state().modified);
        // Making the selection called the hook, which enabled Cut.
        EXPECT_TRUE(enabled(app::kCutItem));
        // Inside the marquee the screen shows the image (within the outline for a lasso).
        for (int y = 1; y < 24; ++y)
            for (int x = 1; x < 32; ++x) {
                // Starts at 1 because row 0 and column 0 lie under the marquee; its right and
                // bottom sides at 32 and 24 are outside the loop. In the lasso case the left 16
                // columns are outside the outline and must still show what was there.
                const bool want = c.lasso && x < 16 ? under[static_cast<size_t>(y * 32 + x)] : image.pixel(x, y);
                ASSERT_EQ(tm().display().pixel(kLeft + x, kTop + y), want) << x << "," << y;
            }
        // The marquee shows on all four sides: XOR over what is there.
        EXPECT_NE(tm().display().pixel(kLeft + 5, kTop), c.lasso ? under[5] : image.pixel(5, 0));
        EXPECT_NE(tm().display().pixel(kLeft, kTop + 5), c.lasso ? under[5 * 32] : image.pixel(0, 5));
        // Dropping takes the marquee away, so the comparison can now include row 0 and column 0.
        tools::drop_selection();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool want = c.lasso && x < 16 ? under[static_cast<size_t>(y * 32 + x)] : image.pixel(x, y);
                ASSERT_EQ(tm().display().pixel(kLeft + x, kTop + y), want) << "dropped " << x << "," << y;
            }
    }
}

TEST_F(ClipboardTest, PasteWithCtrlLaysOnlyTheBlackPixels) {
    tm().queue("wait 100000\n");
    // Byte 15 of a row starts at x = 120.
    for (int y = 40; y < 48; ++y) tm().display().row(y)[15] = 0x0F;  // (120, 40): 4 black, 4 white
    select({120, 40, 127, 47});
    ASSERT_EQ(clipboard::copy(), 1);
    tools::drop_selection();
    // Against 0x0F, the bits of 0x33 meet in all four combinations of image and screen, each
    // twice. A plain copy would give 0x0F and an OR 0x3F, so only AND gives the expected 0x03.
    for (int y = kTop; y < kTop + 8; ++y) tm().display().row(y)[kLeft / 8] = 0x33;
    ui::shift_state();
    tm().machine().keyboard.shift = ui::kCtrl;
    ASSERT_EQ(clipboard::paste(), 1);
    // Set back at once, so Ctrl does not stay held for what follows.
    tm().machine().keyboard.shift = 0;
    // Row 3 is clear of the marquee: 0x0F AND 0x33 = 0x03.
    for (int x = 1; x < 8; ++x) EXPECT_EQ(tm().display().pixel(kLeft + x, kTop + 3), ((0x03 >> (7 - x)) & 1) != 0) << x;
}

TEST_F(ClipboardTest, CutAndClearWhitenTheSelectionOnlyInsideALasso) {
    const canvas::Rect r{120, 40, 151, 63};
    const struct {
        const char* what;
        bool cut, lasso;
    } cases[] = {{"cut rectangle", true, false}, {"cut lasso", true, true},
                 {"clear rectangle", false, false}, {"clear lasso", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        tm().queue("wait 100000\n");
        // Black all around the selection, so white that spills over its edge would be seen.
        for (int y = 30; y < 80; ++y) std::fill_n(tm().display().row(y) + 13, 8, 0x00);  // black 104..167
        // Something already on the clipboard, with Paste on.
        select({200, 100, 215, 107});
        ASSERT_EQ(clipboard::copy(), 1);
        tools::drop_selection();
        // What the clipboard held before the operation, to show that Cut replaces it and Clear
        // does not.
        const Bytes before = clipboard::contents().image->bytes;

        std::optional<canvas::ImageBlock> mask;
        if (c.lasso) mask = right_half_mask(32, 24);
        select(r, mask);
        const canvas::ImageBlock image = *tools::selection().image;
        c.cut ? clipboard::cut_command(0) : clipboard::clear_command(0);
        EXPECT_FALSE(tools::selection().active);
        // The hook ran when the selection was dropped; Paste is not its business and stays on.
        for (int it : {app::kCutItem, app::kCopyItem, app::kClearItem}) EXPECT_FALSE(enabled(it)) << it;
        EXPECT_TRUE(enabled(app::kPasteItem));
        if (c.cut) {
            EXPECT_EQ(clipboard::contents().image->bytes, image.bytes);
            EXPECT_EQ(clipboard::contents().mask.has_value(), c.lasso);
        } else {
            EXPECT_EQ(clipboard::contents().image->bytes, before) << "Clear leaves the clipboard";
        }
        // Checks a margin of 10 rows above and 16 above and below the columns of the selection as
        // well, where nothing may turn white.
        for (int y = 30; y < 80; ++y)
            for (int x = 104; x < 168; ++x) {
                const bool in_rect = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
                // The mask's inside begins at its column 16, so a lasso whitens from x = 136 on.
                const bool whitened = in_rect && (!c.lasso || x - r.x1 >= 16);
                ASSERT_EQ(tm().display().pixel(x, y), whitened) << x << "," << y;
            }
    }
}

TEST_F(ClipboardTest, NothingWithoutASelectionOrAClipboard) {
    tm().queue("wait 100000\n");
    EXPECT_EQ(clipboard::copy(), 0);
    EXPECT_EQ(clipboard::paste(), 0);
    clipboard::cut();
    clipboard::clear();
    EXPECT_FALSE(clipboard::contents().image);
    EXPECT_FALSE(enabled(app::kPasteItem));
    // The first byte of the window still holds the fixture's pattern, 16 * 37 + 11 * 11 = 713,
    // which is 201 in a byte; nothing was drawn.
    EXPECT_EQ(tm().display().row(kTop)[kLeft / 8], static_cast<uint8_t>(kTop * 37 + kLeft / 8 * 11));
}

TEST_F(ClipboardTest, PasteNeedsRoomForTheSelectionInsideTheWindow) {
    // The pasted selection's rectangle is one pixel wider and taller than the clipboard.
    const struct {
        int w, h;
        bool accepted;
    } cases[] = {{kWidth - 1, 8, true}, {kWidth, 8, false}, {8, kHeight - 1, true}, {8, kHeight, false},
                 {kWidth - 1, kHeight - 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        fresh_machine();
        // A refusal shows an alert, which the Enter closes.
        tm().queue(c.accepted ? "wait 100000\n" : "key Enter\nwait 100000\n");
        // Taken from the screen's top-left corner, because the larger sizes would not fit beside
        // the window's offset.
        select({0, 0, c.w - 1, c.h - 1});
        ASSERT_EQ(clipboard::copy(), 1);
        EXPECT_EQ(clipboard::paste(), c.accepted ? 1 : 0);
        EXPECT_EQ(tools::selection().active, c.accepted) << "the old selection is dropped either way";
        if (c.accepted) {
            // At the largest accepted width, 319, the rectangle ends at 88 + 319 = 407, the
            // window's last column; a width of 320 would reach 408.
            EXPECT_EQ(tools::selection().rect.x2, kLeft + c.w);
        }
        if (!c.accepted) {
            EXPECT_EQ(tm().host().pending_actions(), 0u) << "the alert or the question takes the key";
        }
    }
}

// The cast holds because the test machine installs the in-memory clipboard. `offered` is what the
// program put there and `foreign` is what another program did.
platform::MemoryClipboard& desktop() {
    return static_cast<platform::MemoryClipboard&>(*platform::machine().desktop_clipboard);
}

// Another program's picture of w x h greys from `grey(x, y)`.
template <typename F>
platform::GreyPicture foreign_picture(int w, int h, F grey) {
    // Row by row, one byte per pixel with 0 black and 255 white, the order in which the clipboard
    // code reads it.
    platform::GreyPicture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.grey.push_back(static_cast<uint8_t>(grey(x, y)));
    return p;
}

TEST_F(ClipboardTest, CopyAndCutOfferThePictureOnTheDesktopOutsideALassoWhite) {
    const canvas::Rect r{120, 40, 151, 63};
    for (const bool lasso : {false, true}) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (lasso ? "lasso " : "rectangle ") << (cut ? "cut" : "copy"));
            fresh_machine();
            tm().queue("wait 100000\n");
            std::optional<canvas::ImageBlock> mask;
            if (lasso) mask = right_half_mask(32, 24);
            select(r, mask);
            const canvas::ImageBlock image = *tools::selection().image;
            // The cast gives both branches the type void, since cut() returns nothing and copy()
            // an int. Cut offers its picture by way of copy(), so the same checks serve for both.
            cut ? clipboard::cut() : static_cast<void>(clipboard::copy());
            ASSERT_TRUE(desktop().offered);
            const platform::MonoPicture& p = *desktop().offered;
            ASSERT_EQ(p.width, 32);
            ASSERT_EQ(p.height, 24);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    // A 32-pixel row takes 4 bytes and bit 7 is its leftmost pixel.
                    const bool white = (p.rows[static_cast<size_t>(y * 4 + x / 8)] >> (7 - x % 8)) & 1;
                    const bool want = (lasso && x < 16) || image.pixel(x, y);
                    ASSERT_EQ(white, want) << x << "," << y;
                }
        }
    }
}

TEST_F(ClipboardTest, PasteTakesAnotherProgramsPictureUntilTheNextCopy) {
    tm().queue("wait 100000\n");
    select({120, 40, 127, 47});
    ASSERT_EQ(clipboard::copy(), 1);
    tools::drop_selection();
    // Another program puts a 20 x 10 picture there: black where x + y is odd.
    desktop().foreign = foreign_picture(20, 10, [](int x, int y) { return (x + y) % 2 ? 0 : 255; });
    // Only 0 and 255 occur in the picture, so it converts without a question and the script needs
    // no key for it.
    ASSERT_EQ(clipboard::paste(), 1);
    const canvas::ImageBlock& image = *tools::selection().image;
    ASSERT_EQ(image.width(), 20);
    ASSERT_EQ(image.height(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(image.pixel(x, y), (x + y) % 2 == 0) << x << "," << y;
    EXPECT_EQ(clipboard::contents().image->bytes, image.bytes) << "the Clipboard window shows what was pasted";
    tools::drop_selection();
    // The program's own Copy takes the clipboard back.
    select({120, 40, 127, 47});
    // Kept for the comparison after the selection has been dropped and pasted again.
    const canvas::ImageBlock copied = *tools::selection().image;
    ASSERT_EQ(clipboard::copy(), 1);
    tools::drop_selection();
    // The program's new offer has displaced the other program's picture.
    EXPECT_FALSE(desktop().foreign);
    ASSERT_EQ(clipboard::paste(), 1);
    EXPECT_EQ(tools::selection().image->bytes, copied.bytes);
}

TEST_F(ClipboardTest, PasteOfAnotherProgramsPictureOnAnEmptyClipboard) {
    const struct {
        const char* what;
        int w, h, grey;
        int pasted;         // 1 pasted, 0 refused
        const char* keys;   // what the questions or the refusal's alert take
    } cases[] = {
        // The question, then the method dialog with error diffusion ticked.
        {"mid grey becomes about half black", 64, 64, 128, 1, "key Enter\nkey Enter\n"},
        {"declined at the question, nothing is pasted", 64, 64, 128, 0, "key Esc\n"},
        {"declined at the method, nothing is pasted", 64, 64, 128, 0, "key Enter\nkey Esc\n"},
        {"as wide as the window is refused", kWidth, 8, 0, 0, "key Enter\n"},
        {"as tall as the window is refused", 8, kHeight, 0, 0, "key Enter\n"},
        {"one pixel narrower is taken", kWidth - 1, 8, 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        // The clipboard is empty in each case, so a refused or declined picture leaves nothing
        // else to paste.
        tm().queue(std::string(c.keys) + "wait 100000\n");
        desktop().foreign = foreign_picture(c.w, c.h, [&](int, int) { return c.grey; });
        EXPECT_EQ(clipboard::paste(), c.pasted);
        if (c.pasted) {
            // At most the closing wait may be left over.
            EXPECT_LE(tm().host().pending_actions(), 1u) << "the questions took their keys";
        }
        if (!c.pasted) {
            EXPECT_FALSE(tools::selection().active);
            EXPECT_EQ(tm().host().pending_actions(), 0u) << "the alert or the question takes the key";
            // There is no selection to look at after a refusal.
            continue;
        }
        const canvas::ImageBlock& image = *tools::selection().image;
        int black = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) black += !image.pixel(x, y);
        if (c.grey == 0) {
            EXPECT_EQ(black, c.w * c.h);
        } else {
            // Of 64 x 64 = 4096 pixels about 2048 should be black, give or take 4096 / 50 = 81, as
            // the dithering need not hit the half exactly.
            EXPECT_NEAR(black, c.w * c.h / 2, c.w * c.h / 50);
        }
    }
}

TEST_F(ClipboardTest, TheProgramsOwnPictureComingBackKeepsItsLasso) {
    // A clipboard manager holding the program's last offer serves it again.
    tm().queue("wait 100000\n");
    select({120, 40, 151, 63}, right_half_mask(32, 24));
    ASSERT_EQ(clipboard::copy(), 1);
    tools::drop_selection();
    // Copied out because the program's own offer is what the other program is about to serve back.
    const platform::MonoPicture offered = *desktop().offered;
    // Each offered bit is widened to a grey of 0 or 255, so the picture converts back to exactly
    // the same pixels.
    desktop().foreign = foreign_picture(32, 24, [&](int x, int y) {
        return (offered.rows[static_cast<size_t>(y * 4 + x / 8)] >> (7 - x % 8)) & 1 ? 255 : 0;
    });
    ASSERT_EQ(clipboard::paste(), 1);
    // The mask is the proof: had the returning picture been taken for a new one, set_image would
    // have stored it without a mask.
    EXPECT_TRUE(tools::selection().mask);
}

TEST_F(ClipboardTest, PasteIsOfferedWhileAnotherProgramOffersAPicture) {
    tm().queue("wait 100000\n");
    // Called by hand at each step here; in the program the main loop does it.
    clipboard::refresh_paste_item();
    EXPECT_FALSE(enabled(app::kPasteItem));
    desktop().foreign = foreign_picture(8, 8, [](int, int) { return 0; });
    clipboard::refresh_paste_item();
    EXPECT_TRUE(enabled(app::kPasteItem));
    desktop().foreign.reset();
    clipboard::refresh_paste_item();
    EXPECT_FALSE(enabled(app::kPasteItem)) << "the desktop's picture has gone";
    // The clipboard's own image keeps Paste on whatever the desktop holds.
    select({120, 40, 127, 47});
    ASSERT_EQ(clipboard::copy(), 1);
    desktop().foreign = foreign_picture(8, 8, [](int, int) { return 0; });
    // Paste is already on through the clipboard's own image, so this call must not mark it as
    // being on for the desktop's sake. If it did, the next call would treat the vanished offer as
    // its reason.
    clipboard::refresh_paste_item();
    desktop().foreign.reset();
    clipboard::refresh_paste_item();
    EXPECT_TRUE(enabled(app::kPasteItem));
    // Without a picture nothing is offered.
    app::state().picture_open = false;
    // Switches Paste off first, so the refresh below would have to turn it on for the check to
    // fail.
    clipboard::clear_clipboard();
    desktop().foreign = foreign_picture(8, 8, [](int, int) { return 0; });
    clipboard::refresh_paste_item();
    EXPECT_FALSE(enabled(app::kPasteItem));
    app::state().picture_open = true;
}

TEST_F(ClipboardTest, ExportWritesThePictureFileTypeWhateverIsTyped) {
    register_test_driver();
    tm().queue(type_file_name("OUT.PCX") + "wait 100000\n");
    // The left edge at 121 is not on a byte boundary, so the capture also has to shift its pixels.
    // 21 pixels take 3 bytes, the last with 3 pad bits.
    select({121, 40, 141, 52});  // 21 x 13: rows with pad bits
    ASSERT_EQ(clipboard::copy(), 1);
    ASSERT_EQ(clipboard::export_file(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "OUT.PCX"));
    const Bytes saved = file_bytes(dir_ / "OUT.TST");
    // The 10-byte header and 13 rows of 3 bytes, 49 in all.
    ASSERT_EQ(saved.size(), 10u + 3 * 13);
    EXPECT_EQ(le::get16(saved, 4), 21);
    EXPECT_EQ(le::get16(saved, 6), 13);
    const canvas::ImageBlock& image = *clipboard::contents().image;
    // Compares the 21 real pixels of each row and leaves the pad bits open.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(((saved[10 + static_cast<size_t>(y) * 3 + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) != 0,
                      image.pixel(x, y))
                << x << "," << y;

    // Again under the same name: the overwrite question, cancelled, writes nothing.
    write_test_picture(dir_ / "OUT.TST", 8, 1, 1, 0x00);
    // A different, smaller picture now stands in the file, so an overwrite could not go unnoticed.
    const Bytes kept = file_bytes(dir_ / "OUT.TST");
    tm().queue(type_file_name("OUT") + "key Esc\nwait 100000\n");
    EXPECT_EQ(clipboard::export_file(), 0);
    EXPECT_EQ(file_bytes(dir_ / "OUT.TST"), kept);

    clipboard::clear_clipboard();
    // An empty clipboard is refused before the selector opens, so no file name is needed.
    tm().queue("key Enter\nwait 100000\n");
    EXPECT_EQ(clipboard::export_file(), 0) << "Nothing to export";
    EXPECT_EQ(tm().host().pending_actions(), 0u) << "its alert takes the Enter";
}

TEST_F(ClipboardTest, ImportFillsTheClipboardOrLeavesItEmpty) {
    register_test_driver();
    write_test_picture(dir_ / "SMALL.TST", 12, 5, 1, 0x5A);
    write_test_picture(dir_ / "GREY.TST", 12, 5, 8, 0x5A);
    write_test_picture(dir_ / "WIDE.TST", 640, 5, 1, 0x00);    // wider than the screen's largest x, 639
    write_test_picture(dir_ / "HUGE.TST", 600, 440, 1, 0x00);  // 33 000 bytes unpacked
    write_test_picture(dir_ / "EDGE.TST", 639, 409, 1, 0x00);  // 32 720 bytes, at the screen's edge
    const struct {
        const char* file;
        bool picture_open;
        int width;  // 0: the clipboard ends empty
        bool paste_on;
        bool alert;
    } cases[] = {
        {"SMALL.TST", true, 12, true, false}, {"SMALL.TST", false, 12, false, false},
        {"GREY.TST", true, 0, false, true},   {"WIDE.TST", true, 0, false, true},
        {"HUGE.TST", true, 0, false, true},   {"EDGE.TST", true, 639, true, false},
        {"NONE.TST", true, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << (c.picture_open ? "" : " without a picture"));
        fresh_machine();
        // fresh_machine() leaves the driver registry alone, and registering on top of the previous
        // case would not start clean.
        documents::reset_registry();
        register_test_driver();  // the fresh state has no resource file
        app::state().picture_open = c.picture_open;
        // A case that must succeed gets no key for an alert, so an unexpected one runs the script
        // dry.
        tm().queue(type_file_name(c.file) + (c.alert ? "key Enter\n" : "") + "wait 100000\n");
        // The script host throws when input is still wanted after the script's end. Caught here,
        // it fails this one case and lets the others run.
        try {
            clipboard::import_file();
        } catch (const platform::ScriptExhausted&) {
            ADD_FAILURE() << "still polling: an alert too many";
            continue;
        }
        EXPECT_EQ(tm().host().pending_actions(), 0u);
        if (c.width == 0) {
            EXPECT_FALSE(clipboard::contents().image);
        } else {
            ASSERT_TRUE(clipboard::contents().image);
            EXPECT_EQ(clipboard::contents().image->width(), c.width);
            // SMALL.TST is filled with 0x5A and EDGE.TST, the other file that loads, with zeros.
            EXPECT_EQ(clipboard::contents().image->row(0)[0], 0x5A & (c.width == 12 ? 0xFF : 0));
        }
        // Without an open picture the import succeeds but Paste stays off.
        EXPECT_EQ(enabled(app::kPasteItem), c.paste_on);
    }
}

// A raw PBM as the script host writes it: true for a white pixel.
struct Snapshot {
    int width = 0;
    Bytes bits;
    bool white(int x, int y) const {
        const int stride = (width + 7) / 8;
        // PBM stores black as 1, the opposite of display memory, so a 0 bit is white. Rows are
        // padded to whole bytes.
        return ((bits[static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1) == 0;
    }
};
Snapshot read_pbm(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    // Exactly one whitespace byte separates the height from the pixel data; skipping more could
    // swallow a pixel byte.
    in.get();
    Snapshot s{w, Bytes(static_cast<size_t>((w + 7) / 8 * h))};
    in.read(reinterpret_cast<char*>(s.bits.data()), static_cast<long>(s.bits.size()));
    // EXPECT and not ASSERT, because an ASSERT may only stand in a function that returns void.
    EXPECT_EQ(magic, "P4");
    return s;
}

TEST_F(ClipboardTest, TheWindowPreviewsTheTopLeftAndClears) {
    // A 300 x 100 clipboard: a black diagonal band on white.
    for (int y = 0; y < 240; ++y) std::fill_n(tm().display().row(y), 80, 0xFF);
    // Row y is black from 2y - 9 to 2y + 8, cut off at 0. The last row, 99, ends at column 206, so
    // the whole band falls within the preview's 208 columns.
    for (int y = 0; y < 100; ++y)
        for (int x = std::max(0, 2 * y - 9); x < 2 * y + 9; ++x)
            tm().display().row(y)[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    tm().queue("wait 100000\n");
    select({0, 0, 299, 99});
    ASSERT_EQ(clipboard::copy(), 1);
    tools::drop_selection();
    // Copied now, because the script's click on Clear empties the clipboard before the comparison.
    const canvas::ImageBlock image = *clipboard::contents().image;

    // The first picture is taken with the clipboard filled, the second after the click on Clear.
    // The click on Export then meets a disabled button, and the one on Done ends the dialog.
    const fs::path full = dir_ / "full.pbm", empty = dir_ / "empty.pbm";
    // The window (32, 32)-(316, 320); the preview at (40, 62); buttons from y = 297:
    // Done (40-88), Import (96-160), Export (168-232), Clear (240-296).
    tm().queue("snap " + full.string() + "\nclick 260 304\nwait 10\nsnap " + empty.string() +
               "\nclick 200 304\nclick 60 304\nwait 100000\n");
    // Counted before as well, so that beeps logged earlier do not matter.
    const size_t beeps_before = std::count(tm().host().log_lines().begin(), tm().host().log_lines().end(), "beep 220 5");
    clipboard::clipboard_window_command(0);

    // With this variable set, the first picture is also kept outside the temporary drive for
    // viewing.
    if (const char* keep = std::getenv("INKM_KEEP_SNAPSHOT")) fs::copy_file(full, keep, fs::copy_options::overwrite_existing);
    const Snapshot a = read_pbm(full), b = read_pbm(empty);
    ASSERT_EQ(a.width, 640);
    for (int y = 0; y < clipboard::kPreviewSide; ++y)
        for (int x = 0; x < clipboard::kPreviewSide; ++x) {
            // Rows from 100 on are below the clipboard's image and must show black; the test on y
            // also keeps pixel() inside the image.
            const bool want = y < 100 && image.pixel(x, y);
            ASSERT_EQ(a.white(40 + x, 62 + y), want) << x << "," << y;
            ASSERT_FALSE(b.white(40 + x, 62 + y)) << "cleared " << x << "," << y;
        }
    // The frame: from 2 pixels above and left of the preview to 1 beyond it.
    EXPECT_FALSE(a.white(38, 100));
    // The one-pixel gap between the frame and the preview's left edge at 40.
    EXPECT_TRUE(a.white(39, 100));
    EXPECT_FALSE(a.white(248, 100));
    EXPECT_FALSE(a.white(100, 270));
    EXPECT_FALSE(clipboard::contents().image);
    // The button frees the blocks without going through clear_clipboard(), which would disable
    // Paste.
    EXPECT_TRUE(enabled(app::kPasteItem)) << "the window's Clear leaves Paste";
    const size_t beeps = std::count(tm().host().log_lines().begin(), tm().host().log_lines().end(), "beep 220 5");
    EXPECT_EQ(beeps, beeps_before + 1) << "a disabled Export only beeps";
}

}  // namespace
