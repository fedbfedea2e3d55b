#pragma once
#include <string>
#include <vector>

#include "BatchManifest.h"
#include "BatchOptions.h"

// The cases on this machine: those not done already, --jobs at once, each in a
// worker process of its own (this program, `batch ... --case-index I`, its output in
// OUTDIR/logs/CASE.log), with a progress bar over the cases; then the summary and the
// contact sheet. SIGINT, SIGTERM or SIGHUP stops the workers, removes what the
// unfinished cases had written and ends the program by that signal; finished cases
// stay whole. Returns 0 when every case is done or skipped, 1 when any failed.
int run_local_batch(const BatchOptions& opt, const BatchManifest& manifest,
                    const std::vector<BatchOutput>& outputs);

// The worker's command line for case `index` (argv[0] this program).
std::vector<std::string> worker_command(const BatchOptions& opt, const BatchManifest& manifest, size_t index);

// The number of cores this process may run on.
int available_cores();
