// A printer port's job at the print service. Every call of a session
// (CUPS's, through libcups) may block, so each job runs on a thread of its
// own and the port hands it bytes through a small buffer: the program goes
// on polling (Esc, signals) whatever the service does, and a service that
// stops answering fails the job after the port's stall limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer_port.h"

namespace platform {

struct ServiceJob;

// CUPS's session, found through CUPS's own settings (CUPS_SERVER,
// client.conf, the local socket).
std::unique_ptr<PrintServiceSession> cups_session(KeepWaiting keep_waiting, uint32_t stall_limit_ms);

// Starts the job for queue `queue` (empty: the service's default
// destination) with a session of `service` (empty: CUPS's).
std::shared_ptr<ServiceJob> start_print_service_job(const PrintService& service, std::string queue,
                                                    PrinterJobInfo info, uint32_t stall_limit_ms);

// The job was for the default destination and there is none (no service
// reachable, or no default printer): nothing was sent.
bool service_job_has_no_default(ServiceJob& job);

// Moves bytes of `queued` to the job once it is ready for them, waiting at
// most `wait_ms` for room; false once the job has failed.
bool hand_to_service(ServiceJob& job, std::vector<uint8_t>& queued, int wait_ms);

// No more bytes come: the document ends. `abandon`: the job is dropped
// instead, and the service makes no job of it.
void close_service_job(ServiceJob& job, bool abandon);
// Drops the job at once, whatever its thread is waiting for.
void cancel_service_job(ServiceJob& job);

// Waits up to `wait_ms` for the job's thread to finish; true once it has.
bool service_job_ended(ServiceJob& job, int wait_ms);

// Why the job failed (empty: it has not), and where it went.
std::string service_job_failure(ServiceJob& job);
std::string service_job_destination(ServiceJob& job);

}  // namespace platform
