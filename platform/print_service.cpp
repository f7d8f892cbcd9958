#include "platform/print_service.h"

#include <chrono>
#include <condition_variable>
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

// Goes on waiting on the service unless the job was cancelled or the
// service has taken nothing for the stall limit.
bool keep_waiting(ServiceJob& j) {
    const std::lock_guard lock(j.m);
    if (j.cancelled) return false;
    if (Clock::now() - j.last_progress > j.stall) {
        j.timed_out = true;
        return false;
    }
    return true;
}

void fail_with(ServiceJob& j, const std::string& why) {
    bool timed_out = false;
    {
        const std::lock_guard lock(j.m);
        timed_out = j.timed_out;
    }
    j.fail(timed_out ? "the print service did not answer for " + std::to_string(j.stall.count() / 1000) + " s" : why);
}

// Writes every byte handed over until the port closes the job; false when
// the job ends otherwise (cancelled, or the service failed).
bool stream_document(ServiceJob& j, PrintServiceSession& session) {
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
        if (std::string why; !session.write(chunk, why)) {
            fail_with(j, why);
            return false;
        }
        const std::lock_guard lock(j.m);
        j.last_progress = Clock::now();
    }
}

void run_job(ServiceJob& j, PrintServiceSession& session) {
    std::string printer, why;
    switch (session.find(j.queue, printer, why)) {
        case PrintServiceSession::Found::NoDefault: {
            bool timed_out = false;
            {
                const std::lock_guard lock(j.m);
                timed_out = j.timed_out;
                // A job stopped meanwhile goes nowhere else.
                if (!timed_out && !j.cancelled) j.phase = ServiceJob::Phase::NoDefault;
            }
            // A service that stopped answering has not said it has no
            // default printer: the job fails instead of going to the file.
            if (timed_out) fail_with(j, why);
            return;
        }
        case PrintServiceSession::Found::Failed:
            return fail_with(j, why);
        case PrintServiceSession::Found::Printer:
            break;
    }
    {
        const std::lock_guard lock(j.m);
        j.printer = printer;
    }
    if (!session.start(printer, j.info, why)) return fail_with(j, why);
    j.enter(ServiceJob::Phase::Ready);
    if (stream_document(j, session) && !session.finish(why)) fail_with(j, why);
}

}  // namespace

std::shared_ptr<ServiceJob> start_print_service_job(const PrintService& service, std::string queue,
                                                    PrinterJobInfo info, uint32_t stall_limit_ms) {
    auto job = std::make_shared<ServiceJob>();
    job->queue = std::move(queue);
    job->info = std::move(info);
    job->stall = std::chrono::milliseconds(stall_limit_ms);
    const PrintService make = service ? service : PrintService(cups_session);
    // The thread keeps the job alive; a port that stops waiting for it
    // (a stopped job, a service that hangs) just lets it finish alone.
    std::thread([job, make] {
        {
            const std::unique_ptr<PrintServiceSession> session =
                make([&job] { return keep_waiting(*job); }, static_cast<uint32_t>(job->stall.count()));
            run_job(*job, *session);
        }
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
