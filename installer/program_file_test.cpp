/*
 * Checks the block search, the block check and the file round trip against a tiny ELF image built
 * in memory. small_elf lays out a valid image around block_bytes, and the tests then alter single
 * fields of a fresh copy, so a failure points at one rule. The search and check tests work on
 * bytes alone; the fixture adds a temporary folder where images are written, read back and
 * compared whole. Offsets and expected values are mostly written as plain numbers, which keeps
 * them independent of the constants in the code under test.
 */
#include "installer/program_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/bytes.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// A small ELF64 file: header, the section-name table, the block, the
// section table (null, ".shstrtab", "inkm_config").
constexpr size_t kNamesAt = 64, kBlockAt = 96, kTableAt = 336;
// The length is given because the text begins with a NUL; built from the literal alone, the view
// would be empty. The 23 bytes are 1 + 9 + 1 + 11 + 1.
constexpr std::string_view kNames{"\0.shstrtab\0inkm_config\0", 23};
// The first NUL, the nine characters of ".shstrtab" and its NUL put "inkm_config" at 11.
constexpr uint32_t kBlockName = 11;

// The low half goes first, as get64 in the code under test expects.
void put64(std::vector<uint8_t>& b, size_t off, uint64_t v) {
    le::put32(b, off, static_cast<uint32_t>(v));
    le::put32(b, off + 4, static_cast<uint32_t>(v >> 32));
}

size_t header(size_t index) { return kTableAt + index * 64; }

// Signature and version are literals, not the app constants, so changing those constants makes the
// tests fail. The other bytes stay zero.
std::vector<uint8_t> block_bytes() {
    std::vector<uint8_t> b(app::kConfigSize);
    std::memcpy(b.data(), "INKm", 4);
    le::put16(b, 4, 3);
    le::put16(b, 6, 0);
    le::put16(b, 8, 105);
    return b;
}

std::vector<uint8_t> small_elf() {
    // The names fill 64 to 86, the block 96 to 334, and three headers of 64 bytes from 336 bring
    // the file to 528 bytes. Section 0 stays all zero as the null entry.
    std::vector<uint8_t> f(kTableAt + 3 * 64);
    std::memcpy(f.data(), "\x7f" "ELF", 4);
    f[4] = 2;  // 64-bit
    f[5] = 1;  // little-endian
    f[6] = 1;
    put64(f, 0x28, kTableAt);
    le::put16(f, 0x3A, 64);
    le::put16(f, 0x3C, 3);
    // Section 1 holds the names.
    le::put16(f, 0x3E, 1);
    std::memcpy(f.data() + kNamesAt, kNames.data(), kNames.size());
    const auto block = block_bytes();
    std::copy(block.begin(), block.end(), f.begin() + kBlockAt);
    le::put32(f, header(1) + 0, 1);
    le::put32(f, header(1) + 4, 3);  // string table
    put64(f, header(1) + 0x18, kNamesAt);
    put64(f, header(1) + 0x20, kNames.size());
    le::put32(f, header(2) + 0, kBlockName);
    le::put32(f, header(2) + 4, 1);  // program bits
    put64(f, header(2) + 0x18, kBlockAt);
    put64(f, header(2) + 0x20, app::kConfigSize);
    return f;
}

// Some cases reach a particular check. A table at size - 64 has room for the first header but not
// for all three. An offset of 2^64 - 9 plus 64 would wrap to 55, so a sum-based range test would
// accept it. The name at 22 has its closing NUL overwritten, so no end is found inside the table.
TEST(FindBlock, ThroughTheSectionTableOrNotAtAll) {
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::optional<size_t> found;
    } cases[] = {
        {"as built", [](auto&) {}, kBlockAt},
        {"the count in section 0", [](auto& f) { le::put16(f, 0x3C, 0), put64(f, header(0) + 0x20, 3); }, kBlockAt},
        {"the name table's index in section 0",
         [](auto& f) { le::put16(f, 0x3E, 0xFFFF), le::put32(f, header(0) + 0x28, 1); }, kBlockAt},
        {"no ELF magic", [](auto& f) { f[1] = 'X'; }, std::nullopt},
        {"32-bit", [](auto& f) { f[4] = 1; }, std::nullopt},
        {"big-endian", [](auto& f) { f[5] = 2; }, std::nullopt},
        {"section table past the end", [](auto& f) { put64(f, 0x28, f.size() - 64); }, std::nullopt},
        {"section table offset wraps", [](auto& f) { put64(f, 0x28, ~uint64_t{0} - 8); }, std::nullopt},
        {"odd section header size", [](auto& f) { le::put16(f, 0x3A, 56); }, std::nullopt},
        {"a count beyond the table", [](auto& f) { le::put16(f, 0x3C, 200); }, std::nullopt},
        {"name table index beyond the table", [](auto& f) { le::put16(f, 0x3E, 3); }, std::nullopt},
        {"name table past the end", [](auto& f) { put64(f, header(1) + 0x20, 1u << 20); }, std::nullopt},
        {"the name runs off its table", [](auto& f) { le::put32(f, header(2), 22), f[kNamesAt + 22] = 'x'; },
         std::nullopt},
        {"another name", [](auto& f) { f[kNamesAt + 11] = 'I'; }, std::nullopt},
        {"a section one byte short", [](auto& f) { put64(f, header(2) + 0x20, app::kConfigSize - 1); },
         std::nullopt},
        {"a section one byte long", [](auto& f) { put64(f, header(2) + 0x20, app::kConfigSize + 1); },
         std::nullopt},
        {"a section with no bytes in the file", [](auto& f) { le::put32(f, header(2) + 4, 8); }, std::nullopt},
        {"the block past the end", [](auto& f) { put64(f, header(2) + 0x18, f.size() - 100); }, std::nullopt},
        {"cut inside the section table", [](auto& f) { f.resize(header(2) + 10); }, std::nullopt},
        {"empty", [](auto& f) { f.clear(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image for each case keeps one change from leaking into the next.
        auto f = small_elf();
        c.change(f);
        EXPECT_EQ(inst::find_block(f), c.found);
    }
}

// The first row writes the value already there, as a control. The last sets the high byte of the
// revision word, making 105 into 361, which a comparison of the low byte alone would miss.
TEST(CheckBlock, SignatureFirstThenTheVersionWords) {
    const struct {
        size_t offset;
        uint8_t value;
        inst::Check want;
    } cases[] = {
        {0, 'I', inst::Check::Good},          {0, 'i', inst::Check::NoSignature},
        {3, 'M', inst::Check::NoSignature},   {4, 4, inst::Check::WrongVersion},
        {6, 1, inst::Check::WrongVersion},    {8, 104, inst::Check::WrongVersion},
        {9, 1, inst::Check::WrongVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        auto b = block_bytes();
        b[c.offset] = c.value;
        EXPECT_EQ(inst::check_block(b), c.want);
    }
    // Both signature and revision are wrong here, so the result shows which test comes first.
    auto b = block_bytes();
    b[0] = 'X';
    b[8] = 104;
    EXPECT_EQ(inst::check_block(b), inst::Check::NoSignature) << "the signature is tested first";
}

class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix makes it unlikely that test processes running side by side share a
        // folder.
        dir_ = fs::temp_directory_path() / ("inkminst_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        path_ = (dir_ / "inkm").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::vector<uint8_t>& bytes) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the test goes on.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // A failed read gives an empty vector, which cannot equal a built image, so the comparison
    // fails instead of the test crashing.
    std::vector<uint8_t> read() { return platform::read_whole_file(path_).value_or(std::vector<uint8_t>{}); }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProgramFile, ReadsTellWhatIsWrong) {
    EXPECT_EQ(inst::read_program_block(path_).result, inst::Opened::NoProgram);
    fs::create_directory(path_);
    EXPECT_EQ(inst::read_program_block(path_).result, inst::Opened::NoProgram) << "a folder";
    // The folder has to go first, or the image could not be written under the same name.
    fs::remove(path_);
    auto f = small_elf();
    // The section is still found, but its signature now reads "Inkm", which is reported as NoBlock
    // just like a missing section.
    f[kBlockAt + 1] = 'n';
    write(f);
    EXPECT_EQ(inst::read_program_block(path_).result, inst::Opened::NoBlock);
    f = small_elf();
    le::put16(f, kBlockAt + 8, 104);
    write(f);
    EXPECT_EQ(inst::read_program_block(path_).result, inst::Opened::WrongVersion);
    write(small_elf());
    const auto good = inst::read_program_block(path_);
    ASSERT_EQ(good.result, inst::Opened::Good);
    EXPECT_TRUE(std::equal(good.block.bytes.begin(), good.block.bytes.end(), small_elf().begin() + kBlockAt));
}

TEST_F(ProgramFile, AWriteChangesTheBlockOnlyAndKeepsTheMode) {
    write(small_elf());
    // 0750 includes execute bits that a newly created file does not normally get, so a replacement
    // that lost the mode would show.
    fs::permissions(path_, fs::perms(0750));
    auto block = inst::read_program_block(path_).block;
    block.bytes[100] = 'Z';
    // 238 is the last byte of the 239-byte block, so a copy that stops one short is caught.
    block.bytes[238] = 7;
    ASSERT_TRUE(inst::write_program_block(path_, block));
    auto want = small_elf();
    want[kBlockAt + 100] = 'Z';
    want[kBlockAt + 238] = 7;
    // Comparing the whole file also proves that the bytes around the block are unchanged.
    EXPECT_EQ(read(), want);
    EXPECT_EQ(fs::status(path_).permissions(), fs::perms(0750));
}

TEST_F(ProgramFile, AFileWhoseBlockWentAwayIsLeftAsItIs) {
    write(small_elf());
    auto block = inst::read_program_block(path_).block;
    block.bytes[100] = 'Z';
    // Rebuilt or damaged while the installer ran: nothing is written.
    auto damaged = small_elf();
    // The section headers stay intact, so the refusal has to come from the signature check on the
    // second read.
    damaged[kBlockAt] = 'X';
    write(damaged);
    EXPECT_FALSE(inst::write_program_block(path_, block));
    EXPECT_EQ(read(), damaged);
    // The single entry is the program file itself; a leftover replacement would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no copy left";
}

}  // namespace
