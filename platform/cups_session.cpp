// The print service's session through libcups.
#include <cups/cups.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/print_service.h"

namespace platform {
namespace {

// How often libcups asks whether to go on waiting on the service.
constexpr double kCallbackSeconds = 0.05;

std::string server_text() {
    const std::string server = cupsServer();
    return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
}

class CupsSession : public PrintServiceSession {
public:
    CupsSession(KeepWaiting keep_waiting, uint32_t stall_limit_ms)
        : keep_waiting_(std::move(keep_waiting)), stall_ms_(static_cast<int>(stall_limit_ms)) {}
    ~CupsSession() override {
        if (request_) ippDelete(request_);
        // Closing in the middle of the request drops it: the service makes no job of it.
        if (http_) httpClose(http_);
    }
    CupsSession(const CupsSession&) = delete;
    CupsSession& operator=(const CupsSession&) = delete;

    Found find(const std::string& queue, std::string& printer, std::string& why) override {
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, stall_ms_, nullptr);
        if (!http_) {
            // No service here: a job for the default printer goes to the port's file.
            if (queue.empty()) return Found::NoDefault;
            why = "no print service at " + server_text() + ": " + std::strerror(errno);
            return Found::Failed;
        }
        httpSetTimeout(http_, kCallbackSeconds, go_on, this);
        cups_dest_t* dest = cupsGetNamedDest(http_, queue.empty() ? nullptr : queue.c_str(), nullptr);
        if (!dest) {
            if (queue.empty()) return Found::NoDefault;
            why = "the print service has no queue " + queue;
            return Found::Failed;
        }
        printer = dest->name;
        const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const bool stopped = state && std::strcmp(state, "5") == 0;
        const bool refusing = accepting && std::strcmp(accepting, "false") == 0;
        cupsFreeDests(1, dest);
        if (stopped) why = "the printer " + printer + " is stopped";
        if (refusing) why = "the printer " + printer + " does not accept jobs";
        return why.empty() ? Found::Printer : Found::Failed;
    }

    // One Print-Job request with the document streamed in its body: the
    // service makes the job only once the body is whole, so a job given up
    // half-way (Esc, the program ended, a failure) never reaches a printer
    // and leaves nothing at the service to cancel.
    bool start(const std::string& printer, const PrinterJobInfo& info, std::string& why) override {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", printer.c_str());
        resource_ = "/printers/" + printer;
        request_ = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, info.title.c_str());
        ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     info.data == PrinterData::PostScript ? "application/postscript" : CUPS_FORMAT_RAW);
        if (cupsSendRequest(http_, request_, resource_.c_str(), CUPS_LENGTH_VARIABLE) == HTTP_STATUS_CONTINUE)
            return true;
        why = cupsLastErrorString();
        return false;
    }

    bool write(std::span<const uint8_t> bytes, std::string& why) override {
        if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
            HTTP_STATUS_CONTINUE)
            return true;
        why = cupsLastErrorString();
        return false;
    }

    bool finish(std::string& why) override {
        ippDelete(cupsGetResponse(http_, resource_.c_str()));
        if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING) return true;
        why = cupsLastErrorString();
        return false;
    }

private:
    static int go_on(http_t*, void* self) { return static_cast<CupsSession*>(self)->keep_waiting_() ? 1 : 0; }

    KeepWaiting keep_waiting_;
    int stall_ms_;
    http_t* http_ = nullptr;
    ipp_t* request_ = nullptr;
    std::string resource_;
};

}  // namespace

std::unique_ptr<PrintServiceSession> cups_session(KeepWaiting keep_waiting, uint32_t stall_limit_ms) {
    return std::make_unique<CupsSession>(std::move(keep_waiting), stall_limit_ms);
}

}  // namespace platform
