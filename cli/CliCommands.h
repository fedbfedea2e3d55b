#pragma once

namespace CLI {
class App;
}
struct CommandLine;

// Each subcommand registers itself and, when chosen, sets the line's `run` to its
// work, which returns the process exit code (CommandRunner.h). The commands that make
// an output run through run_command.
void add_info_command(CLI::App& app, CommandLine& line);
void add_dsa_command(CLI::App& app, CommandLine& line);
void add_csv_command(CLI::App& app, CommandLine& line);
void add_spectrogram_command(CLI::App& app, CommandLine& line);
void add_annotations_command(CLI::App& app, CommandLine& line);
void add_trends_command(CLI::App& app, CommandLine& line);
void add_remake_command(CLI::App& app, CommandLine& line);
void add_batch_command(CLI::App& app, CommandLine& line);
