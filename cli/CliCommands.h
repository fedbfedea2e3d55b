#pragma once
#include <functional>
#include <string>
#include <vector>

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
void add_remake_command(CLI::App& app, CliRun& run);
void add_batch_command(CLI::App& app, CliRun& run);

// Parses and runs one command line (the arguments after the program's name) and
// returns its exit code: main's work, and remake's.
int run_command_line(const std::vector<std::string>& arguments);
