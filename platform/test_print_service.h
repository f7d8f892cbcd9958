// A print service for in-process tests, in place of CUPS: printers by name,
// a default, and the jobs they were given; a printer can be made to take no
// byte (a service that stops answering) or to refuse the job at its end.
// Give it to a port: port.service = stand_in.service().
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer_port.h"

namespace platform {

class StandInPrintService {
public:
    struct Job {
        std::string printer;
        PrinterJobInfo info;
        std::string bytes;
        bool finished = false;  // the service has the whole job
    };
    struct Setup {
        std::vector<std::string> printers;
        std::string default_printer;  // empty: none
        bool stalls = false;          // takes no byte
        std::string refuses;          // the reason the service refuses every job at its end; empty: none
        bool silent = false;          // never answers which printer: it is only given up on
    };

    explicit StandInPrintService(Setup setup) : state_(std::make_shared<State>()) { state_->setup = std::move(setup); }

    PrintService service() const {
        return [state = state_](KeepWaiting keep_waiting, uint32_t) -> std::unique_ptr<PrintServiceSession> {
            return std::make_unique<Session>(state, std::move(keep_waiting));
        };
    }
    std::vector<Job> jobs() const {
        const std::lock_guard lock(state_->m);
        return state_->jobs;
    }

private:
    struct State {
        std::mutex m;
        Setup setup;
        std::vector<Job> jobs;
    };
    class Session : public PrintServiceSession {
    public:
        Session(std::shared_ptr<State> state, KeepWaiting keep_waiting)
            : state_(std::move(state)), keep_waiting_(std::move(keep_waiting)) {}
        Found find(const std::string& queue, std::string& printer, std::string& why) override {
            if (setting(&Setup::silent)) {
                // As CUPS's lookup given up on: no destination found.
                wait_until_given_up();
                why = "no answer";
                return queue.empty() ? Found::NoDefault : Found::Failed;
            }
            const std::lock_guard lock(state_->m);
            const auto& names = state_->setup.printers;
            printer = queue.empty() ? state_->setup.default_printer : queue;
            if (queue.empty() && printer.empty()) return Found::NoDefault;
            if (std::find(names.begin(), names.end(), printer) != names.end()) return Found::Printer;
            why = "no printer " + printer;
            return Found::Failed;
        }
        bool start(const std::string& printer, const PrinterJobInfo& info, std::string&) override {
            const std::lock_guard lock(state_->m);
            state_->jobs.push_back({printer, info, {}, false});
            job_ = state_->jobs.size() - 1;
            return true;
        }
        bool write(std::span<const uint8_t> bytes, std::string& why) override {
            if (setting(&Setup::stalls)) {
                wait_until_given_up();
                why = "stalled";
                return false;
            }
            const std::lock_guard lock(state_->m);
            state_->jobs[job_].bytes.append(bytes.begin(), bytes.end());
            return true;
        }
        bool finish(std::string& why) override {
            const std::lock_guard lock(state_->m);
            why = state_->setup.refuses;
            state_->jobs[job_].finished = why.empty();
            return why.empty();
        }

    private:
        bool setting(bool Setup::*flag) const {
            const std::lock_guard lock(state_->m);
            return state_->setup.*flag;
        }
        // A service that never answers: only the port gives up on it.
        void wait_until_given_up() const {
            while (keep_waiting_()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        std::shared_ptr<State> state_;
        KeepWaiting keep_waiting_;
        size_t job_ = 0;
    };

    std::shared_ptr<State> state_;
};

}  // namespace platform
