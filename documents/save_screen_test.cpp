#include "documents/save_screen.h"

#include <gtest/gtest.h>

#include "documents/commands.h"
#include "documents/test_fixture.h"
#include "documents/transfer.h"
#include "state/config_block.h"
#include "ui/alert.h"
#include "ui/input.h"

namespace {

using namespace documents_test;

// Row r of the screen as the tests paint it: every row different from its
// neighbours, so a row read from the wrong place (a wrong bank, a fixed
// stride) shows.
uint8_t painted(int r, int b) {
    return static_cast<uint8_t>(r * 7 + b * 3 + (r >> 2));
}

void paint_screen(platform::Display& d) {
    for (int r = 0; r < d.height; ++r)
        for (int b = 0; b < d.bytes_per_row; ++b) d.row(r)[b] = painted(r, b);
}

// The test format's file: width, height, then rows of (width + 7) / 8 bytes.
struct Saved {
    uint16_t width = 0, height = 0;
    Bytes rows;
};
Saved read_saved(const fs::path& p) {
    const Bytes b = file_bytes(p);
    Saved s;
    if (b.size() < 10) return s;
    s.width = le::get16(b, 4).value_or(0);
    s.height = le::get16(b, 6).value_or(0);
    s.rows.assign(b.begin() + 10, b.end());
    return s;
}

Bytes screen_bytes(const platform::Display& d) {
    return Bytes(d.row(0),
                 d.row(0) + static_cast<size_t>(d.bytes_per_row) * static_cast<size_t>(d.height));
}

class SaveScreen : public Documents {
  protected:
    void SetUp() override {
        Documents::SetUp();
        register_drivers({test_driver(), test_driver("Other", "OTH")});
        app::config().set_text(app::kScreenFileType, "TST");
        app::config().set_text(app::kPictureFileType, "OTH");
        app::state().files_directory = "T:\\";
        ui::set_keyboard_filter(documents::save_screen_hot_key);  // as start-up installs it
    }
    void TearDown() override {
        ui::set_keyboard_filter(nullptr);
        Documents::TearDown();
    }
    // The selector's name field (the selector at (48, 48)), a name, Enter.
    static std::string choose(const std::string& name) {
        return "click 260 86\ntype " + name + "\nkey Enter\n";
    }
};

TEST_F(SaveScreen, WritesTheWholeScreenOfEveryDisplayInTheScreenFileType) {
    const struct {
        platform::DisplayKind kind;
        int width, height;
    } cases[] = {
        {platform::DisplayKind::Vga, 640, 480},
        {platform::DisplayKind::Hercules, 720, 348},
        {platform::DisplayKind::Ega, 640, 350},
        {platform::DisplayKind::Cga, 640, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        platform::TestMachine machine(c.kind);
        paint_screen(machine.display());
        fs::remove(dir_ / "SHOT.TST");
        // An extension of another registered type is typed; Alt+1 in the
        // command's own selector saves nothing more.
        machine.queue("key Alt+1\n" + choose("shot.oth") + "wait 100000\n");
        documents::save_screen_command(0);
        EXPECT_FALSE(fs::exists(dir_ / "SHOT.OTH"));
        const Saved s = read_saved(dir_ / "SHOT.TST");
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        ASSERT_EQ(s.rows.size(), static_cast<size_t>(c.width / 8 * c.height));
        int wrong = 0;
        for (int r = 0; r < c.height; ++r)
            for (int b = 0; b < c.width / 8; ++b)
                if (s.rows[static_cast<size_t>(r * (c.width / 8) + b)] != painted(r, b)) ++wrong;
        EXPECT_EQ(wrong, 0) << "bytes of the file that are not the screen's";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
            << "INKM.RES and the shot";
        EXPECT_FALSE(documents::driver_loaded(0)) << "the drivers are unloaded afterwards";
    }
}

TEST_F(SaveScreen, AltOneInADialogSavesTheDialogAndTheDialogGoesOn) {
    // The New dialog is up: Alt+1, the selector, then the dialog as it was;
    // Esc cancels it.
    Bytes with_dialog;
    int probes = 0;
    tm.host().on_exhausted = [&] {
        ++probes;
        if (probes == 1) {
            with_dialog = screen_bytes(tm.display());
            tm.queue("key Alt+1\n" + choose("dialog") + "wait 1000\n");
        } else if (probes == 2) {
            EXPECT_EQ(screen_bytes(tm.display()), with_dialog) << "the dialog as before the key";
            tm.queue("key Esc\nwait 1000\n");
        } else {
            throw platform::ScriptExhausted();
        }
    };
    tm.queue("wait 10\n");
    documents::new_command(0);
    EXPECT_EQ(probes, 2);
    EXPECT_FALSE(app::state().picture_open) << "Esc still cancels New";
    const Saved s = read_saved(dir_ / "DIALOG.TST");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.rows, with_dialog);
}

TEST_F(SaveScreen, AltOneWhileAPictureLoadsKeepsTheLoadingDriver) {
    // Saving the screen unloads the drivers; the one reading the picture
    // stays until its load is over.
    write_test_picture(dir_ / "TALL.TST", 64, 3000, 1, 0xAA);
    tm.queue("key Alt+1\n" + choose("during") + "wait 100000\n");
    documents::ImageInfo info{};
    EXPECT_EQ(documents::load_picture_file(info, "T:\\TALL.TST"), 0);
    EXPECT_EQ(read_saved(dir_ / "DURING.TST").height, 480);
    EXPECT_EQ(res::fetch_row(2999)[7], 0xAA) << "the whole picture arrived";
}

TEST_F(SaveScreen, NoDriverForTheScreenFileTypeIsAFormatResourceError) {
    app::config().set_text(app::kScreenFileType, "XYZ");
    bool shown = false;
    tm.host().on_exhausted = [&] {
        if (shown) throw platform::ScriptExhausted();
        shown = true;
        EXPECT_EQ(screen_text(tm.display(), ui::kAlertLeft + 48, ui::kAlertTop + 20, 21),
                  "Format resource error");
        tm.queue("key Enter\nwait 1000\n");
    };
    tm.queue("wait 10\n");
    documents::save_screen_command(0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "nothing written";
}

}  // namespace
