#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/machine.h"
#include "platform/print_service.h"

extern char** environ;

namespace platform {

using Clock = std::chrono::steady_clock;

struct PrinterStream {
    int fd = -1;
    pid_t pid = -1;  // the command's process, when the destination is one
    std::shared_ptr<ServiceJob> service;  // the print service's job, when the destination is one
    std::string name;
    std::vector<uint8_t> queued;
    bool failed = false;
    bool cancelled = false;
    bool closing = false;  // the destination is closed; a command or the service is still at it
    std::string why;
    Clock::time_point last_progress = Clock::now();
    Clock::time_point cancelled_at{};
    Clock::time_point closed_at{};

    void fail(std::string reason) {
        if (failed) return;
        failed = true;
        why = std::move(reason);
    }
};

namespace {

constexpr size_t kQueueBytes = 4096;
// A stopped job still queues its ending (a reset, two interrupts) beyond a full queue.
constexpr size_t kCancelledQueueBytes = kQueueBytes + 256;
constexpr int kBusyWaitMs = 10;
// How long a stopped job's destination has to take what is queued.
constexpr auto kCancelGrace = std::chrono::milliseconds(100);

std::string errno_text(int e) { return std::strerror(e); }

// A write to a pipe or FIFO whose reader has gone raises SIGPIPE; while one of
// these is alive the signal stays blocked, and a SIGPIPE it caused is taken
// back, so that the write just fails with EPIPE.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigprocmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeBlocked() {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&previous_, SIGPIPE)) {
            const timespec none{0, 0};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t pipe_{}, previous_{};
};

void start_command(PrinterStream& s, std::string_view command) {
    const std::vector<std::string> words = split_command_words(command);
    if (words.empty()) return s.fail("no command after \"|\"");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return s.fail("no pipe: " + errno_text(errno));
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The command starts with no signal blocked and SIGPIPE at its default.
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    const int e = posix_spawnp(&s.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (e != 0) {
        s.pid = -1;
        close(fds[1]);
        return s.fail("cannot start " + words[0] + ": " + errno_text(e));
    }
    s.fd = fds[1];
    fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) | O_NONBLOCK);
}

void open_path(PrinterStream& s, const std::string& path) {
    struct stat st {};
    const bool device = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    // A device or FIFO is written without blocking, so that one that stops
    // taking bytes (or a FIFO nobody reads) cannot hold the program.
    const int flags = device ? O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                             : O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC;
    s.fd = open(path.c_str(), flags, 0666);
    if (s.fd < 0) s.fail("cannot open " + path + ": " + errno_text(errno));
}

PrinterPort& port_at(int port) { return machine().printers.at(static_cast<size_t>(port)); }

void start_service_job(PrinterStream& s, const PrinterPort& p, std::string queue) {
    s.service = start_print_service_job(p.service, std::move(queue), p.job, p.stall_limit_ms);
}

PrinterStream& stream_of(PrinterPort& p, int port) {
    if (!p.stream) {
        p.stream = std::make_unique<PrinterStream>();
        p.failure.clear();
        PrinterStream& s = *p.stream;
        s.name = p.destination;
        if (s.name.empty()) {
            s.name = "the default printer";
            start_service_job(s, p, "");
        } else if (s.name.starts_with(kPrintServicePrefix)) {
            start_service_job(s, p, s.name.substr(kPrintServicePrefix.size()));
        } else if (s.name.starts_with('|')) {
            start_command(s, std::string_view(s.name).substr(1));
        } else {
            open_path(s, s.name);
        }
    }
    PrinterStream& s = *p.stream;
    // The service has no default printer (or there is no service): the job
    // goes to the port's file, with what was queued for the service.
    if (s.service && service_job_has_no_default(*s.service)) {
        s.service.reset();
        s.name = default_printer_destination(port);
        open_path(s, s.name);
    }
    return s;
}

// Writes what the destination takes now, waiting up to `wait_ms` for it to
// take something; the stream fails on an error or when it has taken nothing
// for the stall limit.
void push_out(PrinterStream& s, uint32_t stall_limit_ms, int wait_ms) {
    if (s.failed || s.queued.empty()) return;
    if (s.service) {
        if (!hand_to_service(*s.service, s.queued, wait_ms)) s.fail(service_job_failure(*s.service));
        return;
    }
    const SigpipeBlocked guard;
    size_t done = 0;
    bool waited = false;
    while (done < s.queued.size()) {
        const ssize_t n = write(s.fd, s.queued.data() + done, s.queued.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            s.last_progress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            s.fail(errno == EPIPE ? "the destination stopped reading" : "write: " + errno_text(errno));
            break;
        }
        if (Clock::now() - s.last_progress > std::chrono::milliseconds(stall_limit_ms)) {
            s.fail("the destination took no byte for " + std::to_string(stall_limit_ms / 1000) + " s");
            break;
        }
        if (waited || wait_ms <= 0) break;
        pollfd p{s.fd, POLLOUT, 0};
        poll(&p, 1, wait_ms);
        waited = true;
    }
    s.queued.erase(s.queued.begin(), s.queued.begin() + static_cast<std::ptrdiff_t>(done));
}

// One look at the command: ended (its status judged) or not yet. A
// command still running at `deadline` is killed.
bool reap_step(PrinterStream& s, Clock::time_point deadline) {
    if (s.pid < 0) return true;
    int status = 0;
    pid_t r = waitpid(s.pid, &status, WNOHANG);
    if (r == 0 && Clock::now() < deadline) return false;
    if (r == 0) {
        kill(s.pid, SIGKILL);
        waitpid(s.pid, &status, 0);
        if (!s.cancelled) s.fail("the command did not end");
    } else if (s.cancelled) {
        // A stopped job's command is ended on purpose; how it ends is no news.
    } else if (r < 0) {
        s.fail("the command is lost: " + errno_text(errno));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        s.fail("the command exited with status " + std::to_string(WEXITSTATUS(status)));
    } else if (WIFSIGNALED(status)) {
        s.fail("the command was ended by signal " + std::to_string(WTERMSIG(status)));
    }
    s.pid = -1;
    return true;
}

void close_destination(PrinterStream& s) {
    if (s.fd >= 0 && close(s.fd) != 0 && !s.failed && !s.cancelled) s.fail("close: " + errno_text(errno));
    s.fd = -1;
    s.closing = true;
    s.closed_at = Clock::now();
    // A stopped job's command is told to end; it gets the grace to do so.
    if (s.cancelled && s.pid >= 0) kill(s.pid, SIGTERM);
    if (s.service) close_service_job(*s.service, s.cancelled || s.failed);
}

}  // namespace

PrinterPort::PrinterPort() = default;
PrinterPort::PrinterPort(std::string destination_) : destination(std::move(destination_)) {}
PrinterPort::PrinterPort(PrinterPort&&) noexcept = default;
PrinterPort& PrinterPort::operator=(PrinterPort&&) noexcept = default;
PrinterPort::~PrinterPort() {
    // A job left open (the program ends in the middle of one) still lets go
    // of its destination, its command and its job at the service.
    if (stream) {
        stream->cancelled = true;
        if (!stream->closing) close_destination(*stream);
        reap_step(*stream, Clock::now());
    }
}

std::string default_printer_destination(int port) { return "lpt" + std::to_string(port + 1) + ".prn"; }

PrinterPorts printer_ports_from_environment() {
    PrinterPorts ports;
    for (int i = 0; i < kPrinterPortCount; ++i) {
        const std::string name = "INKM_LPT" + std::to_string(i + 1);
        const char* v = std::getenv(name.c_str());
        ports[static_cast<size_t>(i)].destination = v ? v : "";
    }
    return ports;
}

std::vector<std::string> split_command_words(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (const char c : command) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(std::exchange(word, {}));
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

void begin_printer_job(int port, PrinterJobInfo info) { port_at(port).job = std::move(info); }

uint8_t printer_status(int port) {
    PrinterPort& p = port_at(port);
    PrinterStream& s = stream_of(p, port);
    // A stopped job never waits: what its destination cannot take is dropped.
    if (s.cancelled) return s.failed ? kPrinterFailed : kPrinterNotBusy | kPrinterSelected;
    if (s.queued.size() >= kQueueBytes || (s.service && !s.queued.empty())) push_out(s, p.stall_limit_ms, kBusyWaitMs);
    if (s.failed) return kPrinterFailed;
    return s.queued.size() < kQueueBytes ? kPrinterNotBusy | kPrinterSelected : kPrinterSelected;
}

uint8_t print_character(int port, uint8_t byte) {
    PrinterPort& p = port_at(port);
    PrinterStream& s = stream_of(p, port);
    if (s.failed) return kPrinterFailed;
    if (s.cancelled) {
        // Sent at once: the interrupts that end a stopped PostScript job come a second apart.
        if (s.queued.size() < kCancelledQueueBytes) s.queued.push_back(byte);
        push_out(s, p.stall_limit_ms, 0);
        return kPrinterNotBusy | kPrinterSelected;
    }
    // A caller that did not wait for not busy waits here, up to the stall limit.
    while (!s.failed && s.queued.size() >= kQueueBytes) push_out(s, p.stall_limit_ms, kBusyWaitMs);
    if (s.failed) return kPrinterFailed;
    s.queued.push_back(byte);
    if (s.queued.size() >= kQueueBytes) push_out(s, p.stall_limit_ms, 0);
    return s.failed ? kPrinterFailed : kPrinterNotBusy | kPrinterSelected;
}

JobEnd finish_printer_job(int port) {
    PrinterPort& p = port_at(port);
    if (!p.stream) return JobEnd::Done;  // nothing was sent: nothing opens
    PrinterStream& s = stream_of(p, port);
    const auto stall = std::chrono::milliseconds(p.stall_limit_ms);
    if (!s.closing) {
        // The queue goes out first, within the stall limit (a stopped job's within the grace).
        const auto grace_over = [&] { return s.cancelled && Clock::now() - s.cancelled_at > kCancelGrace; };
        if (!s.failed && !s.queued.empty() && !grace_over()) {
            push_out(s, p.stall_limit_ms, kBusyWaitMs);
            if (!s.failed && !s.queued.empty() && !grace_over()) return JobEnd::Pending;
        }
        close_destination(s);
    }
    // After the close: a command sees the end of its input, the service the end of the document.
    const auto deadline = s.closed_at + (s.cancelled ? std::chrono::duration_cast<Clock::duration>(kCancelGrace)
                                                     : std::chrono::duration_cast<Clock::duration>(stall));
    if (!reap_step(s, deadline)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return JobEnd::Pending;
    }
    if (s.service) {
        if (!service_job_ended(*s.service, kBusyWaitMs)) {
            if (Clock::now() < deadline) return JobEnd::Pending;
            // Past its time: the job is left to end on its own.
            if (!s.cancelled) s.fail("the print service did not take the job in time");
        } else if (!s.cancelled && !s.failed && !service_job_failure(*s.service).empty()) {
            s.fail(service_job_failure(*s.service));
        }
        s.name = service_job_destination(*s.service);
    }
    const bool ok = !s.failed || s.cancelled;
    p.used = s.name;
    p.failure = ok ? "" : s.name + ": " + s.why;
    p.stream.reset();
    return ok ? JobEnd::Done : JobEnd::Failed;
}

bool end_printer_job(int port) {
    JobEnd e;
    while ((e = finish_printer_job(port)) == JobEnd::Pending) {
    }
    return e == JobEnd::Done;
}

void cancel_printer_job(int port) {
    PrinterPort& p = port_at(port);
    if (!p.stream) return;
    if (p.stream->cancelled) return;
    p.stream->cancelled = true;
    p.stream->cancelled_at = Clock::now();
    if (p.stream->service) cancel_service_job(*p.stream->service);
}

bool printer_job_cancelled(int port) {
    const PrinterPort& p = port_at(port);
    return p.stream && p.stream->cancelled;
}

}  // namespace platform
