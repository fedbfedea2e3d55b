#pragma once
#include <filesystem>
#include <vector>

#include "BatchManifest.h"
#include "BatchOptions.h"

// The folder of a case: OUTDIR/CASE.
std::filesystem::path case_folder(const BatchOptions& opt, const BatchCase& c);

// Whether a case needs no work: its case record says done for the same outputs, and
// every output exists with a parameter record of this version, made by the command
// line the batch would run now, with the output's recorded SHA-256 and inputs that
// still have their recorded sizes and SHA-256.
bool case_is_done(const BatchOptions& opt, const BatchCase& c, const std::vector<BatchOutput>& outputs);

// A worker's work: makes every chosen output of the case through the single commands
// (each with its parameter record), then the contact sheet's tile and, last, the case
// record. Returns 0 when the case is done, 1 when it failed (the reason in the record).
int run_batch_case(const BatchOptions& opt, const BatchCase& c, const std::vector<BatchOutput>& outputs);

// Removes what a worker writes in a case's folder (the outputs, their records, the
// tile, the case record), and the folder when nothing else is left in it: an
// unfinished case keeps no partial outputs.
void remove_case_outputs(const BatchOptions& opt, const BatchCase& c,
                         const std::vector<BatchOutput>& outputs);

// The contact sheet's tile of a case: its DSA matrix in the batch's colours.
inline constexpr const char* kTileName = "dsa_tile.png";
