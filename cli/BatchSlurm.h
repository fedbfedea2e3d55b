#pragma once
#include <string>
#include <vector>

#include "BatchManifest.h"
#include "BatchOptions.h"

// Why the Slurm options cannot go into a job script (each must be a plain value of
// its kind, so that nothing typed can add a directive), or empty.
std::string slurm_options_problem(const BatchOptions& opt);

// The cases on a Slurm cluster: writes OUTDIR/slurm/cases.sbatch (a job array, one
// task per case not done, each running this program's `batch ... --case-index
// $SLURM_ARRAY_TASK_ID` with the same options), OUTDIR/slurm/gather.sbatch (the
// summary and the contact sheet once the array has ended) and OUTDIR/slurm/submit.sh
// (the two sbatch calls); unless --script-only, submits both with sbatch, the gather
// job with --dependency=afterany on the array, and says how to follow them. Every
// path and value in the scripts is shell-quoted. Returns the exit code: 1 when sbatch
// is missing or refuses.
int run_slurm_batch(const BatchOptions& opt, const BatchManifest& manifest,
                    const std::vector<BatchOutput>& outputs);
