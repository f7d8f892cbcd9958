/*
 * Tests the document layer: the driver registry, loading and saving through drivers, the grey
 * preview, the progress bar and the sizes New accepts. The Documents tests share a fixture whose
 * scratch directory dir_ appears to the program as drive T: and whose machine tm replays queued
 * keys and clicks. They build driver entries as byte vectors, register them, and then load or save
 * small files in a simple test format or take entries from the built resource file. The registry
 * is global, so a loop that registers drivers for each case also resets the registry for each
 * case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "documents/commands.h"
#include "documents/test_fixture.h"
#include "documents/registry.h"
#include "documents/transfer.h"
#include "mkres/driver_module.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/test_machine.h"
#include "resources/crc32.h"
#include "resources/image_memory.h"
#include "state/state.h"
#include "state/config_block.h"
#include "ui/messages.h"
#include "view/test_picture.h"

namespace {

using namespace documents_test;

TEST_F(Documents, RegistryTakesDriversFromTheirHeadersInOrder) {
    Bytes bad = test_driver();
    bad[0] = 'X';  // wrong magic: skipped
    std::vector<Bytes> entries{bad, test_driver("First"), test_driver("Second"), test_driver("Other", "OTH")};
    register_drivers(entries);
    ASSERT_EQ(documents::drivers().size(), 3u);
    EXPECT_EQ(documents::drivers()[0].description, "First");
    EXPECT_EQ(documents::drivers()[0].resource_number, 1u);
    EXPECT_EQ(documents::drivers()[2].extension, "OTH");
    // Registering reads only the header; the module itself is loaded by the first find_driver that
    // needs it.
    EXPECT_FALSE(documents::driver_loaded(0)) << "nothing is loaded before it is needed";

    const struct {
        const char* name;
        bool accepted;
    } names[] = {{"CAT.TST", true}, {"CAT.OTH", true}, {"CAT.PCX", false}, {"CAT", false}, {"A.B.TST", false}};
    for (const auto& n : names) EXPECT_EQ(documents::accept_file_name(n.name), n.accepted) << n.name;

    // The first of two drivers with one extension serves it, loaded on demand.
    ASSERT_TRUE(documents::find_driver("T:\\CAT.TST"));
    // Both First and Second serve TST. The lookup stops at the first match, so index 1 stays
    // unloaded.
    EXPECT_TRUE(documents::driver_loaded(0));
    EXPECT_FALSE(documents::driver_loaded(1));
    // Keeping the driver for OTH means dropping the one loaded for TST.
    documents::keep_only_driver_for("T:\\CAT.OTH");
    EXPECT_FALSE(documents::driver_loaded(0));
    EXPECT_FALSE(documents::find_driver("T:\\CAT.PCX"));
}

TEST_F(Documents, ShortFormsOfOtherExtensionsReachTheirDriver) {
    // pic.pntg, pic.ilbm and pic.dib are listed as PIC~1.PNT, PIC~1.ILB, PIC.DIB.
    register_drivers({test_driver("MacPaint", "MAC"), test_driver("IFF/LBM", "LBM"), test_driver("BMP", "BMP")});
    const struct {
        const char* name;
        size_t driver;
    } cases[] = {{"PIC~1.PNT", 0}, {"PIC.PNT", 0}, {"PIC~1.ILB", 1}, {"PIC.DIB", 2}};
    for (const auto& c : cases) {
        EXPECT_TRUE(documents::accept_file_name(c.name)) << c.name;
        // Starts each case with no driver loaded. The first two names share driver 0, so without
        // this the second would pass on what the first had loaded.
        documents::unload_all_drivers();
        ASSERT_TRUE(documents::find_driver(std::string("T:\\") + c.name)) << c.name;
        EXPECT_TRUE(documents::driver_loaded(c.driver)) << c.name;
        // Loading or saving such a file keeps its driver.
        documents::keep_only_driver_for(std::string("T:\\") + c.name);
        EXPECT_TRUE(documents::driver_loaded(c.driver)) << c.name;
    }
    EXPECT_FALSE(documents::accept_file_name("PIC.PNG"));
}

TEST(GreyConversion, ThePreviewSamplesThePictureInItsProportions) {
    // Grey (x + 3 y) % 256 of each picture, the box of the method dialog.
    const struct {
        // The view fits a box of 128 x 96 and keeps the proportions: 100 x 400 is limited by its
        // height, 400 to 96, which makes the width 100 * 96 / 400 = 24. A picture smaller than the
        // box, such as 40 x 30, is not enlarged, and 1000 x 1 keeps one row although 1 * 128 /
        // 1000 would round down to none.
        uint16_t width, height, view_width, view_height;
    } cases[] = {{256, 160, 128, 80}, {100, 400, 24, 96}, {40, 30, 40, 30}, {1000, 1, 128, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        documents::GreyPreview preview;
        std::vector<uint32_t> stored;
        // Threshold looks at each pixel alone, so the expected bit can be worked out from the grey
        // value; a diffusing method would also depend on the neighbours.
        documents::GreyConversion conversion(imageops::Dither::Threshold, c.width, c.height, &preview,
                                             [&](uint32_t index, std::span<const uint8_t> row) {
                                                 // Rows come packed eight pixels to the byte with the
                                                 // last byte filled up: 100 pixels take 13 bytes. An
                                                 // ASSERT in this lambda leaves only the lambda, so
                                                 // the row is then missing from stored and the count
                                                 // below fails too.
                                                 ASSERT_EQ(row.size(), (c.width + 7u) / 8u);
                                                 // Pixel 0 of row y is grey 3 y.
                                                 EXPECT_EQ((row[0] >> 7) & 1, 3 * index % 256 >= 128) << index;
                                                 stored.push_back(index);
                                             });
        ASSERT_EQ(preview.width, c.view_width);
        ASSERT_EQ(preview.height, c.view_height);
        std::vector<uint8_t> grey(c.width);
        for (uint16_t y = 0; y <= c.height; ++y) {  // and a row past the picture
            for (uint16_t x = 0; x < c.width; ++x) grey[x] = static_cast<uint8_t>((x + 3 * y) % 256);
            conversion.take(grey.data(), y);
        }
        conversion.finish();
        // The loop above hands over one row too many, which must not reach the callback.
        ASSERT_EQ(stored.size(), c.height) << "every row once, none past the picture";
        for (uint32_t y = 0; y < c.height; ++y) EXPECT_EQ(stored[y], y);
        // A sampler handed only the rows it asks for (a driver that skips)
        // makes the same view, from at most one picture row per view row.
        documents::GreyPreview sampled;
        documents::PreviewSampler sampler(sampled, c.width, c.height);
        int rows_read = 0;
        // The sampler answers with the next row it wants, so y jumps over the rows between. For
        // 256 x 160 with a view 80 high, every second row will do. The loop ends once the answer
        // reaches the picture's height.
        for (uint32_t y = 0; y < c.height; ++rows_read) {
            for (uint16_t x = 0; x < c.width; ++x) grey[x] = static_cast<uint8_t>((x + 3 * y) % 256);
            const uint16_t next = sampler.take(grey.data(), static_cast<uint16_t>(y));
            // An answer that did not move forward would make this loop endless.
            ASSERT_GT(next, y);
            y = next;
        }
        EXPECT_LE(rows_read, sampled.height);
        // View pixel (x, y) is picture pixel (x w / vw, y h / vh).
        for (const documents::GreyPreview* p : {&preview, &sampled})
            for (uint32_t y = 0; y < p->height; ++y)
                for (uint32_t x = 0; x < p->width; ++x) {
                    // The division rounds down. In the 24 x 96 view of 100 x 400, pixel (23, 95)
                    // comes from picture pixel (95, 395), whose grey is (95 + 1185) % 256 = 0.
                    const uint32_t px = x * c.width / p->width, py = y * c.height / p->height;
                    ASSERT_EQ(p->grey[y * p->width + x], (px + 3 * py) % 256) << x << "," << y;
                }
    }
}

TEST_F(Documents, AtMostTwentyDrivers) {
    // Entries with the same extension are not merged: 22 copies of one driver fill all twenty
    // places, and two are left out without an error.
    register_drivers(std::vector<Bytes>(22, test_driver()));
    EXPECT_EQ(documents::drivers().size(), 20u);
}

TEST_F(Documents, LoadingAPictureFile) {
    register_drivers({test_driver()});
    ASSERT_TRUE(documents::find_driver("T:\\X.TST"));  // the module's block is the driver's, not the picture's
    // Taken after the driver is loaded, so a difference later on can only come from the picture.
    const size_t heap_before = platform::heap_free();
    const struct {
        const char* what;
        uint16_t w, h, bpp;
        uint16_t code;
    } cases[] = {
        {"24 bits per pixel", 16, 16, 24, 10},
        {"32761 rows", 16, 32761, 1, 0x4000},
        {"32761 columns", 32761, 1, 1, 0x4000},
    };
    // Each case breaks one rule and is otherwise acceptable, so its code belongs to that rule. The
    // equal heap figure shows that the header alone was enough to refuse the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_test_picture(dir_ / "BIG.TST", c.w, c.h, c.bpp, 0x00);
        documents::ImageInfo info{};
        EXPECT_EQ(documents::load_picture_file(info, "T:\\BIG.TST"), c.code);
        EXPECT_EQ(platform::heap_free(), heap_before) << "refused before image memory is taken";
    }
    documents::ImageInfo info{};
    EXPECT_EQ(documents::load_picture_file(info, "T:\\NONE.PCX"), 5) << "no driver for the extension";
    // NONE.PCX does not exist either, yet it answers 5 and not 1: the driver is looked up before
    // the file is opened.
    EXPECT_EQ(documents::load_picture_file(info, "T:\\NONE.TST"), 1) << "no such file";

    // One pixel wide, all black: an 8-wide picture whose 7 right-hand columns are white.
    write_test_picture(dir_ / "THIN.TST", 1, 3, 1, 0x00);
    tm.queue("wait 100000\n");
    ASSERT_EQ(documents::load_picture_file(info, "T:\\THIN.TST"), 0);
    EXPECT_EQ(app::state().picture_width, 8);
    EXPECT_EQ(app::state().picture_height, 3);
    // A set bit is white. The single black column is the top bit, and the seven columns added to
    // reach a width of 8 are ones, which gives 0x7F.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(res::fetch_row(r)[0], 0x7F) << r;
}

TEST_F(Documents, EscDuringALoadLeavesNoPictureAndNoImageMemory) {
    register_drivers({test_driver()});
    write_test_picture(dir_ / "TALL.TST", 64, 2000, 1, 0xAA);
    ASSERT_TRUE(documents::find_driver("T:\\X.TST"));
    // The driver's own block is already counted here, so getting back to this figure means that
    // all the image memory of the broken-off load was returned.
    const size_t heap_before = platform::heap_free();
    tm.queue("key Esc\nwait 100000\n");
    documents::ImageInfo info{};
    EXPECT_EQ(documents::load_picture_file(info, "T:\\TALL.TST"), 6);
    EXPECT_EQ(platform::heap_free(), heap_before);
    EXPECT_FALSE(res::fetch_row(0));
}

// An IFMT entry changed as damage on disk would: one bit of the stored bytes flipped.
Bytes flipped(Bytes entry, size_t at, uint8_t bit = 0x10) {
    // at() throws when the offset lies outside the entry, so a wrong offset in a test shows up at
    // once instead of changing other memory.
    entry.at(at) ^= bit;
    return entry;
}

// An IFMT entry whose body is changed and whose digest is made to match
// again: a packer's mistake rather than damage.
Bytes resealed(Bytes entry, const std::function<void(std::span<uint8_t>)>& change) {
    // The magic stands unscrambled in front of the body and must stay outside the span.
    const std::span<uint8_t> body = std::span(entry).subspan(documents::kDriverMagic.size());
    // Scrambling twice with the same key gives the bytes back, so the same call opens the body
    // here and closes it again below.
    documents::scramble(body, documents::scramble_key());
    const size_t digest_at = body.size() - documents::kDriverDigestSize;
    change(body.first(digest_at));
    // The digest covers the plain body up to the digest itself. It has to be computed after the
    // change and before the body is scrambled again, or the entry would be refused for its digest
    // and not for the mistake under test.
    le::put32(body, digest_at, res::crc32(body.first(digest_at)));
    documents::scramble(body, documents::scramble_key());
    return entry;
}

TEST_F(Documents, ADamagedModuleIsRefusedBeforeAnyOfItRuns) {
    const Bytes good = test_driver();
    // Both are offsets into the whole entry, magic included: code is the first byte of the module
    // and end is one past its last, where the digest begins.
    const size_t code = documents::kDriverCodeOffset, end = good.size() - documents::kDriverDigestSize;
    // The flipped cases leave the digest out of step with the body, or the reverse. The last case
    // has a correct digest, so only a check of the count itself can refuse it. Its count is the
    // body's first 16-bit word, and the 4-byte slots follow from body offset 2, which puts slot 3
    // at 2 + 4 * 3 = 14.
    const struct {
        const char* what;
        Bytes entry;
    } cases[] = {
        {"the ELF magic", flipped(good, code + 1)},
        {"the code, a third in", flipped(good, code + (end - code) / 3, 0x01)},
        {"the code, half way", flipped(good, code + (end - code) / 2, 0x80)},
        {"the module's last byte", flipped(good, end - 1)},
        {"the entry table", flipped(good, 10)},
        {"the entry count", flipped(good, 8, 0x04)},
        {"the digest", flipped(good, end + 2)},
        // Four entries where the module has three: slot 3 would be taken as
        // the configure entry and called with the configuration block.
        {"a count beyond the entry array",
         resealed(good, [](std::span<uint8_t> body) { le::put16(body, 0, 4), le::put16(body, 2 + 4 * 3, 0); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        documents::reset_registry();
        register_drivers({c.entry});
        ASSERT_EQ(documents::drivers().size(), 1u) << "the header still registers";
        // The variable lives in the process environment and would otherwise survive from a module
        // that ran earlier.
        unsetenv("INKM_TEST_DRIVER_RAN");
        documents::ImageInfo info{};
        EXPECT_EQ(documents::load_picture_file(info, "T:\\X.TST"), ui::kErrFormatResource);
        EXPECT_FALSE(documents::driver_loaded(0));
        // A shared module's constructors run while it is being loaded, before any entry point is
        // called. The damage must therefore be found in the bytes first; checking after the load
        // would be too late.
        EXPECT_EQ(std::getenv("INKM_TEST_DRIVER_RAN"), nullptr) << "the module's constructor ran";
    }
    // The probe itself: the undamaged module does run when loaded.
    documents::reset_registry();
    register_drivers({good});
    unsetenv("INKM_TEST_DRIVER_RAN");
    EXPECT_TRUE(documents::find_driver("T:\\X.TST"));
    // Without this control the null checks above would also pass if the module never set the
    // variable.
    EXPECT_NE(std::getenv("INKM_TEST_DRIVER_RAN"), nullptr);
}

// Every driver the build packs into INKM.RES, damaged at several places of
// its code stretch (a flipped bit of the scrambled bytes is a flipped bit of
// the module), is refused; undamaged, each loads.
TEST_F(Documents, EveryDriverOfTheBuiltResourceFileIsRefusedWhenDamaged) {
    auto built = res::open(INKM_RES_PATH);
    ASSERT_TRUE(built);
    struct Driver {
        std::string extension;
        Bytes entry;
    };
    std::vector<Driver> found;
    // Returning true goes on to the next entry. Returning false, as after a failed read, stops the
    // walk, and enumerate then reports failure.
    ASSERT_TRUE(built->enumerate([&](const res::EntryHeader& e, res::ResourceFile& f, uint16_t) {
        if (e.type != res::Type("IFMT")) return true;
        Bytes data(e.size);
        if (!f.read_data(data)) return false;
        // Braced initialisers are evaluated from left to right, so the extension is read from data
        // before data is moved away.
        found.push_back({le::get_text(data, 54, 4).value_or(""), std::move(data)});
        return true;
    }));
    ASSERT_GE(found.size(), 10u) << "the manifest packs ten drivers";
    for (const auto& d : found) {
        SCOPED_TRACE(d.extension);
        const std::string path = "T:\\X." + d.extension;
        documents::reset_registry();
        register_drivers({d.entry});
        EXPECT_TRUE(documents::find_driver(path)) << "the undamaged module loads";
        const size_t code = documents::kDriverCodeOffset, length = d.entry.size() - documents::kDriverDigestSize - code;
        // The first byte, a quarter of the way in, half way, and the last byte before the digest:
        // damage must be noticed along the whole stretch, not just in the headers at its start.
        for (const size_t at : {code, code + length / 4, code + length / 2, code + length - 1}) {
            // The driver from the check before is unloaded before its registry entry goes, and the
            // registry then holds just the damaged copy, so no good one can answer the lookup.
            documents::unload_all_drivers();
            documents::reset_registry();
            register_drivers({flipped(d.entry, at)});
            EXPECT_FALSE(documents::find_driver(path)) << "a bit flipped at " << at;
        }
    }
}

// The File type dialog labels each box with the registry's description: for
// every driver the build packs, that is the module's whole description.
TEST_F(Documents, EveryDriverOfTheBuiltResourceFileIsLabelledWhole) {
    auto built = res::open(INKM_RES_PATH);
    ASSERT_TRUE(built);
    std::vector<Bytes> entries;
    std::vector<std::string> descriptions;  // from the header's 64-byte field
    ASSERT_TRUE(built->enumerate([&](const res::EntryHeader& e, res::ResourceFile& f, uint16_t) {
        if (e.type != res::Type("IFMT")) return true;
        Bytes data(e.size);
        if (!f.read_data(data)) return false;
        // Read before the move two lines down, which leaves data without its contents.
        descriptions.push_back(le::get_text(data, 58, 64).value_or(""));
        entries.push_back(std::move(data));
        return true;
    }));
    ASSERT_GE(entries.size(), 10u) << "the manifest packs ten drivers";
    register_drivers(entries);
    // An entry refused or dropped at registration would shift the indexes that the loop below
    // compares.
    ASSERT_EQ(documents::drivers().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_FALSE(descriptions[i].empty());
        EXPECT_EQ(documents::drivers()[i].description, descriptions[i]) << "cut in the File type dialog";
    }
}

TEST_F(Documents, SaveAsTakesATypedExtensionOfARegisteredTypeForThatPictureOnly) {
    const struct {
        const char* typed;
        const char* file;  // what is written
        const char* type;  // the picture's type afterwards
    } cases[] = {
        {"drawing.oth", "DRAWING.OTH", "OTH"},
        {"other.xyz", "OTHER.TST", "TST"},  // no driver has XYZ
        {"plain", "PLAIN.TST", "TST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(view::open_white_picture(64, 32));
        // TST comes first and is the configured type, so OTH can only be chosen through the typed
        // extension.
        register_drivers({test_driver(), test_driver("Other", "OTH")});
        app::state().picture_directory = "T:\\";
        app::config().set_text(app::kPictureFileType, "TST");
        // The selector's name field, the name, Enter.
        tm.queue(std::string("click 260 86\ntype ") + c.typed + "\nkey Enter\nwait 100000\n");
        EXPECT_EQ(documents::save_as(), 1);
        const Bytes saved = file_bytes(dir_ / c.file);
        // A 10-byte header and 32 rows of 64 / 8 = 8 bytes: 266 bytes in all.
        ASSERT_EQ(saved.size(), 10u + 8 * 32) << "a file of the test format, 64 x 32";
        EXPECT_EQ(le::get16(saved, 4), 64);
        EXPECT_EQ(documents::picture_file_type(), c.type);
        // The typed extension changes the type of the open picture; the configured type must not
        // follow it.
        EXPECT_EQ(app::config().text(app::kPictureFileType), "TST") << "what the next pictures start with";
        EXPECT_FALSE(app::state().modified);
        // Save writes the same file again (Enter: Ok to overwrite).
        fs::remove(dir_ / c.file);
        EXPECT_EQ(documents::save(), 1);
        // The file was removed just before, so its presence shows that save wrote it anew, under
        // the name and type that Save as had settled.
        EXPECT_TRUE(fs::exists(dir_ / c.file));
        documents::take_down_picture();
        // With the picture gone, its own type goes too and the configured one shows again, even
        // after the OTH case.
        EXPECT_EQ(documents::picture_file_type(), "TST");
        documents::reset_registry();
    }
}

TEST_F(Documents, ADriverLoadedAfterAnotherWasFreedIsItself) {
    auto built = res::open(INKM_RES_PATH);
    ASSERT_TRUE(built);
    Bytes pbm;
    ASSERT_TRUE(built->enumerate([&](const res::EntryHeader& e, res::ResourceFile& f, uint16_t) {
        if (e.type != res::Type("IFMT")) return true;
        Bytes data(e.size);
        if (!f.read_data(data)) return false;
        // Only this entry is kept. data is moved out after the comparison, and the other entries
        // are dropped when the lambda returns.
        if (le::get_text(data, 54, 4) == "PBM") pbm = std::move(data);
        return true;
    }));
    ASSERT_FALSE(pbm.empty());
    register_drivers({test_driver(), pbm});
    // A plain-text bitmap 3 wide and 2 high. Its width differs from the 5 of the test picture, so
    // the width read back tells which driver answered.
    std::ofstream(dir_ / "TINY.PBM") << "P1\n3 2\n0 1 0\n1 0 1\n";
    write_test_picture(dir_ / "TINY.TST", 5, 2, 1, 0xFF);
    // Each driver in turn reads a file of its own format, which the other refuses.
    const struct {
        const char* dos;
        const char* file;
        uint16_t width;
    } turns[] = {{"T:\\TINY.PBM", "TINY.PBM", 3}, {"T:\\TINY.TST", "TINY.TST", 5}};
    // Four rounds load each driver twice, and from the second on each load follows the freeing of
    // the other driver. Code or entry points left over from the freed module would give a refusal
    // or the wrong width.
    for (int round = 0; round < 4; ++round) {
        const auto& t = turns[round % 2];
        SCOPED_TRACE(t.file);
        const documents::Driver* d = documents::find_driver(t.dos);
        ASSERT_TRUE(d);
        documents::ImageInfo info{};
        // The driver itself opens the file by its host path; the DOS path serves only to find the
        // driver.
        EXPECT_EQ(d->read_header(info.data(), (dir_ / t.file).c_str()), 0);
        EXPECT_EQ(le::get16(info, INKM_INFO_WIDTH), t.width);
        // Ends the life of the module behind d, so d must not be used after this.
        documents::unload_all_drivers();
    }
}

TEST(Progress, TheBarShowsTwentyCellsOnlyAtTwentyTwentyFirsts) {
    // The values follow rows * 21 / height, rounded down and held at 20. For 480 rows, 22 give 462
    // / 480 = 0 and 23 give 483 / 480 = 1, while 458 already give 20. The full height would give
    // 21 and is cut to 20. At a height of 32760 the step falls exactly on 31200, where the product
    // 655200 no longer fits 16 bits.
    const struct {
        uint32_t rows, height;
        int cells;
    } cases[] = {{0, 480, 0}, {23, 480, 1}, {22, 480, 0}, {457, 480, 19}, {458, 480, 20}, {480, 480, 20},
                 {31199, 32760, 19}, {31200, 32760, 20}, {1, 1, 20}, {0, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(documents::progress_cells(c.rows, c.height), c.cells) << c.rows << "/" << c.height;
}

TEST_F(Documents, AFailedSaveLeavesThePreviousFile) {
    register_drivers({test_driver()});
    write_test_picture(dir_ / "PIC.TST", 8, 4, 1, 0x55);
    write_test_picture(dir_ / "FAIL.TST", 8, 4, 1, 0x55);
    const Bytes before = file_bytes(dir_ / "FAIL.TST");
    // Differs from the 0x55 in both files, so a file that had been written over could not pass for
    // the old one.
    const Bytes row(1, 0xF0);
    // Hands out the same byte for each of the four rows and null beyond them. The context is a
    // plain void pointer, which is why const is cast away below; the callback puts it back and
    // only reads.
    const InkmRowSource source{[](void* ctx, uint16_t i) -> const uint8_t* {
                                   return i < 4 ? static_cast<const Bytes*>(ctx)->data() : nullptr;
                               },
                               const_cast<Bytes*>(&row)};
    documents::ImageInfo info = documents::picture_info(8, 4);
    tm.queue("wait 100000\n");
    EXPECT_EQ(documents::save_rows_to_file("T:\\FAIL.TST", info, source), 4);
    EXPECT_EQ(file_bytes(dir_ / "FAIL.TST"), before);
    // The two pictures above are two of these three entries; a partly written file left behind
    // would make a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3) << "no file left beside it";

    EXPECT_EQ(documents::save_rows_to_file("T:\\PIC.TST", info, source), 0);
    const Bytes saved = file_bytes(dir_ / "PIC.TST");
    // 10 bytes of header and four rows of one byte. The first row is therefore at offset 10.
    ASSERT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved[10], 0xF0);
}

TEST(PictureInfo, CarriesTheSizesThePaletteAndTheCreator) {
    platform::TestMachine tm;
    const documents::ImageInfo info = documents::picture_info(640, 480);
    // 640 pixels at eight to the byte make 80 bytes, and 480 such rows make an unpacked size of
    // 38400.
    EXPECT_EQ(le::get16(info, INKM_INFO_BYTES_PER_ROW), 80);
    EXPECT_EQ(le::get32(info, INKM_INFO_UNPACKED_SIZE), 80u * 480);
    EXPECT_EQ(le::get_text(info, INKM_INFO_CREATOR, INKM_INFO_CREATOR_SIZE), "Inkwellington v3.0i");
    // The palette has three bytes for each colour. Byte 2 ends colour 0, black, and byte 3 begins
    // colour 1, white, in line with set bits being white in image memory.
    EXPECT_EQ(info[INKM_INFO_PALETTE + 2], 0);
    EXPECT_EQ(info[INKM_INFO_PALETTE + 3], 0xFF);
}

}  // namespace

namespace {

TEST(NewPicture, SizesAsTypedWithTheWidthRaisedToEight) {
    // The limits apply to the width after it is raised: 25 becomes 32 and passes, while 24 is
    // already a multiple of 8, stays 24 and is refused. At the top, 32752 is a multiple of 8 and
    // passes, but 32753 becomes 32760 and does not. The height is never raised, so 31 fails and
    // 32759 is kept as typed.
    const struct {
        const char* w;
        const char* h;
        int width, height;  // 0: "Illegal size values"
    } cases[] = {
        {"25", "32", 32, 32}, {"24", "32", 0, 0}, {"32", "31", 0, 0}, {"32752", "32759", 32752, 32759},
        {"32753", "100", 0, 0},  // raises to 32760
        {"65536", "100", 0, 0},  // taken in full, not its low 16 bits
        {"", "100", 0, 0},       {"640", "480", 640, 480},
    };
    for (const auto& c : cases) {
        const auto size = documents::new_picture_size(c.w, c.h);
        EXPECT_EQ(size.has_value(), c.width != 0) << c.w << " x " << c.h;
        // EXPECT_EQ carries on after a failure, so an unexpected refusal would otherwise lead to
        // reading an empty optional.
        if (size) {
            EXPECT_EQ(size->width, c.width);
            EXPECT_EQ(size->height, c.height);
        }
    }
}

}  // namespace
