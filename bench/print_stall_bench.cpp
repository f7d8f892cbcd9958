// How soon Esc ends a print job whose port takes nothing (a FIFO nobody
// reads, a command that never reads, a print service that stops answering):
// a host of the bench's own types Esc at a known moment of real time, once
// the port has been waiting for a while, and the time until the job is over
// is the figure (the target: within 0.2 s; the port's time-out is 15 s).
//   print_stall_bench [ROUNDS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/test_print_service.h"
#include "printing/print.h"
#include "state/config_block.h"
#include "view/test_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Real time; Esc (BIOS word 0x011B) typed at `esc_at`; delays only counted.
class EscHost : public platform::Host {
public:
    Clock::time_point esc_at, typed{};
    void pump(platform::Machine& m, platform::Service) override {
        if (typed == Clock::time_point{} && Clock::now() >= esc_at) {
            m.key_typed(0x011B);
            typed = Clock::now();
        }
    }
    void delay(platform::Machine&, uint32_t ms) override { virtual_ms_ += ms; }
    uint32_t now_ms() override {
        return virtual_ms_ + static_cast<uint32_t>(
                                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }
    void tone_on(uint32_t) override {}
    void tone_off() override {}
    void log(std::string_view) override {}
    void print(std::string_view) override {}

private:
    Clock::time_point start_ = Clock::now();
    uint32_t virtual_ms_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("inkm_print_stall_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo";
    mkfifo(fifo.c_str(), 0600);
    const int holder = open(fifo.c_str(), O_RDWR);  // a reader that never reads
    platform::StandInPrintService stalled({{"office"}, "office", true, "", false});
    struct Case {
        const char* name;
        std::string destination;
        platform::PrintService service;
    };
    const Case cases[] = {
        {"FIFO nobody reads", fifo.string(), nullptr},
        {"command that never reads", "|sleep 60", nullptr},
        {"print service that takes nothing", "", stalled.service()},
    };
    for (const Case& c : cases) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            auto owned = std::make_unique<EscHost>();
            EscHost& host = *owned;
            platform::Machine m(std::move(owned), platform::DisplayKind::Vga, true);
            platform::MachineScope scope(m);
            m.gfx.initgraph(platform::DisplayKind::Vga);
            m.printers[0].destination = c.destination;
            m.printers[0].service = c.service;
            app::config() = app::shipped_config();
            app::config().set_word(app::Word::DefaultPrinter, 0);  // LaserJet 75 DPI
            if (!view::open_white_picture(8000, 200)) return 1;  // far more than any buffer on the way holds
            host.esc_at = Clock::now() + std::chrono::milliseconds(500);
            const uint16_t result = printing::print_job(1);
            const auto over = Clock::now();
            res::release_image_memory();
            app::reset_state();
            if (result != 6 || host.typed == Clock::time_point{}) {
                std::printf("%s: the job ended with %u before Esc\n", c.name, result);
                return 1;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(over - host.typed).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-34s Esc to the end of the job: median %.1f ms, worst %.1f ms (%d rounds)\n", c.name,
                    ms[ms.size() / 2], ms.back(), rounds);
    }
    close(holder);
    fs::remove_all(dir);
    return 0;
}
