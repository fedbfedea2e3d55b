#pragma once
#include <functional>

namespace CLI {
class App;
}

// Each subcommand registers itself and sets `run` to the work it does when chosen.
// The work returns the process exit code: 0 done, 1 a failed operation.
using CliRun = std::function<int()>;

void add_info_command(CLI::App& app, CliRun& run);
void add_dsa_command(CLI::App& app, CliRun& run);
void add_csv_command(CLI::App& app, CliRun& run);
void add_spectrogram_command(CLI::App& app, CliRun& run);
void add_annotations_command(CLI::App& app, CliRun& run);
void add_trends_command(CLI::App& app, CliRun& run);
