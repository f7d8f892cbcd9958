/*
 * Checks the container code against files built byte by byte, without using that code to produce
 * the expected bytes. Small helpers assemble headers, entries and leftover tails into whole file
 * images. The fixture gives each test its own directory and plain read and write access to the
 * files in it. Most cases sit in one table: a row's image is written out, opened and worked on,
 * then closed and compared in full with the image expected afterwards. Comparing the whole file
 * also catches a stray write that the operations' own answers would not show.
 */
#include "resources/container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The container written out by hand from the layout: magic at 0, the
// 65-byte description field at 8, the count at 73, entries from 75, each a
// 10-byte header (type, number, size) and its data.
Bytes header_bytes(uint16_t count, std::string_view description = "test") {
    // Starting from zeros supplies the description's NUL and the fill behind it, so only the text
    // has to be copied. The text may be at most 64 characters.
    Bytes b(75, 0);
    std::memcpy(b.data(), "MORWRSRC", 8);
    std::memcpy(b.data() + 8, description.data(), description.size());
    // The low byte comes first: a count of 5 is stored as 5, 0.
    b[73] = static_cast<uint8_t>(count & 0xFF);
    b[74] = static_cast<uint8_t>(count >> 8);
    return b;
}

// One entry as the tests write it down. The type needs at least four characters, of which the
// first four are stored without a NUL.
struct E {
    const char* type;
    uint32_t number;
    Bytes data;
};

Bytes entry_bytes(const E& e) {
    Bytes b(10 + e.data.size());
    std::memcpy(b.data(), e.type, 4);
    // Lowest byte first, so number 0x01020304 becomes 4, 3, 2, 1.
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(e.number >> (8 * i));
    // The size field has two bytes, so the data given here must stay below 65536 bytes.
    b[8] = static_cast<uint8_t>(e.data.size() & 0xFF);
    b[9] = static_cast<uint8_t>(e.data.size() >> 8);
    std::copy(e.data.begin(), e.data.end(), b.begin() + 10);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The count comes from the entries alone. The tail is appended uncounted, which is how bytes
// beyond the chain are made.
Bytes container(const std::vector<E>& entries, const Bytes& tail = {}) {
    Bytes out = header_bytes(static_cast<uint16_t>(entries.size()));
    for (const auto& e : entries) {
        auto b = entry_bytes(e);
        out.insert(out.end(), b.begin(), b.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// n must not be larger than b, or the range would start before its first byte.
Bytes tail_of(const Bytes& b, size_t n) { return Bytes(b.end() - static_cast<long>(n), b.end()); }

void expect_entry(const std::optional<res::EntryHeader>& h, const char* type, uint32_t number,
                  size_t size) {
    // The ASSERT leaves this helper when nothing was found, so the lines below never dereference
    // an empty optional. The calling test goes on.
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->type.view(), std::string_view(type, 4));
    EXPECT_EQ(h->number, number);
    EXPECT_EQ(h->size, size);
}

class Container : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The test's name makes a leftover directory easy to recognise, and the random number
        // keeps parallel or repeated runs apart.
        dir_ = fs::temp_directory_path() /
               ("inkm_res_" + std::string(::testing::UnitTest::GetInstance()
                                              ->current_test_info()
                                              ->name()) +
                "_" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name = "c.res") const { return (dir_ / name).string(); }
    void write(const std::string& p, const Bytes& b) const {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before a test opens it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Bytes read(const std::string& p) const {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

TEST_F(Container, CreateWritesAnEmptyHeaderAndReplacesAnOldFile) {
    const std::string p = path();
    // The old file is longer than a header, so any of its 300 bytes that survived would make the
    // comparison below fail.
    write(p, Bytes(300, 0xAB));
    ASSERT_TRUE(res::create(p, "Inkwellington gallery"));
    EXPECT_EQ(read(p), header_bytes(0, "Inkwellington gallery"));

    auto f = res::open(p);
    ASSERT_TRUE(f);
    auto h = f->read_header();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->description, "Inkwellington gallery");
    EXPECT_EQ(h->count, 0);
    EXPECT_EQ(f->count("BTMP"), 0);

    // 64 characters fill the field up to its NUL; 65 do not fit.
    const std::string longest(64, 'x');
    ASSERT_TRUE(res::create(p, longest));
    EXPECT_EQ(read(p), header_bytes(0, longest));
    EXPECT_FALSE(res::create(path("other.res"), longest + "x"));
    // The length is refused before anything is created, so no empty file is left behind.
    EXPECT_FALSE(fs::exists(path("other.res")));
    // The parent directory does not exist, and create does not make it.
    EXPECT_FALSE(res::create((dir_ / "missing" / "x.res").string(), "x"));
}

TEST_F(Container, OpenNeedsTheWholeHeaderAndTheMagic) {
    struct Case {
        std::string name;
        Bytes bytes;
        bool opens;
    };
    // A count of 5 with no entries still opens, because open looks at the header alone; the
    // missing entries show up only when the chain is walked.
    std::vector<Case> cases{
        {"empty file", {}, false},
        {"74 bytes", [] {
             auto b = header_bytes(0);
             b.pop_back();
             return b;
         }(), false},
        {"75 bytes", header_bytes(0), true},
        {"description not examined", [] {
             auto b = header_bytes(0);
             std::fill(b.begin() + 8, b.begin() + 73, 0xFF);  // no NUL at all
             return b;
         }(), true},
        {"count larger than the entries", header_bytes(5), true},
    };
    for (size_t i = 0; i < 8; ++i) {
        auto b = header_bytes(0);
        b[i] ^= 0x20;  // "mORWRSRC", "MoRWRSRC", ...: case matters too
        cases.push_back({"magic character " + std::to_string(i), b, false});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(path(), c.bytes);
        EXPECT_EQ(res::open(path()).has_value(), c.opens);
        EXPECT_EQ(read(path()), c.bytes);  // opening never writes
    }
    // Opening a missing file fails instead of creating it.
    EXPECT_FALSE(res::open(path("absent.res")));
}

// One row per edge of the format: the file before, what is done to it (with
// its own checks of the answers), and the whole file afterwards.
TEST_F(Container, Operations) {
    // The three lengths differ, so a mix-up between entries shows. With their 10-byte headers the
    // entries take 13, 15 and 12 bytes, which makes the full file 75 + 40 = 115 bytes long.
    const Bytes a{1, 2, 3}, b{4, 5, 6, 7, 8}, c{9, 10};
    const E A{"BTMP", 1, a}, B{"BTMP", 2, b}, C{"BTMP", 3, c};
    const Bytes three = container({A, B, C});
    // Delete of A moves B and C down by 10 + 3 and leaves the last 13 bytes.
    const Bytes after_delete = cat({header_bytes(2), entry_bytes(B), entry_bytes(C),
                                    tail_of(three, 13)});
    // The count promises three entries, but only 5 of the third header's 10 bytes are there.
    const Bytes short_entry_header =
        cat({header_bytes(3), entry_bytes(A), entry_bytes(B), Bytes{'B', 'T', 'M', 'P', 3}});
    // Here the entry header itself is whole, so only the comparison of its size with the file's
    // length can reveal the damage.
    const Bytes size_past_end = [&] {
        auto f = container({A, {"ICON", 0, Bytes(100, 0xCC)}});
        f.erase(f.end() - 97, f.end());  // its data says 100 bytes, 3 are there
        return f;
    }();

    // One row of the table. act makes its own checks while the file is open; after is compared
    // once it has been closed.
    struct Case {
        const char* name;
        Bytes before;
        std::function<void(res::ResourceFile&)> act;
        Bytes after;
    };
    const std::vector<Case> cases{
        {"reserved number refused, file unchanged", three,
         [&](res::ResourceFile& f) {
             EXPECT_FALSE(f.add("BTMP", res::kReservedNumber, a));
             EXPECT_EQ(f.count("BTMP"), 3);
         },
         three},
        {"size-0 entry is a bare entry header", header_bytes(0),
         [](res::ResourceFile& f) {
             EXPECT_TRUE(f.add("PTRN", 0x01020304, {}));
             // The entry's data starts at 85, which is also the end of the file. With size 0 that
             // still counts as inside.
             expect_entry(f.find_by_number("PTRN", 0x01020304), "PTRN", 0x01020304, 0);
         },
         cat({header_bytes(1), Bytes{'P', 'T', 'R', 'N', 4, 3, 2, 1, 0, 0}})},
        {"adds append in order", header_bytes(0),
         [&](res::ResourceFile& f) {
             EXPECT_TRUE(f.add("BTMP", 1, a));
             EXPECT_TRUE(f.add("BTMP", 2, b));
             EXPECT_TRUE(f.add("BTMP", 3, c));
         },
         three},
        {"add refuses data longer than a size can say", header_bytes(0),
         [](res::ResourceFile& f) { EXPECT_FALSE(f.add("BTMP", 0, Bytes(65536, 0))); },
         header_bytes(0)},
        {"delete first of three keeps the length", three,
         [&](res::ResourceFile& f) {
             // The 27 bytes behind the entry move in pieces of its own 13 bytes: 13, 13 and 1.
             EXPECT_TRUE(f.remove("BTMP", 1));
             EXPECT_EQ(f.read_header()->count, 2);
             // Indexes close up after a deletion: B was at index 1 and is now at 0.
             expect_entry(f.find_by_index("BTMP", 0), "BTMP", 2, b.size());
             EXPECT_EQ(f.load_entry("BTMP", 3), c);
             EXPECT_FALSE(f.find_by_number("BTMP", 1));
         },
         after_delete},
        {"next add writes over the stale tail", after_delete,
         [](res::ResourceFile& f) { EXPECT_TRUE(f.add("ICON", 4, Bytes{0xEE})); },
         // The new entry (11 bytes) lands at the end of the chain; 2 of the
         // 13 stale bytes remain after it.
         cat({header_bytes(3), entry_bytes(B), entry_bytes(C), entry_bytes({"ICON", 4, {0xEE}}),
              tail_of(three, 2)})},
        {"delete of the last entry", three,
         [&](res::ResourceFile& f) {
             // Nothing follows the last entry, so no data moves and only the count in the header
             // changes.
             EXPECT_TRUE(f.remove("BTMP", 3));
             // The entry's bytes are still in the file, but they now lie beyond the count and can
             // no longer be found.
             EXPECT_FALSE(f.remove("BTMP", 3));
             EXPECT_FALSE(f.remove("ICON", 1));
         },
         cat({header_bytes(2), entry_bytes(A), entry_bytes(B), tail_of(three, 12)})},
        {"delete takes the first of two equal entries", container({A, {"BTMP", 1, b}}),
         [&](res::ResourceFile& f) {
             EXPECT_EQ(f.load_entry("BTMP", 1), a);
             EXPECT_TRUE(f.remove("BTMP", 1));
             // The second entry of the same number was hidden behind the first and is reached once
             // that one is gone.
             EXPECT_EQ(f.load_entry("BTMP", 1), b);
         },
         cat({header_bytes(1), entry_bytes({"BTMP", 1, b}), tail_of(container({A, {"BTMP", 1, b}}), 13)})},
        {"find by index skips other types",
         container({{"BTMP", 7, a}, {"ICON", 0, b}, {"btmp", 1, c}, {"BTMP", 9, c}}),
         [&](res::ResourceFile& f) {
             // "btmp" differs in case and is a type of its own, so the second BTMP is the entry
             // numbered 9.
             expect_entry(f.find_by_index("BTMP", 1), "BTMP", 9, c.size());
             Bytes data(c.size());
             EXPECT_TRUE(f.read_data(data));  // positioned at the data
             EXPECT_EQ(data, c);
             EXPECT_FALSE(f.read_data(data));  // nothing after the last entry
             expect_entry(f.find_by_index("ICON", 0), "ICON", 0, b.size());
             EXPECT_FALSE(f.find_by_index("ICON", 1));
             EXPECT_FALSE(f.find_by_index("BTMP", 2));
             EXPECT_EQ(f.count("BTMP"), 2);
             EXPECT_EQ(f.count("btmp"), 1);
         },
         container({{"BTMP", 7, a}, {"ICON", 0, b}, {"btmp", 1, c}, {"BTMP", 9, c}})},
        {"first free number after 0, 1 and 3 is 2",
         container({{"TEXT", 0, a}, {"TEXT", 1, a}, {"BTMP", 2, a}, {"TEXT", 3, a}}),
         [](res::ResourceFile& f) {
             // Offset 80 lies inside the first entry's header, a place where no find would leave
             // the file, so a position that was not restored would be noticed.
             ASSERT_EQ(f.file().seek(80, platform::Seek::Start), 80u);
             // Number 2 is taken by a BTMP entry, which does not make it taken for TEXT.
             EXPECT_EQ(f.first_free_number("TEXT"), 2u);
             EXPECT_EQ(f.file().tell(), 80u);
             EXPECT_EQ(f.first_free_number("BTMP"), 0u);
             EXPECT_EQ(f.first_free_number("FONT"), 0u);
         },
         container({{"TEXT", 0, a}, {"TEXT", 1, a}, {"BTMP", 2, a}, {"TEXT", 3, a}})},
        {"load entry with the reserved number takes the first of the type",
         container({{"ICON", 0, c}, {"UNI_", 7, a}, {"UNI_", 0, b}}),
         [&](res::ResourceFile& f) {
             // The first in chain order is number 7, although a smaller number follows later.
             EXPECT_EQ(f.load_entry("UNI_", res::kReservedNumber), a);
             EXPECT_EQ(f.load_entry("UNI_", 0), b);
             EXPECT_FALSE(f.load_entry("UNI_", 1));
             EXPECT_FALSE(f.load_entry("HELP", res::kReservedNumber));
         },
         container({{"ICON", 0, c}, {"UNI_", 7, a}, {"UNI_", 0, b}})},
        {"short entry header: count is lost, walks past it fail", short_entry_header,
         [&](res::ResourceFile& f) {
             // Two BTMP entries are read before the damage, but a walk that does not reach the end
             // of the chain gives no partial count.
             EXPECT_EQ(f.count("BTMP"), 0);
             EXPECT_EQ(f.count("ICON"), 0);
             EXPECT_EQ(f.load_entry("BTMP", 2), b);  // before the damage
             EXPECT_FALSE(f.find_by_number("BTMP", 3));
             EXPECT_FALSE(f.find_by_index("BTMP", 2));
             EXPECT_EQ(f.first_free_number("BTMP"), 0u);  // every find fails
             // Adding needs the end of the chain, which cannot be found here, so it is refused
             // even for an unused number.
             EXPECT_FALSE(f.add("BTMP", 9, a));
             EXPECT_FALSE(f.remove("BTMP", 3));
             int visits = 0;
             // The comma expression counts the visit and then returns true, so it is the damage
             // that ends the walk and not the visitor.
             EXPECT_FALSE(f.enumerate([&](auto&&...) { return ++visits, true; }));
             EXPECT_EQ(visits, 2);
         },
         short_entry_header},
        {"data running past the end of the file", size_past_end,
         [&](res::ResourceFile& f) {
             EXPECT_FALSE(f.find_by_number("ICON", 0));
             EXPECT_FALSE(f.load_entry("ICON", 0));
             // This entry lies ahead of the damage, and its walk stops before reaching it.
             EXPECT_EQ(f.load_entry("BTMP", 1), a);
             EXPECT_EQ(f.count("BTMP"), 0);
             EXPECT_FALSE(f.add("BTMP", 2, a));
             EXPECT_FALSE(f.remove("ICON", 0));
             EXPECT_FALSE(f.enumerate([](auto&&...) { return true; }));
         },
         size_past_end},
        {"enumerate goes on from data start + size whatever the visitor read",
         container({A, {"FONT", 5, {}}, {"ICON", 2, b}, C}),
         [&](res::ResourceFile& f) {
             // Each visit is noted as type, number, index and first data byte.
             std::vector<std::tuple<std::string, uint32_t, uint16_t, uint8_t>> seen;
             EXPECT_TRUE(f.enumerate([&](const res::EntryHeader& e, res::ResourceFile& file,
                                         uint16_t index) {
                 uint8_t first = 0;
                 if (e.size > 0) {  // read one byte of the data, or for ICON all of it
                     // The visitor leaves the file at different places: inside the data for BTMP,
                     // at its end for ICON, and unmoved for the empty FONT. The walk must find the
                     // next entry from all three.
                     Bytes d(e.type == res::Type("ICON") ? e.size : 1);
                     EXPECT_TRUE(file.read_data(d));
                     first = d[0];
                 }
                 seen.emplace_back(std::string(e.type.view()), e.number, index, first);
                 return true;
             }));
             // The index counts across all types, so the second BTMP has index 3. FONT has no data
             // and keeps the 0 set beforehand.
             const decltype(seen) expected{
                 {"BTMP", 1, 0, 1}, {"FONT", 5, 1, 0}, {"ICON", 2, 2, 4}, {"BTMP", 3, 3, 9}};
             EXPECT_EQ(seen, expected);
             int visits = 0;
             // The first visit gives 1 < 2 and goes on; the second gives 2 < 2 and stops, so two
             // of the four entries are seen.
             EXPECT_FALSE(f.enumerate([&](auto&&...) { return ++visits < 2; }));
             EXPECT_EQ(visits, 2);
         },
         container({A, {"FONT", 5, {}}, {"ICON", 2, b}, C})},
        {"bytes after the chain are not entries", container({A}, entry_bytes(B)),
         [&](res::ResourceFile& f) {
             // The bytes of B form a complete entry, but the header counts one entry and the walk
             // ends before them.
             EXPECT_EQ(f.count("BTMP"), 1);
             EXPECT_FALSE(f.find_by_number("BTMP", 2));
         },
         container({A}, entry_bytes(B))},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        write(path(), row.before);
        {
            // The inner block closes the file before it is read back, so the comparison sees
            // everything that was written.
            auto f = res::open(path());
            ASSERT_TRUE(f);
            row.act(*f);
        }
        EXPECT_EQ(read(path()), row.after);
    }
}

TEST_F(Container, ReadOnlyAccessReadsButCannotChange) {
    const Bytes file = container({{"HELP", 3, {7, 7}}});
    write(path(), file);
    auto f = res::open(path(), res::Access::ReadOnly);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->load_entry("HELP", 3), (Bytes{7, 7}));
    // The number, the size and the chain are all acceptable, so add gets as far as its write,
    // which a file opened for reading refuses.
    EXPECT_FALSE(f->add("HELP", 4, Bytes{1}));
    EXPECT_EQ(read(path()), file);
}

}  // namespace
