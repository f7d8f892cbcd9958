// The help pages shipped in INKM.RES against the program they describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/menus.h"
#include "info/help_page.h"
#include "mkres/help_source.h"
#include "resources/container.h"
#include "state/fixed_menus.h"

namespace {

namespace fs = std::filesystem;

// The project root on which the paths to the manifest, the help sources and the README are built.
// Without INKM_SOURCE_DIR the tests have to run in that folder.
fs::path source_dir() {
    const char* d = std::getenv("INKM_SOURCE_DIR");
    return d ? fs::path(d) : fs::path(".");
}

// A file that cannot be opened gives an empty string and no error. Binary mode leaves line ends as
// they are on disk.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every HELP entry of the shipped resource file, by number.
std::map<uint32_t, std::vector<uint8_t>> shipped_pages() {
    std::map<uint32_t, std::vector<uint8_t>> pages;
    auto f = res::open(INKM_RES_PATH, res::Access::ReadOnly);
    EXPECT_TRUE(f);
    if (!f) return pages;
    f->enumerate([&](const res::EntryHeader& e, res::ResourceFile& file, uint16_t) {
        if (e.type != res::Type("HELP")) return true;
        std::vector<uint8_t> data(e.size);
        EXPECT_TRUE(file.read_data(data));
        // emplace keeps the first entry of a number; a second one with the same number is dropped.
        pages.emplace(e.number, std::move(data));
        return true;
    });
    return pages;
}

// The text a page shows, links and all, as one string.
std::string shown_text(std::vector<uint8_t>& entry) {
    // A page that does not parse gives empty text, so the searches that use this text find nothing
    // on it.
    const auto page = info::parse_help_page(entry);
    if (!page) return {};
    std::string text;
    // The newline keeps neighbouring words apart. The search for variables needs it to end a name,
    // while the shortcut search takes it out again so that a phrase of several words can match.
    for (const info::PlacedWord& w : info::lay_out_page(page->text(), page->link_count).words) text += w.text + "\n";
    return text;
}

// Walks the links from page 0 with a stack of pages still to visit. A number enters `seen` when it
// is queued, not when it is read, so a page with several links to it is parsed once.
TEST(ShippedHelp, EveryPageIsReachableFromTheIndexAndEveryLinkLeadsToAPage) {
    auto pages = shipped_pages();
    ASSERT_TRUE(pages.contains(0));
    std::set<uint32_t> seen{0};
    std::vector<uint32_t> todo{0};
    while (!todo.empty()) {
        const uint32_t n = todo.back();
        todo.pop_back();
        // operator[] would add an empty page for an unknown number. That cannot happen here: 0 is
        // asserted above, and other numbers are queued after a contains check.
        const auto page = info::parse_help_page(pages[n]);
        ASSERT_TRUE(page) << "page " << n;
        // Links and table entries pair up one to one: no link shares an entry.
        size_t links = 0;
        for (const info::PlacedWord& w : info::lay_out_page(page->text(), page->link_count).words)
            if (w.link) {
                // The running count is the expected table index: the first link on the page must
                // name entry 0, the second entry 1.
                EXPECT_EQ(w.entry, links++) << "page " << n << " " << w.text;
            }
        // A link the layout left out would not upset the order above; it shows here as a count
        // below link_count.
        EXPECT_EQ(links, page->link_count) << "page " << n;
        for (size_t k = 0; k < page->link_count; ++k) {
            const uint32_t target = page->target(k);
            EXPECT_TRUE(pages.contains(target)) << "page " << n << " links to missing page " << target;
            // A link back to a page already seen, say from 2 to 0, inserts nothing and queues
            // nothing, so circles of links end.
            if (pages.contains(target) && seen.insert(target).second) todo.push_back(target);
        }
    }
    for (const auto& [n, bytes] : pages) EXPECT_TRUE(seen.contains(n)) << "page " << n << " is reached by no link";
}

// The length check is strict: a word of exactly kWordMax characters fails as well.
TEST(ShippedHelp, NoPageRunsPastTheViewersArea) {
    for (auto& [n, bytes] : shipped_pages()) {
        const auto page = info::parse_help_page(bytes);
        ASSERT_TRUE(page) << n;
        EXPECT_TRUE(info::lay_out_page(page->text(), page->link_count).complete) << "page " << n << " overflows";
        // No word of more than 48 characters is split apart.
        for (const info::PlacedWord& w : info::lay_out_page(page->text(), page->link_count).words)
            EXPECT_LT(w.text.size(), info::kWordMax) << "page " << n << ": " << w.text;
    }
}

// Takes the number and file name out of each HELP line and compares the number with the one mkres
// derives from the name. A line the pattern does not match is skipped, and one ending in a
// carriage return is among those, so it shows only in the count at the end.
TEST(ShippedHelp, ManifestNumbersAreTheFilesNumbers) {
    const std::regex line(R"(^HELP (\d+) help help/(\S+)$)");
    std::istringstream manifest(file_text(source_dir() / "assets/INKM.manifest"));
    size_t lines = 0;
    for (std::string l; std::getline(manifest, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        ++lines;
        EXPECT_EQ(mkres::help_page_number(m[2].str()), std::stoul(m[1].str())) << l;
    }
    size_t files = 0;
    // The comparison adds 1 for a .hlp file and 0 for anything else in the folder.
    for (const auto& e : fs::directory_iterator(source_dir() / "assets/help"))
        files += e.path().extension() == ".hlp";
    EXPECT_EQ(lines, files) << "every page file has its HELP line";
}

// "New (Alt+N)" in the help means the item New carries the Alt+N marker.
TEST(ShippedHelp, TheShortcutsItNamesAreTheMenus) {
    // The menus are global and keep the texts an earlier test gave them, so the shipped ones are
    // put back before the labels are copied.
    app::build_fixed_menus();
    std::vector<std::string> labels;
    for (int k = 0; k < app::kFixedMenuCount; ++k)
        for (const ui::MenuItem& i : app::fixed_menu(static_cast<app::FixedMenu>(k)).items)
            labels.emplace_back(ui::label_text(i));
    // A label begins with its state character, so the word has to start at index 1: "New" with N
    // finds " New \x04N". An empty word accepts any item that has the marker.
    const auto item_with = [&](const std::string& word, char letter) {
        const std::string marker = std::string("\x04") + letter;
        return std::ranges::any_of(labels, [&](const std::string& l) {
            return l.find(marker) != std::string::npos && (word.empty() || l.find(word) == 1);
        });
    };
    const std::regex named(R"(Alt\+([A-Z0-9])\s+([A-Z][a-z]+(?: [a-z]+)?))");  // "Alt+N  New", keys page
    const std::regex labelled(R"(([A-Z][a-z]+(?: [a-z]+)?) \(Alt\+([A-Z0-9])\))");  // "New (Alt+N)"
    // The word boundary leaves out names of longer keys: in Alt+Enter the E is followed by a
    // letter and does not match.
    const std::regex any(R"(Alt\+([A-Z0-9])\b)");
    size_t checked = 0;
    for (auto& [n, bytes] : shipped_pages()) {
        const std::string text = shown_text(bytes);
        std::string flat = std::regex_replace(text, std::regex("\n"), "");
        for (std::sregex_iterator i(flat.begin(), flat.end(), any), end; i != end; ++i, ++checked) {
            const char letter = (*i)[1].str()[0];
            // No menu item carries Alt+1, so it passes here; the last search checks the text that
            // goes with it.
            EXPECT_TRUE(letter == '1' || item_with("", letter)) << "page " << n << ": no item has Alt+" << letter;
        }
        // The groups are swapped between the two patterns: here the name is group 1 and the letter
        // group 2, in `named` the letter comes first.
        for (std::sregex_iterator i(flat.begin(), flat.end(), labelled), end; i != end; ++i)
            EXPECT_TRUE(item_with((*i)[1].str(), (*i)[2].str()[0])) << "page " << n << ": " << (*i)[0];
        for (std::sregex_iterator i(flat.begin(), flat.end(), named), end; i != end; ++i) {
            const char letter = (*i)[1].str()[0];
            if (letter == '1') {
                EXPECT_EQ((*i)[2].str(), "Save screen") << "page " << n;  // the keyboard filter's key
                continue;
            }
            EXPECT_TRUE(item_with((*i)[2].str(), letter)) << "page " << n << ": " << (*i)[0];
        }
    }
    // Pages without text would pass all the searches above, so at least 11 mentions must have been
    // looked at.
    EXPECT_GT(checked, 10u);
}

// Every INKM_ variable the help names is one the program reads or the
// README documents.
TEST(ShippedHelp, TheVariablesItNamesExist) {
    std::string known = file_text(source_dir() / "README.md");
    // Build folders are not entered: other tests make and remove files there
    // while this one walks.
    for (auto it = fs::recursive_directory_iterator(source_dir()); it != fs::recursive_directory_iterator(); ++it) {
        const auto& e = *it;
        const std::string name = e.path().filename().string();
        // The call applies to the folder the iterator stands on and has to come before the next
        // increment, which would otherwise step into it.
        if (e.is_directory() && (name.starts_with("build") || name == ".git")) {
            it.disable_recursion_pending();
            continue;
        }
        // Test sources do not count, since a variable that just a test mentions is not one the
        // program reads.
        const std::string p = e.path().string();
        if ((e.path().extension() == ".cpp" || e.path().extension() == ".h") && p.find("_test") == std::string::npos)
            known += file_text(e.path());
    }
    const std::regex var(R"(INKM_[A-Z0-9_]+)");
    size_t named = 0;
    for (auto& [n, bytes] : shipped_pages()) {
        const std::string text = shown_text(bytes);
        for (std::sregex_iterator i(text.begin(), text.end(), var), end; i != end; ++i, ++named)
            EXPECT_NE(known.find((*i)[0].str()), std::string::npos) << "page " << n << " names " << (*i)[0];
    }
    // Guards against a pass on empty text: at least six mentions must have been found.
    EXPECT_GT(named, 5u);
}

}  // namespace
