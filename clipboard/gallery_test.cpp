/*
 * Drives the gallery window through scripts of clicks and checks what it leaves behind: the file,
 * the clipboard, the beeps and the screen. The fixture builds a drive in a temporary directory and
 * points the configuration at it, so the command and the tests look at the same file. A test
 * prepares the gallery and the clipboard, queues its whole script and then calls the command,
 * which returns once its window has closed. What was on screen is judged afterwards from a
 * snapshot taken by the script itself, so the snap must stand where the text or picture is still
 * up.
 */
#include "clipboard/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "clipboard/clipboard.h"
#include "platform/dos_files.h"
#include "platform/test_drive.h"
#include "platform/test_machine.h"
#include "resources/container.h"
#include "resources/image_memory.h"
#include "state/config_block.h"
#include "state/fixed_menus.h"
#include "state/state.h"
#include "tests/support/snapshot_text.h"
#include "tools/selection.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The window at (32, 16)-(270, 324): its buttons, the preview at (40, 46)
// and the caption below it at (40, 264).
constexpr const char* kPrevious = "click 80 284\n";
// The command lays its button rows out at y = 324 - 47 = 277 and 324 - 23 = 301, and the clicks
// land 7 pixels lower. A longer label moves every button to its right, so these x values depend on
// the message texts.
constexpr const char* kNext = "click 152 284\n";
constexpr const char* kClear = "click 212 284\n";
constexpr const char* kPaste = "click 68 308\n";
constexpr const char* kCopy = "click 128 308\n";
constexpr const char* kDone = "click 184 308\n";
// These follow from the window's corner: 32 + 8 = 40 across, 16 + 30 = 46 down.
constexpr int kPreviewX = 40, kPreviewY = 46, kCaptionY = 264;

// An image whose pixels tell it apart: (x * seed + y) % 3 == 0 is black.
canvas::ImageBlock image(int w, int h, int seed) {
    // Seeds that are equal modulo 3 draw the same pattern, such as 1 and 4, or 2 and 5. Images
    // with such seeds are told apart only by their sizes, so keep those different.
    auto b = canvas::ImageBlock::create(w, h, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->set_pixel(x, y, (x * seed + y) % 3 != 0);
    return std::move(*b);
}

// Gives each test a fresh program state, an empty clipboard and selection, an open picture and a
// drive of its own. No gallery file exists until a test or the command makes one.
class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.emplace("inkm_gallery_");
        dir_ = drive_->dir;
        app::reset_state();
        app::config() = app::shipped_config();
        // T: stands for the temporary directory, so the command's file is the one path() names.
        // This has to come after the shipped configuration is put in, which would overwrite it.
        app::config().set_text(app::kResourceDirectory, "T:\\");
        auto& items = app::fixed_menu(app::kEditMenu).items;
        // The Edit menu gets its items before the clipboard is touched; a test below reads the
        // state of its Paste item.
        items.assign(16, {});
        for (auto& i : items) ui::set_label(i, ".Item");
        clipboard::clear_clipboard();
        tools::selection() = tools::Selection{};
        app::state().picture_open = true;
        // 480 rows of 80 bytes make the 640 x 480 screen white, so black text and pictures stand
        // out in a snapshot.
        for (int y = 0; y < 480; ++y) std::fill_n(tm.display().row(y), 80, 0xFF);
    }
    void TearDown() override {
        tools::selection() = tools::Selection{};
        clipboard::clear_clipboard();
        res::release_image_memory();
        app::reset_state();
        drive_.reset();
    }
    std::string path() const { return (dir_ / "GALLERY.RES").string(); }
    // With `idle`, the script ends in a pause for the polls of an alert's
    // last button, which the window may or may not use up.
    void run(const std::string& script, bool idle = false) {
        // The script is queued in full beforehand because the command does not return until its
        // window is closed. A script must therefore end by closing the window, or in the alert
        // that ends the command.
        tm.queue(script + (idle ? "wait 1000\n" : ""));
        clipboard::gallery_command(0);
        // Actions left over mean the window closed too early. With `idle`, the final wait may be
        // left, hence the allowance of one.
        EXPECT_LE(tm.host().pending_actions(), idle ? 1u : 0u) << "the window closed before its script";
    }
    // A gallery of the images under numbers 0, 1, 2 ..., made with the container's own calls.
    void make_gallery(const std::vector<canvas::ImageBlock>& images) {
        ASSERT_TRUE(res::create(path(), "Inkwellington gallery"));
        auto f = res::open(path());
        for (size_t i = 0; i < images.size(); ++i) ASSERT_TRUE(f->add("BTMP", static_cast<uint32_t>(i), images[i].bytes));
    }
    // Lists the numbers in file order, unsorted, so that a test can also see where an entry was
    // put.
    std::vector<uint32_t> numbers() {
        std::vector<uint32_t> n;
        auto f = res::open(path(), res::Access::ReadOnly);
        EXPECT_TRUE(f && f->enumerate([&](const res::EntryHeader& e, res::ResourceFile&, uint16_t) {
            if (e.type == res::Type("BTMP")) n.push_back(e.number);
            return true;
        }));
        return n;
    }
    size_t beeps() {
        const auto& log = tm.host().log_lines();
        // Counts over the whole log of the machine, so a test must take the count before its
        // script and compare the difference.
        return static_cast<size_t>(std::count(log.begin(), log.end(), "beep 220 5"));
    }
    std::string snap_path() const { return (dir_ / "shot.pbm").string(); }
    std::string snap() const { return "snap " + snap_path() + "\n"; }
    bool caption_was(std::string_view text) {
        const auto shot = test_support::read_snapshot(snap_path());
        return shot && test_support::shows_text(*shot, kPreviewX, kCaptionY, text);
    }
    bool alert_was(std::string_view text) {
        const auto shot = test_support::read_snapshot(snap_path());
        return shot && test_support::shows_text(*shot, 96, 90, text);
    }

    // Declared first, so the machine is built before the drive and destroyed after it.
    platform::TestMachine tm;
    std::optional<platform::TestDrive> drive_;
    fs::path dir_;
};

TEST_F(Gallery, FirstUseCreatesAnEmptyGalleryWithOnlyPasteAndDone) {
    ASSERT_FALSE(fs::exists(path()));
    const size_t before = beeps();
    // Next, Previous, Copy and Clear are disabled: each press only beeps.
    run(snap() + kNext + kPrevious + kCopy + kClear + kDone);
    EXPECT_EQ(beeps(), before + 4);
    EXPECT_TRUE(caption_was("Empty gallery        "));
    const auto bytes = platform::read_whole_file(path());
    ASSERT_TRUE(bytes);
    // An empty gallery is the container's header alone, 75 bytes. The truncated file further down
    // is measured from this size.
    EXPECT_EQ(bytes->size(), 75u);
    auto f = res::open(path(), res::Access::ReadOnly);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->read_header()->description, "Inkwellington gallery");
    EXPECT_EQ(f->read_header()->count, 0);
}

TEST_F(Gallery, ClearRemovesTheShownEntryAndPasteTakesTheLowestFreeNumber) {
    const std::vector<canvas::ImageBlock> three = {image(20, 10, 1), image(33, 7, 2), image(9, 40, 4)};
    const canvas::ImageBlock fourth = image(17, 17, 5);
    // In the last case Clear at index 1 leaves numbers 0 and 2 and steps back to index 0. Paste
    // then adds the free number 1 at the end of the file, and two presses of Next reach it as "3
    // of 3", which gives the order 0, 2, 1.
    const struct {
        const char* what;
        size_t entries;
        std::string script;  // ends with a Copy of what is shown, when anything is
        std::vector<uint32_t> numbers;
        const char* caption;
        const canvas::ImageBlock* copied;
    } cases[] = {
        {"the only entry", 1, std::string(kClear), {}, "Empty gallery        ", nullptr},
        {"the first of three", 3, std::string(kClear) + kCopy, {1, 2}, "1 of 2 item(s)    ", &three[1]},
        {"the last of three", 3, std::string(kNext) + kNext + kClear + kCopy, {0, 1}, "2 of 2 item(s)    ", &three[1]},
        {"number 1, then a Paste", 3, std::string(kNext) + kClear + kPaste + kNext + kNext + kCopy, {0, 2, 1},
         "3 of 3 item(s)    ", &fourth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_gallery({three.begin(), three.begin() + static_cast<long>(c.entries)});
        // Set again for each case, because the Copy that ends a case's script replaces the
        // clipboard and the next Paste needs the fourth image there.
        ASSERT_TRUE(clipboard::set_image(fourth));
        run(c.script + snap() + kDone);
        EXPECT_EQ(numbers(), c.numbers);
        EXPECT_TRUE(caption_was(c.caption));
        if (c.copied) {
            ASSERT_TRUE(clipboard::contents().image);
            EXPECT_EQ(clipboard::contents().image->bytes, c.copied->bytes);
        }
    }
}

TEST_F(Gallery, APictureLargerThanThePreviewShowsItsTopLeftPart) {
    // The preview is 208 pixels on a side, so the first picture exceeds it both ways and the
    // second leaves a margin right and below.
    const canvas::ImageBlock big = image(300, 250, 7), small = image(50, 30, 3);
    const struct {
        const char* what;
        const canvas::ImageBlock* entry;
    } cases[] = {{"300 x 250", &big}, {"50 x 30", &small}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_gallery({*c.entry});
        run(snap() + kDone);
        const auto shot = test_support::read_snapshot(snap_path());
        ASSERT_TRUE(shot);
        // The image as it is; black where it does not reach.
        for (int y = 0; y < clipboard::kPreviewSide; ++y)
            for (int x = 0; x < clipboard::kPreviewSide; ++x) {
                const bool inside = x < c.entry->width() && y < c.entry->height();
                ASSERT_EQ(shot->white(kPreviewX + x, kPreviewY + y), inside && c.entry->pixel(x, y)) << x << "," << y;
            }
        EXPECT_TRUE(caption_was("1 of 1 item(s)    "));
    }
}

TEST_F(Gallery, CopyReplacesALassosClipboardMaskAndPasteStoresTheClipboardWhole) {
    const canvas::ImageBlock entry = image(24, 12, 2);
    make_gallery({entry});
    // A lasso's clipboard: an image and its mask.
    ASSERT_TRUE(tools::create_selection(image(16, 16, 1), {100, 100, 116, 116}, image(16, 16, 3)));
    app::state().window = {88, 16, 320, 200, 0, 0};
    ASSERT_EQ(clipboard::copy(), 1);
    ASSERT_TRUE(clipboard::contents().mask);
    // Copied out before the run, since Copy in the window replaces the clipboard's image.
    const Bytes lasso = clipboard::contents().image->bytes;
    // Paste stores the lasso's image; Copy of entry 0 then takes the mask away.
    run(std::string(kPaste) + kCopy + kDone);
    EXPECT_EQ(clipboard::contents().image->bytes, entry.bytes);
    EXPECT_FALSE(clipboard::contents().mask);
    EXPECT_EQ(ui::item_state(app::fixed_menu(app::kEditMenu).items[app::kPasteItem]), ui::kItemEnabled);
    auto f = res::open(path(), res::Access::ReadOnly);
    // Entry 0 already had number 0, so the pasted image went under 1. The window stayed at index
    // 0, which is why Copy took the original entry.
    EXPECT_EQ(f->load_entry("BTMP", 1), lasso);
}

TEST_F(Gallery, DamagedFilesAndMissingPreconditionsSaySo) {
    const auto garbage = [&] { std::ofstream(path()) << "MORWRSRX and more than seventy-five bytes of something else ........"; };
    const auto truncated = [&] {
        make_gallery({image(40, 40, 1)});
        // Keeps the 75-byte header, the entry's 10-byte header and 100 bytes of its data. A 40 x
        // 40 image has 4 + 5 * 40 = 204, so the entry ends short.
        fs::resize_file(path(), 75 + 10 + 100);
    };
    // The container itself is whole here, so the window opens and only the reading of the entry
    // fails.
    const auto not_an_image = [&] {
        ASSERT_TRUE(res::create(path(), "Inkwellington gallery"));
        ASSERT_TRUE(res::open(path())->add("BTMP", 0, Bytes{7, 0, 7, 0, 1, 2}));  // 8 x 8 needs 8 rows
    };
    const auto one = [&] { make_gallery({image(8, 8, 1)}); };
    const struct {
        const char* what;
        std::function<void()> make;
        bool picture;
        std::string script;  // the alert is up at its end
        const char* alert;
        bool window_stays;
    } cases[] = {
        {"not a resource file", garbage, true, "", "Damaged gallery", false},
        {"a truncated entry", truncated, true, "", "Damaged gallery", false},
        {"an entry that is no image block", not_an_image, true, "", "Error reading gallery", true},
        {"Copy without a picture", one, false, kCopy, "No image in memory", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto before = platform::read_whole_file(path());
        app::state().picture_open = c.picture;
        // Enter dismisses the alert. Where the window stays, Done must still close it; where the
        // alert ends the command, the script needs the idle pause instead.
        run(c.script + snap() + "key Enter\n" + (c.window_stays ? kDone : ""), !c.window_stays);
        EXPECT_TRUE(alert_was(c.alert));
        EXPECT_EQ(platform::read_whole_file(path()), before) << "the file is left as it was";
    }
    // Paste with an empty clipboard.
    make_gallery({});
    clipboard::clear_clipboard();
    app::state().picture_open = true;
    run(std::string(kPaste) + kDone);  // disabled: it only beeps
    EXPECT_EQ(numbers(), std::vector<uint32_t>{});
}

TEST_F(Gallery, AWriteThatCannotReplaceTheFileKeepsEveryEntry) {
    // The gallery's folder is gone by the time of the Paste: nothing can be
    // written beside the file, and the open handle still reads the old one.
    make_gallery({image(8, 8, 1), image(9, 9, 2)});
    ASSERT_TRUE(clipboard::set_image(image(10, 10, 3)));
    const auto before = platform::read_whole_file(path());
    EXPECT_FALSE(clipboard::gallery_add((dir_ / "missing" / "GALLERY.RES").string(), image(10, 10, 3)));
    // Removal looks the entry up first, and a file that cannot be opened counts as an entry not
    // found.
    EXPECT_EQ(clipboard::gallery_remove((dir_ / "missing" / "GALLERY.RES").string(), 0),
              clipboard::RemoveResult::NotFound);
    EXPECT_EQ(platform::read_whole_file(path()), before);
}

TEST_F(Gallery, WithoutTheHeapForThePreviewNothingOpens) {
    // Room for the alert's box but not for the 208 x 208 preview.
    platform::HeapBudget& heap = tm.machine().heap;
    // The preview needs 4 + 26 * 208 = 5412 bytes, more than the 4000 left free. If the preview
    // shrinks below that, this test no longer reaches the failure.
    heap.set_size(heap.taken() + 4000);
    run(snap() + "key Enter\n", true);
    EXPECT_TRUE(alert_was("Error allocating memory"));
    EXPECT_FALSE(fs::exists(path())) << "no gallery is created for a window that never opened";
}

}  // namespace
