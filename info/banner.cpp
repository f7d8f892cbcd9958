#include "info/banner.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace info {
namespace {

constexpr std::string_view kNotice = " Inkwellington - black and white painting                                      ";
constexpr std::array<std::string_view, 3> kAddress{
    "Made by the Inkwellington developers.",
    "Free software: share it, change it, draw with it.",
    "Report faults to the project's issue tracker.",
};

constexpr uint32_t fnv1a(uint32_t h, std::string_view s) {
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

constexpr uint32_t banner_sum() {
    uint32_t h = fnv1a(2166136261u, kNotice);
    for (auto line : kAddress) h = fnv1a(h, line);
    return h;
}

// Worked out by the compiler from the text as written.
constexpr uint32_t kBuiltSum = banner_sum();

// The same sum over the bytes as they are in memory now: the reads are
// volatile, so the compiler cannot answer from the text it knows.
uint32_t sum_in_memory(uint32_t h, std::string_view s) {
    const volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 16777619u;
    return h;
}

}  // namespace

std::vector<std::string> closing_banner_lines(int major, int minor, char revision) {
    char version[64];
    std::snprintf(version, sizeof version, "Inkwellington version %d.%d%c", major, minor, revision);
    std::vector<std::string> lines{std::string(kNotice), "", version};
    for (auto line : kAddress) lines.emplace_back(line);
    return lines;
}

bool banner_intact() {
    uint32_t h = sum_in_memory(2166136261u, kNotice);
    for (auto line : kAddress) h = sum_in_memory(h, line);
    return h == kBuiltSum;
}

}  // namespace info
