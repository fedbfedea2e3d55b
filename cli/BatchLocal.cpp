#include "BatchLocal.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "BatchCase.h"
#include "BatchCaseRecord.h"
#include "BatchSummary.h"
#include "ChildProcess.h"
#include "files/LiveTemporaries.h"
#include "report/ConsoleProgressBar.h"

namespace fs = std::filesystem;

namespace {
// The signals the coordinator waits for instead of handling them: a worker's end and
// the requests to stop. Workers start with none of them blocked.
sigset_t awaited_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

bool is_stop_signal(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }

// Waits for a worker told to stop; one that does not end in time is killed.
void reap(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
}  // namespace

int available_cores()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

std::vector<std::string> worker_command(const BatchOptions& opt, const BatchManifest& manifest, size_t index)
{
    std::vector<std::string> argv{own_executable(), "batch", manifest.path.string(), "-o", opt.outdir};
    const auto passed = forwarded_batch_options(opt);
    argv.insert(argv.end(), passed.begin(), passed.end());
    // The coordinator has already found that the case needs making.
    if (!opt.force) argv.push_back("--force");
    argv.push_back("--case-index");
    argv.push_back(std::to_string(index));
    return argv;
}

int run_local_batch(const BatchOptions& opt, const BatchManifest& manifest,
                    const std::vector<BatchOutput>& outputs)
{
    const size_t n = manifest.cases.size();
    std::unique_ptr<ConsoleProgressBar> bar;
    if (!opt.quiet)
        bar = std::make_unique<ConsoleProgressBar>("Cases", static_cast<int64_t>(n), std::cout, "cases");
    std::vector<size_t> todo;
    for (size_t i = 0; i < n; ++i) {
        if (!opt.force && case_is_done(opt, manifest.cases[i], outputs)) {
            if (bar) bar->update();
        } else {
            todo.push_back(i);
        }
    }
    const fs::path logs = fs::path(opt.outdir) / "logs";
    if (!todo.empty()) fs::create_directories(logs);
    const size_t jobs = static_cast<size_t>(opt.jobs > 0 ? opt.jobs : available_cores());

    const sigset_t awaited = awaited_signals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &awaited, &before);
    int stop_signal = 0;
    std::map<pid_t, size_t> running;
    std::set<int> ran;
    size_t next = 0;
    size_t interrupted = 0;
    while (stop_signal == 0 && (next < todo.size() || !running.empty())) {
        while (running.size() < jobs && next < todo.size() && stop_signal == 0) {
            const size_t i = todo[next++];
            ran.insert(static_cast<int>(i));
            const BatchCase& c = manifest.cases[i];
            running[start_logged(worker_command(opt, manifest, i), logs / (c.name + ".log"))] = i;
        }
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            if (pid < 0 && errno == ECHILD) break;
            // Until a worker ends or a stop is asked for; the timeout only guards against a lost signal.
            const timespec timeout{1, 0};
            const int sig = ::sigtimedwait(&awaited, nullptr, &timeout);
            if (is_stop_signal(sig)) stop_signal = sig;
            continue;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const size_t i = it->second;
        running.erase(it);
        const BatchCase& c = manifest.cases[i];
        const auto record = read_case_record(case_folder(opt, c));
        if (WIFSIGNALED(status) && is_stop_signal(WTERMSIG(status))) {
            // Stopped from outside (a Ctrl-C reaches the workers too): unfinished, unless
            // its case record, written last, is there.
            if (!record) {
                remove_case_outputs(opt, c, outputs);
                ++interrupted;
            }
            if (stop_signal == 0) stop_signal = WTERMSIG(status);
            break;
        }
        if (!record || (WIFEXITED(status) && WEXITSTATUS(status) > 1)) {
            CaseRecord failed;
            failed.name = c.name;
            failed.files = c.files;
            failed.status = "failed";
            failed.reason = WIFSIGNALED(status)
                                ? "the worker was ended by signal " + std::to_string(WTERMSIG(status))
                                : "the worker ended with exit code " + std::to_string(WEXITSTATUS(status));
            failed.reason += " (see logs/" + c.name + ".log)";
            std::tie(failed.min_db, failed.max_db) = batch_db_range(opt);
            fs::create_directories(case_folder(opt, c));
            write_case_record(case_folder(opt, c), failed);
        }
        if (bar) bar->update();
    }

    if (stop_signal != 0) {
        const int sig = stop_signal;
        for (const auto& [pid, i] : running) ::kill(pid, SIGTERM);
        size_t unfinished = (todo.size() - next) + interrupted;
        for (const auto& [pid, i] : running) {
            // A worker may have written its case record, which comes last, just before the
            // signal: that case is whole.
            reap(pid);
            if (read_case_record(case_folder(opt, manifest.cases[i]))) continue;
            remove_case_outputs(opt, manifest.cases[i], outputs);
            ++unfinished;
        }
        if (bar) bar->close();
        std::cerr << "Stopped: " << unfinished
                  << " cases are unfinished and left without outputs; the finished ones are whole. "
                     "Run the same command again to finish the batch."
                  << std::endl;
        // Ends by the signal, as the single commands do.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return 1;
    }
    if (bar) bar->close();
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    // The workers are done: a signal from here on ends the program as in a single command.
    remove_temporaries_on_termination_signals();
    return gather_batch(opt, manifest, ran);
}
