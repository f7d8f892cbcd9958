#include "platform/print_service.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

using Clock = std::chrono::steady_clock;

struct ServiceJob {
    enum class Phase { Starting, NoDefault, Ready, Ended };

    std::string queue;  // empty: the default destination
    PrinterJobInfo info;
    std::chrono::milliseconds stall;

    std::mutex m;
    std::condition_variable cv;
    Phase phase = Phase::Starting;
    std::vector<uint8_t> pending;  // handed over, not yet written
    bool closed = false;           // no more bytes come
    bool cancelled = false;
    bool timed_out = false;  // the service took nothing for the stall limit
    std::string failure;
    std::string printer;  // the queue the job went to
    Clock::time_point last_progress = Clock::now();
    int connect_cancel = 0;  // httpConnect2 looks at it while it connects

    void fail(std::string why) {
        const std::lock_guard lock(m);
        if (failure.empty()) failure = std::move(why);
    }
    void enter(Phase p) {
        {
            const std::lock_guard lock(m);
            phase = p;
        }
        cv.notify_all();
    }
};

namespace {

constexpr size_t kServiceBufferBytes = 32768;
constexpr double kCallbackSeconds = 0.05;

std::string server_text() { return std::string(cupsServer()) + (cupsServer()[0] == '/' ? "" : ":" + std::to_string(ippPort())); }

http_t* connect_to_service(ServiceJob& j, int msec) {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec, &j.connect_cancel);
}

// Called while libcups waits on the service: goes on waiting unless the job
// was cancelled or the service has taken nothing for the stall limit.
int keep_waiting(http_t*, void* data) {
    ServiceJob& j = *static_cast<ServiceJob*>(data);
    const std::lock_guard lock(j.m);
    if (j.cancelled) return 0;
    if (Clock::now() - j.last_progress > j.stall) {
        j.timed_out = true;
        return 0;
    }
    return 1;
}

std::string service_error(ServiceJob& j) {
    {
        const std::lock_guard lock(j.m);
        if (j.timed_out) return "the print service did not answer for " + std::to_string(j.stall.count() / 1000) + " s";
    }
    return cupsLastErrorString();
}

// The destination's name, once it is known to take jobs; empty otherwise
// (the job's failure or phase says why).
std::string find_destination(ServiceJob& j, http_t* http) {
    cups_dest_t* dest = cupsGetNamedDest(http, j.queue.empty() ? nullptr : j.queue.c_str(), nullptr);
    if (!dest) {
        if (j.queue.empty())
            j.enter(ServiceJob::Phase::NoDefault);
        else
            j.fail("the print service has no queue " + j.queue);
        return {};
    }
    const std::string name = dest->name;
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool stopped = state && std::strcmp(state, "5") == 0;
    const bool refusing = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (stopped) {
        j.fail("the printer " + name + " is stopped");
        return {};
    }
    if (refusing) {
        j.fail("the printer " + name + " does not accept jobs");
        return {};
    }
    return name;
}

// Writes every byte handed over until the port closes the job; false when
// the job ends otherwise (cancelled, or the service failed).
bool stream_document(ServiceJob& j, http_t* http) {
    for (;;) {
        std::vector<uint8_t> chunk;
        {
            std::unique_lock lock(j.m);
            j.cv.wait(lock, [&] { return j.cancelled || j.closed || !j.pending.empty(); });
            if (j.cancelled) return false;
            if (j.pending.empty()) return true;  // closed, all written
            chunk.swap(j.pending);
        }
        j.cv.notify_all();  // room again
        if (cupsWriteRequestData(http, reinterpret_cast<const char*>(chunk.data()), chunk.size()) !=
            HTTP_STATUS_CONTINUE) {
            j.fail(service_error(j));
            return false;
        }
        const std::lock_guard lock(j.m);
        j.last_progress = Clock::now();
    }
}

// The job goes as one Print-Job request with the document streamed in its
// body: the service makes the job only once the body is whole, so a job
// given up half-way (Esc, the program ended, a failure) never reaches a
// printer, and nothing is left at the service to cancel.
void send_job(ServiceJob& j, http_t* http, const std::string& printer) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.c_str());
    const std::string resource = "/printers/" + printer;
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, j.info.title.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 j.info.data == PrinterData::PostScript ? "application/postscript" : CUPS_FORMAT_RAW);
    if (cupsSendRequest(http, request, resource.c_str(), CUPS_LENGTH_VARIABLE) != HTTP_STATUS_CONTINUE) {
        j.fail(service_error(j));
    } else {
        j.enter(ServiceJob::Phase::Ready);
        if (stream_document(j, http)) {
            ippDelete(cupsGetResponse(http, resource.c_str()));
            if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) j.fail(service_error(j));
        }
    }
    ippDelete(request);
}

void run_job(ServiceJob& j) {
    http_t* http = connect_to_service(j, static_cast<int>(j.stall.count()));
    if (!http) {
        {
            const std::lock_guard lock(j.m);
            if (j.cancelled) return;
        }
        // No service here: a job for the default destination goes to the port's file.
        if (j.queue.empty())
            j.enter(ServiceJob::Phase::NoDefault);
        else
            j.fail("no print service at " + server_text() + ": " + std::strerror(errno));
        return;
    }
    httpSetTimeout(http, kCallbackSeconds, keep_waiting, &j);
    if (const std::string printer = find_destination(j, http); !printer.empty()) {
        {
            const std::lock_guard lock(j.m);
            j.printer = printer;
        }
        send_job(j, http, printer);
    }
    httpClose(http);
}

}  // namespace

std::shared_ptr<ServiceJob> start_print_service_job(std::string queue, PrinterJobInfo info, uint32_t stall_limit_ms) {
    auto job = std::make_shared<ServiceJob>();
    job->queue = std::move(queue);
    job->info = std::move(info);
    job->stall = std::chrono::milliseconds(stall_limit_ms);
    // The thread keeps the job alive; a port that stops waiting for it
    // (a stopped job, a service that hangs) just lets it finish alone.
    std::thread([job] {
        run_job(*job);
        {
            const std::lock_guard lock(job->m);
            if (job->phase != ServiceJob::Phase::NoDefault) job->phase = ServiceJob::Phase::Ended;
        }
        job->cv.notify_all();
    }).detach();
    return job;
}

bool service_job_has_no_default(ServiceJob& job) {
    const std::lock_guard lock(job.m);
    return job.phase == ServiceJob::Phase::NoDefault;
}

bool hand_to_service(ServiceJob& job, std::vector<uint8_t>& queued, int wait_ms) {
    std::unique_lock lock(job.m);
    using P = ServiceJob::Phase;
    job.cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] {
        return !job.failure.empty() || job.phase == P::NoDefault || job.phase == P::Ended ||
               (job.phase == P::Ready && job.pending.size() < kServiceBufferBytes);
    });
    if (!job.failure.empty()) return false;
    if (job.phase == P::Ended) {
        job.failure = "the print service ended the job";
        return false;
    }
    if (job.phase != P::Ready) return true;
    const size_t n = std::min(queued.size(), kServiceBufferBytes - std::min(kServiceBufferBytes, job.pending.size()));
    job.pending.insert(job.pending.end(), queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
    queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    job.cv.notify_all();
    return true;
}

void close_service_job(ServiceJob& job, bool abandon) {
    {
        const std::lock_guard lock(job.m);
        job.closed = true;
        if (abandon) job.cancelled = true;
    }
    job.cv.notify_all();
}

void cancel_service_job(ServiceJob& job) {
    {
        const std::lock_guard lock(job.m);
        job.cancelled = true;
    }
    std::atomic_ref<int>(job.connect_cancel).store(1);
    job.cv.notify_all();
}

bool service_job_ended(ServiceJob& job, int wait_ms) {
    std::unique_lock lock(job.m);
    using P = ServiceJob::Phase;
    return job.cv.wait_for(lock, std::chrono::milliseconds(wait_ms),
                           [&] { return job.phase == P::Ended || job.phase == P::NoDefault; });
}

std::string service_job_failure(ServiceJob& job) {
    const std::lock_guard lock(job.m);
    return job.failure;
}

std::string service_job_destination(ServiceJob& job) {
    const std::lock_guard lock(job.m);
    if (job.printer.empty()) return job.queue.empty() ? "the default printer" : "the print queue " + job.queue;
    return (job.queue.empty() ? "the default printer " : "the print queue ") + job.printer;
}

}  // namespace platform
