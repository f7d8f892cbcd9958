#include "ui/messages.h"

#include <gtest/gtest.h>

namespace {

class MessageTexts : public ::testing::Test {
protected:
    void TearDown() override { ui::reset_messages(); }
};

TEST_F(MessageTexts, OnlyTheShippedPlaceholdersAreFilledAndInTheirOrder) {
    const struct {
        int n;
        const char* text;  // what a TEXT resource put in the slot; null: the shipped text
        std::initializer_list<std::string_view> values;
        const char* want;
    } cases[] = {
        {34, nullptr, {"quitting"}, "before quitting?"},
        {25, nullptr, {"640", "480"}, "Dimensions........640 by 480"},
        {23, nullptr, {"1234"}, "Packed size.......1234 bytes"},
        // A second %s, and conversions the shipped text never had, stay as written.
        {34, "%n %s %s %x %d%%", {"closing"}, "%n closing %s %x %d%%"},
        // The order counts: message 25 takes two %u, so %lu and %s are text.
        {25, "%lu %s %u %u %u", {"1", "2"}, "%lu %s 1 2 %u"},
        // A slot without placeholders fills nothing.
        {0, "%s%s%n", {"x"}, "%s%s%n"},
        // Fewer values than placeholders: the rest show as written.
        {25, nullptr, {"640"}, "Dimensions........640 by %u"},
    };
    for (const auto& c : cases) {
        ui::reset_messages();
        if (c.text) ui::replace_message(c.n, c.text);
        EXPECT_EQ(ui::fill_message(c.n, c.values), c.want) << c.n << " " << (c.text ? c.text : "");
    }
}

TEST_F(MessageTexts, EverySlotTakesATextFullOfConversions) {
    // Longer than a slot holds: the table keeps 41 characters.
    const std::string hostile = "%n%n%n %s%s%s %x %p %lu %u %*s %.99999f %%";
    for (int n = 0; n < ui::kMessageCount; ++n) {
        ui::replace_message(n, hostile);
        const std::string filled = ui::fill_message(n, {"A", "B", "C"});
        // Nothing but the three values may have come in: every '%' that is
        // not a filled placeholder is still there.
        EXPECT_LE(filled.size(), ui::message(n).size() + 3) << n;
        EXPECT_NE(filled.find("%n%n%n"), std::string::npos) << n;
    }
}

}  // namespace
