/*
 * Writes a temporary resource file holding one good TEXT entry and several odd ones, runs the
 * start-up walk over it with only the TEXT consumer, and checks which messages changed.
 */
#include "app/text_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "ui/messages.h"

namespace {

namespace fs = std::filesystem;

// 43 bytes: the text, its NUL, then whatever the slot held.
std::vector<uint8_t> text_entry(std::string_view text, size_t size = 43) {
    std::vector<uint8_t> b(size, 'x');
    std::copy(text.begin(), text.end(), b.begin());
    // The text must be shorter than the entry, so at most 42 characters fit into 43 bytes.
    b[text.size()] = 0;
    return b;
}

TEST(TextResources, ReplaceTheirMessageWhenNumberAndSizeAreRight) {
    const std::string path =
        (fs::temp_directory_path() / ("inkm_text_" + std::to_string(std::random_device{}()))).string();
    ASSERT_TRUE(res::create(path, "texts"));
    {
        auto f = res::open(path);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->add("TEXT", 1, text_entry("Abbrechen")));
        ASSERT_TRUE(f->add("TEXT", 0, text_entry("Gut", 42)));       // wrong size: ignored
        ASSERT_TRUE(f->add("TEXT", ui::kMessageCount, text_entry("Hundert")));  // no such message
        // Its low 16 bits are 0, so a number cut to 16 bits would replace message 0.
        ASSERT_TRUE(f->add("TEXT", 0x10000, text_entry("Hoch")));    // high bits set
        ASSERT_TRUE(f->add("TEXT", 100, text_entry(std::string(42, 'L'))));  // no NUL within 41
        ui::reset_messages();
        const res::ConsumerRow rows[] = {app::text_consumer()};
        res::startup_walk(*f, rows);
    }
    fs::remove(path);
    EXPECT_EQ(ui::message(ui::kMsgCancel), "Abbrechen");
    EXPECT_EQ(ui::message(ui::kMsgOk), "Ok");
    EXPECT_EQ(ui::message(109), "Hit Esc to abort");
    EXPECT_EQ(ui::message(100), std::string(41, 'L')) << "at most 41 characters";
    // The message table is shared, so the defaults go back for later tests.
    ui::reset_messages();
}

}  // namespace
